#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <chrono>

// Which time a limit is measured in: the app's Clock (replaced in tests), or wall time.
enum class LimitClock { App, Wall };

// Awaits the task under a time limit: the first of its result and the limit wins; when the
// limit passes first the result is a TimeoutError with the message, and a late result is
// dropped. The caller resumes in a later turn of the event loop.
QCoro::Task<QJsonObject> withinTimeLimit(QCoro::Task<QJsonObject> task, std::chrono::milliseconds limit,
                                         QString timeoutMessage, LimitClock clock);

// A TDLib request under a time limit; the TimeoutError names the request type. The app
// clock is the default; wall time suits requests that tests answer through a scripted
// TDLib while their clock runs fast.
QCoro::Task<QJsonObject> awaitWithin(QCoro::Task<QJsonObject> request, std::chrono::milliseconds limit,
                                     QString requestType, LimitClock clock = LimitClock::App);
