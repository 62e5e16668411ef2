#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>

class TdClient;

// The answer to one request of the open chat: the object, or the failure's text.
struct ChatAnswer {
    std::optional<QJsonObject> value;
    QString error;
    explicit operator bool() const { return value.has_value(); }
};

// Sends a request to the active account and awaits it under the time limit of the app
// clock; never throws. Without a client it fails at once.
QCoro::Task<ChatAnswer> askChat(TdClient *client, QJsonObject request, std::chrono::milliseconds limit);

// Lets a started task run on without an owner.
template <typename T> void detachTask(QCoro::Task<T> &&task)
{
    [[maybe_unused]] QCoro::Task<T> dropped = std::move(task);
}
