#pragma once

#include "app_icon_variant.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;

// The chosen app icon, whether the host can switch icons, and the switch itself over the
// host channel "vesk/app_icon".
class AppIconController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the root view")
    // The icon in use.
    Q_PROPERTY(AppIconVariant::Value variant READ variant NOTIFY changed)
    // Whether the host can switch icons.
    Q_PROPERTY(bool supported READ supported NOTIFY changed)
    // True while a switch is being sent to the host.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit AppIconController(std::shared_ptr<Preferences> prefs, QObject *parent = nullptr);
    ~AppIconController() override;

    // The controller the settings pages read: the latest one created that is still alive.
    static AppIconController *current();

    AppIconVariant::Value variant() const { return m_variant; }
    bool supported() const { return m_supported; }
    bool busy() const { return m_busy; }

    // Reads the stored choice and asks the host what it supports and uses.
    QCoro::Task<> initialize();
    // True when the icon is (or already was) the requested one; false when the host
    // refused or failed, the previous icon then being restored.
    QCoro::Task<bool> setVariant(AppIconVariant::Value variant);

    static QString preferenceKey() { return QStringLiteral("selected_app_icon"); }

signals:
    void changed();

private:
    std::shared_ptr<Preferences> m_prefs;
    AppIconVariant::Value m_variant = AppIconVariant::DefaultIcon;
    bool m_supported = false;
    bool m_busy = false;
};
