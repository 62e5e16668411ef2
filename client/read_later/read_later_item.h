#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

class ChatMessage;

// One message kept to read later. Two items are the same saved message when both ids match.
struct ReadLaterItem {
    static constexpr int kPreviewLimit = 200;

    qint64 chatId = 0;
    qint64 messageId = 0;
    // The chat title given when the item was made; may be empty.
    QString chatTitle;
    // At most kPreviewLimit UTF-16 units and an ellipsis.
    QString preview;
    // The message date, Unix seconds.
    qint64 date = 0;
    // When the item was made, milliseconds since the epoch.
    qint64 addedAt = 0;
    bool read = false;

    // "chatId:messageId".
    QString key() const { return keyOf(chatId, messageId); }
    static QString keyOf(qint64 chatId, qint64 messageId);
    bool sameMessage(qint64 chat, qint64 message) const { return chatId == chat && messageId == message; }

    // The item of a message of a chat, made now (milliseconds since the epoch).
    static ReadLaterItem fromMessage(qint64 chatId, const QString &chatTitle, const ChatMessage &message, qint64 nowMs);
    // The preview of a message's text and content type.
    static QString previewOf(const QString &text, const std::optional<QString> &contentType);
    // The stored preview as shown: a bare content type ("[messagePhoto]") reads as that
    // content's localized label, like the chat list's previews.
    static QString shownPreview(const QString &preview);

    // How one stored element reads.
    enum class Reading { Item, Skipped, Malformed };
    // Skipped: no chat or message id, or not an object. Malformed: a value of a type the
    // format does not allow.
    static Reading fromJson(const QJsonValue &value, ReadLaterItem *out);
    // Keys in the stored order: chatId, messageId, chatTitle, preview, date, addedAt, read.
    QByteArray toJsonText() const;

    bool operator==(const ReadLaterItem &) const = default;
};
