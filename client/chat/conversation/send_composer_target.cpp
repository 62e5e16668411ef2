#include "send_composer_target.h"

#include "chat_view_model.h"

SendComposerTarget::SendComposerTarget(ChatViewModel *model, QObject *parent) : ComposerTarget(parent), m_model(model)
{
    if (!m_model)
        return;
    connect(m_model, &ChatViewModel::changed, this, &SendComposerTarget::sync);
    sync();
}

void SendComposerTarget::sync()
{
    if (!m_model)
        return;
    m_draftText = m_model->draftText();
    m_editTarget = m_model->editTarget();
    m_replyTarget = m_model->replyTarget();
    m_replyKeyboard = m_model->replyKeyboard();
    m_sendAsOptions = m_model->messageSenders();
    m_selectedSender = m_model->selectedMessageSender();
    m_paidMessageStarCount = m_model->paidMessageStarCount();
    m_inputPlaceholder = m_model->inputPlaceholder();
    m_selfName = m_model->selfLabel();
    m_title = m_model->title();
    m_peerUserId = m_model->peerUserId().value_or(0);
    m_chatId = m_model->chatId();
    ComposerBotMenu menu;
    if (const std::optional<BotMenuInfo> info = m_model->botMenu()) {
        menu.isWebApp = info->isWebApp();
        menu.text = info->text;
        menu.url = info->url;
    }
    for (const BotCommandOption &command : m_model->botCommands())
        menu.commands.append({command.command, command.description});
    m_botMenu = menu;
    emit changed();
}

void SendComposerTarget::handOverSendDate()
{
    if (m_sendDate)
        m_model->setPendingScheduleDate(std::exchange(m_sendDate, std::nullopt));
}

void SendComposerTarget::setDraft(const QString &text, const QJsonArray &entities, const QString &sendText)
{
    if (m_model)
        m_model->setDraft(text, entities, sendText);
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
    handOverSendDate();
    m_model->sendFormatted(text.text, text.entities);
}

void SendComposerTarget::editMessageText(qint64 messageId, const FormattedTextPayload &text)
{
    if (m_model)
        m_model->editMessageText(messageId, text.text, text.entities);
}

void SendComposerTarget::sendVoice(const QString &path, int durationSeconds, const QByteArray &waveform)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendVoice(path, durationSeconds, waveform);
}

void SendComposerTarget::sendLocation(double latitude, double longitude)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendLocation(latitude, longitude);
}

void SendComposerTarget::setEdit(ChatMessagePtr message)
{
    if (m_model)
        m_model->setEdit(std::move(message));
}

void SendComposerTarget::setReply(ChatMessagePtr message)
{
    if (m_model)
        m_model->setReply(std::move(message));
}

void SendComposerTarget::sendKeyboardButtonText(const QString &text)
{
    if (!m_model)
        return;
    handOverSendDate();
    m_model->sendKeyboardButtonText(text);
}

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

bool SendComposerTarget::startCall(bool video)
{
    emit callRequested(video);
    return true;
}
