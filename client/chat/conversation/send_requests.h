#pragma once

#include "chat/composer/local_media.h"
#include "chat/composer/text_entities.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The send settings that the outgoing step adds to a request.
struct SendOptions {
    qint64 paidStarsPerMessage = 0;
    std::optional<qint64> scheduleDate;
};

// Builders of the TDLib send requests: pure, so that every shape is testable alone.
// Offsets and lengths count UTF-16 code units, as QString and TDLib do.
namespace SendRequests {

// TDLib's limits for a message text and a media caption.
constexpr int kTextLengthMax = 4096;
constexpr int kCaptionLengthMax = 4096;
constexpr int kAlbumLimit = 10;

// The six emoji that TDLib sends as an animated dice.
bool isDiceEmoji(const QString &text);

// The entity lists of texts.
using TextEntities::formattedText;
using TextEntities::mentionEntities;
using TextEntities::mergeFree;
using TextEntities::missingUsernameMentions;
using TextEntities::sanitizedEntities;

// Contents.
QJsonObject textContent(const QString &text, const QJsonArray &entities = {});
QJsonObject diceContent(const QString &emoji);
QJsonObject voiceContent(const QString &path, int durationSeconds);
QJsonObject audioContent(const QString &path);
QJsonObject audioFromFileContent(qint64 fileId, qint64 durationSeconds, const QString &title, const QString &performer);
QJsonObject stickerContent(qint64 fileId, const std::optional<QString> &remoteId, qint64 width, qint64 height,
                           const QString &emoji);
// The poll and checklist with trimmed texts; nothing when too little is left.
std::optional<QJsonObject> pollContent(const QString &question, const QStringList &options);
std::optional<QJsonObject> checklistContent(const QString &title, const QStringList &tasks);
QJsonObject locationContent(double latitude, double longitude);
QJsonObject mediaContent(LocalMediaKind kind, const QString &path, const std::optional<QJsonObject> &caption);

// The send options object for a request; nothing when neither a price nor a date is set.
// stars is the total the request may spend.
std::optional<QJsonObject> sendOptions(qint64 stars, std::optional<qint64> scheduleDate);
QJsonObject replyTo(qint64 messageId);

// The TDLib sender object of a sender id: below 1 a chat, else a user.
std::optional<QJsonObject> messageSender(std::optional<qint64> senderId);

} // namespace SendRequests
