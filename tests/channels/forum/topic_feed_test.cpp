// The feed across forums over the scripted world: its cache (read rules, the slot, broken
// and foreign values), the live loads of every forum with their history rules, membership
// and the filter.
#include "channels/forum/topic_feed_cache.h"
#include "platform/preferences.h"
#include "topic_feed_fixture.h"

#include <QJsonDocument>

namespace {

using namespace world;

QJsonObject errorAnswer(const char *message)
{
    return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", message}};
}

// One key per account slot: slot 0 gives "topicChannels.feed.v1.0", slot 1 the same with a final
// 1.
QString cacheKey(int slot = 0) { return QStringLiteral("topicChannels.feed.v1.%1").arg(slot); }

// Adds the braces only; the caller passes the fields already joined by commas.
QString entry(const QString &fields) { return QStringLiteral("{%1}").arg(fields); }

// A cache entry of the hub with the text and date given.
QString hubEntry(const QString &text, int date, qint64 messageId)
{
    // Each arg() fills the lowest placeholder left, so the order is chat, message, date, text. The
    // text comes last, so a percent sign in it is not taken for a placeholder, but it is not
    // escaped: a quote or backslash would break the JSON.
    return QStringLiteral("{\"chat_id\":%1,\"chat_title\":\"Open Source Hub\",\"topic_name\":\"General\","
                          "\"thread_id\":1,\"message_id\":%2,\"date\":%3,\"text\":\"%4\",\"comment_count\":2,"
                          "\"reaction_count\":5}")
        .arg(kHubChat)
        .arg(messageId)
        .arg(date)
        .arg(text);
}

// Tells two outcomes apart: a bad entry is skipped and its neighbours are kept, while a wrong type
// in a title or text, or a value that is no complete list, makes decode() return nothing at all.
TEST(TopicFeedCacheTest, ReadRules)
{
    // Leaves out chat_id so that each case can supply its own, and leaves out date, text and
    // counts so that the defaults can be checked at the end. The blanks around the title are there
    // for the trimming check.
    const QString good = QStringLiteral("\"chat_title\":\" Hub \",\"topic_name\":\"General\",\"thread_id\":1,"
                                        "\"message_id\":7");
    struct Case {
        const char *name;
        QString value;
        // -1: the whole value unusable.
        int posts;
    };
    // In the cut-off case left(30) applies to the entry alone, so the value is an opening bracket
    // and 30 characters of an object that never closes.
    const Case cases[] = {
        {"an integer chat id", "[" + entry("\"chat_id\":5," + good) + "]", 1},
        {"a decimal text chat id", "[" + entry("\"chat_id\":\"123\"," + good) + "]", 1},
        {"a real chat id", "[" + entry("\"chat_id\":5.7," + good) + "]", 1},
        {"an object chat id skips the entry",
         "[" + entry("\"chat_id\":{}," + good) + "," + entry("\"chat_id\":5," + good) + "]", 1},
        {"no thread id skips the entry",
         "[" + entry(R"("chat_id":5,"chat_title":"Hub","topic_name":"General","message_id":7)") + "]", 0},
        {"a blank title skips the entry",
         "[" + entry(R"("chat_id":5,"chat_title":"  ","topic_name":"General","thread_id":1,"message_id":7)") + "]", 0},
        {"a number as title spoils the whole value",
         "[" + entry("\"chat_id\":5," + good) + ","
             + entry(R"("chat_id":5,"chat_title":9,"topic_name":"General","thread_id":1,"message_id":8)") + "]",
         -1},
        {"a list as text spoils the whole value", "[" + entry("\"chat_id\":5," + good + ",\"text\":[]") + "]", -1},
        {"a cut-off value", "[" + entry("\"chat_id\":5," + good).left(30), -1},
        {"another format's object", R"({"version":2,"posts":[]})", -1},
        {"not an object inside the list", "[1, \"x\", " + entry("\"chat_id\":5," + good) + "]", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QList<TopicFeedPost>> posts = TopicFeedCache::decode(c.value);
        // No value is different from an empty list: a lone entry without a thread id still
        // decodes, to 0 posts, whereas a broken value yields no list.
        if (c.posts < 0) {
            EXPECT_FALSE(posts);
            continue;
        }
        ASSERT_TRUE(posts);
        EXPECT_EQ(posts->size(), c.posts);
    }
    const auto one = TopicFeedCache::decode("[" + entry("\"chat_id\":\"123\"," + good) + "]");
    ASSERT_TRUE(one && one->size() == 1);
    const TopicFeedPost &p = one->first();
    EXPECT_EQ(p.chat->id, 123);
    EXPECT_EQ(p.chat->title, "Hub"); // trimmed
    // The entry has no such key; decode() sets the flag itself, so a restored chat counts as a
    // forum.
    EXPECT_TRUE(p.chat->viewAsTopics);
    EXPECT_EQ(p.message->date, 0);
    EXPECT_EQ(p.message->text, "");
    EXPECT_TRUE(p.message->reactions.isEmpty());
}

TEST(TopicFeedCacheTest, WritesTheNewestInTheFixedKeyOrderAndReadsThemBack)
{
    QList<TopicFeedPost> posts;
    // Dates fall from 2000 while ids rise from 100, so post 0 is the newest and has id 100. The
    // quotes in the text make the writer escape them.
    for (int i = 0; i < 200; ++i) {
        auto m = std::make_shared<ChatMessage>(5, 2000 - i, 100 + i, false, QStringLiteral("post \"%1\"").arg(i));
        m->commentCount = i % 3;
        // Two reactions with counts 2 and 1, one an emoji and one not: the cache is expected to
        // keep only their sum, 3.
        m->reactions << MessageReaction{QStringLiteral("👍"), 0, 2, false} << MessageReaction{std::nullopt, 9, 1, true};
        auto chat = std::make_shared<ChatSummary>(5, std::nullopt, nullptr);
        chat->title = QStringLiteral("Hub");
        posts << TopicFeedPost{chat, QStringLiteral("General"), 1, m};
    }
    const QString text = TopicFeedCache::encode(posts);
    // Compared as text, because decoding would not show a change in key order.
    EXPECT_TRUE(text.startsWith(R"([{"chat_id":5,"chat_title":"Hub","topic_name":"General","thread_id":1,)"
                                R"("message_id":100,"date":2000,"text":"post \"0\"","comment_count":0,)"
                                R"("reaction_count":3},)"))
        << text.left(200).toStdString();
    const auto back = TopicFeedCache::decode(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), TopicFeedCache::kLimit);
    // The kept posts are the first kLimit of the input, so the last one has index kLimit - 1 and
    // id 100 + kLimit - 1.
    EXPECT_EQ(back->last().message->id, 100 + TopicFeedCache::kLimit - 1);
    EXPECT_EQ(back->at(1).message->text, "post \"1\"");
    EXPECT_EQ(back->at(1).message->commentCount, 1);
    // The separate reactions are not restored: one comes back, carrying the total of 3.
    ASSERT_EQ(back->at(1).message->reactions.size(), 1);
    EXPECT_EQ(back->at(1).message->reactions.first().totalCount, 3);
    // No posts give an empty string, not an empty JSON list.
    EXPECT_TRUE(TopicFeedCache::encode({}).isEmpty());
}

// Follows one full load: the requests sent, the merged order, what single rows show, the value
// left in the cache, and the signal for opening a post.
TEST_F(TopicFeedTest, ShowsEveryForumsRecentRootPostsNewestFirst)
{
    TopicChannelsViewModel &f = openTopicFeed();
    // One topic list of 40 per forum and one history of 30 per topic.
    const QList<QJsonObject> lists = requestsOf("getForumTopics");
    ASSERT_EQ(lists.size(), 2);
    for (const QJsonObject &r : lists)
        EXPECT_EQ(r.value("limit").toInt(), 40);
    const QList<QJsonObject> histories = requestsOf("getForumTopicHistory");
    // Two forums with three topics each make six histories.
    ASSERT_EQ(histories.size(), 6);
    for (const QJsonObject &r : histories)
        EXPECT_EQ(r.value("limit").toInt(), 30);

    // The hub's newest, then the guild's between the hub's older posts; replies stay out.
    const QStringList texts = feedTexts();
    ASSERT_GE(texts.size(), 6);
    EXPECT_EQ(texts.first(), "Topic post 15");
    const auto at = [&](const char *t) { return texts.indexOf(QString::fromUtf8(t)); };
    // Checked first because indexOf() gives -1 for a missing text, and -1 would pass the "comes
    // before" check on the next line.
    EXPECT_GE(at("Hiring a motion designer"), 0);
    EXPECT_LT(at("Hiring a motion designer"), at("Which vector editor do you use?"));
    EXPECT_LT(at("Which vector editor do you use?"), at("New palette for the landing page"));
    EXPECT_EQ(at("Glad to be here"), -1);
    // Compares neighbours by date over the whole feed; equal dates are allowed, so the test does
    // not fix the order of ties.
    const QList<TopicFeedPost> all = f.feed();
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GE(all.at(i - 1).message->date, all.at(i).message->date);

    const TopicFeedRow *jobs = feedRow("Hiring a motion designer");
    ASSERT_TRUE(jobs);
    EXPECT_EQ(jobs->chatId, kGuildForumChat);
    EXPECT_EQ(jobs->chatTitle, "Design Guild");
    EXPECT_EQ(jobs->topicName, "Jobs");
    EXPECT_EQ(jobs->threadId, 3);
    EXPECT_TRUE(jobs->hasContent);
    // The release note: its file and buttons, its reactions summed; the placeholder shows no body.
    const TopicFeedRow *release = feedRow("Version 2.0");
    ASSERT_TRUE(release);
    EXPECT_TRUE(release->hasDocument);
    EXPECT_EQ(release->buttonTexts, (QStringList{"Changelog", "Thanks", "Mirror", "Copy tag"}));
    EXPECT_EQ(release->reactionLabel, "6");
    // An empty text finds the first row without one, which here is the placeholder post.
    const TopicFeedRow *placeholder = feedRow("");
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->hasContent);

    // The cache holds what was loaded, in feed order.
    const auto cached = TopicFeedCache::decode(prefs->getString(cacheKey()).value_or(QString()));
    ASSERT_TRUE(cached);
    // The feed is short enough to be stored whole; with more than TopicFeedCache::kLimit posts the
    // two sizes would differ.
    ASSERT_EQ(cached->size(), all.size());
    EXPECT_EQ(cached->first().message->text, "Topic post 15");
    EXPECT_EQ(prefs->getString("topicGroup.displayMode"), "channel");

    // Opening a post asks for its forum at the topic.
    QSignalSpy asked(&f, &TopicChannelsViewModel::openTopicRequested);
    // openPost() takes a row index, so the row's key is turned back into one first.
    const int row = f.posts()->indexOf(jobs->key);
    f.openPost(row);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().at(0).toLongLong(), kGuildForumChat);
    EXPECT_EQ(asked.first().at(2).toLongLong(), 3);
    // The last argument joins chat, thread and message ids after "channel-", with 3 as the thread
    // of "Jobs".
    EXPECT_EQ(asked.first().at(3).toString(),
              QStringLiteral("channel-%1-3-%2").arg(kGuildForumChat).arg(f.posts()->at(row).messageId));
}

TEST_F(TopicFeedTest, ShowsTheCachedPostsAtOnceThenTheLiveOnes)
{
    prefs->setString(cacheKey(),
                     "[" + hubEntry("Cached news", 1700000000, 77) + "," + hubEntry("[File]", 1600000000, 78) + "]");
    // Holds the live answer back for 300 ms so that the checks on the cached rows run before it
    // can replace them.
    fake.delay("getForumTopics", 300);
    TopicChannelsViewModel &f = openTopicFeed(false);
    // Before any answer: the cached rows, no spinner.
    EXPECT_EQ(feedTexts(), (QStringList{"Cached news", ""}));
    EXPECT_FALSE(f.showsSpinner());
    // A reference into the model's rows, so it is used only before settleTopicFeed() lets the live
    // posts replace them.
    const TopicFeedRow &cached = f.posts()->at(0);
    EXPECT_EQ(cached.chatTitle, "Open Source Hub");
    // hubEntry() stores 5 reactions and 2 comments, and both numbers must survive into the labels.
    EXPECT_EQ(cached.reactionLabel, "5");
    EXPECT_EQ(cached.commentLabel, "2");
    // A bracketed text has no body: header and stats only.
    EXPECT_FALSE(f.posts()->at(1).hasContent);

    settleTopicFeed();
    // Live: the hub's posts took the cached ones' place, and the guild's came in.
    EXPECT_FALSE(feedTexts().contains("Cached news"));
    EXPECT_EQ(feedTexts().first(), "Topic post 15");
    EXPECT_TRUE(feedTexts().contains("Hiring a motion designer"));
    const auto stored = TopicFeedCache::decode(prefs->getString(cacheKey()).value_or(QString()));
    // The live posts must reach the stored value too, or the next start would show the old news
    // again.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first().message->text, "Topic post 15");
}

TEST_F(TopicFeedTest, ABrokenOrForeignCacheIsDroppedNeverShownAndRebuilt)
{
    // Four ways to be unusable: cut off in the second entry, an object instead of a list, a number
    // as title in the second entry, and no JSON. The first and third begin with a good entry,
    // which must not be saved from the rest.
    const QString broken[] = {
        "[" + hubEntry("Half", 1700000000, 77) + "," + hubEntry("Cut", 1700000000, 78).left(40),
        R"({"version":2,"posts":[{"chat_id":1}]})",
        "[" + hubEntry("Good", 1700000000, 77)
            + R"(,{"chat_id":5,"chat_title":7,"topic_name":"A","thread_id":1,"message_id":2}])",
        "not json at all",
    };
    for (const QString &value : broken) {
        SCOPED_TRACE(value.left(60).toStdString());
        topicFeed.reset();
        prefs->setString(cacheKey(), value);
        // Not waited for, since the checks below describe the state between reading the bad value
        // and the first live answer.
        TopicChannelsViewModel &f = openTopicFeed(false);
        EXPECT_TRUE(f.posts()->isEmpty());
        EXPECT_TRUE(f.showsSpinner());
        // The bad value is removed at the start, not merely overwritten later, so it would be gone
        // even if the load then failed.
        EXPECT_FALSE(prefs->containsKey(cacheKey()));
        settleTopicFeed();
        const auto rebuilt = TopicFeedCache::decode(prefs->getString(cacheKey()).value_or(QString()));
        ASSERT_TRUE(rebuilt);
        // The rebuilt cache must hold exactly what the feed shows.
        EXPECT_EQ(rebuilt->size(), f.posts()->count());
        EXPECT_EQ(rebuilt->first().message->text, "Topic post 15");
    }
}

TEST_F(TopicFeedTest, TheCacheIsPerAccountSlotAndAFailedLoadKeepsIt)
{
    // The rest of the test takes slot 0 as its own account and slot 1 as the foreign one.
    ASSERT_EQ(client->activeSlot(), 0);
    const QString other = "[" + hubEntry("Other account", 1700000000, 77) + "]";
    prefs->setString(cacheKey(1), other);
    const QString mine = "[" + hubEntry("Mine", 1700000000, 77) + "]";
    prefs->setString(cacheKey(0), mine);
    // Every forum fails: the cached posts stay, and nothing overwrites the stored value.
    fake.answer("getForumTopics", errorAnswer("Chat is not a forum"));
    TopicChannelsViewModel &f = openTopicFeed();
    // Shows both halves at once: the other slot's post is not mixed in, and the failed load does
    // not clear the rows.
    EXPECT_EQ(feedTexts(), QStringList{"Mine"});
    EXPECT_FALSE(f.loading());
    // Compares the raw stored text, so a rewrite with different content or layout would be
    // noticed.
    EXPECT_EQ(prefs->getString(cacheKey(0)), mine);
    EXPECT_EQ(prefs->getString(cacheKey(1)), other);
    // One request for each of the two forums.
    EXPECT_EQ(requestsOf("getForumTopics").size(), 2); // once each, no retry
}

// Feeds the guild four odd topics and makes every history call fail except that of topic 4, so
// each fallback can be seen on its own. The expected outcome is a single row.
TEST_F(TopicFeedTest, TopicHistoryRules)
{
    // The guild answers with made-up topics around its "Jobs" post.
    QJsonObject jobs;
    // Takes the post from the scripted history, so the made-up topics carry a complete message
    // with a real id.
    for (const QJsonObject &m : fake.world().history(kGuildForumChat)) {
        if (m.value("content").toObject().value("text").toObject().value("text") == "Hiring a motion designer")
            jobs = m;
    }
    ASSERT_FALSE(jobs.isEmpty());
    QJsonObject service = jobs;
    // Adding 1 << 20, or 1048576, gives the service message an id of its own, higher than that of
    // the post it was copied from.
    service.insert("id", jobs.value("id").toInteger() + (1 << 20));
    service.insert("content", QJsonObject{{"@type", "messageChatChangeTitle"}, {"title", "Guild"}});
    const QJsonObject noId{{"@type", "forumTopic"}, {"last_message", jobs}};
    const QJsonObject nothing{{"@type", "forumTopic"}, {"name", "Empty"}};
    const QJsonObject withId{{"@type", "forumTopic"}, {"forum_topic_id", 3}, {"name", "Jobs"}, {"last_message", jobs}};
    // Has an ordinary last message although its history holds only a service message, so a row for
    // it would mean that the fallback ran after a history that had succeeded.
    const QJsonObject servicesOnly{
        {"@type", "forumTopic"}, {"forum_topic_id", 4}, {"name", "Notices"}, {"last_message", jobs}};
    fake.respond("getForumTopics", [=](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        // The hub fails outright, so it adds no rows and no history requests.
        if (r.value("chat_id").toInteger() != kGuildForumChat)
            return errorAnswer("Chat is not a forum");
        return QJsonObject{
            {"@type", "forumTopics"}, {"total_count", 4}, {"topics", QJsonArray{withId, noId, nothing, servicesOnly}}};
    });
    fake.respond("getForumTopicHistory", [=](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        const qint64 topic = r.value("forum_topic_id").toInteger();
        // Only topic 4 gets a history. Topic 3 fails here and again in getMessageThreadHistory,
        // which leaves its last message as the only source.
        if (topic == 4)
            return QJsonObject{{"@type", "messages"}, {"total_count", 1}, {"messages", QJsonArray{service}}};
        return errorAnswer("Topic not found");
    });
    fake.answer("getMessageThreadHistory", errorAnswer("Message not found"));
    openTopicFeed();

    // Jobs (history failed twice) gives its last message; the topic without an id asks with
    // the message's id and gives the same message, shown once; the one without either gives
    // nothing, and one whose roots are all service messages gives nothing either.
    QList<TopicFeedRow> guild;
    for (const TopicFeedRow &r : topicFeed->posts()->rows()) {
        if (r.chatId == kGuildForumChat)
            guild << r;
    }
    // Topic 3 and the topic without an id both end at the same message, and the row that stays is
    // the one with the name and thread id.
    ASSERT_EQ(guild.size(), 1);
    EXPECT_EQ(guild.first().text, "Hiring a motion designer");
    EXPECT_EQ(guild.first().topicName, "Jobs");
    EXPECT_EQ(guild.first().threadId, 3);
    // The fallback asks with the topic id where there is one, here 3, and otherwise with the last
    // message's id. Topic 4 is absent because its history answered. A set hides repeats, so this
    // checks which ids were asked for, not how often.
    QSet<qint64> asked;
    for (const QJsonObject &r : requestsOf("getMessageThreadHistory"))
        if (r.value("chat_id").toInteger() == kGuildForumChat)
            asked.insert(r.value("message_id").toInteger());
    EXPECT_EQ(asked, (QSet<qint64>{3, jobs.value("id").toInteger()}));
}

// The argument true gives the world in which the user has left the guild.
class LeftForumFeedTest : public TopicFeedTest {
protected:
    QJsonObject world() override { return forumFeedWorld(true); }
};

TEST_F(LeftForumFeedTest, AForumTheUserLeftIsDroppedAndNotLoaded)
{
    // The guild is still listed, but its membership says the user left.
    TopicChannelsViewModel &f = openTopicFeed();
    // Without this the loop below would pass on an empty feed and prove nothing.
    EXPECT_FALSE(f.posts()->isEmpty());
    for (const TopicFeedRow &r : f.posts()->rows())
        EXPECT_NE(r.chatId, kGuildForumChat);
    for (const QJsonObject &r : requestsOf("getForumTopics"))
        EXPECT_NE(r.value("chat_id").toInteger(), kGuildForumChat);
    // A later notification of the list does not load it either.
    fake.world().pushIncomingMessage(
        kGuildForumChat, QJsonObject{{"@type", "messageSenderUser"}, {"user_id", kDana}},
        QJsonObject{{"@type", "messageText"}, {"text", QJsonObject{{"@type", "formattedText"}, {"text", "Hi"}}}});
    // Gives the pushed message time to pass through the chat list; checking at once could miss a
    // load that it starts.
    settle();
    for (const QJsonObject &r : requestsOf("getForumTopics"))
        EXPECT_NE(r.value("chat_id").toInteger(), kGuildForumChat);
}

TEST_F(TopicFeedTest, TheFilterReloadsOnlyTheUnmutedForums)
{
    TopicChannelsViewModel &f = openTopicFeed();
    const int all = f.posts()->count();
    // Keeps the reload open for 200 ms so that the emptied list and the spinner can be seen after
    // the toggle.
    fake.delay("getForumTopics", 200);
    f.toggleNonMutedOnly();
    EXPECT_TRUE(f.nonMutedOnly());
    // The old rows go at once instead of staying until the answer, so no muted post is shown under
    // the new filter.
    EXPECT_TRUE(f.posts()->isEmpty());
    EXPECT_TRUE(f.showsSpinner());
    settleTopicFeed();
    // The guild is muted.
    EXPECT_EQ(requestsOf("getForumTopics").size(), 3);
    EXPECT_EQ(requestsOf("getForumTopics").last().value("chat_id").toInteger(), kHubChat);
    for (const TopicFeedRow &r : f.posts()->rows())
        EXPECT_EQ(r.chatId, kHubChat);
    // The guild contributes three rows to the full feed.
    EXPECT_EQ(f.posts()->count(), all - 3);
    // Off again, while the first reload is still in flight: its answer is dropped.
    f.toggleNonMutedOnly();
    // The filter is on before these three calls, so they turn it off, on and off again with no
    // answer handled in between. The final count equals the full feed, so no reload may add its
    // posts twice or leave the filtered set behind.
    f.toggleNonMutedOnly();
    f.toggleNonMutedOnly();
    settleTopicFeed();
    EXPECT_FALSE(f.nonMutedOnly());
    EXPECT_EQ(f.posts()->count(), all);
}

// Runs the view model without a screen over the world that has no forums.
class NoForumFeedTest : public TopicFeedTest {
protected:
    QJsonObject world() override { return plainWorld(); }
};

TEST_F(NoForumFeedTest, WithoutForumsTheSpinnerGivesWayToTheEmptyState)
{
    TopicChannelsViewModel &f = openTopicFeed(false);
    // Before the chats are known the feed cannot tell that there are no forums, so it has to start
    // with the spinner.
    EXPECT_TRUE(f.showsSpinner());
    EXPECT_TRUE(waitUntil([&] { return f.showsEmpty(); }));
    settle();
    // Checked again after everything has settled, so an empty state shown only for a moment does
    // not pass.
    EXPECT_TRUE(f.showsEmpty());
    EXPECT_TRUE(requestsOf("getForumTopics").isEmpty());
    // A feed that never had a post leaves no cache entry behind.
    EXPECT_FALSE(prefs->containsKey(cacheKey()));
}

} // namespace
