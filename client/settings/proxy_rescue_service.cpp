/*
 * Finds the fastest reachable proxy among TDLib's list and the catalog, enables it and waits for
 * the connection to come up. Both sources are merged into one list of candidates without
 * duplicates, which are pinged one after another; the winner is applied and saved, and then the
 * automatic switch is turned on. Progress goes to the callback at each phase, and the final result
 * carries either the chosen record with its latency or an error text. The wait joins a TDLib
 * update subscription and a timer, whichever finishes first.
 */
#include "proxy_rescue_service.h"

#include "proxy_auto_switch.h"
#include "proxy_catalog.h"
#include "proxy_ping_result.h"

#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>
#include <QSet>
#include <coroutine>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

using namespace std::chrono_literals;

namespace {

// Holds either a TDLib entry or a catalog record. One of the two must be set: without a proxy the
// methods dereference config unchecked.
struct Candidate {
    std::optional<QJsonObject> proxy;
    std::optional<ProxyConfig> config;

    ProxyConfig record() const { return proxy ? ProxyConfig::fromTdProxy(*proxy) : *config; }
    QString label() const
    {
        if (proxy) {
            const QJsonObject details = ProxyConfig::tdProxyDetails(*proxy);
            const QJsonValue server = details.value(QLatin1StringView("server"));
            return (server.isString() ? server.toString() : QString()) + u':'
                + QString::number(TdJson::integer(details, QLatin1StringView("port")).value_or(0));
        }
        return config->server + u':' + QString::number(config->port);
    }
    ProxyConfig toConfig() const
    {
        return proxy ? ProxyConfig::fromTdProxy(*proxy).copy(true) : config->copy(true, true);
    }
};

// One wait for a ready connection: the first of an update and the time limit.
struct ReadyWait {
    bool done = false;
    bool ready = false;
    std::coroutine_handle<> waiter;
    QPointer<TdUpdateRouter> router;
    int subscription = 0;

    void finish(bool value)
    {
        // The update and the timer can both call this; the first one decides the outcome. The flag
        // is set before the waiter resumes, so a later call changes nothing.
        if (done)
            return;
        done = true;
        ready = value;
        // The QPointer turns null if the router is destroyed during the wait, and then there is
        // nothing left to unsubscribe from.
        if (router)
            router->unsubscribe(std::exchange(subscription, 0));
        // Resuming runs the waiting coroutine on from inside this call. With no waiter yet, the
        // result stays stored and await_ready picks it up.
        if (std::coroutine_handle<> h = std::exchange(waiter, {}))
            h.resume();
    }
};

// Shares ownership of the wait, so it outlives the suspension. There is room for one waiter only;
// a second would overwrite the first handle.
struct ReadyAwaiter {
    std::shared_ptr<ReadyWait> wait;
    bool await_ready() const noexcept { return wait->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { wait->waiter = h; }
    bool await_resume() const noexcept { return wait->ready; }
};

// Keeps the wait alive for the full limit. If the connection is ready after 3 s, the timer still
// runs to 20 s and its finish then does nothing.
QCoro::Task<> expireAfter(std::shared_ptr<ReadyWait> wait, std::chrono::milliseconds limit)
{
    co_await Clock::shared().sleep(limit);
    wait->finish(false);
}

// A missing state object or type reads as an empty string and so counts as not ready.
bool isReadyState(const QJsonObject &holder)
{
    return TdJson::obj(holder, QLatin1StringView("state"))
               .value_or(QJsonObject())
               .value(QLatin1StringView("@type"))
               .toString()
        == QLatin1StringView("connectionStateReady");
}

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

ProxyRescueService::ProxyRescueService(TdClient *client, std::shared_ptr<Preferences> prefs,
                                       std::shared_ptr<ProxySecretStore> secrets, ProxyAutoSwitch *autoSwitch)
    : m_client(client),
      m_prefs(std::move(prefs)),
      m_secrets(std::move(secrets)),
      m_autoSwitch(autoSwitch)
{}

ProxyRescueService &ProxyRescueService::shared()
{
    // Created on first use and never deleted, so no destructor runs at program exit.
    static ProxyRescueService *instance = new ProxyRescueService;
    return *instance;
}

TdClient &ProxyRescueService::client() const { return TdClient::given(m_client); }

ProxyAutoSwitch &ProxyRescueService::switcher() const
{
    return m_autoSwitch ? *m_autoSwitch : ProxyAutoSwitch::shared();
}

QCoro::Task<bool> ProxyRescueService::waitForConnectionReady()
{
    TdClient &td = client();
    // TDLib has no request for the current state: the switch has seen every state update
    // since its start.
    ProxyAutoSwitch &autoSwitch = switcher();
    co_await autoSwitch.ensureStarted();
    // Nothing suspends between this check and the subscription below, so the coroutine does not
    // yield to the event loop in between.
    if (autoSwitch.lastConnectionState() == QLatin1StringView("connectionStateReady"))
        co_return true;
    auto wait = std::make_shared<ReadyWait>();
    // The subscription holds only a weak reference, so a callback left in the router does not keep
    // a finished wait alive.
    std::weak_ptr<ReadyWait> weak = wait;
    wait->router = &td.updates();
    wait->subscription = td.updates().subscribe(&td, {"updateConnectionState"}, [weak](const QJsonObject &update) {
        const std::shared_ptr<ReadyWait> w = weak.lock();
        if (w && isReadyState(update))
            w->finish(true);
    });
    // Deliberately not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped, so the time limit counts alongside the subscription.
    expireAfter(wait, 20s);
    ReadyAwaiter awaiter{wait};
    const bool ready = co_await awaiter;
    co_return ready;
}

QCoro::Task<ProxyRescueResult>
ProxyRescueService::selectFastestIncludingCatalog(std::function<void(const ProxyRescueProgress &)> onProgress)
{
    // Capturing the callback by reference works across each co_await because the parameter lives
    // in this coroutine's frame.
    const auto report
        = [&onProgress](ProxyRescuePhase phase, QString label = {}, std::optional<qint64> ms = {}, QString error = {}) {
              if (onProgress)
                  onProgress(ProxyRescueProgress{phase, std::move(label), ms, std::move(error)});
          };
    TdClient &td = client();
    report(ProxyRescuePhase::FetchingCatalog);

    // A source that fails leaves its list empty and the search goes on with the other one.
    QList<ProxyCatalogEntry> catalog;
    try {
        catalog = co_await ProxyCatalog::fetch(true, m_prefs);
    } catch (const std::exception &e) {
        qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] rescue catalog failed: ") + errorText(e);
    }
    QList<QJsonObject> entries;
    try {
        QJsonObject request{{"@type", QStringLiteral("getProxies")}};
        const QJsonObject list = co_await td.queryToWithin(std::move(request), td.activeClientId(), 8s);
        entries = TdJson::objects(list, QLatin1StringView("proxies")).value_or(QList<QJsonObject>());
    } catch (const std::exception &e) {
        qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] rescue getProxies failed: ") + errorText(e);
    }

    QList<Candidate> candidates;
    QSet<QString> seen;
    const auto add = [&](Candidate c) {
        const ProxyConfig r = c.record();
        // For example "host:1080::socks5" when the secret is empty; a candidate with a key already
        // seen is dropped.
        const QString key = QStringList{r.server, QString::number(r.port), r.secret, r.type}.join(u':');
        if (seen.contains(key))
            return;
        seen.insert(key);
        candidates.append(std::move(c));
    };
    // TDLib's entries go in first, so a proxy found in both sources keeps its TDLib entry and is
    // pinged through it, without the add and remove fallback.
    for (const QJsonObject &entry : entries)
        add(Candidate{entry, std::nullopt});
    for (const ProxyCatalogEntry &entry : catalog)
        add(Candidate{std::nullopt, entry.config});

    // Also reached when both requests failed, since the errors above are only logged.
    if (candidates.isEmpty()) {
        report(ProxyRescuePhase::Failed, {}, {}, QStringLiteral("empty"));
        co_return ProxyRescueResult{std::nullopt, std::nullopt, QStringLiteral("empty")};
    }

    report(ProxyRescuePhase::Pinging);
    qint64 bound = qint64(1) << 30;
    std::optional<qsizetype> best;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        ProxyPingResult result;
        if (candidates[i].proxy)
            result = co_await ProxyPing::pingTdProxy(*candidates[i].proxy, td);
        else
            result = co_await ProxyPing::pingProxyConfig(*candidates[i].config, td);
        // A tie keeps the earlier candidate, so a TDLib entry wins over a catalog entry with the
        // same latency.
        if (!result.failed && result.latencyMs && result.milliseconds() < bound) {
            bound = result.milliseconds();
            best = i;
        }
    }
    if (!best) {
        report(ProxyRescuePhase::Failed, {}, {}, QStringLiteral("unreachable"));
        co_return ProxyRescueResult{std::nullopt, std::nullopt, QStringLiteral("unreachable")};
    }

    const ProxyConfig record = candidates[*best].toConfig();
    const QString label = candidates[*best].label();
    report(ProxyRescuePhase::Enabling, label, bound);
    QString failure;
    try {
        // Applied before the switch is turned on: if this throws, setEnabled is not called.
        co_await record.applyAndSave(td, m_prefs, m_secrets);
        co_await switcher().setEnabled(true);
    } catch (const std::exception &e) {
        failure = errorText(e);
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    if (!failure.isEmpty()) {
        qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] rescue enable failed: ") + failure;
        report(ProxyRescuePhase::Failed, {}, {}, QStringLiteral("enable"));
        // The progress callback gets the bare "enable", while the result also carries the
        // exception's text after it.
        co_return ProxyRescueResult{std::nullopt, std::nullopt, QStringLiteral("enable: ") + failure};
    }

    report(ProxyRescuePhase::WaitingReady, label, bound);
    const bool ready = co_await waitForConnectionReady();
    // A timeout is not a failure: the proxy is already applied and saved, so the result still
    // names it together with its measured latency.
    if (!ready)
        qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] rescue: connection ready timeout (continuing)");
    report(ProxyRescuePhase::Done, label, bound);
    co_return ProxyRescueResult{record, bound, std::nullopt};
}
