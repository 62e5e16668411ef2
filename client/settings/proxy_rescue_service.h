#pragma once

#include "proxy_config.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
class ProxyAutoSwitch;
class ProxySecretStore;
class TdClient;

enum class ProxyRescuePhase { Idle, FetchingCatalog, Pinging, Enabling, WaitingReady, Done, Failed };

// One step of a rescue, as reported to its caller.
struct ProxyRescueProgress {
    ProxyRescuePhase phase = ProxyRescuePhase::Idle;
    // The chosen proxy's server ":" port, from enabling on.
    QString bestLabel;
    std::optional<qint64> bestMs;
    // "empty", "unreachable" or "enable" in phase failed.
    QString error;
};

struct ProxyRescueResult {
    std::optional<ProxyConfig> config;
    std::optional<qint64> bestMs;
    // None on success; "empty", "unreachable" or "enable: " and the error.
    std::optional<QString> error;
};

// Gets a blocked connection onto the fastest proxy it can find: TDLib's list and a
// freshly fetched catalog, pinged one by one.
class ProxyRescueService {
public:
    // Defaults: the shared ones.
    explicit ProxyRescueService(TdClient *client = nullptr, std::shared_ptr<Preferences> prefs = {},
                                std::shared_ptr<ProxySecretStore> secrets = {}, ProxyAutoSwitch *autoSwitch = nullptr);
    static ProxyRescueService &shared();
    // The client the shared one works with; the app gives it before the start.
    void setClient(TdClient *client) { m_client = client; }

    // Never fails; progress is reported synchronously, in phase order.
    QCoro::Task<ProxyRescueResult>
    selectFastestIncludingCatalog(std::function<void(const ProxyRescueProgress &)> onProgress);
    // True once the active client reports a ready connection; false after the wait.
    QCoro::Task<bool> waitForConnectionReady();

private:
    TdClient &client() const;
    ProxyAutoSwitch &switcher() const;

    TdClient *m_client;
    std::shared_ptr<Preferences> m_prefs;
    std::shared_ptr<ProxySecretStore> m_secrets;
    ProxyAutoSwitch *m_autoSwitch;
};
