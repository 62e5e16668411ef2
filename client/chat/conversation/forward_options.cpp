#include "forward_options.h"

#include "l10n/app_strings.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>

namespace Forwarding {
namespace {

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

} // namespace

QCoro::Task<> forwardMessagesWithOptions(TdClient *client, qint64 sourceChatId, QList<qint64> messageIds,
                                         ForwardOptions options, qint64 targetChatId)
{
    if (messageIds.isEmpty())
        co_return;
    TdClient &td = client ? *client : TdClient::shared();
    const char *field = options.isCopy() ? "can_be_copied" : "can_be_forwarded";
    bool blocked = false;
    for (const qint64 id : std::as_const(messageIds)) {
        try {
            const QJsonObject properties = co_await td.queryTo(
                QJsonObject{{"@type", "getMessageProperties"}, {"chat_id", sourceChatId}, {"message_id", id}},
                td.activeClientId());
            if (!isTrue(properties.value(QLatin1StringView(field)))) {
                blocked = true;
                break;
            }
        } catch (const std::exception &) {
            // TDLib still refuses what may not be forwarded; go ahead unchecked.
            break;
        }
    }
    if (blocked)
        throw ForwardBlockedException();
    for (qsizetype start = 0; start < messageIds.size(); start += kBatchSize) {
        QJsonArray ids;
        for (const qint64 id : messageIds.mid(start, kBatchSize))
            ids.append(id);
        co_await td.query(QJsonObject{{"@type", "forwardMessages"},
                                      {"chat_id", targetChatId},
                                      {"from_chat_id", sourceChatId},
                                      {"message_ids", ids},
                                      {"options", QJsonObject{{"@type", "messageSendOptions"}}},
                                      {"send_copy", options.isCopy()},
                                      {"remove_caption", options.removeCaption}});
    }
}

bool isForwardProtectedError(const std::exception &error)
{
    if (dynamic_cast<const ForwardBlockedException *>(&error))
        return true;
    const QString text = errorText(error).toLower();
    static const char *const phrases[] = {"can_be_forwarded", "can_be_copied", "protected", "forwards restricted",
                                          "message was not forwarded", "message can't be forwarded",
                                          "message cannot be forwarded", "message_copy_forbidden",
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
