/*
 * Turns what the user sends into TDLib requests for the chat that m_actions names. Most sends
 * build a content object and go through sendContent, sendOutgoing and prepareOutgoing, which takes
 * the draft's reply and then lets attachOptions add price and schedule date. Sends that must see a
 * refusal await the answer instead, and the two copying sends build a forward request of their
 * own. The media sends meet in sendMediaBundle, which splits the items into albums and single
 * messages. The draft and the pending schedule date are shared by the sends, so a request uses
 * them up for those after it.
 */
#include "message_sender.h"

#include "chat/composer/draft_session.h"
#include "chat_request.h"
#include "message_actions.h"
#include "send_requests.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QJsonObject sendMessageRequest(qint64 chatId, const QJsonObject &content)
{
    return {{u"@type"_s, u"sendMessage"_s}, {u"chat_id"_s, chatId}, {u"input_message_content"_s, content}};
}

} // namespace

MessageSender::MessageSender(TdClient *client, MessageActions *actions, DraftSession *draft, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_actions(actions),
      m_draft(draft)
{}

qint64 MessageSender::chatId() const { return m_actions->chatId(); }

// Works on any request, whether or not it already has options: the new keys are merged into the
// existing object, so an "@type" set by the caller stays unless the new options bring their own.
// The date is used up here even when no options result.
std::optional<QJsonObject> MessageSender::attachOptions(QJsonObject *request, int messageCount)
{
    // The price is per message: a request that sends several pays for each.
    const qint64 price = m_starsPerMessage ? m_starsPerMessage() : 0;
    // At 50 stars a message, an album of 3 costs 150. A count below 1 is charged as one message,
    // and a price of 0 or less puts no stars in the options.
    const qint64 stars = price > 0 ? price * std::max(1, messageCount) : 0;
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

// Shared by the unawaited sends and the awaited ones that carry a reply. The draft part is skipped
// without a composer, while price and date are still added.
void MessageSender::prepareOutgoing(QJsonObject *request, int messageCount)
{
    if (m_draft) {
        m_draft->endEditDroppingKept();
        if (const ChatMessagePtr reply = m_draft->takeReply())
            request->insert(u"reply_to"_s, SendRequests::replyTo(reply->id));
    }
    attachOptions(request, messageCount);
}

void MessageSender::sendOutgoing(QJsonObject request, int messageCount)
{
    prepareOutgoing(&request, messageCount);
    m_actions->send(request);
}

// The content is taken by value because the coroutine outlives the call that starts it:
// sendBuiltChecked detaches the task and returns, so a reference could dangle.
QCoro::Task<> MessageSender::sendContentChecked(QJsonObject content)
{
    QPointer<MessageSender> self(this);
    QJsonObject request = sendMessageRequest(chatId(), content);
    prepareOutgoing(&request, 1);
    try {
        co_await m_actions->ask(request);
    } catch (const TdError &e) {
        // The sender may be destroyed while the answer is awaited, so the signal goes out only if
        // the guard still holds.
        if (self)
            emit toastRequested(u"composerSendFailed"_s, e.message());
    }
}

void MessageSender::sendContent(const QJsonObject &content) { sendOutgoing(sendMessageRequest(chatId(), content)); }

// The checks use the trimmed text, but the text goes out as given, because entity offsets count
// from its start. For "  hi" with "hi" in bold the offset is 2; on the trimmed text it would have
// to be 0. A text of exactly kTextLengthMax UTF-16 units still passes.
MessageSender::SendResult MessageSender::sendFormatted(const QString &text, const QJsonArray &entities)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return SendResult::empty;
    if (trimmed.size() > SendRequests::kTextLengthMax) {
        // Nothing is sent and the draft stays for the user to shorten.
        emit toastRequested(u"chatMessageTooLong"_s, QString::number(SendRequests::kTextLengthMax));
        return SendResult::tooLong;
    }
    // Any entity makes the emoji ordinary text, since a dice content has no place for formatting.
    if (entities.isEmpty() && SendRequests::isDiceEmoji(trimmed)) {
        if (m_draft)
            m_draft->clear(true);
        sendContent(SendRequests::diceContent(trimmed));
        return SendResult::sent;
    }
    // The draft's mentions are read before clearing the draft empties them.
    QJsonArray all = SendRequests::sanitizedEntities(text, entities);
    if (m_draft) {
        // The mention list is computed once, before the loop starts, so appending to the array it
        // was computed from does not disturb the iteration.
        for (const QJsonValue &v : SendRequests::mentionEntities(text, all, m_draft->mentions()))
            all.append(v);
        m_draft->clear(true);
    }
    sendContent(SendRequests::textContent(text, all));
    return SendResult::sent;
}

// Unlike sendFormatted, this sends the trimmed text, does not clear the draft's text and gives no
// sign when it drops a text that is too long.
void MessageSender::sendPlainText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > SendRequests::kTextLengthMax)
        return;
    sendContent(SendRequests::textContent(trimmed));
}

// Only the first character after trimming is checked, so "  /help" goes out as "/help" while "see
// /help" is dropped. The length limit comes from sendPlainText.
void MessageSender::sendCommand(const QString &command)
{
    const QString trimmed = command.trimmed();
    if (!trimmed.startsWith(u'/'))
        return;
    sendPlainText(trimmed);
}

// Uses attachOptions rather than prepareOutgoing, so a reply or edit in the draft is left alone.
// An empty optional means success. No member is used after the await, so no guard on the sender is
// kept.
QCoro::Task<std::optional<QString>> MessageSender::sendBotStart()
{
    QJsonObject request = sendMessageRequest(chatId(), SendRequests::textContent(u"/start"_s));
    attachOptions(&request, 1);
    try {
        co_await m_actions->ask(std::move(request));
    } catch (const TdError &error) {
        co_return error.message();
    }
    co_return std::nullopt;
}

void MessageSender::sendVoice(const QString &path, int durationSeconds)
{
    if (path.isEmpty())
        return;
    // A negative duration is sent as 0.
    sendContent(SendRequests::voiceContent(path, std::max(0, durationSeconds)));
}

void MessageSender::sendAudio(const QString &path)
{
    if (path.isEmpty())
        return;
    sendContent(SendRequests::audioContent(path));
}

// Tries the music file by its id first and falls back to a copy of the whole message. The message
// pointer is held by value, which keeps the record alive across the awaits.
QCoro::Task<> MessageSender::sendAudioFromMessage(qint64 fromChatId, ChatMessagePtr message)
{
    if (!message)
        co_return;
    QPointer<MessageSender> self(this);
    if (message->music && message->music->file && message->music->file->id > 0) {
        const MessageMusic &music = *message->music;
        QJsonObject request
            = sendMessageRequest(chatId(),
                                 SendRequests::audioFromFileContent(music.file->id, music.duration, music.title,
                                                                    music.performer.value_or(QString())));
        prepareOutgoing(&request, 1);
        try {
            co_await m_actions->ask(request);
            // A refusal is swallowed on purpose of the fallback below, which stands outside the
            // handler because C++ allows no co_await inside a catch block.
            co_return;
        } catch (const TdError &) {}
        // The fallback reads the chat id and the options from the sender, so it must stop here if
        // the sender died during the first await.
        if (!self)
            co_return;
    }
    // With send_copy the message arrives as a new one, without a link to its origin. The options
    // object is filled in further by attachOptions.
    QJsonObject forward{{u"@type"_s, u"forwardMessages"_s},
                        {u"chat_id"_s, chatId()},
                        {u"from_chat_id"_s, fromChatId},
                        {u"message_ids"_s, QJsonArray{message->id}},
                        {u"options"_s, QJsonObject{{u"@type"_s, u"messageSendOptions"_s}}},
                        {u"send_copy"_s, true},
                        {u"remove_caption"_s, false}};
    attachOptions(&forward, 1);
    // No try block here: a refusal of the copy reaches whoever awaits this task.
    co_await m_actions->ask(forward);
}

// Either id is enough to name the sticker; with neither there is nothing to send.
void MessageSender::sendSticker(const StickerStore::Item &sticker)
{
    if (sticker.fileId <= 0 && !sticker.remoteId)
        return;
    sendContent(
        SendRequests::stickerContent(sticker.fileId, sticker.remoteId, sticker.width, sticker.height, sticker.emoji));
}

// True means only that the request was started. TDLib may still refuse it, which shows later as a
// toast from sendContentChecked.
bool MessageSender::sendBuiltChecked(const std::optional<QJsonObject> &content)
{
    if (!content)
        return false;
    detachTask(sendContentChecked(*content));
    return true;
}

bool MessageSender::sendPoll(const QString &question, const QStringList &options)
{
    return sendBuiltChecked(SendRequests::pollContent(question, options));
}

bool MessageSender::sendChecklist(const QString &title, const QStringList &tasks)
{
    return sendBuiltChecked(SendRequests::checklistContent(title, tasks));
}

void MessageSender::sendLocation(double latitude, double longitude)
{
    // The finite check is needed because NaN compares false with every bound and would slip
    // through the range tests. The limits themselves, 90 and 180, are accepted.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return;
    sendContent(SendRequests::locationContent(latitude, longitude));
}

// Source and target are the same chat. The draft is not touched, so a reply being composed stays
// there, and the request goes to the client directly.
void MessageSender::sendPhotoCopy(qint64 messageId)
{
    QJsonObject request{
        {u"@type"_s, u"forwardMessages"_s},        {u"chat_id"_s, chatId()}, {u"from_chat_id"_s, chatId()},
        {u"message_ids"_s, QJsonArray{messageId}}, {u"send_copy"_s, true},   {u"remove_caption"_s, false}};
    attachOptions(&request, 1);
    m_client->send(request);
}

std::optional<QJsonObject> MessageSender::formattedCaption(const QString &caption)
{
    const QString trimmed = caption.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QJsonArray entities;
    // TDLib answers getTextEntities synchronously, so nothing is awaited. If the answer is missing
    // or of another type, the caption still goes out, with just the mentions found below. Offsets
    // fit because the trimmed text is both what is parsed and what is sent.
    const std::optional<QJsonObject> found
        = m_client->execute({{u"@type"_s, u"getTextEntities"_s}, {u"text"_s, trimmed}});
    if (found && found->value("@type"_L1).toString() == u"textEntities")
        entities = SendRequests::sanitizedEntities(trimmed, found->value("entities"_L1).toArray());
    entities = SendRequests::mergeFree(entities, SendRequests::missingUsernameMentions(trimmed, entities));
    return SendRequests::formattedText(trimmed, entities);
}

MessageSender::SendResult MessageSender::sendPhoto(const QString &path, const QString &caption)
{
    return sendMediaBundle({{{path, LocalMediaKind::photo, {}}}, caption, false});
}

MessageSender::SendResult MessageSender::sendVideo(const QString &path, const QString &caption)
{
    return sendMediaBundle({{{path, LocalMediaKind::video, {}}}, caption, false});
}

// As files, the bundle goes straight to sendDocuments; photos and videos take the visual path and
// end as an album chunk of one, sent as a single message.
MessageSender::SendResult MessageSender::sendDocument(const QString &path, const QString &caption)
{
    return sendMediaBundle({{{path, LocalMediaKind::document, {}}}, caption, true});
}

// Cuts the items into chunks in their order: with a limit of 10, 21 items become albums of 10 and
// 10 and one single message. Each chunk is its own request, priced by its own size.
void MessageSender::sendAlbum(const QList<std::pair<LocalMediaKind, QString>> &items,
                              const std::optional<QJsonObject> &caption)
{
    for (qsizetype start = 0; start < items.size(); start += SendRequests::kAlbumLimit) {
        const auto chunk = items.mid(start, SendRequests::kAlbumLimit);
        // Only the first chunk gets the caption, and within it only the first item, so the text is
        // not repeated.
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
        sendOutgoing(
            {{u"@type"_s, u"sendMessageAlbum"_s}, {u"chat_id"_s, chatId()}, {u"input_message_contents"_s, contents}},
            int(chunk.size()));
    }
}

void MessageSender::sendDocuments(const QList<QString> &paths, const std::optional<QJsonObject> &caption)
{
    QList<std::pair<LocalMediaKind, QString>> items;
    for (const QString &path : paths)
        items.append({LocalMediaKind::document, path});
    sendAlbum(items, caption);
}

// Items without a path are dropped first, and the caption length is checked before anything is
// sent, so a bundle is never cut off halfway by a long caption.
MessageSender::SendResult MessageSender::sendMediaBundle(const MediaSendBundle &bundle)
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
    // Here the kind of each item is ignored: photos and videos go as documents too, in the order
    // given.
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
    // Order is kept within a group but not between groups: photo A, document B, video C go out as
    // an album of A and C, then B.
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
    // Animations are not grouped; each is a message of its own, and the reset leaves the caption
    // to the first at most.
    for (const QString &path : std::as_const(animations)) {
        sendContent(SendRequests::mediaContent(LocalMediaKind::animation, path, caption));
        caption.reset();
    }
    return SendResult::sent;
}
