#include "chat_request.h"

#include "platform/time_limit.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <exception>

QCoro::Task<ChatAnswer> askChat(TdClient *client, QJsonObject request, std::chrono::milliseconds limit)
{
    const QString type = request.value(QLatin1StringView("@type")).toString();
    ChatAnswer answer;
    if (!client) {
        answer.error = QStringLiteral("No TDLib client for %1").arg(type);
        co_return answer;
    }
    try {
        answer.value = co_await awaitWithin(client->query(std::move(request)), limit, type);
    } catch (const TdError &e) {
        answer.error = e.toString();
    } catch (const std::exception &e) {
        answer.error = QString::fromUtf8(e.what());
    }
    co_return answer;
}
