/*
 * Tells TDLib which messages were read and brings the local unread state into line. markLoadedRead
 * works out the newest message, updates the chat state, sends the receipt and then corrects the
 * account's chats and unread totals. markArrived and markHiddenRead send lists of ids in batches
 * through view(). The withheld check comes before each call of view(), which does not check by
 * itself.
 */
#include "read_marker.h"

#include "chat_request.h"
#include "chat_state_model.h"
#include "history_window.h"
#include "message_actions.h"
#include "message_list_model.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The most ids one viewMessages request carries: 250 ids go out as 100, 100 and 50.
constexpr int kViewBatch = 100;
}

// The client is read here and must not be null. The client, window and state are plain pointers
// that this object does not delete.
ReadMarker::ReadMarker(TdClient *client, HistoryWindow *window, ChatStateModel *state,
                       std::function<bool()> receiptsWithheld, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_window(window),
      m_state(state),
      m_receiptsWithheld(std::move(receiptsWithheld)),
      m_activeSlot(client->activeSlot())
{}

void ReadMarker::reset()
{
    // A run waiting in markLoadedRead compares this number when it resumes and stops. The slot is
    // taken anew so that later runs count for the account active now.
    ++m_generation;
    m_activeSlot = m_client->activeSlot();
}

bool ReadMarker::serving(quint64 generation) const
{
    // The slot is compared too, so an account switch is noticed even before reset() is called.
    return generation == m_generation && m_client->activeSlot() == m_activeSlot;
}

QCoro::Task<> ReadMarker::markLoadedRead()
{
    const qint64 chatId = m_state->chatId();
    if (m_inFlight || chatId == 0)
        co_return;
    QPointer<ReadMarker> self(this);
    const quint64 generation = m_generation;
    m_inFlight = true;
    const QList<ChatMessagePtr> &loaded = m_window->all();
    qint64 newest = loaded.isEmpty() ? 0 : loaded.last()->id;
    // Read before applyRead, because the deltas further down need the values from before this
    // read.
    const int unread = m_state->unreadCount();
    const bool marked = m_state->isMarkedAsUnread();
    const bool muted = m_state->isMuted();
    // Unread messages may lie beyond the loaded ones, so the chat's last message is asked for; a
    // chat with nothing unread and a loaded message skips the request.
    if (unread > 0 || marked || newest < 1) {
        const QJsonObject req1 = QJsonObject{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, chatId}};
        const ChatAnswer chat = co_await askChat(m_client, req1, MessageActions::kRequestLimit);
        if (!self)
            co_return;
        if (!serving(generation)) {
            m_inFlight = false;
            co_return;
        }
        if (chat) {
            if (const auto last = TdJson::obj(*chat.value, "last_message"_L1)) {
                // The larger id wins, so an answer older than the loaded list does not move the
                // mark back.
                if (const ChatMessagePtr m = TDParse::message(*last))
                    newest = std::max(newest, m->id);
            }
        }
    }
    // An empty m_lastMarkedId differs from any id, so the first run views the newest message even
    // with nothing unread. After that, with newest 50, last read 50 and no unread messages,
    // nothing is sent.
    const bool shouldView
        = newest >= 1 && (unread > 0 || m_state->lastReadInboxId() < newest || m_lastMarkedId != newest);
    if (!marked && !shouldView) {
        m_inFlight = false;
        co_return;
    }
    m_state->applyRead(newest);
    emit changed();
    if (marked) {
        m_client->send(QJsonObject{
            {u"@type"_s, u"toggleChatIsMarkedAsUnread"_s}, {u"chat_id"_s, chatId}, {u"is_marked_as_unread"_s, false}});
    }
    if (shouldView) {
        // Remembered even when the receipt is withheld, as the local read below uses this id.
        m_lastMarkedId = newest;
        if (!m_receiptsWithheld())
            view({newest});
    }
    // Everyone who reads the account's chats sees the read at once.
    AccountSession::of(*m_client).chats().applyLocalRead(chatId, m_lastMarkedId.value_or(0));
    // Updating the chats may run code that deletes this object, so self is tested again.
    if (!self)
        co_return;
    // Muted chats do not change the totals. Otherwise 5 unread messages give -1 chat and -5
    // messages, and a chat only marked as unread gives -1 and 0.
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
    m_inFlight = false;
}

void ReadMarker::markArrived(const QList<ChatMessagePtr> &messages)
{
    // With receipts withheld, the chat state is left unchanged as well.
    if (messages.isEmpty() || m_receiptsWithheld())
        return;
    QList<qint64> ids;
    ids.reserve(messages.size());
    for (const ChatMessagePtr &m : messages)
        ids << m->id;
    for (qsizetype i = 0; i < ids.size(); i += kViewBatch)
        view(ids.mid(i, kViewBatch));
    // Viewing a message reads every one before it.
    qint64 newest = 0;
    for (const ChatMessagePtr &m : messages) {
        if (!m->isOutgoing)
            newest = std::max(newest, m->id);
    }
    // Counts incoming messages after the newest one just read: if 11 and 12 arrived and an
    // incoming 13 is already loaded, the result is 1.
    int unreadAfter = 0;
    const QList<ChatMessagePtr> &all = m_window->all();
    for (auto it = all.crbegin(); it != all.crend() && (*it)->id > newest; ++it)
        unreadAfter += !(*it)->isOutgoing;
    // When only outgoing messages arrived, newest is 0 and the state stays as it is.
    if (newest > 0)
        m_state->applyArrivedRead(newest, unreadAfter);
}

void ReadMarker::markHiddenRead()
{
    const QList<ChatMessagePtr> &all = m_window->all();
    const MessageListModel &rows = *m_window->rows();
    if (all.isEmpty() || m_window->hiddenIds().isEmpty())
        return;
    // The last shown row is the limit, or the last loaded message when no row is shown. With 40
    // shown last, hidden 35 is marked now and hidden 45 waits.
    const qint64 boundary = rows.count() ? rows.at(rows.count() - 1)->id : all.last()->id;
    QList<qint64> ids;
    for (qint64 id : m_window->hiddenIds()) {
        if (id <= boundary && !m_hiddenMarkedIds.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        return;
    std::sort(ids.begin(), ids.end());
    // Remembered before the withheld check, so ids passed over there are not sent by a later call.
    for (qint64 id : std::as_const(ids))
        m_hiddenMarkedIds.insert(id);
    if (m_receiptsWithheld())
        return;
    for (qsizetype i = 0; i < ids.size(); i += kViewBatch)
        view(ids.mid(i, kViewBatch));
}

void ReadMarker::forget(const QSet<qint64> &gone)
{
    for (qint64 id : gone)
        m_hiddenMarkedIds.remove(id);
}

void ReadMarker::view(const QList<qint64> &ids)
{
    QJsonArray list;
    for (qint64 id : ids)
        list.append(id);
    // In TDLib, force_read marks the messages read even when the chat is not open. The answer is
    // not waited for.
    m_client->send(QJsonObject{{u"@type"_s, u"viewMessages"_s},
                               {u"chat_id"_s, m_state->chatId()},
                               {u"message_ids"_s, list},
                               {u"force_read"_s, true}});
}
