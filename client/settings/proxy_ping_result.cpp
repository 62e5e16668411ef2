/*
 * Measures proxy latency by sending TDLib ping requests and turning the answers into a result.
 * Each request goes through ask, which bounds it by a time limit, and each ping answer through
 * latencyOf. pingProxyConfig tries a direct ping first and falls back to pingTdProxy, with an
 * entry from TDLib's list or one it adds for the occasion. pingAllProxies keys its results by
 * entry id, and fastestProxy looks them up by the same id. No state is kept between calls.
 */
#include "proxy_ping_result.h"

#include "proxy_config.h"

#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

using namespace std::chrono_literals;

namespace {

const QLatin1StringView kAtType("@type");

// The client id is read when the request is sent, so each request goes to the client that is
// active at that moment.
QCoro::Task<QJsonObject> ask(TdClient &client, QJsonObject request, std::chrono::milliseconds limit)
{
    QJsonObject answer = co_await client.queryToWithin(std::move(request), client.activeClientId(), limit);
    co_return answer;
}

QJsonObject pingRequest(const QJsonObject &proxy) { return {{kAtType, QStringLiteral("pingProxy")}, {"proxy", proxy}}; }

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

namespace ProxyPing {

std::optional<qint64> latencyOf(const QJsonObject &answer)
{
    const QJsonValue value = answer.value(QLatin1StringView("seconds"));
    std::optional<double> seconds;
    // Accepts a number or a numeric text: 0.1234 and " 0.1234 " both become 123 ms.
    if (value.isDouble()) {
        seconds = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        if (ok)
            seconds = parsed;
    }
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return std::nullopt;
    // Halves round away from zero; a latency past the integer range is no latency.
    return TdJson::truncatedInteger(std::round(*seconds * 1000.0));
}

qint64 entryId(const QJsonObject &entry) { return TdJson::integer(entry, QLatin1StringView("id")).value_or(0); }

std::optional<QJsonObject> pingProxyPayload(const QJsonObject &entry)
{
    const QJsonObject details = ProxyConfig::tdProxyDetails(entry);
    const QJsonValue serverValue = details.value(QLatin1StringView("server"));
    const QString server = serverValue.isString() ? serverValue.toString().trimmed() : QString();
    const qint64 port = TdJson::integer(details, QLatin1StringView("port")).value_or(0);
    const std::optional<QJsonObject> type = TdJson::obj(details, QLatin1StringView("type"));
    if (server.isEmpty() || port <= 0 || !type)
        return std::nullopt;
    // Built anew from the checked values: the server goes out trimmed, and other fields of the
    // entry, such as its id, are left out.
    return QJsonObject{{kAtType, QStringLiteral("proxy")}, {"server", server}, {"port", port}, {"type", *type}};
}

QCoro::Task<ProxyPingResult> pingTdProxy(QJsonObject entry, TdClient &client)
{
    const std::optional<QJsonObject> payload = pingProxyPayload(entry);
    if (!payload)
        co_return ProxyPingResult::failure();
    // Empty until a request throws; a usable or unusable answer returns from inside the try, so
    // the log line below is reached only after an exception.
    QString failure;
    try {
        QJsonObject request = pingRequest(*payload);
        const QJsonObject answer = co_await ask(client, std::move(request), 12s);
        const std::optional<qint64> ms = latencyOf(answer);
        co_return ms ? ProxyPingResult::success(*ms) : ProxyPingResult::failure();
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] pingProxy id=") + QString::number(entryId(entry))
            + QStringLiteral(" failed: ") + failure;
    co_return ProxyPingResult::failure();
}

QCoro::Task<ProxyPingResult> pingProxyConfig(ProxyConfig config, TdClient &client)
{
    if (config.server.trimmed().isEmpty() || config.port < 1)
        co_return ProxyPingResult::failure();
    try {
        QJsonObject request = pingRequest(config.tdProxy());
        const QJsonObject answer = co_await ask(client, std::move(request), 12s);
        // An answer without a usable latency does not return here; it goes on to the fallback just
        // as an exception does, only without the log line.
        if (const std::optional<qint64> ms = latencyOf(answer))
            co_return ProxyPingResult::success(*ms);
    } catch (const std::exception &e) {
        qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] pingProxy(proxy) failed, trying add+ping: ")
                + errorText(e);
    }

    // Both live outside the try because C++ forbids co_await in a catch handler: the handler only
    // stores the text, and the removal waits until after it.
    std::optional<qint64> addedId;
    QString failure;
    try {
        QJsonObject listRequest{{kAtType, QStringLiteral("getProxies")}};
        const QJsonObject list = co_await ask(client, std::move(listRequest), 8s);
        const QList<QJsonObject> entries
            = TdJson::objects(list, QLatin1StringView("proxies")).value_or(QList<QJsonObject>());
        for (const QJsonObject &entry : entries) {
            // A proxy TDLib already lists is pinged through its own entry, so nothing is added and
            // nothing has to be removed.
            if (config.matchesTdProxy(entry)) {
                const ProxyPingResult known = co_await pingTdProxy(entry, client);
                co_return known;
            }
        }
        QJsonObject addRequest{{kAtType, QStringLiteral("addProxy")},
                               {"proxy", config.tdProxy()},
                               {"enable", false},
                               {"comment", QString()}};
        const QJsonObject added = co_await ask(client, std::move(addRequest), 8s);
        addedId = TdJson::integer(added, QLatin1StringView("id"));
        // The id serves only the log line of pingTdProxy; the payload sent to TDLib does not
        // contain it.
        QJsonObject probe = config.tdProxy();
        if (addedId)
            probe.insert(QStringLiteral("id"), *addedId);
        const ProxyPingResult result = co_await pingTdProxy(probe, client);
        if (addedId) {
            // Has its own try so that a failed removal cannot discard the measured result or reach
            // the outer handler, which would lead to a second removal.
            try {
                QJsonObject removeRequest{{kAtType, QStringLiteral("removeProxy")}, {"proxy_id", *addedId}};
                co_await ask(client, std::move(removeRequest), 5s);
            } catch (const std::exception &) {
                // The proxy stays in TDLib's list.
            }
        }
        co_return result;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] pingProxyConfig fallback failed: ") + failure;
    // Set only when addProxy had answered with an id before the exception; otherwise there is
    // nothing to remove.
    if (addedId) {
        try {
            QJsonObject removeRequest{{kAtType, QStringLiteral("removeProxy")}, {"proxy_id", *addedId}};
            co_await ask(client, std::move(removeRequest), 5s);
        } catch (const std::exception &) {}
    }
    co_return ProxyPingResult::failure();
}

QCoro::Task<QHash<qint64, ProxyPingResult>> pingAllProxies(QList<QJsonObject> entries, TdClient &client)
{
    QHash<qint64, ProxyPingResult> results;
    // Waits for each ping before starting the next, so the time adds up: five proxies that do not
    // answer take about 60 s at 12 s each.
    for (const QJsonObject &entry : entries) {
        const qint64 id = entryId(entry);
        if (id <= 0)
            continue;
        const ProxyPingResult result = co_await pingTdProxy(entry, client);
        results.insert(id, result);
    }
    co_return results;
}

std::optional<QJsonObject> fastestProxy(const QList<QJsonObject> &entries,
                                        const QHash<qint64, ProxyPingResult> &results, std::optional<qint64> excludeId)
{
    // Starts at 1073741824 ms, about 12 days; a latency has to be below this to be chosen at all.
    qint64 bound = qint64(1) << 30;
    std::optional<QJsonObject> choice;
    for (const QJsonObject &entry : entries) {
        const qint64 id = entryId(entry);
        if (id < 1 || (excludeId && id == *excludeId))
            continue;
        const auto it = results.constFind(id);
        // Skips an entry that was not pinged as well as one whose ping failed.
        if (it == results.cend() || it->failed || !it->latencyMs)
            continue;
        // The strict comparison keeps the first of equals: with 80, 45 and 45 ms the second entry
        // is chosen.
        if (it->milliseconds() < bound) {
            bound = it->milliseconds();
            choice = entry;
        }
    }
    return choice;
}

} // namespace ProxyPing
