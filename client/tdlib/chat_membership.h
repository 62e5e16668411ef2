#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <functional>
#include <optional>

// Sends one TDLib request and completes with its answer; throws on an "error" answer.
using TdQuery = std::function<QCoro::Task<QJsonObject>(QJsonObject)>;

// Whether a chat member status means the user belongs to the chat; no status counts as joined.
bool isJoinedMemberStatus(const std::optional<QJsonObject> &status);

// Whether the signed-in user belongs to a group or channel. Anything that is not a group,
// and any chat whose membership cannot be read, counts as joined. The caller's query sets
// its own client and time limit.
QCoro::Task<bool> isJoinedGroupOrChannelChat(qint64 chatId, std::optional<QJsonObject> chat, TdQuery query);
