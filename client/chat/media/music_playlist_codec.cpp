/*
 * Converts music messages to and from the text form in which playlist entries are stored, and
 * makes the reduced copies of messages. The encoder assembles its JSON by hand, which keeps the
 * key order fixed, while the decoder reads through Qt's JSON parser and so takes the keys in
 * whatever order they come. Both refuse an entry without a positive music file id. The decoder
 * also refuses text fields of the wrong type, but replaces unusable numbers with defaults.
 */
#include "music_playlist_codec.h"

#include "tdlib/json_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace MusicPlaylistCodec {

namespace {

// A JSON value as compact text.
QString jsonText(const QJsonValue &value)
{
    // QJsonDocument takes only an array or an object at the top, so the value travels in a
    // one-element array and the outer brackets are cut off: ["a"] becomes "a", with quotes and
    // escapes done by Qt.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A string field that is absent (nothing) or a string (trimmed); false for another type.
bool optionalText(const QJsonObject &object, const char *key, std::optional<QString> *out)
{
    // A missing key reads as undefined; it and an explicit null both count as absent.
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull()) {
        out->reset();
        return true;
    }
    if (!value.isString())
        return false;
    *out = value.toString().trimmed();
    return true;
}

} // namespace

// Text is trimmed and must be a whole number that fits: " 42 " gives 42, while "4.2", empty text
// and an overflow give nothing.
std::optional<qint64> jsonInt(const QJsonValue &value)
{
    if (value.isDouble())
        return TdJson::exactInteger(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<qint64> musicFileId(const ChatMessage &message)
{
    if (!message.music || !message.music->file || message.music->file->id <= 0)
        return std::nullopt;
    return message.music->file->id;
}

std::optional<QString> encode(const ChatMessage &entry)
{
    const std::optional<qint64> fileId = musicFileId(entry);
    if (!fileId)
        return std::nullopt;
    const MessageMusic &music = *entry.music;
    // Texts are appended after arg() has run on the literals, so a title that contains "%1" is
    // never taken for a placeholder.
    const auto nullable
        = [](const std::optional<QString> &text) { return text ? jsonText(*text) : QStringLiteral("null"); };
    QString out = QStringLiteral("{");
    out += QStringLiteral("\"message_id\":%1").arg(entry.id);
    // Chat id 0 is written as null, which decode turns back into 0.
    out += QStringLiteral(",\"chat_id\":%1")
               .arg(entry.chatId != 0 ? QString::number(entry.chatId) : QStringLiteral("null"));
    out += QStringLiteral(",\"date\":%1").arg(entry.date);
    out += QStringLiteral(",\"source_title\":") + nullable(entry.senderName);
    out += QStringLiteral(",\"file_id\":%1").arg(*fileId);
    out += QStringLiteral(",\"cover_id\":")
        + (music.cover && music.cover->id > 0 ? QString::number(music.cover->id) : QStringLiteral("null"));
    out += QStringLiteral(",\"title\":") + jsonText(music.title);
    out += QStringLiteral(",\"performer\":") + nullable(music.performer);
    out += QStringLiteral(",\"duration\":%1}").arg(music.duration);
    return out;
}

ChatMessagePtr decode(const QString &text, const QString &fallbackTitle)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    const QJsonObject object = document.object();
    const std::optional<qint64> fileId = jsonInt(object.value(QLatin1StringView("file_id")));
    if (!fileId || *fileId <= 0)
        return nullptr;
    std::optional<QString> title;
    std::optional<QString> performer;
    std::optional<QString> sourceTitle;
    // One text field of the wrong type rejects the whole entry.
    if (!optionalText(object, "title", &title) || !optionalText(object, "performer", &performer)
        || !optionalText(object, "source_title", &sourceTitle))
        return nullptr;
    MessageMusic music;
    music.title = title && !title->isEmpty() ? *title : fallbackTitle;
    // A blank performer stays unset, as if the key were missing.
    if (performer && !performer->isEmpty())
        music.performer = performer;
    const std::optional<qint64> coverId = jsonInt(object.value(QLatin1StringView("cover_id")));
    if (coverId && *coverId > 0)
        music.cover = TdFileRef{*coverId, std::nullopt, nullptr};
    music.file = TdFileRef{*fileId, std::nullopt, nullptr};
    music.duration = jsonInt(object.value(QLatin1StringView("duration"))).value_or(0);
    const qint64 messageId = jsonInt(object.value(QLatin1StringView("message_id"))).value_or(0);
    const qint64 date = jsonInt(object.value(QLatin1StringView("date"))).value_or(0);
    // A missing chat id is kept as 0, which no chat has.
    const qint64 chatId = jsonInt(object.value(QLatin1StringView("chat_id"))).value_or(0);
    ChatMessageFields fields;
    fields.senderName = sourceTitle;
    fields.music = std::move(music);
    // The stored text has no outgoing flag, so a decoded entry is always marked as not outgoing.
    return std::make_shared<ChatMessage>(chatId, date, messageId, false, QString(), std::move(fields));
}

// Builds a new message with empty text; fields other than the sender name and the music keep their
// defaults.
ChatMessagePtr playlistCopy(const ChatMessage &message)
{
    ChatMessageFields fields;
    fields.senderName = message.senderName;
    fields.music = message.music;
    return std::make_shared<ChatMessage>(message.chatId, message.date, message.id, message.isOutgoing, QString(),
                                         std::move(fields));
}

} // namespace MusicPlaylistCodec
