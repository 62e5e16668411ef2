#pragma once

#include "proxy_rescue_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>
#include <memory>

class Preferences;

// The network rescue page: runs the rescue, shows its phase, and asks to close with
// true 600 ms after a success.
class NetworkRescueViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "idle", "fetchingCatalog", "pinging", "enabling", "waitingReady", "done", "failed".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    // A rescue is under way.
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // The string key of the phase title.
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY changed)
    // The phase detail: a string key with its arguments, or a ready text when detailArgs
    // is empty and the key is no key.
    Q_PROPERTY(QString detailKey READ detailKey NOTIFY changed)
    Q_PROPERTY(QVariantMap detailArgs READ detailArgs NOTIFY changed)
    // The spinner shows.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // A proxy catalog is set up; without one a failed rescue offers a proxy of one's own.
    Q_PROPERTY(bool catalogConfigured READ catalogConfigured NOTIFY changed)
public:
    explicit NetworkRescueViewModel(QObject *parent = nullptr);

    // Default: the shared service.
    void setService(ProxyRescueService *service) { m_service = service; }
    // Default: the shared preferences.
    void setPreferences(std::shared_ptr<Preferences> prefs) { m_prefs = std::move(prefs); }
    bool catalogConfigured() const;

    QString phase() const;
    bool running() const { return m_running; }
    QString titleKey() const;
    QString detailKey() const;
    QVariantMap detailArgs() const;
    bool busy() const;
    const ProxyRescueProgress &progress() const { return m_progress; }

    Q_INVOKABLE void run();

signals:
    void changed();
    void closeRequested(const QVariant &result);

private:
    QCoro::Task<> runBody();

    ProxyRescueService *m_service = nullptr;
    std::shared_ptr<Preferences> m_prefs;
    ProxyRescueProgress m_progress;
    bool m_running = false;
};
