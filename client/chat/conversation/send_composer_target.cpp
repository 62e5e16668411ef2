/*
 * Stands between the composer and a ChatViewModel that may be destroyed first: the model is held
 * by a QPointer, so the getters and senders test it on each call. Without a model, getters answer
 * with an empty value, zero or false, and sends do nothing. A send runs in two steps: the pending
 * schedule date is handed to the model, then the model is asked to send. Calls and mini apps do
 * not reach the model; they leave as signals.
 */
#include "send_composer_target.h"

#include "chat_view_model.h"

// The base class is built before m_model, so the draft has to be taken from the parameter, not
// from the member.
SendComposerTarget::SendComposerTarget(ChatViewModel *model, QObject *parent)
    : ComposerTarget(parent, model ? model->draft() : nullptr),
      m_model(model)
{
    // The model's header state may have changed: the composer reads it again.
    if (m_model)
        connect(m_model, &ChatViewModel::changed, this, &ComposerTarget::changed);
}

namespace {
// The getters below return const references, so their fallbacks need to outlive the call. The
// model's getters must return references of the same type: with a value, the conditional would
// make a temporary and the result would dangle.
const std::optional<ReplyKeyboardMarkup> kNoKeyboard;
const QList<MessageSenderOption> kNoSenders;
const std::optional<MessageSenderOption> kNoSender;
} // namespace

const std::optional<ReplyKeyboardMarkup> &SendComposerTarget::replyKeyboard() const
{
    return m_model ? m_model->replyKeyboard() : kNoKeyboard;
}

const QList<MessageSenderOption> &SendComposerTarget::sendAsOptions() const
{
    return m_model ? m_model->messageSenders() : kNoSenders;
}

const std::optional<MessageSenderOption> &SendComposerTarget::selectedSender() const
{
    return m_model ? m_model->selectedMessageSender() : kNoSender;
}

qint64 SendComposerTarget::paidMessageStarCount() const { return m_model ? m_model->paidMessageStarCount() : 0; }

bool SendComposerTarget::canSendMessages() const { return m_model && m_model->canSendMessages(); }

QString SendComposerTarget::title() const { return m_model ? m_model->title() : QString(); }

// 0 stands both for a missing model and for a chat without a peer user.
qint64 SendComposerTarget::peerUserId() const { return m_model ? m_model->peerUserId().value_or(0) : 0; }

qint64 SendComposerTarget::chatId() const { return m_model ? m_model->chatId() : 0; }

QString SendComposerTarget::chatInputPlaceholder() const { return m_model ? m_model->inputPlaceholder() : QString(); }

QString SendComposerTarget::selfName() const { return m_model ? m_model->selfLabel() : QString(); }

ComposerBotMenu SendComposerTarget::botMenu() const
{
    ComposerBotMenu menu;
    if (!m_model)
        return menu;
    if (const std::optional<BotMenuInfo> info = m_model->botMenu()) {
        menu.isWebApp = info->isWebApp();
        menu.text = info->text;
        menu.url = info->url;
    }
    // Commands are listed even when the bot has no menu button.
    for (const BotCommandOption &command : m_model->botCommands())
        menu.commands.append({command.command, command.description});
    return menu;
}

void SendComposerTarget::handOverSendDate()
{
    // The exchange empties m_sendDate, so a date serves one send: with a date set, a sticker takes
    // it along and a poll sent next finds none. Callers have already checked m_model, which is
    // used here without a test.
    if (m_sendDate)
        m_model->setPendingScheduleDate(std::exchange(m_sendDate, std::nullopt));
}

void SendComposerTarget::sendTyping()
{
    if (m_model)
        m_model->sendTyping();
}

void SendComposerTarget::sendFormatted(const FormattedTextPayload &text)
{
    if (!m_model)
        return;
    // Has to come before the send, so that the model holds the date when it is asked to send.
    handOverSendDate();
    m_model->sendFormatted(text.text, text.entities);
}

void SendComposerTarget::editMessageText(qint64 messageId, const FormattedTextPayload &text)
{
    // An edit leaves the schedule date in place for the next real send.
    if (m_model)
        m_model->editMessageText(messageId, text.text, text.entities);
}

void SendComposerTarget::sendVoice(const QString &path, int durationSeconds)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendVoice(path, durationSeconds);
}

void SendComposerTarget::sendLocation(double latitude, double longitude)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendLocation(latitude, longitude);
}

void SendComposerTarget::sendKeyboardButtonText(const QString &text)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendKeyboardButtonText(text);
}

// The option is taken by value because a coroutine may outlive its caller's arguments.
QCoro::Task<bool> SendComposerTarget::selectMessageSender(MessageSenderOption option)
{
    if (!m_model)
        co_return false;
    co_return co_await m_model->selectMessageSender(std::move(option));
}

void SendComposerTarget::sendSticker(const StickerStore::Item &sticker)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendSticker(sticker);
}

void SendComposerTarget::sendMediaBundle(const MediaSendBundle &bundle)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendMediaBundle(bundle);
}

void SendComposerTarget::sendPoll(const QString &question, const QStringList &options)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendPoll(question, options);
}

void SendComposerTarget::sendChecklist(const QString &title, const QStringList &tasks)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendChecklist(title, tasks);
}

void SendComposerTarget::sendAudio(const QString &path)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendAudio(path);
}

void SendComposerTarget::sendCommand(const QString &command)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendCommand(command);
}

bool SendComposerTarget::openMiniApp(qint64 botUserId, const QString &buttonText, const QString &url)
{
    const ComposerBotMenu menu = botMenu();
    // The menu's url is trimmed and the passed one is not, so callers pass it trimmed. Both url
    // and text must match: for a menu "Open", a keyboard button "Play" with the same url gives
    // false.
    emit miniAppRequested(botUserId, buttonText, url, menu.url.trimmed() == url && menu.text == buttonText);
    return true;
}

// True means that the request was emitted, not that a call began.
bool SendComposerTarget::startCall(bool video)
{
    emit callRequested(video);
    return true;
}
