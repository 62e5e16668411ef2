/*
 * Holds the switches of a delete dialog and carries the chosen ones out on the chat. The
 * constructor works out from the message and the caller's right which switches may be turned on,
 * and the setters enforce this through set(). apply() is static and gets chat, message and options
 * as arguments, so it does not need the model to exist while it waits.
 */
#include "message_menu_delete_options.h"

#include "chat_view_model.h"
#include "l10n/app_strings.h"
#include "tdlib/td_error.h"

namespace {

QString failedText(const QString &error)
{
    return AppStrings::t(QStringLiteral("chatDeleteActionsFailed"), {{QStringLiteral("value1"), error}});
}

QString doneText() { return AppStrings::t(QStringLiteral("chatDeleteActionsDone")); }

} // namespace

DeleteOptionsModel::DeleteOptionsModel(ChatMessagePtr message, bool canDeleteMessages, QObject *parent)
    : QObject(parent),
      m_message(std::move(message))
{
    m_showSenderOptions = m_message && !m_message->isOutgoing && m_message->senderId.has_value();
    m_canDeleteAll = m_showSenderOptions && canDeleteMessages;
    m_senderName = m_message ? deleteSenderName(*m_message) : QString();
}

QString DeleteOptionsModel::deleteSenderName(const ChatMessage &message)
{
    QString name = message.senderName.value_or(QString());
    if (name.isEmpty())
        name = message.senderTitle.value_or(QString());
    name = name.trimmed();
    return name.isEmpty() ? AppStrings::t(QStringLiteral("topicChatUsers")) : name;
}

void DeleteOptionsModel::set(bool Options::*field, bool on)
{
    // Returns before the signal, so writing the same value twice emits changed() once.
    if (m_options.*field == on)
        return;
    m_options.*field = on;
    emit changed();
}

void DeleteOptionsModel::setDeleteMessage(bool on) { set(&Options::deleteMessage, on); }
// A switch that is not offered stays off: for an outgoing message, setReportSpam(true) stores
// false.
void DeleteOptionsModel::setReportSpam(bool on) { set(&Options::reportSpam, on && m_showSenderOptions); }
void DeleteOptionsModel::setBlockSender(bool on) { set(&Options::blockSender, on && m_showSenderOptions); }
void DeleteOptionsModel::setDeleteAllFromSender(bool on) { set(&Options::deleteAllFromSender, on && m_canDeleteAll); }

bool DeleteOptionsModel::canConfirm() const
{
    return m_options.deleteMessage || m_options.reportSpam || m_options.blockSender || m_options.deleteAllFromSender;
}

QCoro::Task<QString> DeleteOptionsModel::apply(QPointer<ChatViewModel> chat, ChatMessagePtr message, Options options)
{
    try {
        // With both switches on only the blocking call runs, so the sender is not reported twice.
        if (chat && options.reportSpam && !options.blockSender)
            co_await chat->reportMessage(message);
        if (chat && options.blockSender)
            co_await chat->blockAndReportSender(message);
        // The sender-wide deletion takes precedence: with both delete switches on, no request is
        // made for the single id.
        if (chat && options.deleteAllFromSender)
            co_await chat->deleteMessagesFromSender(message);
        else if (chat && options.deleteMessage) {
            const QList<qint64> ids{message->id};
            co_await chat->deleteMessagesNow(ids);
        }
    } catch (const TdError &error) {
        co_return failedText(error.message());
    } catch (const std::exception &error) {
        co_return failedText(QString::fromUtf8(error.what()));
    }
    // The QPointer turns null if the chat is destroyed during a wait, hence the check before each
    // step and again here.
    co_return chat ? doneText() : QString();
}
