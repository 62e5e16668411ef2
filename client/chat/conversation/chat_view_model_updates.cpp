// The open chat's share of the update stream.
#include "chat_request.h"
#include "chat_texts.h"
#include "chat_view_model.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The chat's own updates; the window follows those of its messages.
const QStringList kUpdateTypes{
    u"updateChatDraftMessage"_s,
    u"veskChatDeleted"_s,
    u"updateChatAction"_s,
    u"updateChatMessageSender"_s,
};

// A missing id on either side is no match, so two absent ids do not count as equal.
bool sameId(const QJsonObject &object, QLatin1StringView key, std::optional<qint64> expected)
{
    const auto id = TdJson::integer(object, key);
    return id && expected && *id == *expected;
}
} // namespace

// Calling this again while subscribed does nothing, so an update is not handled twice.
void ChatViewModel::subscribe()
{
    if (m_subscription)
        return;
    m_subscription = m_client->updates().subscribe(this, kUpdateTypes, [this](const QJsonObject &u) { handle(u); });
}

void ChatViewModel::handle(const QJsonObject &u)
{
    if (m_disposed)
        return;
    const QString type = u.value(u"@type"_s).toString();
    // The subscription selects by type, not by chat, so each branch below has to drop updates
    // meant for other chats.
    const bool thisChat = sameId(u, "chat_id"_L1, m_setup.chatId);
    if (type == u"updateChatDraftMessage") {
        if (!thisChat)
            return;
        m_draft->applyRemote(TdJson::obj(u, "draft_message"_L1), false);
        notify();
    } else if (type == u"veskChatDeleted") {
        if (thisChat)
            emit chatDeleted();
    } else if (type == u"updateChatAction") {
        if (thisChat)
            applyChatAction(u);
    } else if (type == u"updateChatMessageSender") {
        if (thisChat)
            applyMessageSenderUpdate(TdJson::obj(u, "message_sender_id"_L1));
    }
}

// Actions are keyed by sender, so a new one replaces that sender's last and a cancel removes it.
// An update with neither a user nor a chat id is ignored.
void ChatViewModel::applyChatAction(const QJsonObject &u)
{
    const QJsonObject sender = u.value(u"sender_id"_s).toObject();
    std::optional<qint64> senderId = TdJson::integer(sender, "user_id"_L1);
    if (!senderId)
        senderId = TdJson::integer(sender, "chat_id"_L1);
    if (!senderId)
        return;
    const QString actionType = TdJson::typeOf(u, "action"_L1);
    if (actionType == u"chatActionCancel") {
        m_chatActions.remove(*senderId);
    } else {
        const std::optional<ChatSenderInfo> cached = cachedSender(*senderId);
        const QString name = cached ? cached->name : QString();
        // The name may still be empty at this point. An action without a type is taken as typing.
        m_chatActions.insert(*senderId, {name, actionType.isEmpty() ? u"chatActionTyping"_s : actionType});
        if (name.isEmpty() && isGroupOrChannel() && *senderId > 0)
            m_names->lookUpSender(*senderId);
        restartTypingExpiry();
    }
    notify();
}

// Moves the shared deadline forward and starts the sleeper only if none runs; a running one reads
// the new deadline when it wakes.
void ChatViewModel::restartTypingExpiry()
{
    m_chatActionDeadline = Clock::shared().nowMs() + kChatActionExpiry.count();
    if (!m_chatActionExpiryRunning)
        detachTask(expireChatActions());
}

// Each wake-up compares the clock with the current deadline. If the expiry were 5 seconds, actions
// at 0 and 3 seconds would wake it at 5, let it sleep 3 more and clear at 8.
QCoro::Task<> ChatViewModel::expireChatActions()
{
    // One sleeper at a time, slept until the latest deadline.
    QPointer<ChatViewModel> self(this);
    m_chatActionExpiryRunning = true;
    while (true) {
        const qint64 remaining = m_chatActionDeadline - Clock::shared().nowMs();
        if (remaining <= 0)
            break;
        co_await Clock::shared().sleep(std::chrono::milliseconds(remaining));
        if (!self)
            co_return;
        if (m_disposed) {
            // The flag is lowered on this way out too, since restartTypingExpiry starts no sleeper
            // while it is set.
            m_chatActionExpiryRunning = false;
            co_return;
        }
    }
    m_chatActionExpiryRunning = false;
    // One deadline serves all senders, so every remaining action is cleared together once no new
    // one has arrived for the whole expiry.
    if (!m_chatActions.isEmpty()) {
        m_chatActions.clear();
        notify();
    }
}
