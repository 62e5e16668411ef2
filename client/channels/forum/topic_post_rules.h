#pragma once

#include "forum_topics.h"
#include "tdlib/chat_message.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// What a forum post shows and what its controls send, apart from any screen.
namespace TopicPostRules {

// The like forms: the red heart with and without variation selector, and the thumbs-up.
bool isLikeReaction(const MessageReaction &reaction);
// The sum of the like reactions' counts.
qint64 likeCount(const ChatMessage &message);
// The reactions with a count that are not likes, in stored order.
QList<MessageReaction> extraReactions(const ChatMessage &message);
// The chip text of a reaction: its emoji (a star for one without) and the count.
QString reactionChip(const MessageReaction &reaction);

// The trimmed text; empty for a bracketed placeholder ("[File]") and for a document's
// attachment label. fileLabels: the label's texts (the string table's and the language pack's).
QString displayText(const ChatMessage &message, const QStringList &fileLabels);
bool hasRenderableContent(const ChatMessage &message, const QString &displayText);
// Height over width of the post image: the picture's own, within 0.45 to 1.25; 0.62 unknown.
double imageRatio(const ChatMessage &message);
// The sender's title, else the message's sender name, else the topic name.
QString authorName(const TopicSenderInfo *sender, const ChatMessage &message, const QString &topicName);
// The comments sheet's text of a reply: trimmed, empty for a bracketed placeholder.
QString commentText(const ChatMessage &message);

// What a tap on an inline button does; the first rule that matches wins.
enum class ButtonAction { MiniApp, MiniAppUnavailable, OpenUrl, OpenUser, CopyText, Callback, CopyQuery, None };
ButtonAction actionOf(const MessageButton &button, const ChatMessage &message);

// The six emoji of the reaction menu, in order.
QStringList reactionMenu();
// The emoji of an available-reactions answer (top, recent, popular; emoji types only).
QSet<QString> availableEmojis(const QJsonObject &answer);
// The emoji to send for a requested one against the available set; nothing when the set
// is known and holds no candidate.
std::optional<QString> resolveEmoji(const QString &requested, const QSet<QString> &available);
// The other form of the red heart; nothing for any other emoji.
std::optional<QString> alternateHeart(const QString &emoji);
inline const QString kRedHeart = QStringLiteral("\u2764\uFE0F");
inline const QString kPlainHeart = QStringLiteral("\u2764");

// Posting. A post goes into the selected topic, or to the chat without a topic.
bool isVideoPath(const QString &path);
// The media item of a local file, with the caption when given.
QJsonObject mediaItem(const QString &path, const std::optional<QJsonObject> &caption);
// The formatted text of a text and its TDLib text entities.
QJsonObject formattedText(const QString &text, const QJsonArray &entities);
// The requests that post the files: albums of up to 10 in order, a lone item (also the last
// of an album run) as one message; the caption (when its text is not empty) on the first
// item only.
QList<QJsonObject> mediaRequests(qint64 chatId, std::optional<qint64> topicId, const QStringList &paths,
                                 const QString &captionText, const QJsonArray &captionEntities);
QJsonObject textRequest(qint64 chatId, std::optional<qint64> topicId, const QString &text, const QJsonArray &entities);
// A request into the topic.
QJsonObject inTopic(QJsonObject request, qint64 topicId);
// A reply to a post in its topic.
QJsonObject replyRequest(qint64 chatId, qint64 topicId, qint64 postId, const QString &text, const QJsonArray &entities);

} // namespace TopicPostRules
