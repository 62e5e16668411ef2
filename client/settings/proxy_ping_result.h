#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <optional>

class TdClient;
struct ProxyConfig;

// The outcome of one ping through a proxy.
struct ProxyPingResult {
    bool failed = true;
    std::optional<qint64> latencyMs;

    // The latency in whole milliseconds, -1 when there is none.
    qint64 milliseconds() const { return latencyMs.value_or(-1); }
    static ProxyPingResult failure() { return {}; }
    static ProxyPingResult success(qint64 ms) { return {false, ms}; }
};

// Pings through TDLib's "pingProxy". None of these throws; every failure is a failed result.
namespace ProxyPing {

// The latency of a "seconds" answer, rounded to whole milliseconds; none when it is
// absent or negative.
std::optional<qint64> latencyOf(const QJsonObject &answer);
// The proxy object to ping for a TDLib proxy entry, or none without a server, a port
// above 0 or a type object.
std::optional<QJsonObject> pingProxyPayload(const QJsonObject &entry);
// An entry's "id" read leniently; 0 when absent.
qint64 entryId(const QJsonObject &entry);

QCoro::Task<ProxyPingResult> pingTdProxy(QJsonObject entry, TdClient &client);
// Pings a record that TDLib may not know: directly, else through its entry in TDLib's
// list, else by adding it disabled for the ping and removing it afterwards.
QCoro::Task<ProxyPingResult> pingProxyConfig(ProxyConfig config, TdClient &client);
// One after another, in order, the entries with an id above 0.
QCoro::Task<QHash<qint64, ProxyPingResult>> pingAllProxies(QList<QJsonObject> entries, TdClient &client);
// The entry with the lowest latency; the earlier one on a tie.
std::optional<QJsonObject> fastestProxy(const QList<QJsonObject> &entries,
                                        const QHash<qint64, ProxyPingResult> &results,
                                        std::optional<qint64> excludeId = {});

} // namespace ProxyPing
