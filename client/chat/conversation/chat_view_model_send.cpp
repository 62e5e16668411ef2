// The sends of the open chat: forwarders to its message sender, which builds every request,
// and the chat's own parts of them (the bot's start bar, a one-time keyboard).
#include "chat_view_model.h"

#include "chat_request.h"
#include "send_composer_target.h"

using namespace Qt::StringLiterals;

// Hands the chat's sends to its message sender and adds what the view model itself must do around
// them. An accepted text notifies the view, a pressed button may retire a one-time keyboard, and
// the bot start changes state first and takes it back on refusal. The remaining media, poll,
// checklist and location sends pass straight through with the sender's result. The composer target
// is built on first use and then reused.
ComposerTarget *ChatViewModel::composerTarget()
{
    if (!m_composerTarget)
        m_composerTarget = new SendComposerTarget(this, this);
    return m_composerTarget;
}

QCoro::Task<QJsonObject> ChatViewModel::ask(QJsonObject request) { return m_actions->ask(std::move(request)); }

ChatViewModel::SendResult ChatViewModel::sendFormatted(const QString &text, const QJsonArray &entities)
{
    // Results other than sent change nothing on screen, so they go back to the caller without a
    // notify.
    const SendResult result = m_sender->sendFormatted(text, entities);
    if (result == SendResult::sent)
        notify();
    return result;
}

void ChatViewModel::sendCommand(const QString &command) { m_sender->sendCommand(command); }

void ChatViewModel::sendKeyboardButtonText(const QString &text)
{
    // Trimming serves only this test: a label of spaces is dropped, while any other text goes out
    // exactly as given.
    if (text.trimmed().isEmpty())
        return;
    m_sender->sendPlainText(text);
    // Only a one-time keyboard goes away after a press; others stay for the next one.
    if (replyKeyboard() && replyKeyboard()->oneTime) {
        m_window->dismissReplyKeyboard();
        notify();
    }
}

QCoro::Task<QJsonObject> ChatViewModel::answerCallbackButton(qint64 messageId, MessageButton button)
{
    // A button without data still sends the query, with an empty string as its data.
    return ask(
        {{u"@type"_s, u"getCallbackQueryAnswer"_s},
         {u"chat_id"_s, m_setup.chatId},
         {u"message_id"_s, messageId},
         {u"payload"_s,
          QJsonObject{{u"@type"_s, u"callbackQueryPayloadData"_s}, {u"data"_s, button.data.value_or(QString())}}}});
}

void ChatViewModel::sendBotStart() { detachTask(sendBotStartTask()); }

QCoro::Task<> ChatViewModel::sendBotStartTask()
{
    // The flag is set below before the first await, so a second press while the request is under
    // way ends here.
    if (!isBot() || m_botStarted)
        co_return;
    QPointer<ChatViewModel> self(this);
    m_draft->clear(true);
    m_botStarted = true;
    notify();
    // The answer is the refusal text, and no value means the start went through. The chat may be
    // closed during the wait, so self is tested before any member is touched.
    const std::optional<QString> refused = co_await m_sender->sendBotStart();
    if (!self || !refused)
        co_return;
    // Clearing the flag undoes the early change and lets the user try again.
    m_botStarted = false;
    emit toastRequested(u"chatBotStartFailed"_s, *refused);
    notify();
}

void ChatViewModel::sendVoice(const QString &path, int durationSeconds) { m_sender->sendVoice(path, durationSeconds); }

void ChatViewModel::sendAudio(const QString &path) { m_sender->sendAudio(path); }

QCoro::Task<> ChatViewModel::sendAudioFromMessage(qint64 fromChatId, ChatMessagePtr message)
{
    return m_sender->sendAudioFromMessage(fromChatId, std::move(message));
}

void ChatViewModel::sendSticker(const StickerStore::Item &sticker) { m_sender->sendSticker(sticker); }

bool ChatViewModel::sendPoll(const QString &question, const QStringList &options)
{
    return m_sender->sendPoll(question, options);
}

bool ChatViewModel::sendChecklist(const QString &title, const QStringList &tasks)
{
    return m_sender->sendChecklist(title, tasks);
}

void ChatViewModel::sendLocation(double latitude, double longitude) { m_sender->sendLocation(latitude, longitude); }

ChatViewModel::SendResult ChatViewModel::sendPhoto(const QString &path, const QString &caption)
{
    return m_sender->sendPhoto(path, caption);
}

ChatViewModel::SendResult ChatViewModel::sendVideo(const QString &path, const QString &caption)
{
    return m_sender->sendVideo(path, caption);
}

ChatViewModel::SendResult ChatViewModel::sendDocument(const QString &path, const QString &caption)
{
    return m_sender->sendDocument(path, caption);
}

ChatViewModel::SendResult ChatViewModel::sendMediaBundle(const MediaSendBundle &bundle)
{
    return m_sender->sendMediaBundle(bundle);
}
