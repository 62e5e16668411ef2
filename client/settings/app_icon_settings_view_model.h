#pragma once

#include "app_icon_controller.h"
#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The app icon page: one row per icon, the current one checked, and the notice when the
// host cannot switch icons. A tap asks the controller; a refused switch is undone there and
// ends in a toast while the page is shown.
class AppIconSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The icons in order: {variant, labelKey, assetPath, selected}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // Whether the host says it can switch icons.
    Q_PROPERTY(bool supported READ supported NOTIFY changed)
    // True while a switch is sent; the rows do not react then.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The page, for its toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)

public:
    explicit AppIconSettingsViewModel(QObject *parent = nullptr);

    // Default: the current controller.
    void setController(AppIconController *controller);
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    QVariantList rows() const;
    bool supported() const;
    bool busy() const;
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    Q_INVOKABLE void choose(int variant);

signals:
    void changed();
    void pageChanged();

private:
    AppIconController *controller() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<> switchTo(int variant);

    QPointer<AppIconController> m_controller;
    QMetaObject::Connection m_connection;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
};
