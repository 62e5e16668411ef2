// The actions the chat list offers on a chat: read marks, pins, deletion, leaving and
// joining the sponsored chat.
#include "chat_list_view_model.h"

#include "detached_task.h"

#include "l10n/app_strings.h"
#include "settings/ghost_mode_controller.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"
#include <QJsonArray>

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

QJsonObject request(const char *type, std::initializer_list<std::pair<QString, QJsonValue>> fields)
{
    QJsonObject r{{u"@type"_s, QString::fromLatin1(type)}};
    for (const auto &[key, value] : fields)
        r.insert(key, value);
    return r;
}

} // namespace

QString ChatListViewModel::pinErrorNotice(const QString &message)
{
    const QString trimmed = message.trimmed();
    // Matches single words regardless of case, so PINNED_TOO_MUCH, with "pin" and "much", counts
    // as the limit. Any other text is passed on as the reason, and a blank one gives the plain
    // notice.
    const QString test = trimmed.toLower().replace(u'_', u' ');
    if (test.contains(u"pin"_s) && (test.contains(u"limit"_s) || test.contains(u"many"_s) || test.contains(u"much"_s)))
        return u"chatInfoPinLimitReachedError"_s;
    if (!trimmed.isEmpty())
        return AppStrings::t(u"chatInfoPinFailedWithReason"_s, {{u"value1"_s, trimmed}});
    return u"chatInfoPinFailed"_s;
}

QString ChatListViewModel::errorText(const std::exception &error)
{
    if (const auto *td = dynamic_cast<const TdError *>(&error))
        return td->message();
    return QString::fromUtf8(error.what());
}

ChatSummaryPtr ChatListViewModel::listedChat(qint64 chatId) const
{
    if (const ChatSummaryPtr chat = m_chatsById.value(chatId))
        return chat;
    return nullptr;
}

void ChatListViewModel::markRead(qint64 chatId)
{
    if (const ChatSummaryPtr chat = listedChat(chatId))
        detach(markChatRead(chat));
}

// Clears the unread state on the record first, so the list shows it at once, and puts it back if
// forceReadChat reports failure.
QCoro::Task<> ChatListViewModel::markChatRead(ChatSummaryPtr chat)
{
    if (chat->unreadCount < 1 && !chat->isMarkedAsUnread)
        co_return;
    // The model may be gone, or in another generation, once a co_await returns. self is tested
    // first, since alive is itself a member call.
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    const qint64 oldCount = chat->unreadCount;
    const bool wasMarked = chat->isMarkedAsUnread;
    chat->unreadCount = 0;
    chat->isMarkedAsUnread = false;
    resort();
    if (wasMarked)
        m_client->send(
            request("toggleChatIsMarkedAsUnread", {{u"chat_id"_s, chat->id}, {u"is_marked_as_unread"_s, false}}));
    // A chat that was only marked as unread has no messages to report, so clearing the mark was
    // all.
    if (oldCount <= 0)
        co_return;
    const bool read = co_await forceReadChat(chat);
    if (!self || !alive(generation) || read)
        co_return;
    chat->unreadCount = oldCount;
    chat->isMarkedAsUnread = wasMarked;
    resort();
}

QCoro::Task<bool> ChatListViewModel::forceReadChat(ChatSummaryPtr chat)
{
    // Ghost mode: the chat reads as read here while TDLib is told nothing.
    if (GhostModeController::suppressReadReceipts())
        co_return true;
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    TdClient *client = m_client;
    try {
        qint64 messageId = chat->lastMessageId;
        // Without a known last message there is nothing to view, so the chat is asked for first.
        // If the answer has none either, the chat counts as read.
        if (messageId < 1) {
            const QJsonObject r1 = request("getChat", {{u"chat_id"_s, chat->id}});
            const QJsonObject answer = co_await client->query(r1);
            if (!self || !alive(generation))
                co_return true;
            const ChatSummaryPtr parsed = TDParse::chat(answer);
            if (!parsed)
                co_return true;
            // The listed record keeps its row details; only the message it ends with is new.
            messageId = parsed->lastMessageId;
            chat->lastMessageId = parsed->lastMessageId;
            scheduleResort(chat->id);
        }
        if (messageId > 0) {
            // Viewing the last message marks the ones before it as read too, and force_read makes
            // that work for a chat that is not open.
            const QJsonObject r2 = request(
                "viewMessages",
                {{u"chat_id"_s, chat->id}, {u"message_ids"_s, QJsonArray{messageId}}, {u"force_read"_s, true}});
            co_await client->query(r2);
        }
        co_return true;
    } catch (...) {}
    co_return false;
}

void ChatListViewModel::markUnread(qint64 chatId)
{
    if (const ChatSummaryPtr chat = listedChat(chatId))
        m_client->send(
            request("toggleChatIsMarkedAsUnread", {{u"chat_id"_s, chat->id}, {u"is_marked_as_unread"_s, true}}));
}

void ChatListViewModel::markAllRead()
{
    // markChatRead re-sorts the rows while this loop runs, so it goes over its own joined list.
    QList<ChatSummaryPtr> chats = rows();
    chats += m_archived.rows();
    for (const ChatSummaryPtr &chat : std::as_const(chats)) {
        if (chat->unreadCount >= 1 || chat->isMarkedAsUnread)
            detach(markChatRead(chat));
    }
}

void ChatListViewModel::togglePin(qint64 chatId)
{
    if (const ChatSummaryPtr chat = listedChat(chatId))
        detach(toggleChatPin(chat));
}

// Flips the pin on the record before TDLib answers. When the request fails, the flip is undone,
// the chat's positions are fetched again and the reason goes into m_notice.
QCoro::Task<> ChatListViewModel::toggleChatPin(ChatSummaryPtr chat)
{
    if (chat->isProxySponsored)
        co_return;
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    TdClient *client = m_client;
    const bool pinned = !chat->isPinned;
    chat->isPinned = pinned;
    resort();
    QString failure;
    try {
        const QJsonObject r3 = request("toggleChatIsPinned",
                                       {{u"chat_list"_s, QJsonObject{{u"@type"_s, u"chatListMain"_s}}},
                                        {u"chat_id"_s, chat->id},
                                        {u"is_pinned"_s, pinned}});
        co_await client->query(r3);
        co_return;
    } catch (const std::exception &e) {
        // C++ allows no co_await inside a catch block, so the text is kept and the recovery
        // follows below. It stays empty for an exception of another type, which gives the plain
        // notice.
        failure = errorText(e);
    } catch (...) {}
    if (!self || !alive(generation))
        co_return;
    // Undone before the query, so the flag is back even if getChat fails as well.
    chat->isPinned = !pinned;
    try {
        const QJsonObject r4 = request("getChat", {{u"chat_id"_s, chat->id}});
        const QJsonObject answer = co_await client->query(r4);
        if (!self || !alive(generation))
            co_return;
        // TDLib's positions of the chat; the record keeps its row details.
        applyPositions(chat->id, answer);
    } catch (...) {}
    if (!self || !alive(generation))
        co_return;
    m_notice = pinErrorNotice(failure);
    resort();
    emit changed();
}

// An error of the deletion is not caught here: it reaches the caller, and the local update at the
// end is not sent. The client pointer is copied before the wait because the model may be gone
// after it.
QCoro::Task<> ChatListViewModel::deleteChat(ChatSummaryPtr chat)
{
    if (chat->isProxySponsored)
        co_return;
    TdClient *client = m_client;
    if (chat->kind == ChatKind::secret) {
        co_await deleteSecretChat(chat->id);
    } else {
        const QJsonObject r5 = request(
            "deleteChatHistory", {{u"chat_id"_s, chat->id}, {u"remove_from_chat_list"_s, true}, {u"revoke"_s, false}});
        co_await client->query(r5);
    }
    // An open conversation of the chat closes.
    client->emitLocalUpdate({{u"@type"_s, u"veskChatDeleted"_s}, {u"chat_id"_s, chat->id}});
}

// Tries the most thorough way first: deleteChat, then clearing the history for both sides, then
// for this side only. An error from the last one ends the method before the secret chat is closed
// or the row removed.
QCoro::Task<> ChatListViewModel::deleteSecretChat(qint64 chatId)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    TdClient *client = m_client;
    std::optional<qint64> secretChatId;
    try {
        // The secret chat's own id is read while the chat still exists, because closeSecretChat
        // takes that id and not the chat id. Without it the closing is skipped.
        const QJsonObject r6 = request("getChat", {{u"chat_id"_s, chatId}});
        const QJsonObject chat = co_await client->query(r6);
        if (const auto type = TdJson::obj(chat, "type"_L1); type && TdText::type(*type) == u"chatTypeSecret")
            secretChatId = TdJson::integer(*type, "secret_chat_id"_L1);
    } catch (...) {}
    bool deleted = false;
    try {
        const QJsonObject r7 = request("deleteChat", {{u"chat_id"_s, chatId}});
        co_await client->query(r7);
        deleted = true;
    } catch (...) {}
    if (!deleted) {
        try {
            const QJsonObject r8 = request(
                "deleteChatHistory", {{u"chat_id"_s, chatId}, {u"remove_from_chat_list"_s, true}, {u"revoke"_s, true}});
            co_await client->query(r8);
            deleted = true;
        } catch (...) {}
    }
    // The last fallback's refusal reaches the caller.
    if (!deleted) {
        const QJsonObject r9 = request(
            "deleteChatHistory", {{u"chat_id"_s, chatId}, {u"remove_from_chat_list"_s, true}, {u"revoke"_s, false}});
        co_await client->query(r9);
    }
    if (secretChatId) {
        // By now the chat is deleted, so a failed closing is ignored and the row still goes.
        try {
            const QJsonObject r10 = request("closeSecretChat", {{u"secret_chat_id"_s, *secretChatId}});
            co_await client->query(r10);
        } catch (...) {}
    }
    if (!self || !alive(generation))
        co_return;
    removeChat(chatId);
}

QCoro::Task<> ChatListViewModel::leaveAndDeleteChat(ChatSummaryPtr chat)
{
    if (chat->isProxySponsored)
        co_return;
    QPointer<ChatListViewModel> self(this);
    const QJsonObject r11 = request("leaveChat", {{u"chat_id"_s, chat->id}});
    // A failed leaveChat throws, so a chat that could not be left is not deleted.
    co_await m_client->query(r11);
    if (!self)
        co_return;
    co_await deleteChat(chat);
}

void ChatListViewModel::joinSponsoredChat(qint64 chatId)
{
    const ChatSummaryPtr chat = listedChat(chatId);
    if (!chat || !chat->isProxySponsored)
        return;
    TdClient *client = m_client;
    // The coroutine gets its values as parameters, which are copied into its frame. Captures would
    // live in the lambda object, which is gone at the end of this statement while the query may
    // still be waiting.
    detach([](TdClient *client, qint64 id) -> QCoro::Task<> {
        try {
            const QJsonObject r12 = request("joinChat", {{u"chat_id"_s, id}});
            co_await client->query(r12);
        } catch (...) {}
    }(client, chat->id));
}

ChatRowsModel *ChatListViewModel::archiveSnapshot()
{
    // Made without a parent, because the QML garbage collector, which owns it from here on, does
    // not delete objects that have one.
    auto *snapshot = new ChatRowsModel();
    snapshot->setRows(m_archived.rows());
    // Qt drops this connection by itself when the snapshot is deleted.
    connect(this, &ChatListViewModel::changed, snapshot, &ChatRowsModel::refreshRows);
    QQmlEngine::setObjectOwnership(snapshot, QQmlEngine::JavaScriptOwnership);
    return snapshot;
}
