/*
 * Merges TDLib's proxies with the fetched catalog into one row list, measures latencies and
 * carries out picks, removals and switches. Startup reads both lists side by side and then pings;
 * most later actions change TDLib and the saved settings first, then call load to reread what
 * TDLib holds. Ping results live in hashes keyed by TDLib id or catalog key, outside the lists, so
 * they survive a reread. notify rebuilds the model from this state and emits changed. The work
 * runs in coroutines that can outlive the object, so they hold a QPointer and test it after
 * waiting, before touching members again.
 */
#include "proxy_view_model.h"

#include "proxy_auto_switch.h"
#include "proxy_config.h"

#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#ifndef VESK_PROXY_PROMO_BOT
// The build can define these three itself. The values go into QStringLiteral in the constructor,
// so each must be a quoted string literal.
#define VESK_PROXY_PROMO_BOT ""
#endif
#ifndef VESK_PROXY_PROMO_START
#define VESK_PROXY_PROMO_START ""
#endif
#ifndef VESK_PROXY_PROMO_DOMAIN
#define VESK_PROXY_PROMO_DOMAIN "t.me"
#endif

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace {

// A finished ping: its state, and its latency when it answered.
template <typename Key>
void recordPing(QHash<Key, ProxyViewModel::PingState> &states, QHash<Key, qint64> &latencies, const Key &key,
                const ProxyPingResult &result)
{
    // Both hashes are updated together: a failed ping also drops the old latency, so a row cannot
    // show "failed" beside the milliseconds of an earlier success.
    states.insert(key, result.failed ? ProxyViewModel::PingState::Failed : ProxyViewModel::PingState::Ok);
    if (result.failed)
        latencies.remove(key);
    else
        latencies.insert(key, result.milliseconds());
}

bool truthy(const QJsonValue &value)
{
    // Accepts a JSON boolean or a number, where 0 is false. A missing value, null or a string
    // counts as false.
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    return false;
}

bool isEnabled(const QJsonObject &entry) { return truthy(entry.value(QLatin1StringView("is_enabled"))); }

QString detailsServer(const QJsonObject &details)
{
    const QJsonValue v = details.value(QLatin1StringView("server"));
    return v.isString() ? v.toString() : QString();
}

QString tdTypeLabel(const QJsonObject &details)
{
    // A missing type object leaves this text empty, which matches no case below and ends in the
    // general proxy title.
    const QString type = TdJson::obj(details, QLatin1StringView("type"))
                             .value_or(QJsonObject())
                             .value(QLatin1StringView("@type"))
                             .toString();
    if (type == QLatin1StringView("proxyTypeSocks5"))
        return QStringLiteral("SOCKS5");
    if (type == QLatin1StringView("proxyTypeHttp"))
        return QStringLiteral("HTTP");
    if (type == QLatin1StringView("proxyTypeMtproto"))
        return QStringLiteral("MTProto");
    return AppStrings::t(QStringLiteral("proxyTitle"));
}

QString stateName(ProxyViewModel::PingState state)
{
    // There is no default branch, so a compiler can warn when a new state is not handled. Idle
    // leaves through the break to the last return.
    switch (state) {
    case ProxyViewModel::PingState::Pinging:
        return QStringLiteral("pinging");
    case ProxyViewModel::PingState::Ok:
        return QStringLiteral("ok");
    case ProxyViewModel::PingState::Failed:
        return QStringLiteral("failed");
    case ProxyViewModel::PingState::Idle:
        break;
    }
    return QStringLiteral("idle");
}

} // namespace

ProxyViewModel::ProxyViewModel(QObject *parent)
    : QObject(parent),
      m_promotion{QStringLiteral(VESK_PROXY_PROMO_BOT), QStringLiteral(VESK_PROXY_PROMO_START),
                  QStringLiteral(VESK_PROXY_PROMO_DOMAIN)},
      m_rows(new ProxyListModel(this))
{}

ProxyViewModel::~ProxyViewModel() = default;

TdClient &ProxyViewModel::client() const
{
    // Given by the creator, else the client of the engine that made it.
    TdClient *own = m_client;
    return TdClient::given(own ? own : ClientContext::of(this));
}

ProxyAutoSwitch &ProxyViewModel::switcher() const
{
    return m_autoSwitcher ? *m_autoSwitcher : ProxyAutoSwitch::shared();
}

void ProxyViewModel::setPage(QQuickItem *page)
{
    // Setting the same page again emits nothing.
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void ProxyViewModel::setLoginMode(bool value)
{
    if (value == m_loginMode)
        return;
    m_loginMode = value;
    notify();
}

void ProxyViewModel::setPromotion(Promotion promotion)
{
    m_promotion = std::move(promotion);
    emit changed();
}

QStringList ProxyViewModel::promotionParts(const QString &marked) const
{
    // With M as the marker and "bot" as the handle's name, "Try M now, M!" splits into "Try ", "
    // now, " and "!", which gives "Try " and " now, @bot!". Text without a marker gives the whole
    // text and an empty second part. split returns at least one piece, so first() is valid.
    // Escaping comes after the join, so the handle is escaped too.
    const QStringList pieces = marked.split(promotionMarker());
    return {pieces.first().toHtmlEscaped(), pieces.mid(1).join(promotionHandle()).toHtmlEscaped()};
}

void ProxyViewModel::openPromotion()
{
    if (!promotionShown())
        return;
    QUrl link;
    link.setScheme(QStringLiteral("https"));
    link.setHost(m_promotion.domain);
    // QUrl needs the leading slash, because a path after a host is invalid without it. The start
    // query is added just when there is a code.
    link.setPath(u'/' + m_promotion.bot);
    if (!m_promotion.start.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("start"), m_promotion.start);
        link.setQuery(query);
    }
    emit linkRequested(link.toString(QUrl::FullyEncoded));
}

// An empty list counts as no proxy selected.
bool ProxyViewModel::noProxySelected() const { return std::none_of(m_proxies.cbegin(), m_proxies.cend(), isEnabled); }

QList<ProxyViewModel::Row> ProxyViewModel::mergedRows() const
{
    // Each row has either proxy or entry set, never both, and callers rely on this when they
    // dereference one after testing the other. With TDLib proxies A and B and catalog entries B
    // and C, the rows are A, B with the catalog's location, and C.
    QList<Row> rows;
    QList<bool> shown(m_catalog.size(), false);
    for (const QJsonObject &proxy : m_proxies) {
        Row row{proxy, std::nullopt, QString()};
        for (qsizetype i = 0; i < m_catalog.size(); ++i) {
            if (m_catalog[i].config.matchesTdProxy(proxy)) {
                row.location = m_catalog[i].location;
                shown[i] = true;
                // The first match lends its location and ends the search. A second catalog entry
                // matching the same proxy is not marked as shown and stays a row of its own.
                break;
            }
        }
        rows.append(row);
    }
    for (qsizetype i = 0; i < m_catalog.size(); ++i) {
        if (!shown[i])
            rows.append(Row{std::nullopt, m_catalog[i], m_catalog[i].location});
    }
    return rows;
}

void ProxyViewModel::notify()
{
    m_rows->setRows(shownRows());
    emit changed();
}

QList<ProxyRow> ProxyViewModel::shownRows() const
{
    QList<ProxyRow> out;
    // One output row per merged row, in the same order, so an index from the view can be used on
    // mergedRows again.
    for (const Row &row : mergedRows()) {
        ProxyRow shown;
        QString server;
        qint64 port = 0;
        QString typeLabel;
        PingState state = PingState::Idle;
        std::optional<qint64> ms;
        if (row.proxy) {
            const QJsonObject details = ProxyConfig::tdProxyDetails(*row.proxy);
            server = detailsServer(details);
            // A missing port is shown as 0.
            port = TdJson::integer(details, QLatin1StringView("port")).value_or(0);
            typeLabel = tdTypeLabel(details);
            const qint64 id = ProxyPing::entryId(*row.proxy);
            state = m_pingState.value(id, PingState::Idle);
            if (m_pingMs.contains(id))
                ms = m_pingMs.value(id);
            shown.key = QStringLiteral("td:") + QString::number(id);
            shown.proxyId = id;
            shown.selected = isEnabled(*row.proxy);
        } else {
            const ProxyConfig &c = row.entry->config;
            server = c.server;
            port = c.port;
            typeLabel = c.label();
            const QString key = row.entry->key();
            state = m_remotePingState.value(key, PingState::Idle);
            if (m_remotePingMs.contains(key))
                ms = m_remotePingMs.value(key);
            shown.key = key;
            shown.remote = true;
        }
        const QString address = server + u':' + QString::number(port);
        // With a location, the title is the location and the address moves to the subtitle:
        // "host:443 · Oslo · HTTP" for a TDLib row, "host:443 · HTTP" for a catalog row. Without
        // one, the title is the address and the subtitle is the type alone.
        shown.title = row.location.isEmpty() ? address : row.location;
        QString subtitle = typeLabel;
        if (!row.location.isEmpty()) {
            subtitle = row.proxy ? address + QStringLiteral(" · ") + row.location + QStringLiteral(" · ") + typeLabel
                                 : address + QStringLiteral(" · ") + typeLabel;
        }
        shown.subtitle = subtitle;
        shown.pingState = stateName(state);
        // 0 also stands for no measured latency, so pingState has to be read with it.
        shown.pingMs = ms.value_or(0);
        out.append(shown);
    }
    return out;
}

// The returned task is dropped. A QCoro task starts at once and runs on without its handle, so the
// other void slots here can do the same.
void ProxyViewModel::start() { bootstrap(); }

QCoro::Task<> ProxyViewModel::bootstrap()
{
    QPointer<ProxyViewModel> self(this);
    // The switcher and the preferences are taken before the first wait, because this may be gone
    // by the time they are used.
    ProxyAutoSwitch &autoSwitch = switcher();
    const std::shared_ptr<Preferences> prefs = m_prefs;
    co_await autoSwitch.ensureStarted();
    const bool stored = co_await ProxyConfig::loadAutoSwitch(prefs);
    if (!self)
        co_return;
    m_autoSwitch = stored;
    notify();
    // Both tasks are started before either is awaited, so the two reads overlap. load is called
    // without a ping; pingAll comes after both, when the merged rows hold both lists.
    QCoro::Task<> list = load();
    QCoro::Task<> catalog = loadCatalog();
    co_await std::move(list);
    co_await std::move(catalog);
    if (self)
        self->pingAll();
}

QCoro::Task<> ProxyViewModel::load(bool ping)
{
    QPointer<ProxyViewModel> self(this);
    TdClient &td = client();
    // Stays nullopt when the query throws, which differs from an empty list: nullopt keeps the old
    // rows, while an empty answer clears them.
    std::optional<QList<QJsonObject>> proxies;
    try {
        QJsonObject request{{"@type", QStringLiteral("getProxies")}};
        const QJsonObject answer = co_await td.query(std::move(request));
        proxies = TdJson::objects(answer, QLatin1StringView("proxies")).value_or(QList<QJsonObject>());
    } catch (const std::exception &) {
        // The previous list stays.
    }
    if (!self)
        co_return;
    // Set after a failed read too, so the screen does not stay in its loading state and refresh is
    // no longer held back.
    m_loading = false;
    if (proxies) {
        m_proxies = *proxies;
        // Ping results of ids that TDLib no longer lists are dropped. erase returns the next
        // iterator, so the loops must not advance after it.
        QSet<qint64> ids;
        for (const QJsonObject &p : m_proxies)
            ids.insert(ProxyPing::entryId(p));
        for (auto it = m_pingState.begin(); it != m_pingState.end();)
            it = ids.contains(it.key()) ? std::next(it) : m_pingState.erase(it);
        for (auto it = m_pingMs.begin(); it != m_pingMs.end();)
            it = ids.contains(it.key()) ? std::next(it) : m_pingMs.erase(it);
    }
    notify();
    if (proxies && ping)
        pingAll();
}

QCoro::Task<> ProxyViewModel::loadCatalog(bool force)
{
    QPointer<ProxyViewModel> self(this);
    m_catalogLoading = true;
    m_catalogFailed = false;
    notify();
    const QList<ProxyCatalogEntry> catalog = co_await ProxyCatalog::fetch(force, m_prefs);
    if (!self)
        co_return;
    // The fetched list replaces the old one even when it is empty.
    m_catalog = catalog;
    m_catalogLoading = false;
    // Without any catalog address there is nothing to retry: no failure to show.
    const std::shared_ptr<Preferences> prefs = m_prefs ? m_prefs : Preferences::shared();
    m_catalogFailed = catalog.isEmpty() && prefs && !ProxyCatalog::sources(*prefs).isEmpty();
    notify();
}

void ProxyViewModel::refresh()
{
    // Does nothing while a full ping runs or before TDLib's list was first read.
    if (m_pingingAll || m_loading)
        return;
    loadCatalog(true);
    // Pings the rows as they stand at this moment. Entries that a still running fetch brings later
    // are not part of this run.
    pingAll();
}

void ProxyViewModel::retryCatalog() { runRetryCatalog(); }

QCoro::Task<> ProxyViewModel::runRetryCatalog()
{
    // A fetch already under way is left to finish instead of starting a second one.
    if (m_catalogLoading)
        co_return;
    QPointer<ProxyViewModel> self(this);
    co_await loadCatalog(true);
    // After another failure there is nothing new to measure, so the ping is skipped.
    if (self && !self->m_catalogFailed)
        self->pingAll();
}

QCoro::Task<> ProxyViewModel::pingAll()
{
    // One run at a time; a second call joins nothing and returns.
    if (m_pingAllRunning)
        co_return;
    // This flag is the lock for the whole run. m_pingingAll is the one the view sees, and it stays
    // false when there are no rows.
    m_pingAllRunning = true;
    QPointer<ProxyViewModel> self(this);
    co_await pingAllBody();
    if (self)
        self->m_pingAllRunning = false;
}

QCoro::Task<> ProxyViewModel::pingAllBody()
{
    // A copy, because the lists may be replaced during the waits below. Results are stored by id
    // or key, not by index, so a changed order cannot give a latency to the wrong row.
    const QList<Row> rows = mergedRows();
    if (rows.isEmpty())
        co_return;
    QPointer<ProxyViewModel> self(this);
    TdClient &td = client();
    m_pingingAll = true;
    // All pingable rows turn to "pinging" first, then they are measured one after another, and
    // each result is shown as it arrives. TDLib rows without a positive id are skipped in both
    // loops.
    for (const Row &row : rows) {
        if (row.proxy && ProxyPing::entryId(*row.proxy) > 0)
            m_pingState.insert(ProxyPing::entryId(*row.proxy), PingState::Pinging);
        else if (row.entry)
            m_remotePingState.insert(row.entry->key(), PingState::Pinging);
    }
    notify();
    for (const Row &row : rows) {
        if (!self)
            co_return;
        if (row.entry) {
            const ProxyPingResult result = co_await ProxyPing::pingProxyConfig(row.entry->config, td);
            // The ping may outlast the view model, so this test has to come before the hashes are
            // touched.
            if (!self)
                co_return;
            recordPing(self->m_remotePingState, self->m_remotePingMs, row.entry->key(), result);
        } else if (row.proxy && ProxyPing::entryId(*row.proxy) > 0) {
            const ProxyPingResult result = co_await ProxyPing::pingTdProxy(*row.proxy, td);
            if (!self)
                co_return;
            recordPing(self->m_pingState, self->m_pingMs, ProxyPing::entryId(*row.proxy), result);
        }
        self->notify();
    }
    if (!self)
        co_return;
    m_pingingAll = false;
    notify();
}

void ProxyViewModel::pingRow(int index)
{
    const QList<Row> rows = mergedRows();
    if (index < 0 || index >= rows.size())
        return;
    // A row without an entry has a proxy, so the other branch can dereference it.
    if (rows[index].entry)
        pingRemote(*rows[index].entry);
    else
        pingOne(*rows[index].proxy);
}

QCoro::Task<> ProxyViewModel::pingOne(QJsonObject entry)
{
    const qint64 id = ProxyPing::entryId(entry);
    // An id without a stored state reads as Idle, the enum's first value, and may be pinged. A row
    // already being pinged is not started twice.
    if (id <= 0 || m_pingState.value(id) == PingState::Pinging)
        co_return;
    QPointer<ProxyViewModel> self(this);
    m_pingState.insert(id, PingState::Pinging);
    notify();
    const ProxyPingResult result = co_await ProxyPing::pingTdProxy(entry, client());
    if (!self)
        co_return;
    recordPing(m_pingState, m_pingMs, id, result);
    notify();
}

QCoro::Task<> ProxyViewModel::pingRemote(ProxyCatalogEntry entry)
{
    const QString key = entry.key();
    // The same guard as in pingOne, but by catalog key, since these entries have no TDLib id.
    if (m_remotePingState.value(key) == PingState::Pinging)
        co_return;
    QPointer<ProxyViewModel> self(this);
    m_remotePingState.insert(key, PingState::Pinging);
    notify();
    const ProxyPingResult result = co_await ProxyPing::pingProxyConfig(entry.config, client());
    if (!self)
        co_return;
    recordPing(m_remotePingState, m_remotePingMs, key, result);
    notify();
}

void ProxyViewModel::pickRow(int index)
{
    const QList<Row> rows = mergedRows();
    if (index < 0 || index >= rows.size())
        return;
    if (rows[index].entry)
        enableRemote(*rows[index].entry);
    else
        enable(*rows[index].proxy);
}

QCoro::Task<> ProxyViewModel::enable(QJsonObject entry)
{
    // Picking the proxy already in use changes nothing and saves nothing.
    if (isEnabled(entry))
        co_return;
    QPointer<ProxyViewModel> self(this);
    // Everything the steps below need is held locally, so a pick is still saved and applied when
    // the screen closes midway.
    TdClient &td = client();
    const std::shared_ptr<Preferences> prefs = m_prefs;
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;
    try {
        QJsonObject request{{"@type", QStringLiteral("enableProxy")}, {"proxy_id", ProxyPing::entryId(entry)}};
        // TDLib goes first: if it refuses, the exception skips the save and the stored settings
        // stay as they were. The active client is told last, after the new settings are stored.
        co_await td.query(std::move(request));
        co_await ProxyConfig::fromTdProxy(entry).save(prefs, secrets);
        co_await td.applySavedProxyToActive();
    } catch (const std::exception &) {
        // The reread shows TDLib's actual state.
    }
    if (self)
        co_await self->load();
}

QCoro::Task<> ProxyViewModel::enableRemote(ProxyCatalogEntry entry)
{
    QPointer<ProxyViewModel> self(this);
    TdClient &td = client();
    // Read before the waits, so a later change of mode cannot switch branches midway. In sign-in
    // one call applies and saves; otherwise the setting is applied first and saved once that has
    // succeeded.
    const bool loginMode = m_loginMode;
    const std::shared_ptr<Preferences> prefs = m_prefs;
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;
    const ProxyConfig record = entry.config.copy(true);
    QString failure;
    try {
        if (loginMode) {
            co_await record.applyAndSave(td, prefs, secrets);
        } else {
            co_await td.applyProxyConfig(record.tdSetting());
            co_await record.save(prefs, secrets);
        }
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        // An empty failure text means success below, so an exception without a message needs some
        // text.
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    if (!failure.isEmpty()) {
        qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] enable remote proxy failed: ") + failure;
        if (self)
            self->prompts().toast(QStringLiteral("proxyAddFailed"));
        // Leaves without a reread, so the list stays as it was. Success rereads it and pings.
        co_return;
    }
    if (self)
        co_await self->load(true);
}

void ProxyViewModel::removeRow(int index)
{
    const QList<Row> rows = mergedRows();
    // Catalog rows have no TDLib proxy to remove and are ignored.
    if (index < 0 || index >= rows.size() || !rows[index].proxy)
        return;
    // The id is passed on instead of the index, because rows can move while the confirmation is
    // open.
    remove(ProxyPing::entryId(*rows[index].proxy));
}

QCoro::Task<> ProxyViewModel::remove(qint64 id)
{
    QPointer<ProxyViewModel> self(this);
    ConfirmDialogOptions options;
    options.confirmText = QStringLiteral("chatDelete");
    options.destructive = true;
    const bool confirmed = co_await prompts().confirm(QStringLiteral("proxyDeleteProxy"), options);
    if (!self || !confirmed)
        co_return;
    // Looked up after the confirmation, so it reflects the current list, and before the removal,
    // after which the entry may be gone. An id no longer in the list counts as not enabled.
    bool wasEnabled = false;
    for (const QJsonObject &p : m_proxies) {
        if (ProxyPing::entryId(p) == id)
            wasEnabled = isEnabled(p);
    }
    TdClient &td = client();
    const std::shared_ptr<Preferences> prefs = m_prefs;
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;
    try {
        QJsonObject request{{"@type", QStringLiteral("removeProxy")}, {"proxy_id", id}};
        co_await td.query(std::move(request));
        // Removing a proxy that was not in use leaves the saved settings alone. The same holds
        // when removeProxy throws, as this step is then skipped.
        if (wasEnabled) {
            co_await ProxyConfig::disable(prefs, secrets);
            co_await td.applySavedProxyToActive();
        }
    } catch (const std::exception &) {
        // The reread shows TDLib's actual state.
    }
    if (!self)
        co_return;
    // Dropped here as well, since load cleans up just when its own read succeeds.
    m_pingState.remove(id);
    m_pingMs.remove(id);
    co_await load(true);
}

void ProxyViewModel::disableProxy() { runDisable(); }

QCoro::Task<> ProxyViewModel::runDisable()
{
    // With no proxy enabled, neither TDLib nor the saved settings are touched.
    if (noProxySelected())
        co_return;
    QPointer<ProxyViewModel> self(this);
    TdClient &td = client();
    const std::shared_ptr<Preferences> prefs = m_prefs;
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;
    // Two separate try blocks: when TDLib's call fails, the saved settings are still turned off,
    // so the choice is not lost with it.
    try {
        QJsonObject request{{"@type", QStringLiteral("disableProxy")}};
        co_await td.query(std::move(request));
    } catch (const std::exception &) {}
    try {
        co_await ProxyConfig::disable(prefs, secrets);
        co_await td.applySavedProxyToActive();
    } catch (const std::exception &e) {
        qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] save proxy failed: ") + QString::fromUtf8(e.what());
    }
    if (self)
        co_await self->load();
}

void ProxyViewModel::setAutoSwitchValue(bool value) { runSetAutoSwitch(value); }

QCoro::Task<> ProxyViewModel::runSetAutoSwitch(bool value)
{
    QPointer<ProxyViewModel> self(this);
    // The switch shows the new value at once, before setEnabled has finished.
    m_autoSwitch = value;
    notify();
    co_await switcher().setEnabled(value);
    // Turning it on also pings after the reread; turning it off just rereads.
    if (self)
        co_await self->load(value);
}

void ProxyViewModel::reload(bool ping) { load(ping); }

QVariantMap ProxyViewModel::editArguments(int index) const
{
    const QList<Row> rows = mergedRows();
    // A bad index, a catalog row or a proxy without a positive id gives an empty map, so callers
    // can test for that before opening the form.
    if (index < 0 || index >= rows.size() || !rows[index].proxy)
        return {};
    const qint64 id = ProxyPing::entryId(*rows[index].proxy);
    if (id <= 0)
        return {};
    const ProxyConfig c = ProxyConfig::fromTdProxy(*rows[index].proxy);
    const QVariantMap config{{"type", c.type},         {"server", c.server},     {"port", c.port},
                             {"username", c.username}, {"password", c.password}, {"secret", c.secret}};
    // enable carries the proxy's current state.
    return {{"proxyId", id}, {"enable", isEnabled(*rows[index].proxy)}, {"config", config}, {"loginMode", m_loginMode}};
}
