/*
 * Watches TDLib's connection state and changes proxy when connecting to the present one takes too
 * long. ensureStarted loads the stored switch and subscribes; onUpdate then starts or clears a
 * delay, and runTimer calls selectFastest when that delay has passed undisturbed. selectFastest
 * lists the proxies, pings them, enables the pick and saves it. m_timer tells a live delay from an
 * outdated one, and m_running keeps two selections from overlapping.
 */
#include "proxy_auto_switch.h"

#include "proxy_config.h"
#include "proxy_ping_result.h"

#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

using namespace std::chrono_literals;

namespace {
constexpr qint64 kSwitchSpacingMs = 30'000;
constexpr auto kStuckDelay = 10s;

// Takes true and non-zero numbers as set; texts, null and a missing member count as not set.
bool truthy(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    return false;
}
} // namespace

ProxyAutoSwitch::ProxyAutoSwitch(TdClient *client, std::shared_ptr<Preferences> prefs,
                                 std::shared_ptr<ProxySecretStore> secrets, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_prefs(std::move(prefs)),
      m_secrets(std::move(secrets))
{}

ProxyAutoSwitch &ProxyAutoSwitch::shared()
{
    // Created on first use and not deleted, so no destructor runs at exit.
    static ProxyAutoSwitch *instance = new ProxyAutoSwitch;
    return *instance;
}

TdClient &ProxyAutoSwitch::client() const { return TdClient::given(m_client); }

QCoro::Task<> ProxyAutoSwitch::ensureStarted()
{
    if (m_started)
        co_return;
    // Set before the first wait, so a second call made meanwhile does not subscribe again.
    m_started = true;
    m_enabled = co_await ProxyConfig::loadAutoSwitch(m_prefs);
    m_subscription
        = client().updates().subscribe(this, {QStringLiteral("updateConnectionState")}, &ProxyAutoSwitch::onUpdate);
    qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] ProxyAutoSwitch started (enabled=")
            + (m_enabled ? QStringLiteral("true") : QStringLiteral("false")) + u')';
}

QCoro::Task<> ProxyAutoSwitch::setEnabled(bool value)
{
    // Loads the stored value first; the comparison below would otherwise be made against the
    // initial false.
    co_await ensureStarted();
    if (value == m_enabled)
        co_return;
    m_enabled = value;
    co_await ProxyConfig::saveAutoSwitch(value, m_prefs);
    // A delay still sleeping finds its number gone and ends without switching.
    m_timer.reset();
    // Turning it on selects at once: forced past the 30 second spacing, and with the current proxy
    // among the candidates.
    if (value)
        co_await selectFastest(false, true);
}

void ProxyAutoSwitch::onUpdate(const QJsonObject &update)
{
    if (update.value(QLatin1StringView("@type")).toString() != QLatin1StringView("updateConnectionState"))
        return;
    const QJsonObject state = TdJson::obj(update, QLatin1StringView("state")).value_or(QJsonObject());
    // Recorded even while switching is off, so lastConnectionState stays current.
    m_lastConnectionState = state.value(QLatin1StringView("@type")).toString();
    if (!m_enabled)
        return;
    if (state.value(QLatin1StringView("@type")).toString() == QLatin1StringView("connectionStateConnectingToProxy")) {
        // A repeated connecting state does not restart the delay, and after it has expired does
        // not start another.
        if (m_timer)
            return;
        // Each delay gets a new number. If delay 1 is cleared after 4 seconds and delay 2 starts
        // at 6, the first wakes at 10, sees 2 and ends; the second acts at 16.
        m_timer = ++m_timerGeneration;
        runTimer(*m_timer);
        return;
    }
    m_timer.reset();
}

QCoro::Task<> ProxyAutoSwitch::runTimer(int generation)
{
    QPointer<ProxyAutoSwitch> self(this);
    co_await Clock::shared().sleep(kStuckDelay);
    // The expired timer stays recorded until another state clears it.
    if (!self || self->m_timer != generation)
        co_return;
    self->selectFastest(true, false);
}

QCoro::Task<std::optional<QJsonObject>> ProxyAutoSwitch::selectFastest(bool excludeCurrent, bool force)
{
    if (m_running || (!m_enabled && !force))
        co_return std::nullopt;
    const qint64 now = Clock::shared().nowMs();
    // After a switch at 100,000 ms an unforced call at 129,999 is refused and one at 130,000 goes
    // ahead.
    if (!force && m_lastSwitchAtMs && now - *m_lastSwitchAtMs < kSwitchSpacingMs)
        co_return std::nullopt;
    // Every way out below must clear this while the object lives, or later selections would return
    // at once.
    m_running = true;
    QPointer<ProxyAutoSwitch> self(this);
    TdClient &td = client();
    QString failure;
    try {
        QJsonObject listRequest{{"@type", QStringLiteral("getProxies")}};
        const QJsonObject list = co_await td.queryToWithin(std::move(listRequest), td.activeClientId(), 8s);
        const QList<QJsonObject> entries
            = TdJson::objects(list, QLatin1StringView("proxies")).value_or(QList<QJsonObject>());
        // With the current proxy excluded, a list of one leaves nothing to switch to.
        if (entries.isEmpty() || (excludeCurrent && entries.size() < 2)) {
            if (self)
                self->m_running = false;
            co_return std::nullopt;
        }
        std::optional<qint64> current;
        if (excludeCurrent) {
            for (const QJsonObject &entry : entries) {
                if (truthy(entry.value(QLatin1StringView("is_enabled")))) {
                    current = ProxyPing::entryId(entry);
                    break;
                }
            }
        }
        const QHash<qint64, ProxyPingResult> results = co_await ProxyPing::pingAllProxies(entries, td);
        const std::optional<QJsonObject> pick = ProxyPing::fastestProxy(entries, results, current);
        if (!pick) {
            qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] ProxyAutoSwitch: no reachable proxy");
            if (self)
                self->m_running = false;
            co_return std::nullopt;
        }
        const qint64 id = ProxyPing::entryId(*pick);
        QJsonObject enableRequest{{"@type", QStringLiteral("enableProxy")}, {"proxy_id", id}};
        co_await td.queryToWithin(std::move(enableRequest), td.activeClientId(), 8s);
        // The proxy is already enabled in TDLib here, so the pick is returned even if the object
        // is gone.
        if (!self)
            co_return pick;
        co_await ProxyConfig::fromTdProxy(*pick).save(self->m_prefs, self->m_secrets);
        if (!self)
            co_return pick;
        // The spacing counts from a completed switch; a failed attempt does not start it.
        self->m_lastSwitchAtMs = Clock::shared().nowMs();
        qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] ProxyAutoSwitch enabled id=") + QString::number(id)
                + QStringLiteral(" (") + QString::number(results.value(id).milliseconds()) + QStringLiteral("ms)");
        self->m_running = false;
        co_return pick;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] ProxyAutoSwitch failed: ") + failure;
    if (self)
        self->m_running = false;
    co_return std::nullopt;
}
