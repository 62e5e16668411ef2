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
