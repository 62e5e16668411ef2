#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <chrono>

// Awaits a TDLib request under a time limit measured by the app clock. When the limit
// passes first the result is a TimeoutError and a late answer is dropped.
QCoro::Task<QJsonObject> awaitWithin(QCoro::Task<QJsonObject> request, std::chrono::milliseconds limit,
                                     QString requestType);
