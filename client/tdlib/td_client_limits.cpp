// Awaited requests with a time limit.
#include "td_client.h"

#include "platform/time_limit.h"

namespace {
QString timeoutText(const QString &type, std::chrono::milliseconds limit)
{
    return QStringLiteral("TDLib did not answer %1 within %2 ms").arg(type).arg(limit.count());
}
} // namespace

QCoro::Task<QJsonObject> TdClient::queryToWithin(QJsonObject request, int clientId, std::chrono::milliseconds limit)
{
    const QString message = timeoutText(request.value(QLatin1StringView("@type")).toString(), limit);
    return withinTimeLimit(queryTo(std::move(request), clientId), limit, message, LimitClock::Wall);
}
