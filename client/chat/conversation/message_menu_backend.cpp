#include "message_menu_backend.h"

#include "forward_options.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QJsonArray>

namespace {

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray out;
    for (const qint64 id : ids)
        out.append(id);
    return out;
}

TdError missingSender() { return TdError(0, QStringLiteral("Missing message sender")); }

} // namespace

TdClient &TdMessageMenuBackend::client() const { return m_client ? *m_client : TdClient::shared(); }

QJsonObject TdMessageMenuBackend::senderObject(qint64 senderId)
{
    if (senderId < 1)
        return {{"@type", "messageSenderChat"}, {"chat_id", senderId}};
    return {{"@type", "messageSenderUser"}, {"user_id", senderId}};
}

QCoro::Task<> TdMessageMenuBackend::deleteMessages(qint64 chatId, QList<qint64> messageIds, bool revoke)
{
    if (messageIds.isEmpty())
        co_return;
    co_await client().query(
        {{"@type", "deleteMessages"}, {"chat_id", chatId}, {"message_ids", idArray(messageIds)}, {"revoke", revoke}});
}

QCoro::Task<> TdMessageMenuBackend::deleteMessagesFromSender(qint64 chatId, std::optional<qint64> senderId)
{
    if (!senderId)
        throw missingSender();
    co_await client().query(
        {{"@type", "deleteChatMessagesBySender"}, {"chat_id", chatId}, {"sender_id", senderObject(*senderId)}});
}

QCoro::Task<> TdMessageMenuBackend::reportMessage(qint64 chatId, qint64 messageId)
{
    QJsonObject request{{"@type", "reportChat"},
                        {"chat_id", chatId},
                        {"message_ids", QJsonArray{messageId}},
                        {"option_id", QString()},
                        {"text", kReportText}};
    const QJsonObject answer = co_await client().query(request);
    const QJsonArray options = answer.value("options").toArray();
    if (answer.value("@type").toString() == u"reportChatResultOptionRequired" && !options.isEmpty()) {
        request.insert("option_id", options.first().toObject().value("id").toString());
        co_await client().query(request);
    }
}

QCoro::Task<> TdMessageMenuBackend::blockAndReportSender(qint64 chatId, qint64 messageId,
                                                         std::optional<qint64> senderId)
{
    if (!senderId)
        throw missingSender();
    co_await client().query({{"@type", "setMessageSenderBlockList"},
                             {"sender_id", senderObject(*senderId)},
                             {"block_list", QJsonObject{{"@type", "blockListMain"}}}});
    // The report is awaited as well, so that its refusal is not shown as success.
    co_await reportMessage(chatId, messageId);
}

QCoro::Task<> TdMessageMenuBackend::saveToFavorites(qint64 chatId, QList<qint64> messageIds)
{
    if (messageIds.isEmpty())
        co_return;
    TdClient &td = client();
    const QJsonObject me = co_await td.query({{"@type", "getMe"}});
    const QJsonObject saved =
        co_await td.query({{"@type", "createPrivateChat"}, {"user_id", me.value("id").toInteger()}, {"force", false}});
    const qint64 savedChatId = saved.value("id").toInteger();
    for (qsizetype start = 0; start < messageIds.size(); start += Forwarding::kBatchSize) {
        co_await td.query({{"@type", "forwardMessages"},
                           {"chat_id", savedChatId},
                           {"from_chat_id", chatId},
                           {"message_ids", idArray(messageIds.mid(start, Forwarding::kBatchSize))},
                           {"options", QJsonObject{{"@type", "messageSendOptions"}}},
                           {"send_copy", false},
                           {"remove_caption", false}});
    }
}

QCoro::Task<> TdMessageMenuBackend::addReaction(qint64 chatId, qint64 messageId, QJsonObject reactionType)
{
    co_await client().query({{"@type", "addMessageReaction"},
                             {"chat_id", chatId},
                             {"message_id", messageId},
                             {"reaction_type", reactionType},
                             {"is_big", false},
                             {"update_recent_reactions", true}});
}

QCoro::Task<QJsonObject> TdMessageMenuBackend::answerCallbackButton(qint64 chatId, qint64 messageId,
                                                                    MessageButton button)
{
    // The data is TDLib's own base64 text of the button's bytes.
    const QJsonObject payload{{"@type", "callbackQueryPayloadData"}, {"data", button.data.value_or(QString())}};
    co_return co_await client().query(
        {{"@type", "getCallbackQueryAnswer"}, {"chat_id", chatId}, {"message_id", messageId}, {"payload", payload}});
}
