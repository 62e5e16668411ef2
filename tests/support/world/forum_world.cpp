// The forums of the scripted account: root posts of every kind the post feed shows, comments
// under them, and a large forum for benchmarks.
#include "forum_world.h"

#include "world_builder.h"
#include "world_ids.h"

#include <QJsonArray>

using namespace world;
using B = WorldBuilder;

namespace {

QJsonObject text(const QString &t) { return td::textContent(td::formattedText(t)); }

// A sender of 0 is for posts made by a chat, where the caller then sets senderChatId, as the
// release note does.
B::MessageSpec post(qint64 sender, qint64 topic, const QJsonObject &content, int date)
{
    B::MessageSpec m;
    m.senderUserId = sender;
    m.content = content;
    m.forumTopicId = topic;
    m.date = date;
    return m;
}

QJsonObject button(const QString &label, const QJsonObject &type)
{
    return td::obj("inlineKeyboardButton", {{"text", label}, {"type", type}});
}

} // namespace

// Adds posts to topics 1, 2 and 3 in order of date, ending exactly at endDate.
void addForumPosts(WorldBuilder &b, qint64 chatId, int endDate)
{
    int date = endDate - 12 * 3600;
    // Adds the hour before returning. The first post is therefore at endDate minus 11 hours, and
    // the seventh and last call gives endDate minus 5 hours.
    const auto next = [&] { return date += 3600; };

    // The bold entity starts at offset 29 with length 5, which covers the word "rules". Changing
    // the text before that word means changing the offset too.
    B::MessageSpec welcome
        = post(kJon, 1,
               td::textContent(td::formattedText(QStringLiteral("Welcome to the hub! Read the rules before posting."),
                                                 {{29, 5, td::entityType("textEntityTypeBold")}})),
               next());
    // Two spellings of the same heart, without and with the variation selector that follows it.
    // They are different strings, so the post carries two reaction entries that look alike.
    welcome.reactions = {{QStringLiteral("❤"), 3}, {QStringLiteral("❤️"), 2}};
    // The id is kept because the three replies below point to it.
    const qint64 welcomeId = b.addMessage(chatId, welcome);
    B::MessageSpec reply = post(kDana, 1, text(QStringLiteral("Glad to be here")), next());
    reply.replyToMessageId = welcomeId;
    b.addMessage(chatId, reply);
    // Assigning a new post resets all fields of the variable, so replyToMessageId has to be set
    // again each time.
    reply = post(kEli, 1, text(QStringLiteral("Where are the rules?")), next());
    reply.replyToMessageId = welcomeId;
    b.addMessage(chatId, reply);
    reply = post(kIvy, 1, b.stickerMessage(), next());
    reply.replyToMessageId = welcomeId;
    b.addMessage(chatId, reply);

    B::MessageSpec photo = post(kIvy, 1, b.photoMessage(true, QStringLiteral("Our meetup table")), next());
    photo.reactions = {{QStringLiteral("😂"), 1}};
    b.addMessage(chatId, photo);

    // A release note from the forum itself, with a file and the bot's buttons.
    B::MessageSpec release
        = post(0, 2,
               td::documentContent(b.mediaFile(QStringLiteral("document.pdf"), false), QStringLiteral("notes-2.0.pdf"),
                                   QStringLiteral("application/pdf"), td::formattedText(QStringLiteral("Version 2.0"))),
               next());
    // The post was made with user 0, so the forum chat itself is the sender.
    release.senderChatId = chatId;
    release.reactions = {{QStringLiteral("👍"), 4}, {QStringLiteral("🔥"), 2}};
    const QJsonArray row1{
        button(QStringLiteral("Changelog"),
               td::obj("inlineKeyboardButtonTypeUrl", {{"url", QStringLiteral("https://example.org/changelog")}})),
        button(QStringLiteral("Thanks"), td::obj("inlineKeyboardButtonTypeCallback", {{"data", QString()}}))};
    // TDLib carries callback data as bytes, which its JSON writes in base64, so the text is
    // encoded here. This payload holds a link after "url:", though the button is of the callback
    // type and not the url type.
    const QJsonArray row2{
        button(QStringLiteral("Mirror"),
               td::obj("inlineKeyboardButtonTypeCallback",
                       {{"data", QString::fromLatin1(QByteArray("url:https://mirror.example.org").toBase64())}})),
        button(QStringLiteral("Copy tag"),
               td::obj("inlineKeyboardButtonTypeCopyText", {{"text", QStringLiteral("v2.0.0")}}))};
    release.replyMarkup = td::obj("replyMarkupInlineKeyboard", {{"rows", QJsonArray{row1, row2}}});
    b.addMessage(chatId, release);

    b.addMessage(chatId, post(kFirstExtraUser + 3, 3, text(QStringLiteral("How do I build it on Debian?")), next()));
    // Dated endDate directly and not through next(), so it is the newest post, some five hours
    // after the one before. Its content is plain text that only reads like a file label; there is
    // no document.
    b.addMessage(chatId, post(kJon, 3, text(QStringLiteral("[File]")), endDate));
}

// Builds the forum in a builder of its own and copies five of its sections into the standard
// world. topicCount must be at least 1 when there are posts, because the topic is chosen by a
// remainder.
QJsonObject forumBenchWorld(int topicCount, int postCount)
{
    // The standard world's people, and one more forum.
    QJsonObject base = standardWorld();
    B b(B::UserSpec{kMe, QStringLiteral("Alex"), QStringLiteral("Morgan")});
    const qint64 chatId = kBenchForumChat;
    b.addSupergroup(chatId, 3900, QStringLiteral("Bench Forum"), B::GroupKind::Forum, B::Status::Member, 5000);
    // Every third topic (3, 6, 9) passes 0 in place of the colour value.
    for (int t = 1; t <= topicCount; ++t)
        b.addForumTopic(chatId, t, QStringLiteral("Topic %1").arg(t), t % 3 ? 0x6FB9F0 : 0);
    // Posts are one minute apart and the last one falls 60 seconds before startDate.
    const int start = b.startDate() - postCount * 60;
    for (int i = 0; i < postCount; ++i) {
        B::MessageSpec m;
        m.senderUserId = i % 2 ? kJon : kIvy;
        // The step of 7 scatters neighbouring posts: with 10 topics, posts 0, 1 and 2 go to topics
        // 1, 8 and 5. With a multiple of 7 only some topics get posts; 14 topics would use just 1
        // and 8.
        m.forumTopicId = 1 + (i * 7) % topicCount;
        m.date = start + i * 60;
        m.content = text(QStringLiteral("Root post %1 of the forum, with a few words to lay out").arg(i));
        // Every fifth post has reactions, with a heart count that cycles from 1 to 4: post 0 has
        // 1, post 5 has 2, post 15 has 4.
        if (i % 5 == 0)
            m.reactions = {{QStringLiteral("❤"), 1 + i % 4}, {QStringLiteral("😂"), 1}};
        b.addMessage(chatId, m);
    }
    const QJsonObject extra = b.build();
    // Merge the forum into the standard world.
    for (const char *key : {"supergroups", "chats"}) {
        // These sections are arrays and are appended without a check for duplicates, so the new
        // forum's ids must not be in the standard world already.
        QJsonArray list = base.value(QLatin1StringView(key)).toArray();
        for (const QJsonValue &v : extra.value(QLatin1StringView(key)).toArray())
            list.append(v);
        base.insert(QLatin1StringView(key), list);
    }
    for (const char *key : {"supergroup_full_infos", "messages", "forum_topics"}) {
        // These sections are objects, where an equal key would replace the standard world's entry.
        // The value read is a copy, so it has to be inserted back afterwards.
        QJsonObject map = base.value(QLatin1StringView(key)).toObject();
        const QJsonObject more = extra.value(QLatin1StringView(key)).toObject();
        for (auto it = more.begin(); it != more.end(); ++it)
            map.insert(it.key(), it.value());
        base.insert(QLatin1StringView(key), map);
    }
    return base;
}

namespace {

// Sets fields of one stored topic of a chat.
void setTopicFields(QJsonObject &world, qint64 chatId, qint64 topicId, const QJsonObject &fields)
{
    // Each level read from a QJsonObject is a copy, so the change is written back step by step:
    // topic into the array, array into the map, map into the world. Leaving out one step would
    // lose the change.
    QJsonObject all = world.value(QStringLiteral("forum_topics")).toObject();
    QJsonArray topics = all.value(QString::number(chatId)).toArray();
    for (qsizetype i = 0; i < topics.size(); ++i) {
        QJsonObject topic = topics.at(i).toObject();
        // The id lies inside "info", while the new fields go beside "info" on the topic itself. If
        // no topic matches, the data stays as it was.
        if (topic.value(QStringLiteral("info")).toObject().value(QStringLiteral("forum_topic_id")).toInteger()
            != topicId)
            continue;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            topic.insert(it.key(), it.value());
        topics[i] = topic;
    }
    all.insert(QString::number(chatId), topics);
    world.insert(QStringLiteral("forum_topics"), all);
}

} // namespace

// guildLeft changes only the account's status in the second forum. Its topics, posts and unread
// counts are the same either way.
QJsonObject forumFeedWorld(bool guildLeft)
{
    QJsonObject base = standardWorld();
    B b(B::UserSpec{kMe, QStringLiteral("Alex"), QStringLiteral("Morgan")});
    const qint64 chatId = kGuildForumChat;
    B::ChatSetup setup;
    // The guild is both muted and marked as unread, apart from the unread counts its topics get
    // below.
    setup.muted = true;
    setup.markedAsUnread = true;
    b.addSupergroup(chatId, 3901, QStringLiteral("Design Guild"), B::GroupKind::Forum,
                    guildLeft ? B::Status::Left : B::Status::Member, 240, {}, setup);
    b.addForumTopic(chatId, 1, QStringLiteral("Critique"));
    b.addForumTopic(chatId, 2, QStringLiteral("Tools"), 0x8EEE98);
    b.addForumTopic(chatId, 3, QStringLiteral("Jobs"), 0xFF93B2);
    // Between the hub's posts, so that the feed interleaves the two forums.
    const int end = b.startDate() - 1800;
    b.addMessage(chatId, post(kDana, 1, text(QStringLiteral("New palette for the landing page")), end - 7 * 3600));
    b.addMessage(chatId, post(kEli, 2, text(QStringLiteral("Which vector editor do you use?")), end - 3 * 3600));
    b.addMessage(chatId, post(kIvy, 3, text(QStringLiteral("Hiring a motion designer")), end));
    const QJsonObject extra = b.build();
    for (const char *key : {"supergroups", "chats"}) {
        QJsonArray list = base.value(QLatin1StringView(key)).toArray();
        for (const QJsonValue &v : extra.value(QLatin1StringView(key)).toArray())
            list.append(v);
        base.insert(QLatin1StringView(key), list);
    }
    for (const char *key : {"supergroup_full_infos", "messages", "forum_topics"}) {
        QJsonObject map = base.value(QLatin1StringView(key)).toObject();
        const QJsonObject more = extra.value(QLatin1StringView(key)).toObject();
        for (auto it = more.begin(); it != more.end(); ++it)
            map.insert(it.key(), it.value());
        base.insert(QLatin1StringView(key), map);
    }
    // Must come after the merge, because setTopicFields finds topics only in base, and the guild's
    // topics are not there before it.
    setTopicFields(base, kHubChat, 2, {{"unread_count", 4}});
    setTopicFields(base, kHubChat, 3, {{"unread_count", 12}});
    setTopicFields(base, chatId, 2, {{"unread_count", 2}});
    return base;
}
