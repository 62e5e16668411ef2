/*
 * Turns feed posts into one JSON text and back. encode writes a flat object per post; decode
 * parses the list and hands each object to postOf, which rebuilds just enough of a chat and a
 * message to draw the post. An entry lacking a required field is dropped, while a text field of
 * another type throws Unusable and makes decode give up the whole text. The key names in encode
 * and postOf must stay in step.
 */
#include "topic_feed_cache.h"

#include "tdlib/json_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace Qt::StringLiterals;

// A text field's value is not a text: the whole stored value is unusable.
struct Unusable {};

// Leaves the escaping to Qt: a"b becomes the array ["a\"b"], and cutting its first and last byte
// leaves the quoted string.
QString jsonString(const QString &text)
{
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

std::optional<QString> textField(const QJsonObject &entry, QLatin1StringView key)
{
    const QJsonValue v = entry.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw Unusable{};
    return v.toString();
}

qint64 reactionTotal(const ChatMessage &m)
{
    qint64 sum = 0;
    for (const MessageReaction &r : m.reactions)
        sum += r.totalCount;
    return sum;
}

// The three text fields are read first, so a wrong type in one of them throws even when the entry
// would be skipped for a missing id. A title or topic made of blanks counts as missing; an absent
// date or count becomes 0.
std::optional<TopicFeedPost> postOf(const QJsonObject &entry)
{
    const std::optional<QString> title = textField(entry, "chat_title"_L1);
    const std::optional<QString> topic = textField(entry, "topic_name"_L1);
    const QString text = textField(entry, "text"_L1).value_or(QString());
    const std::optional<qint64> chatId = TdJson::integer(entry, "chat_id"_L1);
    const std::optional<qint64> messageId = TdJson::integer(entry, "message_id"_L1);
    const std::optional<qint64> threadId = TdJson::integer(entry, "thread_id"_L1);
    if (!chatId || !messageId || !threadId || !title || title->trimmed().isEmpty() || !topic
        || topic->trimmed().isEmpty())
        return std::nullopt;
    const qint64 date = TdJson::integer(entry, "date"_L1).value_or(0);
    const qint64 reactions = TdJson::integer(entry, "reaction_count"_L1).value_or(0);

    ChatMessageFields fields;
    fields.contentType = u"messageText"_s;
    fields.commentCount = TdJson::integer(entry, "comment_count"_L1).value_or(0);
    auto message = std::make_shared<ChatMessage>(*chatId, date, *messageId, false, text, std::move(fields));
    // The stored total comes back as a single entry, since the split by emoji is not stored. A
    // total of 0 adds none.
    if (reactions > 0)
        message->reactions << MessageReaction{std::nullopt, 0, reactions, false};

    // The post and its chat share this one message object, so it is passed by copy here and moved
    // only in the return.
    auto chat = std::make_shared<ChatSummary>(*chatId, std::nullopt, message);
    chat->title = title->trimmed();
    chat->lastMessageText = text;
    chat->lastMessageId = *messageId;
    chat->lastMessageDate = date;
    chat->kind = ChatKind::group;
    chat->viewAsTopics = true;
    return TopicFeedPost{std::move(chat), topic->trimmed(), *threadId, std::move(message)};
}

} // namespace

QString TopicFeedCache::key(int slot) { return u"topicChannels.feed.v1."_s + QString::number(slot); }

QString TopicFeedCache::encode(const QList<TopicFeedPost> &posts)
{
    QStringList entries;
    for (const TopicFeedPost &p : posts) {
        // Counts the entries written, so posts skipped below for a missing chat or message use up
        // none of the limit.
        if (entries.size() >= kLimit)
            break;
        if (!p.chat || !p.message)
            continue;
        const ChatMessage &m = *p.message;
        // All nine values go into a single arg call. With chained calls, a "%5" inside a title
        // would be taken for a placeholder and replaced.
        entries << u"{\"chat_id\":%1,\"chat_title\":%2,\"topic_name\":%3,\"thread_id\":%4,\"message_id\":%5,"
                   u"\"date\":%6,\"text\":%7,\"comment_count\":%8,\"reaction_count\":%9}"_s.arg(
                       QString::number(p.chat->id), jsonString(p.chat->title), jsonString(p.topicName),
                       QString::number(p.threadId), QString::number(m.id), QString::number(m.date), jsonString(m.text),
                       QString::number(m.commentCount), QString::number(reactionTotal(m)));
    }
    if (entries.isEmpty())
        return QString();
    return u"["_s + entries.join(u',') + u"]"_s;
}

std::optional<QList<TopicFeedPost>> TopicFeedCache::decode(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<TopicFeedPost> posts;
    try {
        for (const QJsonValue &v : doc.array()) {
            if (!v.isObject())
                continue;
            if (std::optional<TopicFeedPost> post = postOf(v.toObject()))
                posts << std::move(*post);
        }
    } catch (const Unusable &) {
        return std::nullopt;
    }
    return posts;
}
