/*
 * Turns the menu's operations into TDLib requests and awaits them one after another. The free
 * functions build the JSON, and the coroutines choose the order, stop early on empty input and let
 * a refusal travel to whoever awaits them. Reporting and saving need several requests, where a
 * later one is built from an earlier answer. Every request goes through client(), and the object
 * keeps no state besides that optional client pointer.
 */
#include "message_menu_backend.h"

#include "forward_options.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QJsonArray>

// Requests are built outside the coroutines: GCC cannot take braced lists inside them.
namespace {

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray out;
    for (const qint64 id : ids)
        out.append(id);
    return out;
}

// Only builds the error; the callers throw it, so both sender operations fail with the same code
// and text.
TdError missingSender() { return TdError(0, QStringLiteral("Missing message sender")); }

QJsonObject deleteRequest(qint64 chatId, const QList<qint64> &ids, bool revoke)
{
    return {{"@type", "deleteMessages"}, {"chat_id", chatId}, {"message_ids", idArray(ids)}, {"revoke", revoke}};
}

QJsonObject deleteBySenderRequest(qint64 chatId, qint64 senderId)
{
    return {{"@type", "deleteChatMessagesBySender"},
            {"chat_id", chatId},
            {"sender_id", TdMessageMenuBackend::senderObject(senderId)}};
}

// Serves both rounds of a report: the first passes an empty option id, the second the id taken
// from the answer.
QJsonObject reportRequest(qint64 chatId, qint64 messageId, const QString &optionId)
{
    return {{"@type", "reportChat"},
            {"chat_id", chatId},
            {"message_ids", QJsonArray{messageId}},
            {"option_id", optionId},
            {"text", TdMessageMenuBackend::kReportText}};
}

// The id of the first option when TDLib asks for a reason, else nothing.
std::optional<QString> requiredOption(const QJsonObject &answer)
{
    // A missing or differently typed "options" becomes an empty array, so such an answer counts as
    // needing no second round.
    const QJsonArray options = answer.value("options").toArray();
    if (answer.value("@type").toString() != u"reportChatResultOptionRequired" || options.isEmpty())
        return std::nullopt;
    return options.first().toObject().value("id").toString();
}

QJsonObject blockRequest(qint64 senderId)
{
    return {{"@type", "setMessageSenderBlockList"},
            {"sender_id", TdMessageMenuBackend::senderObject(senderId)},
            {"block_list", QJsonObject{{"@type", "blockListMain"}}}};
}

QJsonObject getMeRequest() { return {{"@type", "getMe"}}; }

QJsonObject privateChatRequest(qint64 userId) { return {{"@type", "createPrivateChat"}, {"user_id", userId}, {"force", false}}; }

QJsonObject reactionRequest(qint64 chatId, qint64 messageId, const QJsonObject &reactionType)
{
    return {{"@type", "addMessageReaction"},
            {"chat_id", chatId},
            {"message_id", messageId},
            {"reaction_type", reactionType},
            {"is_big", false},
            {"update_recent_reactions", true}};
}

QJsonObject callbackRequest(qint64 chatId, qint64 messageId, const MessageButton &button)
{
    // The data is TDLib's own base64 text of the button's bytes.
    const QJsonObject payload{{"@type", "callbackQueryPayloadData"}, {"data", button.data.value_or(QString())}};
    return {{"@type", "getCallbackQueryAnswer"}, {"chat_id", chatId}, {"message_id", messageId}, {"payload", payload}};
}

} // namespace

// Looked up at each call, so the shared client is not touched until a request is really made.
TdClient &TdMessageMenuBackend::client() const { return m_client ? *m_client : TdClient::shared(); }

QJsonObject TdMessageMenuBackend::senderObject(qint64 senderId)
{
    // The sign decides the kind: 42 becomes a user, -42 a chat with its sign kept. Zero also takes
    // the chat branch.
    if (senderId < 1)
        return {{"@type", "messageSenderChat"}, {"chat_id", senderId}};
    return {{"@type", "messageSenderUser"}, {"user_id", senderId}};
}

QCoro::Task<> TdMessageMenuBackend::deleteMessages(qint64 chatId, QList<qint64> messageIds, bool revoke)
{
    // With nothing to delete the task completes normally and no request is sent.
    if (messageIds.isEmpty())
        co_return;
    const QJsonObject request = deleteRequest(chatId, messageIds, revoke);
    co_await client().query(request);
}

QCoro::Task<> TdMessageMenuBackend::deleteMessagesFromSender(qint64 chatId, std::optional<qint64> senderId)
{
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, just like a
    // refusal from TDLib.
    if (!senderId)
        throw missingSender();
    const QJsonObject request = deleteBySenderRequest(chatId, *senderId);
    co_await client().query(request);
}

QCoro::Task<> TdMessageMenuBackend::reportMessage(qint64 chatId, qint64 messageId)
{
    TdClient &td = client();
    const QJsonObject answer = co_await td.query(reportRequest(chatId, messageId, QString()));
    // If TDLib asks for a reason, the same report is repeated with the first option it listed. Any
    // other answer ends the report after one request.
    if (const std::optional<QString> option = requiredOption(answer))
        co_await td.query(reportRequest(chatId, messageId, *option));
}

QCoro::Task<> TdMessageMenuBackend::blockAndReportSender(qint64 chatId, qint64 messageId,
                                                         std::optional<qint64> senderId)
{
    if (!senderId)
        throw missingSender();
    // A refused block throws here and the report is not sent. If the report fails afterwards, the
    // block stays in force although the caller sees an error.
    co_await client().query(blockRequest(*senderId));
    // The report is awaited as well, so that its refusal is not shown as success.
    co_await reportMessage(chatId, messageId);
}

QCoro::Task<> TdMessageMenuBackend::saveToFavorites(qint64 chatId, QList<qint64> messageIds)
{
    if (messageIds.isEmpty())
        co_return;
    TdClient &td = client();
    // Saved Messages is the private chat with oneself, so the user's own id is fetched first and
    // then turned into a chat id. Both requests must succeed before anything is forwarded.
    const QJsonObject me = co_await td.query(getMeRequest());
    const QJsonObject saved = co_await td.query(privateChatRequest(me.value("id").toInteger()));
    const qint64 savedChatId = saved.value("id").toInteger();
    // Ids are sent in slices of at most kBatchSize, and mid() shortens the last one. If the size
    // were 100, 250 ids would go out as 100, 100 and 50.
    for (qsizetype start = 0; start < messageIds.size(); start += Forwarding::kBatchSize) {
        const QJsonObject request =
            Forwarding::forwardRequest(savedChatId, chatId, messageIds.mid(start, Forwarding::kBatchSize), false, false);
        // Awaiting each batch before the next keeps the messages in the order of the list. A
        // refusal ends the loop, and batches already forwarded remain in Saved Messages.
        co_await td.query(request);
    }
}

QCoro::Task<> TdMessageMenuBackend::addReaction(qint64 chatId, qint64 messageId, QJsonObject reactionType)
{
    co_await client().query(reactionRequest(chatId, messageId, reactionType));
}

QCoro::Task<QJsonObject> TdMessageMenuBackend::answerCallbackButton(qint64 chatId, qint64 messageId,
                                                                    MessageButton button)
{
    // The answer is passed back unread; showing it is up to the caller.
    co_return co_await client().query(callbackRequest(chatId, messageId, button));
}
