/*
 * Holds the decisions behind a forum post as functions without state: what to show of a message,
 * what a button or reaction leads to, and the TDLib JSON that posts text, files and replies. The
 * request builders stack: mediaItem and textRequest fill in the content, inTopic adds the topic,
 * and replyRequest adds the target to a finished text request. availableEmojis yields the set that
 * resolveEmoji chooses from. Nothing is sent here; callers get values back.
 */
#include "topic_post_rules.h"

#include "tdlib/json_helpers.h"

namespace {
using namespace Qt::StringLiterals;
constexpr int kAlbumMax = 10;
} // namespace

// The heart is compared in both spellings because U+2764 alone and U+2764 followed by U+FE0F are
// different strings. A reaction without an emoji is no like.
bool TopicPostRules::isLikeReaction(const MessageReaction &reaction)
{
    if (!reaction.emoji)
        return false;
    return *reaction.emoji == kRedHeart || *reaction.emoji == kPlainHeart || *reaction.emoji == u"\U0001F44D"_s;
}

qint64 TopicPostRules::likeCount(const ChatMessage &message)
{
    qint64 sum = 0;
    for (const MessageReaction &r : message.reactions) {
        if (isLikeReaction(r))
            sum += r.totalCount;
    }
    return sum;
}

// The complement of likeCount, so no reaction is counted in both. With a red heart at 3, a fire at
// 2 and a laugh at 0, likeCount gives 3 and this list holds just the fire.
QList<MessageReaction> TopicPostRules::extraReactions(const ChatMessage &message)
{
    QList<MessageReaction> out;
    for (const MessageReaction &r : message.reactions) {
        if (r.totalCount >= 1 && !isLikeReaction(r))
            out << r;
    }
    return out;
}

QString TopicPostRules::reactionChip(const MessageReaction &reaction)
{
    return reaction.emoji.value_or(u"\u2B50"_s) + u' ' + QString::number(reaction.totalCount);
}

QString TopicPostRules::displayText(const ChatMessage &message, const QStringList &fileLabels)
{
    const QString text = message.text.trimmed();
    // Looks at the first and last character alone; what stands between the brackets plays no part.
    if (text.startsWith(u'[') && text.endsWith(u']'))
        return {};
    if (message.document) {
        // The label need only begin the text: with the label "File", the text "File: a.pdf" gives
        // an empty result. Empty labels are skipped because every string starts with the empty
        // one, which would hide the text of each document post.
        for (const QString &label : fileLabels) {
            if (!label.isEmpty() && text.startsWith(label))
                return {};
        }
    }
    return text;
}

// Expects the result of displayText, not the raw text, so a bare placeholder without image,
// document or buttons counts as no content.
bool TopicPostRules::hasRenderableContent(const ChatMessage &message, const QString &displayText)
{
    return !displayText.isEmpty() || message.image || message.document || !message.buttonRows.isEmpty();
}

double TopicPostRules::imageRatio(const ChatMessage &message)
{
    // Requiring both sizes to be positive also rules out a division by zero. 800 by 600 gives
    // 0.75; 1000 by 2000 gives 2.0 and is held to 1.25; 1600 by 400 gives 0.25 and is raised to
    // 0.45.
    if (message.imageWidth && message.imageHeight && *message.imageWidth > 0 && *message.imageHeight > 0)
        return std::clamp(double(*message.imageHeight) / double(*message.imageWidth), 0.45, 1.25);
    return 0.62;
}

// A blank sender title falls through to the next source, and sender may be null.
QString TopicPostRules::authorName(const TopicSenderInfo *sender, const ChatMessage &message, const QString &topicName)
{
    if (sender && !sender->title.trimmed().isEmpty())
        return sender->title.trimmed();
    if (message.senderName && !message.senderName->isEmpty())
        return *message.senderName;
    return topicName;
}

QString TopicPostRules::commentText(const ChatMessage &message)
{
    const QString text = message.text.trimmed();
    if (text.startsWith(u'[') && text.endsWith(u']'))
        return {};
    return text;
}

TopicPostRules::ButtonAction TopicPostRules::actionOf(const MessageButton &button, const ChatMessage &message)
{
    // Tested before the plain url rule, because a web app button carries a url too and would
    // otherwise end as OpenUrl.
    if (button.isWebApp()) {
        // A missing, zero or negative sender id, such as that of a post in a chat's name, leads to
        // MiniAppUnavailable even when the button has a url.
        const bool fromBot = message.senderId && *message.senderId > 0;
        return button.url && !button.url->isEmpty() && fromBot ? ButtonAction::MiniApp
                                                               : ButtonAction::MiniAppUnavailable;
    }
    if (button.url && !button.url->isEmpty())
        return ButtonAction::OpenUrl;
    if (button.userId && *button.userId >= 1)
        return ButtonAction::OpenUser;
    if (button.copyText && !button.copyText->isEmpty())
        return ButtonAction::CopyText;
    if (button.isCallback())
        return ButtonAction::Callback;
    if (button.query && !button.query->isEmpty())
        return ButtonAction::CopyQuery;
    return ButtonAction::None;
}

QStringList TopicPostRules::reactionMenu()
{
    return {kRedHeart, u"\U0001F44D"_s, u"\U0001F602"_s, u"\U0001F62E"_s, u"\U0001F622"_s, u"\U0001F525"_s};
}

// A missing list or a value of another type reads as empty in Qt, so an odd answer yields fewer
// emoji, not an error. An emoji found in several lists is kept once.
QSet<QString> TopicPostRules::availableEmojis(const QJsonObject &answer)
{
    QSet<QString> out;
    for (const char *list : {"top_reactions", "recent_reactions", "popular_reactions"}) {
        for (const QJsonValue &v : answer.value(QLatin1StringView(list)).toArray()) {
            const QJsonObject type = v.toObject().value("type"_L1).toObject();
            const QString emoji = type.value("emoji"_L1).toString();
            if (type.value("@type"_L1).toString() == "reactionTypeEmoji"_L1 && !emoji.isEmpty())
                out.insert(emoji);
        }
    }
    return out;
}

std::optional<QString> TopicPostRules::resolveEmoji(const QString &requested, const QSet<QString> &available)
{
    const bool heart = requested == kRedHeart || requested == kPlainHeart;
    // An empty set means the available reactions are not known, so the request goes through, a
    // heart in its plain form.
    if (available.isEmpty())
        return heart ? kPlainHeart : requested;
    // A heart may be replaced by its other form or the thumbs-up, in this order; other emoji have
    // no substitute. If just thumbs-up and fire are available, a heart resolves to the thumbs-up
    // and a laugh to nothing.
    const QStringList candidates
        = heart ? QStringList{kRedHeart, kPlainHeart, u"\U0001F44D"_s} : QStringList{requested};
    for (const QString &c : candidates) {
        if (available.contains(c))
            return c;
    }
    return std::nullopt;
}

std::optional<QString> TopicPostRules::alternateHeart(const QString &emoji)
{
    if (emoji == kRedHeart)
        return kPlainHeart;
    if (emoji == kPlainHeart)
        return kRedHeart;
    return std::nullopt;
}

// Goes by the file ending, in any case: "CLIP.MP4" is a video. mediaItem sends every other file as
// a photo.
bool TopicPostRules::isVideoPath(const QString &path)
{
    const QString lower = path.toLower();
    for (const char *end : {".mp4", ".mov", ".m4v", ".webm"}) {
        if (lower.endsWith(QLatin1StringView(end)))
            return true;
    }
    return false;
}

QJsonObject TopicPostRules::formattedText(const QString &text, const QJsonArray &entities)
{
    QJsonObject f{{u"@type"_s, u"formattedText"_s}, {u"text"_s, text}};
    if (!entities.isEmpty())
        f.insert(u"entities"_s, entities);
    return f;
}

QJsonObject TopicPostRules::mediaItem(const QString &path, const std::optional<QJsonObject> &caption)
{
    const QJsonObject file{{u"@type"_s, u"inputFileLocal"_s}, {u"path"_s, path}};
    QJsonObject item;
    if (isVideoPath(path)) {
        const QJsonObject video{{u"@type"_s, u"inputVideo"_s}, {u"video"_s, file}, {u"supports_streaming"_s, true}};
        item = {{u"@type"_s, u"inputMessageVideo"_s}, {u"video"_s, video}};
    } else {
        const QJsonObject photo{{u"@type"_s, u"inputPhoto"_s}, {u"photo"_s, file}};
        item = {{u"@type"_s, u"inputMessagePhoto"_s}, {u"photo"_s, photo}};
    }
    if (caption)
        item.insert(u"caption"_s, *caption);
    return item;
}

// Takes the request by value, so the caller's copy stays as it was. The topic sits at the top
// level, beside chat_id, for single messages and albums alike.
QJsonObject TopicPostRules::inTopic(QJsonObject request, qint64 topicId)
{
    request.insert(u"topic_id"_s, QJsonObject{{u"@type"_s, u"messageTopicForum"_s}, {u"forum_topic_id"_s, topicId}});
    return request;
}

QList<QJsonObject> TopicPostRules::mediaRequests(qint64 chatId, std::optional<qint64> topicId, const QStringList &paths,
                                                 const QString &captionText, const QJsonArray &captionEntities)
{
    std::optional<QJsonObject> caption;
    if (!captionText.isEmpty())
        caption = formattedText(captionText, captionEntities);
    QJsonArray items;
    // The index runs over all files, not over one album, so with 12 files the second album has no
    // caption.
    for (qsizetype i = 0; i < paths.size(); ++i)
        items.append(mediaItem(paths.at(i), i == 0 ? caption : std::nullopt));
    QList<QJsonObject> requests;
    // Steps through the items in order: 21 files give albums of 10 and 10 and then one plain
    // sendMessage. No files give no requests.
    for (qsizetype at = 0; at < items.size(); at += kAlbumMax) {
        const qsizetype n = std::min<qsizetype>(kAlbumMax, items.size() - at);
        QJsonObject r;
        if (n == 1) {
            // TDLib takes albums of 2 to 10 items.
            r = {{u"@type"_s, u"sendMessage"_s}, {u"chat_id"_s, chatId}, {u"input_message_content"_s, items.at(at)}};
        } else {
            QJsonArray group;
            for (qsizetype i = at; i < at + n; ++i)
                group.append(items.at(i));
            r = {{u"@type"_s, u"sendMessageAlbum"_s}, {u"chat_id"_s, chatId}, {u"input_message_contents"_s, group}};
        }
        requests << (topicId ? inTopic(r, *topicId) : r);
    }
    return requests;
}

QJsonObject TopicPostRules::textRequest(qint64 chatId, std::optional<qint64> topicId, const QString &text,
                                        const QJsonArray &entities)
{
    const QJsonObject r{{u"@type"_s, u"sendMessage"_s},
                        {u"chat_id"_s, chatId},
                        {u"input_message_content"_s,
                         QJsonObject{{u"@type"_s, u"inputMessageText"_s}, {u"text"_s, formattedText(text, entities)}}}};
    return topicId ? inTopic(r, *topicId) : r;
}

// Unlike in textRequest the topic is not optional, so a reply always names both its topic and the
// post it answers.
QJsonObject TopicPostRules::replyRequest(qint64 chatId, qint64 topicId, qint64 postId, const QString &text,
                                         const QJsonArray &entities)
{
    QJsonObject r = textRequest(chatId, topicId, text, entities);
    r.insert(u"reply_to"_s, QJsonObject{{u"@type"_s, u"inputMessageReplyToMessage"_s}, {u"message_id"_s, postId}});
    return r;
}
