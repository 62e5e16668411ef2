#pragma once

#include "tdlib/chat_message.h"

#include <QJsonValue>
#include <QString>
#include <optional>

// The stored form of one playlist entry: a compact JSON object with its keys in a fixed
// order (message_id, chat_id, date, source_title, file_id, cover_id, title, performer,
// duration). Entries without a positive music file id are never stored or read.
namespace MusicPlaylistCodec {

// An integer, or a decimal text; nothing for anything else.
std::optional<qint64> jsonInt(const QJsonValue &value);

// The entry's JSON text; nothing when it has no music file.
std::optional<QString> encode(const ChatMessage &entry);

// The entry a stored text holds; nothing for text that does not decode. fallbackTitle
// stands in for an empty or missing title.
ChatMessagePtr decode(const QString &text, const QString &fallbackTitle);

// The light copy of a message that the player and the playlist keep: chat id, date,
// message id, outgoing flag, sender name (the source title) and music.
ChatMessagePtr playlistCopy(const ChatMessage &message);

// The message's music file id, or nothing.
std::optional<qint64> musicFileId(const ChatMessage &message);

} // namespace MusicPlaylistCodec
