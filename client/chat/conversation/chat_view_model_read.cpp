// Read marking, the keyword filter and the terms-of-service restriction.
#include "chat_request.h"
#include "chat_texts.h"
#include "chat_view_model.h"
#include "l10n/app_strings.h"
#include "settings/keyword_blocker.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int kViewBatch = 100;
}

QCoro::Task<> ChatViewModel::markLoadedMessagesRead()
{
    if (m_markReadInFlight || m_setup.chatId == 0 || m_disposed)
        co_return;
    QPointer<ChatViewModel> self(this);
    const quint64 session = m_session;
    m_markReadInFlight = true;
    qint64 newest = loadedMessages().isEmpty() ? 0 : loadedMessages().last()->id;
    const int unread = unreadCount();
    const bool marked = isMarkedAsUnread();
    const bool muted = isMuted();
    if (unread > 0 || marked || newest < 1) {
        const QJsonObject req1 = QJsonObject{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, m_setup.chatId}};
        const ChatAnswer chat = co_await askChat(m_client, req1, kRequestLimit);
        if (!self)
            co_return;
        if (!serving(session)) {
            m_markReadInFlight = false;
            co_return;
        }
        if (chat) {
            if (const auto last = TdJson::obj(*chat.value, "last_message"_L1)) {
                if (const ChatMessagePtr m = TDParse::message(*last))
                    newest = std::max(newest, m->id);
            }
        }
    }
    const bool shouldView
        = newest >= 1 && (unread > 0 || lastReadInboxId() < newest || m_lastMarkedReadMessageId != newest);
    if (!marked && !shouldView) {
        m_markReadInFlight = false;
        co_return;
    }
    m_state->applyRead(newest);
    notify();
    const qint64 chatId = m_setup.chatId;
    if (marked) {
        m_client->send(QJsonObject{
            {u"@type"_s, u"toggleChatIsMarkedAsUnread"_s}, {u"chat_id"_s, chatId}, {u"is_marked_as_unread"_s, false}});
    }
    if (shouldView) {
        m_lastMarkedReadMessageId = newest;
        if (!readReceiptsWithheld()) {
            m_client->send(QJsonObject{{u"@type"_s, u"viewMessages"_s},
                                       {u"chat_id"_s, chatId},
                                       {u"message_ids"_s, QJsonArray{newest}},
                                       {u"force_read"_s, true}});
        }
    }
    // Everyone who reads the account's chats sees the read at once.
    AccountSession::of(*m_client).chats().applyLocalRead(chatId, m_lastMarkedReadMessageId.value_or(0));
    if (!self)
        co_return;
    const int chatDelta = !muted && (unread > 0 || marked) ? -1 : 0;
    const int messageDelta = !muted && unread > 0 ? -unread : 0;
    if (chatDelta != 0 || messageDelta != 0) {
        m_client->emitLocalUpdate(QJsonObject{{u"@type"_s, u"veskUnreadDelta"_s},
                                              {u"chat_list"_s, QJsonObject{{u"@type"_s, u"chatListMain"_s}}},
                                              {u"chat_id"_s, chatId},
                                              {u"chat_delta"_s, chatDelta},
                                              {u"message_delta"_s, messageDelta}});
        if (!self)
            co_return;
    }
    m_markReadInFlight = false;
}

void ChatViewModel::markRead() { detachTask(markLoadedMessagesRead()); }

bool ChatViewModel::isBlockedMessage(const ChatMessage &m) const
{
    if (m.isOutgoing || m.isService)
        return false;
    if (m.senderId && m_blockedSenderIds.contains(*m.senderId))
        return true;
    return m_keywords->matches(m.text);
}

void ChatViewModel::markBlockedMessagesReadThroughVisibleBoundary()
{
    const QList<ChatMessagePtr> &all = m_window->all();
    const MessageListModel &rows = *m_window->rows();
    if (all.isEmpty() || m_window->hiddenIds().isEmpty())
        return;
    const qint64 boundary = rows.count() ? rows.at(rows.count() - 1)->id : all.last()->id;
    QList<qint64> ids;
    for (qint64 id : m_window->hiddenIds()) {
        if (id <= boundary && !m_blockedReadMarkedIds.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        return;
    std::sort(ids.begin(), ids.end());
    for (qint64 id : std::as_const(ids))
        m_blockedReadMarkedIds.insert(id);
    if (readReceiptsWithheld())
        return;
    for (qsizetype i = 0; i < ids.size(); i += kViewBatch) {
        QJsonArray batch;
        for (qint64 id : ids.mid(i, kViewBatch))
            batch.append(id);
        m_client->send(QJsonObject{{u"@type"_s, u"viewMessages"_s},
                                   {u"chat_id"_s, m_setup.chatId},
                                   {u"message_ids"_s, batch},
                                   {u"force_read"_s, true}});
    }
}

bool ChatViewModel::isRestrictionNoticeMessage(const ChatMessage &m) const
{
    // Only the chat itself speaks for the service: a member's message with the same
    // words is an ordinary message.
    if (m.isOutgoing || (m.senderId && *m.senderId > 0))
        return false;
    return ChatTexts::isRestrictionNotice(m.text);
}

void ChatViewModel::applyRestriction() { m_state->applyRestriction(); }
