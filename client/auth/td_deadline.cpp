/*
 * Wraps a TDLib request in a time limit; the timeout text, with request type and limit in
 * milliseconds, is built before the wait starts.
 */
#include "td_deadline.h"

#include "platform/time_limit.h"

namespace {
QString timeoutText(const QString &type, std::chrono::milliseconds limit)
{
    return QStringLiteral("TDLib did not answer %1 within %2 ms").arg(type).arg(limit.count());
}
} // namespace

QCoro::Task<QJsonObject> awaitWithin(QCoro::Task<QJsonObject> request, std::chrono::milliseconds limit,
                                     QString requestType)
{
    return withinTimeLimit(std::move(request), limit, timeoutText(requestType, limit), LimitClock::App);
}
