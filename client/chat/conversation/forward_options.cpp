/*
 * Forwards messages in two passes: first it asks TDLib for the properties of the messages, then it
 * sends the forward requests batch by batch. The check exists to refuse a whole forward before its
 * first batch leaves, while TDLib remains the final judge. Whatever is thrown on the way can be
 * handed to forwardFailureText(), which separates protected content from other failures.
 */
#include "forward_options.h"

#include "l10n/app_strings.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>

namespace Forwarding {
namespace {

// Accepts a number as well as a boolean. A missing field or another type counts as false, so a
// message whose answer lacks the permission field blocks the forward.
bool isTrue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    return false;
}

QString errorText(const std::exception &error)
{
    if (const auto *td = dynamic_cast<const TdError *>(&error))
        return td->toString();
    return QString::fromUtf8(error.what());
}

QJsonObject propertiesRequest(qint64 chatId, qint64 messageId)
{
    return {{"@type", "getMessageProperties"}, {"chat_id", chatId}, {"message_id", messageId}};
}

} // namespace

QJsonObject forwardRequest(qint64 targetChatId, qint64 sourceChatId, const QList<qint64> &messageIds, bool sendCopy,
                           bool removeCaption)
{
    QJsonArray ids;
    for (const qint64 id : messageIds)
        ids.append(id);
    return {{"@type", "forwardMessages"},
            {"chat_id", targetChatId},
            {"from_chat_id", sourceChatId},
            {"message_ids", ids},
            {"options", QJsonObject{{"@type", "messageSendOptions"}}},
            {"send_copy", sendCopy},
            {"remove_caption", removeCaption}};
}

QCoro::Task<> forwardMessagesWithOptions(TdClient *client, qint64 sourceChatId, QList<qint64> messageIds,
                                         ForwardOptions options, qint64 targetChatId)
{
    // Tested before the client, so an empty list is fine even without one.
    if (messageIds.isEmpty())
        co_return;
    if (!client)
        throw std::invalid_argument("forwarding needs a TDLib client");
    TdClient &td = *client;
    // Copies and plain forwards have separate permissions; removing just the caption already asks
    // for can_be_copied.
    const char *field = options.isCopy() ? "can_be_copied" : "can_be_forwarded";
    bool blocked = false;
    for (const qint64 id : std::as_const(messageIds)) {
        try {
            const QJsonObject properties
                = co_await td.queryTo(propertiesRequest(sourceChatId, id), td.activeClientId());
            if (!isTrue(properties.value(QLatin1StringView(field)))) {
                blocked = true;
                break;
            }
        } catch (const std::exception &) {
            // TDLib still refuses what may not be forwarded; go ahead unchecked.
            break;
        }
    }
    // Thrown after the loop, because the catch inside it is for failed property queries and would
    // swallow this refusal too.
    if (blocked)
        throw ForwardBlockedException();
    // 250 messages go out as 100, 100 and 50, from the starts 0, 100 and 200. Each batch is
    // awaited before the next, which keeps the order; if the second one fails, the first has
    // already been sent.
    for (qsizetype start = 0; start < messageIds.size(); start += kBatchSize) {
        const QJsonObject request = forwardRequest(targetChatId, sourceChatId, messageIds.mid(start, kBatchSize),
                                                   options.isCopy(), options.removeCaption);
        co_await td.query(request);
    }
}

bool isForwardProtectedError(const std::exception &error)
{
    if (dynamic_cast<const ForwardBlockedException *>(&error))
        return true;
    // The text is lowercased before the search, so every phrase in the table has to be written in
    // lower case to match.
    const QString text = errorText(error).toLower();
    static const char *const phrases[] = {"can_be_forwarded",
                                          "can_be_copied",
                                          "protected",
                                          "forwards restricted",
                                          "message was not forwarded",
                                          "message can't be forwarded",
                                          "message cannot be forwarded",
                                          "message_copy_forbidden",
                                          "chat_forwards_restricted"};
    for (const char *phrase : phrases) {
        if (text.contains(QLatin1StringView(phrase)))
            return true;
    }
    return false;
}

QString forwardFailureText(const std::exception &error)
{
    if (isForwardProtectedError(error))
        return AppStrings::t(QStringLiteral("chatForwardProtected"));
    return AppStrings::t(QStringLiteral("chatForwardFailed"), {{QStringLiteral("value1"), errorText(error)}});
}

} // namespace Forwarding
