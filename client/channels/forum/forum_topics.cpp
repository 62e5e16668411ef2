/*
 * Turns TDLib's forum answers into topics, browser entries and root posts, and builds the requests
 * that fetch them. The list parsers read each array item on its own, drop those they cannot use
 * and sort what is left. Feed and browser share the helpers for names, icons and mute state but
 * differ in strictness: the feed drops topics whose last message is a service message and always
 * supplies a message, while the browser keeps such topics and allows a null message. Fields are
 * looked up in several places, and the order of the candidates decides which wins. The functions
 * keep no state between calls.
 */
#include "forum_topics.h"

#include "tdlib/json_helpers.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <algorithm>

namespace {

using namespace Qt::StringLiterals;

// The first candidate that holds a value wins, even when that value is 0: nothing, 0, 7 gives 0,
// not 7. Callers depend on this, so the order of their candidates matters.
std::optional<qint64> firstInteger(std::initializer_list<std::optional<qint64>> values)
{
    for (const std::optional<qint64> &v : values) {
        if (v)
            return v;
    }
    return std::nullopt;
}

std::optional<qint64> iconField(const QJsonObject &object, QLatin1StringView key)
{
    const std::optional<QJsonObject> icon = TdJson::obj(object, "icon"_L1);
    return icon ? TdJson::integer(*icon, key) : std::nullopt;
}

std::optional<QString> nameOf(const QJsonObject &info, const QJsonObject &topic)
{
    for (const QJsonObject *o : {&info, &topic}) {
        const QJsonValue v = o->value("name"_L1);
        // An empty string still counts as a name; the caller's fallback title is used only when
        // neither object has a string there.
        if (v.isString())
            return v.toString();
    }
    return std::nullopt;
}

// A message, or null for an object the parser cannot read.
ChatMessagePtr parsed(const QJsonObject &message)
{
    try {
        return TDParse::message(message);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Accepts a flag sent as a boolean or as a number. Strings, null and a missing key are false.
bool truthy(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    return false;
}

// The stand-in last message of a topic without one: its name at its creation date.
ChatMessagePtr fallbackMessage(const QJsonObject &info, const QJsonObject &topic, qint64 chatId, qint64 id,
                               const QString &topicTitle)
{
    const QString text = nameOf(info, topic).value_or(topicTitle);
    // With no creation date the message is dated 0 and sorts behind the dated topics in
    // parseList().
    const qint64 date
        = firstInteger({TdJson::integer(info, "creation_date"_L1), TdJson::integer(topic, "creation_date"_L1)})
              .value_or(0);
    return std::make_shared<ChatMessage>(chatId, date, id, false, text);
}

// Missing settings or a missing mute time read as 0, meaning not muted.
bool mutedIn(const QJsonObject &topic)
{
    const std::optional<QJsonObject> settings = TdJson::obj(topic, "notification_settings"_L1);
    // An integer, a truncated real or a decimal text.
    return settings && TdJson::toInteger(settings->value("mute_for"_L1)).value_or(0) >= 1;
}

qint64 iconEmojiOf(const QJsonObject &info, const QJsonObject &topic)
{
    // The nested icon object is asked before the flat icon fields, and within each form info comes
    // before topic. 0 stands for no custom emoji.
    return firstInteger({iconField(info, "custom_emoji_id"_L1), iconField(topic, "custom_emoji_id"_L1),
                         TdJson::integer(info, "icon_custom_emoji_id"_L1),
                         TdJson::integer(topic, "icon_custom_emoji_id"_L1)})
        .value_or(0);
}

std::optional<quint32> iconColorOf(const QJsonObject &info, const QJsonObject &topic)
{
    const qint64 color = firstInteger({iconField(info, "color"_L1), iconField(topic, "color"_L1),
                                       TdJson::integer(info, "icon_color"_L1), TdJson::integer(topic, "icon_color"_L1)})
                             .value_or(0);
    // Tested before the mask, so a plain 0 means no colour and not black.
    if (color == 0)
        return std::nullopt;
    // Keeps the low 24 bits: 0xFF336699 becomes 0x336699, and -1 becomes 0xFFFFFF.
    return quint32(color) & 0xFFFFFFu;
}

} // namespace

std::optional<ForumTopic> ForumTopics::parse(const QJsonObject &topic, qint64 chatId, const QString &topicTitle)
{
    // Without an info object the topic itself takes its place, and each pair of lookups below then
    // reads the same object twice, which is harmless.
    const QJsonObject info = topic.value("info"_L1).isObject() ? topic.value("info"_L1).toObject() : topic;
    ChatMessagePtr last;
    if (topic.value("last_message"_L1).isObject()) {
        // An unreadable message leaves last null and the topic stays listed with a fallback
        // message; only a readable service message removes it.
        last = parsed(topic.value("last_message"_L1).toObject());
        if (last && last->isService)
            return std::nullopt;
    }
    // The last message's id is the final resort, used only when neither object carries a topic or
    // thread id. parseEntry() has no such fallback.
    const std::optional<qint64> id
        = firstInteger({TdJson::integer(info, "forum_topic_id"_L1), TdJson::integer(topic, "forum_topic_id"_L1),
                        TdJson::integer(info, "message_thread_id"_L1), TdJson::integer(topic, "message_thread_id"_L1),
                        last ? std::optional<qint64>(last->id) : std::nullopt});
    if (!id || *id == 0)
        return std::nullopt;
    ForumTopic t;
    t.id = *id;
    t.name = nameOf(info, topic).value_or(topicTitle);
    // Keeps lastMessage non-null, which the sort in parseList() relies on when it reads the date
    // unchecked.
    t.lastMessage = last ? last : fallbackMessage(info, topic, chatId, *id, topicTitle);
    t.isPinned = truthy(topic.value("is_pinned"_L1));
    t.isMuted = mutedIn(topic);
    t.iconCustomEmojiId = iconEmojiOf(info, topic);
    t.iconColor = iconColorOf(info, topic);
    return t;
}

QList<ForumTopic> ForumTopics::parseList(const QJsonObject &answer, qint64 chatId, const QString &topicTitle)
{
    QList<ForumTopic> topics;
    for (const QJsonValue &v : answer.value("topics"_L1).toArray()) {
        // An item that is not an object becomes an empty one, has no id and is skipped.
        if (std::optional<ForumTopic> t = parse(v.toObject(), chatId, topicTitle))
            topics << std::move(*t);
    }
    std::stable_sort(topics.begin(), topics.end(), [](const ForumTopic &a, const ForumTopic &b) {
        return a.lastMessage->date > b.lastMessage->date;
    });
    return topics;
}

QList<ChatMessagePtr> ForumTopics::rootPosts(const QJsonObject &answer)
{
    QList<ChatMessagePtr> posts;
    for (const QJsonValue &v : answer.value("messages"_L1).toArray()) {
        // Items that are not objects and messages that cannot be read both become null and drop
        // out below.
        ChatMessagePtr m = v.isObject() ? parsed(v.toObject()) : nullptr;
        if (m && !m->isService && !m->replyToMessageId)
            posts << std::move(m);
    }
    sortNewestFirst(posts);
    return posts;
}

void ForumTopics::sortNewestFirst(QList<ChatMessagePtr> &messages)
{
    // The comparison must stay strict: with >= equal dates would each come before the other, which
    // std::stable_sort does not allow.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const ChatMessagePtr &a, const ChatMessagePtr &b) { return a->date > b->date; });
}

std::optional<ForumTopicEntry> ForumTopics::parseEntry(const QJsonObject &topic, const QString &topicTitle)
{
    const QJsonObject info = topic.value("info"_L1).isObject() ? topic.value("info"_L1).toObject() : topic;
    const std::optional<qint64> id
        = firstInteger({TdJson::integer(info, "forum_topic_id"_L1), TdJson::integer(topic, "forum_topic_id"_L1),
                        TdJson::integer(info, "message_thread_id"_L1), TdJson::integer(topic, "message_thread_id"_L1)});
    // Because the first present value wins, a forum_topic_id of 0 rejects the entry even if a
    // thread id follows.
    if (!id || *id == 0)
        return std::nullopt;
    ForumTopicEntry e;
    e.id = *id;
    e.name = nameOf(info, topic).value_or(topicTitle);
    if (topic.value("last_message"_L1).isObject())
        e.lastMessage = parsed(topic.value("last_message"_L1).toObject());
    // The mention count is used only when neither object has an unread count; an unread count of 0
    // stays 0 even with 3 mentions. Negative values are raised to 0.
    e.unreadCount = std::max<qint64>(
        0,
        firstInteger({TdJson::integer(topic, "unread_count"_L1), TdJson::integer(info, "unread_count"_L1),
                      TdJson::integer(topic, "unread_mention_count"_L1),
                      TdJson::integer(info, "unread_mention_count"_L1)})
            .value_or(0));
    e.isMuted = mutedIn(topic);
    e.iconCustomEmojiId = iconEmojiOf(info, topic);
    e.iconColor = iconColorOf(info, topic);
    // A missing order becomes 0, so topics without one are ranked among themselves by date.
    e.order = TdJson::toInteger(topic.value("order"_L1)).value_or(0);
    return e;
}

QList<ForumTopicEntry> ForumTopics::parseEntries(const QJsonObject &answer, const QString &topicTitle)
{
    QList<ForumTopicEntry> entries;
    for (const QJsonValue &v : answer.value("topics"_L1).toArray()) {
        if (!v.isObject())
            continue;
        if (std::optional<ForumTopicEntry> e = parseEntry(v.toObject(), topicTitle))
            entries << std::move(*e);
    }
    const auto dateOf = [](const ForumTopicEntry &e) { return e.lastMessage ? e.lastMessage->date : 0; };
    // Order decides first and the date only breaks ties: (order 5, date 100), (5, 200), (9, 50)
    // sort to (9, 50), (5, 200), (5, 100). An entry without a message has date 0.
    std::stable_sort(entries.begin(), entries.end(), [&](const ForumTopicEntry &a, const ForumTopicEntry &b) {
        if (a.order != b.order)
            return a.order > b.order;
        return dateOf(a) > dateOf(b);
    });
    return entries;
}

// Empty query and zero offsets ask for the first page of all topics, so limit also caps what a
// single answer can bring.
QJsonObject ForumTopics::topicsRequest(qint64 chatId, int limit)
{
    return QJsonObject{{u"@type"_s, u"getForumTopics"_s},
                       {u"chat_id"_s, chatId},
                       {u"query"_s, QString()},
                       {u"offset_date"_s, 0},
                       {u"offset_message_id"_s, 0},
                       {u"offset_forum_topic_id"_s, 0},
                       {u"limit"_s, limit}};
}

QJsonObject ForumTopics::historyRequest(qint64 chatId, qint64 topicId, int limit)
{
    return QJsonObject{{u"@type"_s, u"getForumTopicHistory"_s},
                       {u"chat_id"_s, chatId},
                       {u"forum_topic_id"_s, topicId},
                       {u"from_message_id"_s, 0},
                       {u"offset"_s, 0},
                       {u"limit"_s, limit}};
}

// Passes the topic id as message_id, the message whose thread is wanted, in place of
// forum_topic_id. The paging fields match historyRequest().
QJsonObject ForumTopics::threadHistoryRequest(qint64 chatId, qint64 topicId, int limit)
{
    return QJsonObject{{u"@type"_s, u"getMessageThreadHistory"_s},
                       {u"chat_id"_s, chatId},
                       {u"message_id"_s, topicId},
                       {u"from_message_id"_s, 0},
                       {u"offset"_s, 0},
                       {u"limit"_s, limit}};
}
