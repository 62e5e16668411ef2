#pragma once

#include "tdlib/chat_message.h"

#include <QString>

// Texts of the reply and edit banners.
namespace ComposerBanners {

// A one-line preview of a replied message: file, voice, location, dice, animated emoji,
// sticker, then its text (an image without text shows "[Image]").
QString replyPreview(const ChatMessage &message);
// "<own label, sender name or chat title>: <preview>".
QString replyLine(const ChatMessage &message, const QString &selfLabel, const QString &chatTitle);
// "Edit Message: <editable text>", or the title twice for an empty text.
QString editLine(const ChatMessage &message);

} // namespace ComposerBanners
