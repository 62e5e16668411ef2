// The saved proxy, applied to TDLib clients. Log lines name the proxy's type, server
// and port only, never its user name, password or secret.
#include "td_client.h"

#include "json_helpers.h"
#include "platform/app_errors.h"

#include <QJsonDocument>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTdClient)

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kProxyLimit = 8s;

QJsonObject request(const QString &type) { return QJsonObject{{QStringLiteral("@type"), type}}; }

QJsonObject enableRequest(qint64 proxyId)
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("enableProxy")}, {QStringLiteral("proxy_id"), proxyId}};
}

QJsonObject pingRequest(const QJsonObject &proxy)
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("pingProxy")}, {QStringLiteral("proxy"), proxy}};
}

// Started, not awaited: its outcome is only logged.
QCoro::Task<> pingAndLog(TdClient *client, QJsonObject ping, int clientId)
{
    try {
        QJsonObject answer = co_await client->queryTo(std::move(ping), clientId);
        answer.remove(QLatin1StringView("@extra"));
        answer.remove(QLatin1StringView("@client_id"));
        qCDebug(lcTdClient).noquote() << QStringLiteral("🌐 [Vesk] proxy ping result: ")
                + QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    } catch (const std::exception &e) {
        qCDebug(lcTdClient).noquote() << QStringLiteral("🌐 [Vesk] proxy ping failed: ") + failureText(e);
    }
}

} // namespace

void TdClient::applySavedProxyToClientOnce(int clientId)
{
    if (clientId == 0 || m_proxyAppliedClients.contains(clientId))
        return;
    m_proxyAppliedClients.insert(clientId);
    // Nobody awaits this; a failure ends with its log line.
    applySavedProxyToClient(clientId);
}

QCoro::Task<> TdClient::applyProxyConfig(TdProxySetting config)
{
    const int client = activeClientId();
    if (client == 0)
        throw StateError(QStringLiteral("TDLib client is not active yet"));
    m_proxyAppliedClients.insert(client);
    co_await applyProxyConfigToClient(std::move(config), client);
}

QCoro::Task<> TdClient::applySavedProxyToActive()
{
    const int client = activeClientId();
    if (client == 0)
        co_return;
    m_proxyAppliedClients.insert(client);
    co_await applySavedProxyToClient(client);
}

QCoro::Task<> TdClient::applySavedProxyToClient(int clientId)
{
    if (!m_options.providers.savedProxy)
        co_return;
    TdProxySetting config = co_await m_options.providers.savedProxy();
    co_await applyProxyConfigToClient(std::move(config), clientId);
}

QCoro::Task<> TdClient::applyProxyConfigToClient(TdProxySetting config, int clientId)
{
    if (!config.configured)
        co_return;
    if (!config.isUsable()) {
        try {
            co_await queryToWithin(request(QStringLiteral("disableProxy")), clientId, kProxyLimit);
            qCDebug(lcTdClient).noquote()
                << QStringLiteral("🌐 [Vesk] proxy disabled for client ") + QString::number(clientId);
        } catch (const std::exception &e) {
            qCDebug(lcTdClient).noquote() << QStringLiteral("🌐 [Vesk] failed to disable proxy: ") + failureText(e);
        }
        co_return;
    }

    const QString where = config.label() + u' ' + config.server + u':' + QString::number(config.port);
    std::exception_ptr failure;
    QString reason;
    try {
        const QJsonObject list = co_await queryToWithin(request(QStringLiteral("getProxies")), clientId, kProxyLimit);
        const QList<QJsonObject> proxies
            = TdJson::objects(list, QLatin1StringView("proxies")).value_or(QList<QJsonObject>());
        std::optional<QJsonObject> match;
        for (const QJsonObject &entry : proxies) {
            if (config.matches(entry)) {
                match = entry;
                break;
            }
        }
        std::optional<qint64> proxyId;
        if (match) {
            proxyId = TdJson::integer(*match, QLatin1StringView("id"));
        } else {
            const QJsonObject added = co_await queryToWithin(config.addProxyRequest(), clientId, kProxyLimit);
            proxyId = TdJson::integer(added, QLatin1StringView("id"));
        }
        if (!proxyId)
            throw StateError(QStringLiteral("TDLib did not return a proxy id"));
        co_await queryToWithin(enableRequest(*proxyId), clientId, kProxyLimit);
    } catch (const std::exception &e) {
        failure = std::current_exception();
        reason = failureText(e);
    }
    if (failure) {
        qCDebug(lcTdClient).noquote() << QStringLiteral("🌐 [Vesk] proxy apply failed: ") + where + QStringLiteral(": ")
                + reason;
        std::rethrow_exception(failure);
    }
    pingAndLog(this, pingRequest(config.tdProxy()), clientId);
    qCDebug(lcTdClient).noquote() << QStringLiteral("🌐 [Vesk] proxy enabled: ") + where + QStringLiteral(" for client ")
            + QString::number(clientId);
}
