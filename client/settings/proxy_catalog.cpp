/*
 * Fetches a list of proxies from several addresses at once and keeps the first usable answer.
 * fetch serves the list in memory for an hour, then lets raceFetch start all sources; the first
 * body that parseBody turns into at least one entry wins. The winning body is stored in the
 * preferences and read again when a later race fails. The race state is shared by the reply
 * handlers and the waiting coroutine, and it closes once, by a win or by the last miss.
 */
#include "proxy_catalog.h"

#include "platform/app_errors.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/prefs_migration.h"
#include "tdlib/json_helpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <cmath>
#include <coroutine>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace {

const QString kSources = QStringLiteral("vesk.proxy.catalog.sources");
const QString kStoredBody = QStringLiteral("vesk.proxy.catalog.json");
const QString kStoredAt = QStringLiteral("vesk.proxy.catalog.at");
constexpr qint64 kCacheMs = 60 * 60 * 1000;
constexpr int kSourceLimitMs = 12'000;

// The list in memory and the time it was taken, shared by the whole process; resetCache clears
// both, but not the stored body.
std::optional<QList<ProxyCatalogEntry>> g_cached;
std::optional<qint64> g_cachedAt;
// A manager set from outside is not owned; once it is destroyed this pointer is null and http
// falls back to its own.
QPointer<QNetworkAccessManager> g_http;

QNetworkAccessManager &http()
{
    if (g_http)
        return *g_http;
    static QNetworkAccessManager *own = new QNetworkAccessManager;
    return *own;
}

std::shared_ptr<Preferences> storeOr(std::shared_ptr<Preferences> prefs)
{
    return prefs ? std::move(prefs) : Preferences::shared();
}

// A text member: absent or null gives none; any other kind fails the body.
std::optional<QString> textMember(const QJsonObject &element, const char *name)
{
    const QJsonValue value = element.value(QLatin1StringView(name));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw FormatError(QStringLiteral("catalog member \"%1\" is not a text").arg(QLatin1StringView(name)));
    return value.toString();
}

// Joins every field that tells two proxies apart; parseBody uses it to drop duplicates. Despite
// its name it is no label.
QString typeLabelKey(const ProxyConfig &c)
{
    return QStringList{c.type, c.server, QString::number(c.port), c.secret, c.username, c.password}.join(u'|');
}

// The winner of one race.
struct RaceWinner {
    QByteArray body;
    QList<ProxyCatalogEntry> entries;
};

// The state of one race; closes once with a winner or the last error.
struct Race {
    // Sources that have not finished yet; a win or a miss takes one off.
    int outstanding = 0;
    // False once the race is decided; later replies then change neither the winner nor the waiter.
    bool open = true;
    std::optional<RaceWinner> winner;
    QString lastError;
    // The suspended raceFetch, or empty while nothing waits.
    std::coroutine_handle<> waiter;

    void close()
    {
        // Cleared before resuming, because resume runs the rest of raceFetch inside this call. The
        // handle is swapped out first so that it is resumed no more than once.
        open = false;
        if (std::coroutine_handle<> h = std::exchange(waiter, {}))
            h.resume();
    }
};

struct RaceAwaiter {
    std::shared_ptr<Race> race;
    // A race that closed before the wait began does not suspend; nothing would be left to resume
    // it.
    bool await_ready() const noexcept { return !race->open; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

void miss(const std::shared_ptr<Race> &race, const QString &url, const QString &error)
{
    // Each miss overwrites the last, so a lost race reports the error of the source that failed
    // last.
    race->lastError = error;
    qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] proxy catalog race miss (") + url + QStringLiteral("): ")
            + error;
}

void settle(const std::shared_ptr<Race> &race)
{
    race->outstanding -= 1;
    // With two sources the first miss goes from 2 to 1 and the race goes on; the second reaches 0
    // and closes it without a winner. After a win the count still falls, but open is false and
    // nothing closes twice.
    if (race->outstanding == 0 && race->open) {
        if (race->lastError.isEmpty())
            race->lastError = QStringLiteral("All catalog URLs failed");
        race->close();
    }
}

void startSource(const std::shared_ptr<Race> &race, const QString &url)
{
    // Strict mode does not repair a malformed address. One without a scheme or host, such as a
    // bare host name, is a miss before any request is made.
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty()) {
        miss(race, url, QStringLiteral("Invalid catalog URL"));
        settle(race);
        return;
    }
    QNetworkRequest request(address);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", "Vesk/1.0");
    // Limits the time without any transferred bytes, not the whole download.
    request.setTransferTimeout(kSourceLimitMs);
    QNetworkReply *reply = http().get(request);
    // The handler holds the race by shared pointer, so slower replies can still finish after
    // raceFetch has returned.
    QObject::connect(reply, &QNetworkReply::finished, reply, [race, reply, url] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        QString error;
        // No status code means that no HTTP answer arrived. A transfer time-out may be reported as
        // a cancelled operation, so both codes get the same text.
        if (!status.isValid()) {
            error = reply->error() == QNetworkReply::OperationCanceledError
                    || reply->error() == QNetworkReply::TimeoutError
                ? QStringLiteral("Timed out")
                : reply->errorString();
        } else if (status.toInt() < 200 || status.toInt() > 299) {
            error = QStringLiteral("HTTP ") + QString::number(status.toInt()) + QStringLiteral(" from ") + url;
        } else {
            const QByteArray body = reply->readAll();
            try {
                // A malformed body throws and is caught below, which makes it a miss for this
                // source only.
                QList<ProxyCatalogEntry> entries = ProxyCatalog::parseBody(body);
                if (entries.isEmpty()) {
                    error = QStringLiteral("Empty catalog from ") + url;
                } else if (race->open) {
                    qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] proxy catalog raced win: ") + url;
                    race->winner = RaceWinner{body, std::move(entries)};
                    // The winner is counted off here because the return skips settle. A good body
                    // that comes after the win skips this branch with an empty error and is only
                    // counted off.
                    race->outstanding -= 1;
                    race->close();
                    return;
                }
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
        }
        if (!error.isEmpty())
            miss(race, url, error);
        settle(race);
    });
}

QCoro::Task<RaceWinner> raceFetch(QStringList urls)
{
    QStringList live;
    for (const QString &url : urls) {
        if (!url.trimmed().isEmpty())
            live.append(url.trimmed());
    }
    if (live.isEmpty())
        throw StateError(QStringLiteral("No catalog URLs configured"));
    auto race = std::make_shared<Race>();
    // The full count must stand before the first start, since a bad address settles inside
    // startSource. With two sources and the first one bad it goes from 2 to 1; counting up one by
    // one would reach 0 and close the race early.
    race->outstanding = int(live.size());
    for (const QString &url : live)
        startSource(race, url);
    RaceAwaiter closed{race};
    co_await closed;
    // Closed without a winner: the last error is thrown and fetch turns to the stored body.
    if (!race->winner)
        throw StateError(race->lastError);
    co_return *race->winner;
}

std::optional<QList<ProxyCatalogEntry>> readCache(Preferences &prefs)
{
    // A stored body that no longer parses counts as no cache instead of failing the fetch.
    try {
        const std::optional<QString> body = PrefsMigration::getString(prefs, kStoredBody);
        if (!body || body->isEmpty())
            return std::nullopt;
        return ProxyCatalog::parseBody(body->toUtf8());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void writeCache(Preferences &prefs, const QByteArray &body, const QDateTime &at)
{
    // The body is stored as received, so reading it back applies parseBody's checks and duplicate
    // rule again.
    prefs.setString(kStoredBody, QString::fromUtf8(body));
    prefs.setString(kStoredAt, at.toString(Qt::ISODateWithMs));
}

} // namespace

QJsonObject ProxyCatalogEntry::toJson() const
{
    return {{"location", location},        {"status", status},           {"type", config.type},
            {"server", config.server},     {"port", config.port},        {"secret", config.secret},
            {"username", config.username}, {"password", config.password}};
}

QString ProxyCatalogEntry::key() const
{
    // Made of server, port and secret only, such as "r:host:443:ab"; entries that differ just in
    // location or status share a key.
    return QStringLiteral("r:") + config.server + u':' + QString::number(config.port) + u':' + config.secret;
}

QStringList ProxyCatalog::defaultSources()
{
    // A public proxy list, the product's web site, the product's source repository: a build
    // setting, "|"-separated, empty unless the builder gives the addresses it trusts.
    QStringList list;
    // Blank parts are dropped and the others trimmed: "a | | b" gives "a" and "b".
    for (const QString &source : QStringLiteral(VESK_PROXY_CATALOG_SOURCES).split(u'|', Qt::SkipEmptyParts)) {
        if (!source.trimmed().isEmpty())
            list << source.trimmed();
    }
    return list;
}

QStringList ProxyCatalog::sources(Preferences &prefs)
{
    const QVariant configured = prefs.raw(kSources);
    if (configured.isValid()) {
        const QStringList list = configured.toStringList();
        // A configured list replaces the defaults as a whole; an empty one counts as not
        // configured.
        if (!list.isEmpty())
            return list;
    }
    return defaultSources();
}

void ProxyCatalog::setNetworkAccess(QNetworkAccessManager *manager) { g_http = manager; }

void ProxyCatalog::resetCache()
{
    g_cached.reset();
    g_cachedAt.reset();
}

// Reads a proxy from an element's own members. A member of the wrong kind throws and so fails the
// whole body, while a missing or unusable value gives none and costs only this element.
std::optional<ProxyConfig> ProxyCatalog::configFromFields(const QJsonObject &element)
{
    QString host;
    // The domain is looked at only when the server is absent or null. A blank server still counts
    // as given, leaves the host empty and so skips the element.
    if (const std::optional<QString> server = textMember(element, "server"))
        host = server->trimmed();
    else if (const std::optional<QString> domain = textMember(element, "domain"))
        host = domain->trimmed();
    qint64 port = 0;
    const QJsonValue portValue = element.value(QLatin1StringView("port"));
    if (portValue.isDouble()) {
        const double number = portValue.toDouble();
        // 443.0 passes as a whole number; 443.5 throws.
        if (std::trunc(number) != number)
            throw FormatError(QStringLiteral("catalog member \"port\" is not an integer"));
        // Out of the 64-bit range: no port, so the element is skipped like any other bad port.
        port = TdJson::exactInteger(number).value_or(0);
    } else if (portValue.isString()) {
        bool ok = false;
        // A port given as text may have blanks around it: " 443 " gives 443. Text that is no
        // number becomes 0, which the range check below refuses without throwing.
        port = portValue.toString().trimmed().toLongLong(&ok);
        if (!ok)
            port = 0;
    } else if (!portValue.isUndefined() && !portValue.isNull()) {
        throw FormatError(QStringLiteral("catalog member \"port\" is not a number"));
    }
    const QString secret = textMember(element, "secret").value_or(QString()).trimmed();
    if (host.isEmpty() || port < 1 || port > 65535 || secret.isEmpty())
        return std::nullopt;
    ProxyConfig config;
    config.configured = true;
    config.enabled = false;
    config.type = QStringLiteral("mtproto");
    config.server = host;
    config.port = int(port);
    config.secret = secret;
    return config;
}

QList<ProxyCatalogEntry> ProxyCatalog::parseBody(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(QStringLiteral("catalog is not JSON: ") + error.errorString());
    // Valid JSON without an object or a "proxies" array gives an empty list, not an error; the
    // race then treats it as an empty catalog.
    if (!doc.isObject())
        return {};
    const QJsonValue proxies = doc.object().value(QLatin1StringView("proxies"));
    if (!proxies.isArray())
        return {};
    QList<ProxyCatalogEntry> entries;
    QSet<QString> seen;
    for (const QJsonValue &value : proxies.toArray()) {
        // Only non-object items are passed over here; a wrongly typed member inside an object
        // still throws.
        if (!value.isObject())
            continue;
        const QJsonObject element = value.toObject();
        const QString status = textMember(element, "status").value_or(QString()).trimmed();
        const QString location = textMember(element, "location").value_or(QString()).trimmed();
        const QString link = textMember(element, "link").value_or(QString()).trimmed();
        std::optional<ProxyConfig> config;
        if (!link.isEmpty())
            config = ProxyConfig::fromTelegramUrl(link);
        // The members are checked for their kinds even when a link gives the proxy.
        const std::optional<ProxyConfig> fromFields = configFromFields(element);
        // Tested after the members were read, so even an offline entry fails the body when a
        // member has the wrong kind.
        if (status.toLower() == QLatin1StringView("offline"))
            continue;
        // The link's proxy comes first; the members serve when there is no link or it gives no
        // proxy.
        if (!config)
            config = fromFields;
        if (!config)
            continue;
        const QString key = typeLabelKey(*config);
        // The first of several equal proxies stays, with its location and status.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        entries.append(ProxyCatalogEntry{config->copy(false), location, status});
    }
    return entries;
}

QCoro::Task<QList<ProxyCatalogEntry>> ProxyCatalog::fetch(bool force, std::shared_ptr<Preferences> prefs)
{
    const std::shared_ptr<Preferences> store = storeOr(std::move(prefs));
    // Taken before the network wait, so the list's hour runs from the start of the fetch.
    const qint64 now = Clock::shared().nowMs();
    const QDateTime nowLocal = QDateTime::currentDateTime();
    // A list taken at 0 ms is served up to 3,599,999 ms; at 3,600,000 the sources are asked again.
    // With force they are asked in any case.
    if (!force && g_cached && g_cachedAt && now - *g_cachedAt < kCacheMs)
        co_return *g_cached;
    QString failure;
    try {
        const RaceWinner winner = co_await raceFetch(sources(*store));
        g_cached = winner.entries;
        g_cachedAt = now;
        writeCache(*store, winner.body, nowLocal);
        co_return winner.entries;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] proxy catalog fetch failed: ") + failure;
    // The stored list gets the present time too, so unforced calls in the next hour return it
    // without trying the network again.
    if (std::optional<QList<ProxyCatalogEntry>> stored = readCache(*store)) {
        g_cached = *stored;
        g_cachedAt = now;
        co_return *stored;
    }
    // With nothing stored, the last list in memory is returned whatever its age, or an empty one.
    // Its time stays as it was, so a failure does not extend its hour.
    co_return g_cached.value_or(QList<ProxyCatalogEntry>());
}
