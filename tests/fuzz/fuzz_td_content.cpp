// Message contents from TDLib (JSON): the message record, its texts and its attachments. The
// parsers raise nothing for any content; the entities the app finds itself (inline
// markdown, tables) lie inside the text; names shown carry no direction controls; a file
// is never its own thumbnail; a mini-thumbnail and a voice waveform read back as the bytes
// they encode.
#include "tdlib/td_parse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

namespace {

bool hasDirectionControl(const std::optional<QString> &text)
{
    if (!text)
        return false;
    for (const QChar c : *text) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

void checkFile(const std::optional<TdFileRef> &file)
{
    if (file && file->thumbnail && file->thumbnail->id == file->id)
        __builtin_trap();
}

void checkContent(const QJsonObject &content, const QJsonObject &message)
{
    TDParse::messageText(content);
    TDParse::serviceText(content);
    TDParse::serviceUserIds(content, 7);
    TDParse::customEmojiEntitiesForContent(content);
    TDParse::linkPreview(TDParse::formattedTextForContent(content));
    const MediaAttachment media = TDParse::mediaAttachment(content);
    checkFile(media.image);
    checkFile(media.video);
    TDParse::voiceAttachment(content);
    TDParse::locationAttachment(content);
    TDParse::checklistAttachment(content);

    const ChatMessagePtr record = TDParse::message(message);
    if (!record)
        __builtin_trap();
    checkFile(record->image);
    checkFile(record->video);
    if (hasDirectionControl(record->forwardSenderName) || hasDirectionControl(record->senderTitle))
        __builtin_trap();
    // With no entities from TDLib, every entity is one the app found in the text.
    if (TDParse::messageTextEntities(content).isEmpty()) {
        for (const MessageTextEntity &entity : record->textEntities) {
            if (entity.offset < 0 || entity.length <= 0 || entity.offset + entity.length > record->text.size())
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject()) {
        // The input is a content, and the message around it; or a whole message.
        const QJsonObject object = doc.object();
        QJsonObject message{{QStringLiteral("@type"), QStringLiteral("message")},
                            {QStringLiteral("id"), 1},
                            {QStringLiteral("content"), object}};
        checkContent(object, message);
        if (object.contains(QLatin1StringView("content"))) {
            QJsonObject whole = object;
            whole.insert(QStringLiteral("id"), 1);
            checkContent(whole.value(QLatin1StringView("content")).toObject(), whole);
        }
        return 0;
    }

    // Raw bytes: as a mini-thumbnail and as a voice note's waveform they read back unchanged.
    const QString encoded = QString::fromLatin1(bytes.toBase64());
    const std::optional<QByteArray> thumb = TDParse::decodeMiniThumb(QJsonObject{{QStringLiteral("data"), encoded}});
    if (!thumb || *thumb != bytes)
        __builtin_trap();
    const QJsonObject note{{QStringLiteral("@type"), QStringLiteral("messageVoiceNote")},
                           {QStringLiteral("voice_note"),
                            QJsonObject{{QStringLiteral("waveform"), encoded},
                                        {QStringLiteral("duration"), 3},
                                        {QStringLiteral("voice"), QJsonObject{{QStringLiteral("id"), 5}}}}}};
    const std::optional<MessageVoice> voice = TDParse::voiceAttachment(note);
    if (!voice || voice->waveform != bytes || !voice->file || voice->file->id != 5)
        __builtin_trap();
    return 0;
}
