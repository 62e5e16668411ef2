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
    u"updateSecretChat"_s,
    u"updateChat"_s,
    u"updateChatDraftMessage"_s,
    u"updateChatMessageAutoDeleteTime"_s,
    u"updateChatPaidMessageStarCount"_s,
    u"veskChatLeft"_s,
    u"veskChatDeleted"_s,
    u"updateChatReadOutbox"_s,
    u"updateChatReadInbox"_s,
    u"updateChatIsMarkedAsUnread"_s,
    u"updateChatAction"_s,
    u"updateUserFullInfo"_s,
    u"updateSupergroup"_s,
    u"updateSupergroupFullInfo"_s,
    u"updateUserStatus"_s,
    // Membership, rights and mute state.
    u"updateBasicGroup"_s,
    u"updateChatPermissions"_s,
    u"updateChatNotificationSettings"_s,
    u"updateChatMessageSender"_s,
};

bool sameId(const QJsonObject &object, QLatin1StringView key, std::optional<qint64> expected)
{
    const auto id = TdJson::integer(object, key);
    return id && expected && *id == *expected;
}
} // namespace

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
    const bool thisChat = sameId(u, "chat_id"_L1, m_setup.chatId);
    if (type == u"updateSecretChat") {
        const QJsonObject secret = u.value(u"secret_chat"_s).toObject();
        if (!sameId(secret, "id"_L1, m_secretChatId))
            return;
        applySecretChat(secret);
        if (m_secretChatState == u"secretChatStateReady")
            detachTask(m_window->fetch(0, HistoryWindow::kLatestPage, false, false, false));
        notify();
    } else if (type == u"updateChat") {
        const QJsonObject chat = u.value(u"chat"_s).toObject();
        if (!sameId(chat, "id"_L1, m_setup.chatId))
            return;
        m_autoDeleteSeconds = ChatTexts::autoDeleteSeconds(chat, "auto_delete_time"_L1);
        setPaidMessageStarCount(ChatTexts::paidMessageStars(chat), false);
        if (chat.contains(u"draft_message"_s))
            m_draft->applyRemote(TdJson::obj(chat, "draft_message"_L1), false);
        notify();
    } else if (type == u"updateChatDraftMessage") {
        if (!thisChat)
            return;
        m_draft->applyRemote(TdJson::obj(u, "draft_message"_L1), false);
        notify();
    } else if (type == u"updateChatMessageAutoDeleteTime") {
        if (!thisChat)
            return;
        m_autoDeleteSeconds = ChatTexts::autoDeleteSeconds(u, "time"_L1);
        notify();
    } else if (type == u"updateChatPaidMessageStarCount") {
        if (thisChat)
            setPaidMessageStarCount(ChatTexts::paidMessageStarsUpdate(u), true);
    } else if (type == u"veskChatDeleted") {
        if (thisChat)
            emit chatDeleted();
    } else if (type == u"veskChatLeft") {
        if (!thisChat)
            return;
        m_isMember = false;
        m_canSendMessages = false;
        m_canJoin = true;
        m_composerNotice = AppStrings::t(m_isChannel ? u"topicChatLeaveChannel"_s : u"chatYouWereRemovedFromGroup"_s);
        notify();
    } else if (type == u"updateChatReadOutbox") {
        if (!thisChat)
            return;
        m_lastReadOutboxId = TdJson::integer(u, "last_read_outbox_message_id"_L1).value_or(m_lastReadOutboxId);
        notify();
    } else if (type == u"updateChatReadInbox") {
        if (!thisChat)
            return;
        m_lastReadInboxId = TdJson::integer(u, "last_read_inbox_message_id"_L1).value_or(m_lastReadInboxId);
        m_unreadCount = int(TdJson::integer(u, "unread_count"_L1).value_or(m_unreadCount));
        notify();
    } else if (type == u"updateChatIsMarkedAsUnread") {
        if (!thisChat)
            return;
        m_isMarkedAsUnread = TdJson::boolean(u, "is_marked_as_unread"_L1).value_or(false);
        notify();
    } else if (type == u"updateChatAction") {
        if (thisChat)
            applyChatAction(u);
    } else if (type == u"updateUserFullInfo") {
        if (m_isGroupOrChannel || !sameId(u, "user_id"_L1, m_peerUserId))
            return;
        setPaidMessageStarCount(ChatTexts::paidMessageStars(TdJson::obj(u, "user_full_info"_L1).value_or(u)), true);
    } else if (type == u"updateSupergroup") {
        const QJsonObject group = u.value(u"supergroup"_s).toObject();
        if (sameId(group, "id"_L1, m_supergroupId)) {
            m_isChannel = TdJson::boolean(group, "is_channel"_L1).value_or(m_isChannel);
            m_joinByRequest = TdJson::boolean(group, "join_by_request"_L1).value_or(m_joinByRequest);
            if (const auto status = TdJson::obj(group, "status"_L1))
                applyMemberStatusUpdate(*status);
            setPaidMessageStarCount(ChatTexts::paidMessageStars(group), true);
            notify();
        }
    } else if (type == u"updateBasicGroup") {
        // A basic group's chat id is its negated id.
        const QJsonObject group = u.value(u"basic_group"_s).toObject();
        const auto status = TdJson::obj(group, "status"_L1);
        if (!m_isGroupOrChannel || m_supergroupId || !sameId(group, "id"_L1, -m_setup.chatId) || !status)
            return;
        if (const auto count = TdJson::integer(group, "member_count"_L1))
            m_memberCount = int(*count);
        applyMemberStatusUpdate(*status);
        notify();
    } else if (type == u"updateChatPermissions") {
        if (thisChat) {
            applyPermissionsUpdate(TdJson::obj(u, "permissions"_L1).value_or(QJsonObject()));
            notify();
        }
    } else if (type == u"updateChatNotificationSettings") {
        if (!thisChat)
            return;
        const QJsonObject settings = TdJson::obj(u, "notification_settings"_L1).value_or(QJsonObject());
        m_isMuted = TdJson::integer(settings, "mute_for"_L1).value_or(0) >= 1;
        notify();
    } else if (type == u"updateSupergroupFullInfo") {
        if (sameId(u, "supergroup_id"_L1, m_supergroupId))
            setPaidMessageStarCount(ChatTexts::paidMessageStars(TdJson::obj(u, "supergroup_full_info"_L1).value_or(u)),
                                    true);
    } else if (type == u"updateUserStatus") {
        if (m_isGroupOrChannel || !sameId(u, "user_id"_L1, m_peerUserId))
            return;
        const QString status = TdJson::typeOf(u, "status"_L1);
        m_peerOnline = status == u"userStatusOnline";
        m_peerStatusText = ChatTexts::statusLabel(status);
        notify();
    } else if (type == u"updateChatMessageSender") {
        if (thisChat)
            applyMessageSenderUpdate(TdJson::obj(u, "message_sender_id"_L1));
    }
}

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
        const auto cached = m_senderCache.constFind(*senderId);
        const QString name = cached == m_senderCache.cend() ? QString() : cached->name;
        m_chatActions.insert(*senderId, {name, actionType.isEmpty() ? u"chatActionTyping"_s : actionType});
        if (name.isEmpty() && m_isGroupOrChannel && *senderId > 0 && !m_resolvingSenderIds.contains(*senderId)) {
            m_resolvingSenderIds.insert(*senderId);
            detachTask(resolveSender(m_session, *senderId));
        }
        restartTypingExpiry();
    }
    notify();
}

void ChatViewModel::restartTypingExpiry()
{
    m_chatActionDeadline = Clock::shared().nowMs() + kChatActionExpiry.count();
    if (!m_chatActionExpiryRunning)
        detachTask(expireChatActions());
}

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
            m_chatActionExpiryRunning = false;
            co_return;
        }
    }
    m_chatActionExpiryRunning = false;
    if (!m_chatActions.isEmpty()) {
        m_chatActions.clear();
        notify();
    }
}

void ChatViewModel::applyMemberStatusUpdate(const QJsonObject &status)
{
    // The restriction overlay stays for the life of the screen.
    if (tosRestricted())
        return;
    m_canSendMessages = true;
    m_isMember = true;
    m_canJoin = false;
    m_canDeleteMessages = false;
    m_composerNotice.clear();
    applyGroupStatus(status);
}

void ChatViewModel::applyPermissionsUpdate(const QJsonObject &permissions)
{
    m_canSendBasicMessages = TdJson::boolean(permissions, "can_send_basic_messages"_L1).value_or(true);
    if (m_memberStatus)
        applyMemberStatusUpdate(*m_memberStatus);
}
