/*
 * Builds TDLib JSON requests for message actions and sends them through the client. Awaited
 * actions go through ask(), which applies the time limit and turns other exceptions into TdError,
 * so a caller needs one handler. deleteMessages changes the window first and undoes it in its
 * catch block, edit and toggleChecklistTask undo a change already on the record, and
 * deleteFromSender touches the window only after success. These four hold a QPointer to the object
 * across the await, because it can be destroyed while the request is pending.
 */
#include "message_actions.h"

#include "history_window.h"
#include "platform/time_limit.h"
#include "send_requests.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The report text is English in every language.
const QString kReportText = u"Objectionable or abusive content reported from Vesk."_s;

// Common body of the add and remove reaction requests, which differ in their type; react() inserts
// its extra fields afterwards.
QJsonObject reactionRequest(const char *type, qint64 chatId, qint64 messageId, const QJsonObject &reaction)
{
    return {{u"@type"_s, QString::fromLatin1(type)},
            {u"chat_id"_s, chatId},
            {u"message_id"_s, messageId},
            {u"reaction_type"_s, reaction}};
}

} // namespace

MessageActions::MessageActions(TdClient *client, HistoryWindow *window, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_window(window)
{}

// Asked of the window on each call and not cached, so a request carries the chat the window has
// when the request is built.
qint64 MessageActions::chatId() const { return m_window->chatId(); }

QCoro::Task<QJsonObject> MessageActions::ask(QJsonObject request)
{
    // Read before the call below, because std::move gives the request away and the type is still
    // needed as an argument.
    const QString type = request.value("@type"_L1).toString();
    try {
        co_return co_await awaitWithin(m_client->query(std::move(request)), kRequestLimit, type);
    } catch (const TdError &) {
        // Passed on unchanged. The handler below is for other exceptions, which become a TdError
        // so that the undo code in the callers runs for them too.
        throw;
    } catch (const std::exception &e) {
        throw TdError(0, QString::fromUtf8(e.what()));
    }
}

void MessageActions::send(const QJsonObject &request) { m_client->send(request); }

QCoro::Task<> MessageActions::edit(qint64 messageId, QJsonObject request, QString newText, QString oldText,
                                   bool oldEdited)
{
    QPointer<MessageActions> self(this);
    try {
        co_await ask(std::move(request));
    } catch (const TdError &) {
        if (self) {
            // The undo applies only while the record still shows the refused text. With old text
            // "a" and new text "b", a refusal restores "a"; if an update has meanwhile made it
            // "c", "c" stays.
            if (const ChatMessagePtr record = m_window->byId(messageId); record && record->text == newText) {
                m_window->patch(record, [&](ChatMessage &m) {
                    m.text = oldText;
                    m.isEdited = oldEdited;
                });
            }
        }
        throw;
    }
}

QCoro::Task<> MessageActions::deleteMessages(QList<qint64> ids)
{
    // Nothing is sent and no record leaves for an empty list or while the window has no chat.
    if (ids.isEmpty() || chatId() == 0)
        co_return;
    QPointer<MessageActions> self(this);
    QPointer<HistoryWindow> window(m_window);
    // Noted before the await, so a late refusal can tell whether the window still serves the
    // session the records were taken from.
    const quint64 session = m_window->session();
    QList<ChatMessagePtr> removed;
    // Collected before remove(), while the window can still find them. An id that is not loaded
    // gives no record to restore but is still part of the request.
    for (qint64 id : ids)
        if (const ChatMessagePtr m = m_window->byId(id))
            removed.append(m);
    QJsonArray messageIds;
    for (qint64 id : ids)
        messageIds.append(id);
    const QJsonObject request{{u"@type"_s, u"deleteMessages"_s},
                              {u"chat_id"_s, chatId()},
                              {u"message_ids"_s, messageIds},
                              {u"revoke"_s, true}};
    m_window->remove(ids);
    try {
        co_await ask(request);
    } catch (const TdError &) {
        // Without the session check, records of one chat could be merged into a window that has
        // moved on to something else.
        if (self && window && window->serving(session))
            window->merge(removed);
        throw;
    }
}

QCoro::Task<> MessageActions::deleteFromSender(ChatMessagePtr message)
{
    QPointer<MessageActions> self(this);
    // A null message takes the same path as a message without a usable sender: the action throws
    // before anything is sent.
    const std::optional<QJsonObject> sender = message ? SendRequests::messageSender(message->senderId) : std::nullopt;
    if (!sender)
        throw TdError(0, u"Missing message sender"_s);
    const qint64 senderId = *message->senderId;
    const QJsonObject request{
        {u"@type"_s, u"deleteChatMessagesBySender"_s}, {u"chat_id"_s, chatId()}, {u"sender_id"_s, *sender}};
    co_await ask(request);
    if (!self)
        co_return;
    // Gathered after the reply, so messages that were loaded during the wait are included. Ids are
    // collected first and removed together, which keeps the list unchanged while it is iterated.
    QList<qint64> ids;
    for (const ChatMessagePtr &m : m_window->all())
        if (m->senderId == senderId)
            ids.append(m->id);
    m_window->remove(ids);
}

void MessageActions::react(qint64 messageId, const QJsonObject &reactionType)
{
    QJsonObject request = reactionRequest("addMessageReaction", chatId(), messageId, reactionType);
    request.insert(u"is_big"_s, false);
    request.insert(u"update_recent_reactions"_s, true);
    // Not awaited, so a refusal does not reach the caller as an exception.
    m_client->send(request);
}

void MessageActions::toggleReaction(const ChatMessagePtr &message, const MessageReaction &reaction)
{
    if (!message)
        return;
    // Decided by the isChosen flag of the reaction passed in: a chosen one is removed, another is
    // added through react().
    if (reaction.isChosen) {
        m_client->send(reactionRequest("removeMessageReaction", chatId(), message->id, reaction.type()));
        return;
    }
    react(message->id, reaction.type());
}

QCoro::Task<> MessageActions::pin(ChatMessagePtr message)
{
    if (!message)
        co_return;
    // Pins for everyone in the chat, but without a notification.
    const QJsonObject request{{u"@type"_s, u"pinChatMessage"_s},
                              {u"chat_id"_s, chatId()},
                              {u"message_id"_s, message->id},
                              {u"disable_notification"_s, true},
                              {u"only_for_self"_s, false}};
    co_await ask(request);
}

QCoro::Task<> MessageActions::unpin(ChatMessagePtr message)
{
    if (!message)
        co_return;
    const QJsonObject request{
        {u"@type"_s, u"unpinChatMessage"_s}, {u"chat_id"_s, chatId()}, {u"message_id"_s, message->id}};
    co_await ask(request);
}

QCoro::Task<> MessageActions::forward(qint64 toChatId, QList<qint64> ids)
{
    QJsonArray messageIds;
    for (qint64 id : ids)
        messageIds.append(id);
    // Here chat_id is the destination, unlike in the other requests; the window's own chat goes
    // into from_chat_id.
    const QJsonObject request{{u"@type"_s, u"forwardMessages"_s},
                              {u"chat_id"_s, toChatId},
                              {u"from_chat_id"_s, chatId()},
                              {u"message_ids"_s, messageIds},
                              {u"options"_s, QJsonObject{{u"@type"_s, u"messageSendOptions"_s}}},
                              {u"send_copy"_s, false},
                              {u"remove_caption"_s, false}};
    co_await ask(request);
}

QCoro::Task<> MessageActions::report(ChatMessagePtr message)
{
    if (!message)
        co_return;
    // Kept mutable because the same request may be sent a second time with option_id replaced.
    QJsonObject request{{u"@type"_s, u"reportChat"_s},
                        {u"chat_id"_s, chatId()},
                        {u"message_ids"_s, QJsonArray{message->id}},
                        {u"option_id"_s, QString()},
                        {u"text"_s, kReportText}};
    const QJsonObject answer = co_await ask(request);
    // Another answer type ends the action without an error; only this one leads to a second
    // request.
    if (answer.value("@type"_L1).toString() != u"reportChatResultOptionRequired")
        co_return;
    const QJsonArray options = answer.value("options"_L1).toArray();
    if (options.isEmpty())
        co_return;
    request.insert(u"option_id"_s, options.first().toObject().value("id"_L1).toString());
    co_await ask(request);
}

QCoro::Task<> MessageActions::toggleChecklistTask(ChatMessagePtr message, int taskId, bool done)
{
    if (!message)
        co_return;
    QJsonObject request{
        {u"@type"_s, u"markChecklistTasksAsDone"_s}, {u"chat_id"_s, chatId()}, {u"message_id"_s, message->id}};
    // The task id goes into one list only. For task 3 with done true the request holds
    // marked_as_done_task_ids [3] and no marked_as_not_done_task_ids.
    request.insert(done ? u"marked_as_done_task_ids"_s : u"marked_as_not_done_task_ids"_s, QJsonArray{taskId});
    QPointer<MessageActions> self(this);
    try {
        co_await ask(request);
    } catch (const TdError &) {
        // Sets the task to the opposite of the requested state. A record without a checklist, or
        // without that task, stays as it is.
        auto restore = [taskId, done](ChatMessage &m) {
            if (!m.checklist)
                return;
            for (auto &task : m.checklist->tasks) {
                if (task.id == taskId)
                    task.isCompleted = !done;
            }
        };
        // While the object lives, the window applies the undo through patch(). Otherwise the
        // record is corrected directly through the message pointer the coroutine holds.
        if (self)
            m_window->patch(message, restore);
        else
            restore(*message);
        throw;
    }
}
