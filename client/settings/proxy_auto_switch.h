#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <memory>
#include <optional>

class Preferences;
class ProxySecretStore;
class TdClient;

// Switches to the fastest other proxy of TDLib's list when the active client stays
// connecting to its proxy for 10 seconds, while the stored switch is on.
class ProxyAutoSwitch : public QObject {
    Q_OBJECT
public:
    // Defaults: the shared client, preferences and secure store.
    explicit ProxyAutoSwitch(TdClient *client = nullptr, std::shared_ptr<Preferences> prefs = {},
                             std::shared_ptr<ProxySecretStore> secrets = {}, QObject *parent = nullptr);
    static ProxyAutoSwitch &shared();
    // The client the shared one works with; the app gives it before the start.
    void setClient(TdClient *client) { m_client = client; }

    QCoro::Task<> ensureStarted();
    QCoro::Task<> setEnabled(bool value);
    // The newly enabled TDLib entry, or none.
    QCoro::Task<std::optional<QJsonObject>> selectFastest(bool excludeCurrent = false, bool force = false);

    bool enabled() const { return m_enabled; }
    bool started() const { return m_started; }
    bool timerPending() const { return m_timer.has_value(); }
    // The "@type" of the last connection state seen since the start; empty before one.
    QString lastConnectionState() const { return m_lastConnectionState; }

private:
    void onUpdate(const QJsonObject &update);
    QCoro::Task<> runTimer(int generation);
    TdClient &client() const;

    TdClient *m_client;
    std::shared_ptr<Preferences> m_prefs;
    std::shared_ptr<ProxySecretStore> m_secrets;
    // The router subscription to connection states; 0 before start.
    int m_subscription = 0;
    bool m_started = false;
    std::optional<int> m_timer;
    int m_timerGeneration = 0;
    bool m_enabled = false;
    bool m_running = false;
    std::optional<qint64> m_lastSwitchAtMs;
    QString m_lastConnectionState;
};
