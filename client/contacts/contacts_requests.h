#pragma once

#include "tdlib/contact.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

class TdClient;

// The answer to one request of the contacts screens: the object, or the failure's code
// and text.
struct ContactsAnswer {
    std::optional<QJsonObject> value;
    int errorCode = 0;
    QString error;
    explicit operator bool() const { return value.has_value(); }
};

namespace ContactsRequests {

constexpr std::chrono::milliseconds kRequestLimit{15000};

// Sends a request to the active account under the time limit (wall time); never throws.
// Without a client it fails at once.
QCoro::Task<ContactsAnswer> ask(TdClient *client, QJsonObject request);
// A user: the account's user store when it knows the user, else "getUser".
QCoro::Task<std::optional<QJsonObject>> user(TdClient *client, qint64 userId);
// A chat: the account's chat store, which asks "getChat" once on a miss.
QCoro::Task<std::optional<QJsonObject>> chat(TdClient *client, qint64 chatId);
// The editable username of a user or supergroup object; none when empty.
std::optional<QString> editableUsername(const QJsonObject &owner);
// The id a creation request answered: the chat's "id", else its "chat_id".
std::optional<qint64> createdChatId(const QJsonObject &answer);

// Sets a new chat's photo from a local file; false when TDLib refused it.
QCoro::Task<bool> setChatPhoto(TdClient *client, qint64 chatId, QString path);
// Adds the users to the chat; how many were not added (all of them when TDLib refused).
QCoro::Task<int> addChatMembers(TdClient *client, qint64 chatId, QList<qint64> userIds);

} // namespace ContactsRequests
