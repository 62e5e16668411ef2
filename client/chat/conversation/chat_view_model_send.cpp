// The sends of the open chat. Every send goes out unawaited; the pending message comes back
// as updateNewMessage and then updateMessageSendSucceeded or updateMessageSendFailed.
#include "chat_view_model.h"

#include "chat_request.h"
#include "platform/time_limit.h"
#include "send_composer_target.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QJsonObject sendMessageRequest(qint64 chatId, const QJsonObject &content)
{
    return {{u"@type"_s, u"sendMessage"_s}, {u"chat_id"_s, chatId}, {u"input_message_content"_s, content}};
}

} // namespace

ComposerTarget *ChatViewModel::composerTarget()
{
    if (!m_composerTarget)
        m_composerTarget = new SendComposerTarget(this, this);
    return m_composerTarget;
}

QCoro::Task<QJsonObject> ChatViewModel::ask(QJsonObject request) { return m_actions->ask(std::move(request)); }

std::optional<QJsonObject> ChatViewModel::attachOptions(QJsonObject *request, int messageCount)
{
    // The price is per message: a request that sends several pays for each.
    const qint64 stars = paidMessageStarCount() > 0 ? paidMessageStarCount() * std::max(1, messageCount) : 0;
    std::optional<QJsonObject> options = SendRequests::sendOptions(stars, m_pendingScheduleDate);
    m_pendingScheduleDate.reset();
    if (options) {
        QJsonObject merged = request->value("options"_L1).toObject();
        for (auto it = options->constBegin(); it != options->constEnd(); ++it)
            merged.insert(it.key(), it.value());
        request->insert(u"options"_s, merged);
    }
    return options;
}

void ChatViewModel::prepareOutgoing(QJsonObject *request, int messageCount)
{
    m_draft->endEditDroppingKept();
    if (const ChatMessagePtr reply = m_draft->takeReply())
        request->insert(u"reply_to"_s, SendRequests::replyTo(reply->id));
    attachOptions(request, messageCount);
}

void ChatViewModel::sendOutgoing(QJsonObject request, int messageCount)
{
    prepareOutgoing(&request, messageCount);
    m_actions->send(request);
}

QCoro::Task<> ChatViewModel::sendContentChecked(QJsonObject content)
{
    QPointer<ChatViewModel> self(this);
    QJsonObject request = sendMessageRequest(m_setup.chatId, content);
    prepareOutgoing(&request, 1);
    try {
        co_await ask(request);
    } catch (const TdError &e) {
        if (self)
            emit toastRequested(u"composerSendFailed"_s, e.message());
    }
}

void ChatViewModel::sendContent(const QJsonObject &content)
{
    sendOutgoing(sendMessageRequest(m_setup.chatId, content));
}

ChatViewModel::SendResult ChatViewModel::sendFormatted(const QString &text, const QJsonArray &entities)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return SendResult::empty;
    if (trimmed.size() > SendRequests::kTextLengthMax) {
        // Nothing is sent and the draft stays for the user to shorten.
        emit toastRequested(u"chatMessageTooLong"_s, QString::number(SendRequests::kTextLengthMax));
        return SendResult::tooLong;
    }
    if (entities.isEmpty() && SendRequests::isDiceEmoji(trimmed)) {
        m_draft->clear(true);
        sendContent(SendRequests::diceContent(trimmed));
        notify();
        return SendResult::sent;
    }
    // The draft's mentions are read before clearing the draft empties them.
    QJsonArray all = SendRequests::sanitizedEntities(text, entities);
    for (const QJsonValue &v : SendRequests::mentionEntities(text, all, m_draft->mentions()))
        all.append(v);
    m_draft->clear(true);
    sendContent(SendRequests::textContent(text, all));
    notify();
    return SendResult::sent;
}

void ChatViewModel::sendPlainText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > SendRequests::kTextLengthMax)
        return;
    sendContent(SendRequests::textContent(trimmed));
}

void ChatViewModel::sendCommand(const QString &command)
{
    const QString trimmed = command.trimmed();
    if (!trimmed.startsWith(u'/'))
        return;
    sendPlainText(trimmed);
}

void ChatViewModel::sendKeyboardButtonText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    sendPlainText(text);
    if (replyKeyboard() && replyKeyboard()->oneTime) {
        m_window->dismissReplyKeyboard();
        notify();
    }
}

QCoro::Task<QJsonObject> ChatViewModel::answerCallbackButton(qint64 messageId, MessageButton button)
{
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
    if (!isBot() || m_botStarted)
        co_return;
    QPointer<ChatViewModel> self(this);
    m_draft->clear(true);
    m_botStarted = true;
    notify();
    QJsonObject request = sendMessageRequest(m_setup.chatId, SendRequests::textContent(u"/start"_s));
    attachOptions(&request, 1);
    try {
        co_await ask(std::move(request));
    } catch (const TdError &error) {
        if (!self)
            co_return;
        m_botStarted = false;
        emit toastRequested(u"chatBotStartFailed"_s, error.message());
        notify();
    }
}

void ChatViewModel::sendVoice(const QString &path, int durationSeconds, const QByteArray &waveform)
{
    if (path.isEmpty())
        return;
    sendContent(SendRequests::voiceContent(path, std::max(0, durationSeconds), waveform));
}

void ChatViewModel::sendAudio(const QString &path)
{
    if (path.isEmpty())
        return;
    sendContent(SendRequests::audioContent(path));
}

QCoro::Task<> ChatViewModel::sendAudioFromMessage(qint64 fromChatId, ChatMessagePtr message)
{
    if (!message)
        co_return;
    QPointer<ChatViewModel> self(this);
    if (message->music && message->music->file && message->music->file->id > 0) {
        const MessageMusic &music = *message->music;
        QJsonObject request
            = sendMessageRequest(m_setup.chatId,
                                 SendRequests::audioFromFileContent(music.file->id, music.duration, music.title,
                                                                    music.performer.value_or(QString())));
        prepareOutgoing(&request, 1);
        try {
            co_await ask(request);
            co_return;
        } catch (const TdError &) {}
        if (!self)
            co_return;
    }
    QJsonObject forward{{u"@type"_s, u"forwardMessages"_s},
                        {u"chat_id"_s, m_setup.chatId},
                        {u"from_chat_id"_s, fromChatId},
                        {u"message_ids"_s, QJsonArray{message->id}},
                        {u"options"_s, QJsonObject{{u"@type"_s, u"messageSendOptions"_s}}},
                        {u"send_copy"_s, true},
                        {u"remove_caption"_s, false}};
    attachOptions(&forward, 1);
    co_await ask(forward);
}

void ChatViewModel::sendSticker(const StickerStore::Item &sticker)
{
    if (sticker.fileId <= 0 && !sticker.remoteId)
        return;
    sendContent(
        SendRequests::stickerContent(sticker.fileId, sticker.remoteId, sticker.width, sticker.height, sticker.emoji));
}

bool ChatViewModel::sendPoll(const QString &question, const QStringList &options)
{
    const std::optional<QJsonObject> content = SendRequests::pollContent(question, options);
    if (!content)
        return false;
    sendContentChecked(*content);
    return true;
}

bool ChatViewModel::sendChecklist(const QString &title, const QStringList &tasks)
{
    const std::optional<QJsonObject> content = SendRequests::checklistContent(title, tasks);
    if (!content)
        return false;
    sendContentChecked(*content);
    return true;
}

void ChatViewModel::sendLocation(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return;
    sendContent(SendRequests::locationContent(latitude, longitude));
}

std::optional<QJsonObject> ChatViewModel::formattedCaption(const QString &caption)
{
    const QString trimmed = caption.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QJsonArray entities;
    const std::optional<QJsonObject> found
        = m_client->execute({{u"@type"_s, u"getTextEntities"_s}, {u"text"_s, trimmed}});
    if (found && found->value("@type"_L1).toString() == u"textEntities")
        entities = SendRequests::sanitizedEntities(trimmed, found->value("entities"_L1).toArray());
    entities = SendRequests::mergeFree(entities, SendRequests::missingUsernameMentions(trimmed, entities));
    return SendRequests::formattedText(trimmed, entities);
}

ChatViewModel::SendResult ChatViewModel::sendPhoto(const QString &path, const QString &caption)
{
    return sendMediaBundle({{{path, LocalMediaKind::photo, {}}}, caption, false});
}

ChatViewModel::SendResult ChatViewModel::sendVideo(const QString &path, const QString &caption)
{
    return sendMediaBundle({{{path, LocalMediaKind::video, {}}}, caption, false});
}

ChatViewModel::SendResult ChatViewModel::sendDocument(const QString &path, const QString &caption)
{
    return sendMediaBundle({{{path, LocalMediaKind::document, {}}}, caption, true});
}

void ChatViewModel::sendAlbum(const QList<std::pair<LocalMediaKind, QString>> &items,
                              const std::optional<QJsonObject> &caption)
{
    for (qsizetype start = 0; start < items.size(); start += SendRequests::kAlbumLimit) {
        const auto chunk = items.mid(start, SendRequests::kAlbumLimit);
        const std::optional<QJsonObject> chunkCaption = start == 0 ? caption : std::nullopt;
        // TDLib groups 2 to 10 messages; a last chunk of one goes as a single message.
        if (chunk.size() == 1) {
            sendContent(SendRequests::mediaContent(chunk.first().first, chunk.first().second, chunkCaption));
            continue;
        }
        QJsonArray contents;
        for (qsizetype i = 0; i < chunk.size(); ++i)
            contents.append(SendRequests::mediaContent(chunk.at(i).first, chunk.at(i).second,
                                                       i == 0 ? chunkCaption : std::nullopt));
        sendOutgoing({{u"@type"_s, u"sendMessageAlbum"_s},
                      {u"chat_id"_s, m_setup.chatId},
                      {u"input_message_contents"_s, contents}},
                     int(chunk.size()));
    }
}

void ChatViewModel::sendDocuments(const QList<QString> &paths, const std::optional<QJsonObject> &caption)
{
    QList<std::pair<LocalMediaKind, QString>> items;
    for (const QString &path : paths)
        items.append({LocalMediaKind::document, path});
    sendAlbum(items, caption);
}

ChatViewModel::SendResult ChatViewModel::sendMediaBundle(const MediaSendBundle &bundle)
{
    QList<MediaSendItem> items;
    for (const MediaSendItem &item : bundle.items)
        if (!item.sendPath().isEmpty())
            items.append(item);
    if (items.isEmpty())
        return SendResult::empty;
    if (bundle.caption.trimmed().size() > SendRequests::kCaptionLengthMax) {
        emit toastRequested(u"chatMessageTooLong"_s, QString::number(SendRequests::kCaptionLengthMax));
        return SendResult::tooLong;
    }
    std::optional<QJsonObject> caption = formattedCaption(bundle.caption);
    if (bundle.asFiles) {
        QList<QString> paths;
        for (const MediaSendItem &item : items)
            paths.append(item.sendPath());
        sendDocuments(paths, caption);
        return SendResult::sent;
    }
    QList<std::pair<LocalMediaKind, QString>> visual;
    QList<QString> documents;
    QList<QString> animations;
    for (const MediaSendItem &item : items) {
        switch (item.kind) {
        case LocalMediaKind::photo:
        case LocalMediaKind::video:
            visual.append({item.kind, item.sendPath()});
            break;
        case LocalMediaKind::animation:
            animations.append(item.sendPath());
            break;
        case LocalMediaKind::document:
            documents.append(item.sendPath());
            break;
        }
    }
    // The caption goes on exactly one message: the first visual item, else the first
    // document, else the first animation.
    if (!visual.isEmpty()) {
        sendAlbum(visual, caption);
        caption.reset();
    }
    if (!documents.isEmpty()) {
        sendDocuments(documents, caption);
        caption.reset();
    }
    for (const QString &path : std::as_const(animations)) {
        sendContent(SendRequests::mediaContent(LocalMediaKind::animation, path, caption));
        caption.reset();
    }
    return SendResult::sent;
}
