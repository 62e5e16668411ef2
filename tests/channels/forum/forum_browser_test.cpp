// The forum topic browser over the scripted world: its topic entries and their order, the
// rail, switching forums, sender names and what a tap asks for.
#include "l10n/app_strings.h"
#include "topic_feed_fixture.h"

namespace {

using namespace world;

QJsonObject errorAnswer(const char *message)
{
    return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", message}};
}

// Chat 5 and sender 7 are fixed, since the parsing tests look at the id, date and text alone.
QJsonObject textMessage(qint64 id, int date, const QString &text)
{
    return QJsonObject{
        {"@type", "message"},
        {"id", id},
        {"chat_id", 5},
        {"date", date},
        {"sender_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", 7}}},
        {"content",
         QJsonObject{{"@type", "messageText"}, {"text", QJsonObject{{"@type", "formattedText"}, {"text", text}}}}}};
}

// Each row is parsed by itself and compared on id, unread count, mute and order. A field that a
// row leaves out keeps its default, so every row also checks that the fields it does not mention
// stay at zero or false.
TEST(ForumTopicEntryTest, ReadsEachTopicField)
{
    struct Case {
        const char *name;
        QJsonObject topic;
        // -1: not listed.
        qint64 id;
        qint64 unread = 0;
        bool muted = false;
        qint64 order = 0;
    };
    const QJsonObject info{{"forum_topic_id", 9}, {"name", "Nine"}};
    // The first row has a last message with id 40 and is still not listed: parseEntry does not
    // borrow that id. For the badge, unread_count 3 wins over 8 mentions, the 8 counts when
    // unread_count is absent, and -4 becomes 0.
    const Case cases[] = {
        {"no id", QJsonObject{{"name", "X"}, {"last_message", textMessage(40, 1, "hi")}}, -1},
        {"id 0", QJsonObject{{"forum_topic_id", 0}}, -1},
        {"the info's id", QJsonObject{{"info", info}}, 9},
        {"a thread id", QJsonObject{{"message_thread_id", 12}}, 12},
        {"unread count", QJsonObject{{"info", info}, {"unread_count", 3}, {"unread_mention_count", 8}}, 9, 3},
        {"mentions only", QJsonObject{{"info", info}, {"unread_mention_count", 8}}, 9, 8},
        {"a negative count", QJsonObject{{"info", info}, {"unread_count", -4}}, 9, 0},
        {"mute_for as text", QJsonObject{{"info", info}, {"notification_settings", QJsonObject{{"mute_for", "3600"}}}},
         9, 0, true},
        {"mute_for 0", QJsonObject{{"info", info}, {"notification_settings", QJsonObject{{"mute_for", 0}}}}, 9},
        {"mute_for real", QJsonObject{{"info", info}, {"notification_settings", QJsonObject{{"mute_for", 1.5}}}}, 9, 0,
         true},
        {"order as text", QJsonObject{{"info", info}, {"order", "9000000000"}}, 9, 0, false, 9000000000LL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ForumTopicEntry> e = ForumTopics::parseEntry(c.topic, "Topic");
        // A rejected topic has no entry to read, so the field checks below are skipped.
        if (c.id < 0) {
            EXPECT_FALSE(e);
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(e->id, c.id);
        EXPECT_EQ(e->unreadCount, c.unread);
        EXPECT_EQ(e->isMuted, c.muted);
        EXPECT_EQ(e->order, c.order);
    }
    // Without a name the title passed by the caller is used, and a colour directly on the topic is
    // read even though there is no info object.
    const auto unnamed = ForumTopics::parseEntry(QJsonObject{{"forum_topic_id", 4}, {"icon_color", 0x123456}}, "Topic");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->name, "Topic");
    EXPECT_EQ(unnamed->iconColor, 0x123456u);
    EXPECT_FALSE(unnamed->lastMessage);
}

TEST(ForumTopicEntryTest, SortsByOrderThenByLastMessageDate)
{
    // With no date the last_message key is left out altogether, which is how topic 2 below differs
    // from the others.
    const auto topic = [](qint64 id, qint64 order, std::optional<int> date) {
        QJsonObject t{{"forum_topic_id", id}, {"order", order}};
        if (date)
            t.insert("last_message", textMessage(id << 20, *date, "x"));
        return t;
    };
    const QJsonObject answer{
        {"topics",
         QJsonArray{topic(1, 5, 100), topic(2, 5, std::nullopt), topic(3, 9, 50), topic(4, 5, 300), topic(5, 0, 999)}}};
    QList<qint64> ids;
    for (const ForumTopicEntry &e : ForumTopics::parseEntries(answer, "Topic"))
        ids << e.id;
    // Order 9 puts topic 3 first. Topics 4, 1 and 2 tie at order 5 and go by date: 300, 100, then
    // none. Topic 5 has the newest message, at 999, but order 0 keeps it last.
    EXPECT_EQ(ids, (QList<qint64>{3, 4, 1, 2, 5}));
}

TEST_F(TopicFeedTest, TheBrowserListsTheForumsTopicsWithUnreadBadges)
{
    ForumTopicBrowserViewModel &b = openBrowser();
    ASSERT_EQ(requestsOf("getForumTopics").size(), 1);
    EXPECT_EQ(requestsOf("getForumTopics").first().value("limit").toInt(), 100);
    EXPECT_EQ(b.selectedTitle(), "Open Source Hub");
    // The world's order: General, Releases, Help.
    EXPECT_EQ(topicNames(), (QStringList{"General", "Releases", "Help"}));
    EXPECT_EQ(topicRow("Releases")->unreadCount, 4);
    EXPECT_EQ(topicRow("Help")->unreadCount, 12);
    EXPECT_EQ(topicRow("General")->unreadCount, 0);
    // The row carries the colour as text for the screen, while the parsed entry holds a number.
    EXPECT_EQ(topicRow("Releases")->iconColor, "#6fb9f0");
    EXPECT_FALSE(topicRow("Releases")->emojiId.isEmpty());
    EXPECT_FALSE(topicRow("General")->dateLabel.isEmpty());
    // The senders: a user by name, the forum posting as itself by its title.
    EXPECT_EQ(topicRow("General")->subtitle, "Jon Reyes · Topic post 15");
    EXPECT_EQ(topicRow("Releases")->subtitle, "Open Source Hub · Version 2.0");
    EXPECT_EQ(topicRow("Help")->subtitle, "Jon Reyes · [File]");
    // Jon is looked up once for both topics.
    qsizetype jonLookups = 0;
    // The comparison adds 1 for a match and 0 otherwise. The limit is an upper one, so no lookup
    // at all passes as well.
    for (const QJsonObject &r : requestsOf("getUser"))
        jonLookups += r.value("user_id").toInteger() == kJon;
    EXPECT_LE(jonLookups, 1);

    // The rail: the selected forum and the list's chats, each once, newest first.
    const QList<ChatSummaryPtr> &rail = b.rail();
    QSet<qint64> ids;
    for (qsizetype i = 0; i < rail.size(); ++i) {
        EXPECT_FALSE(ids.contains(rail.at(i)->id));
        ids.insert(rail.at(i)->id);
        if (i > 0) {
            // Equal dates are allowed, so chats that tie may stand in either order.
            EXPECT_GE(rail.at(i - 1)->lastMessageDate, rail.at(i)->lastMessageDate);
        }
    }
    EXPECT_TRUE(ids.contains(kGuildForumChat));
    EXPECT_TRUE(ids.contains(kDana));
    const QVariantList items = b.railChats();
    for (const QVariant &v : items) {
        const QVariantMap item = v.toMap();
        // Checked in both directions: the open forum must be marked and every other chat must not
        // be.
        EXPECT_EQ(item.value("selected").toBool(), item.value("chatId").toLongLong() == kHubChat);
        if (item.value("chatId").toLongLong() == kGuildForumChat) {
            EXPECT_TRUE(item.value("markedUnread").toBool());
            EXPECT_TRUE(item.value("isMuted").toBool());
        }
    }

    // A topic opens in the forum's post feed.
    QSignalSpy topic(&b, &ForumTopicBrowserViewModel::topicRequested);
    b.openTopic(2);
    ASSERT_EQ(topic.size(), 1);
    EXPECT_EQ(topic.first(), (QVariantList{kHubChat, QStringLiteral("Open Source Hub"), qint64(2)}));
}

// The running count of getForumTopics requests is the measure here: one from opening the hub, a
// second for the guild's forum, and still two after the return to the hub.
TEST_F(TopicFeedTest, TheRailSwitchesForumsOnceEachAndHandsOtherChatsOver)
{
    ForumTopicBrowserViewModel &b = openBrowser();
    QSignalSpy conversation(&b, &ForumTopicBrowserViewModel::conversationRequested);
    // The selected chat: nothing.
    b.selectChat(kHubChat);
    // Time for a wrongly sent request to show up; counting straight after the call could miss it.
    settle();
    EXPECT_EQ(requestsOf("getForumTopics").size(), 1);

    b.selectChat(kGuildForumChat);
    // The selection moves at once, before the new topics arrive, so the names are compared only
    // after settling.
    EXPECT_EQ(b.selectedChatId(), kGuildForumChat);
    settleBrowser();
    EXPECT_EQ(topicNames(), (QStringList{"Critique", "Tools", "Jobs"}));
    EXPECT_EQ(topicRow("Tools")->unreadCount, 2);
    EXPECT_EQ(topicRow("Jobs")->subtitle, "Ivy Chen · Hiring a motion designer");

    // Back to the hub: its stored topics, no new request.
    b.selectChat(kHubChat);
    settle();
    EXPECT_EQ(requestsOf("getForumTopics").size(), 2);
    EXPECT_EQ(topicNames(), (QStringList{"General", "Releases", "Help"}));

    // A private chat is not a forum: its conversation takes the page's place.
    b.selectChat(kDana);
    ASSERT_EQ(conversation.size(), 1);
    EXPECT_EQ(conversation.first().at(0).toLongLong(), kDana);
    // Handing a chat over leaves the selection alone, so the hub is still the open forum.
    EXPECT_EQ(b.selectedChatId(), kHubChat);
}

TEST_F(TopicFeedTest, FailedLookupsAndLoadsShowTheirFallbacks)
{
    // Set before the browser opens, because the sender names are looked up while it loads.
    fake.answer("getUser", errorAnswer("User not found"));
    ForumTopicBrowserViewModel &b = openBrowser();
    EXPECT_EQ(topicRow("General")->subtitle, AppStrings::t("topicChatUsers") + " · Topic post 15");
    // A failed topic list: the empty text, and no retry on coming back.
    fake.answer("getForumTopics", errorAnswer("Chat is not a forum"));
    b.selectChat(kGuildForumChat);
    settleBrowser();
    EXPECT_TRUE(b.topics()->isEmpty());
    EXPECT_TRUE(b.showsEmpty());
    b.selectChat(kHubChat);
    settle();
    b.selectChat(kGuildForumChat);
    settle();
    // One request for the hub and the one that failed. The second visit to the guild's forum adds
    // none, so a failure counts as loaded just as a success does.
    EXPECT_EQ(requestsOf("getForumTopics").size(), 2);
}

TEST_F(TopicFeedTest, ATopicWithoutSenderOrTextShowsTheGenericTitle)
{
    // Two spaces count as no text. With the sender removed as well, nothing is left to build a
    // subtitle from, although the message itself exists.
    QJsonObject empty = textMessage(50 << 20, 100, "  ");
    empty.remove("sender_id");
    // This answer takes the place of the world's topics, so it must be set before openBrowser
    // sends its request.
    fake.answer(
        "getForumTopics",
        QJsonObject{
            {"@type", "forumTopics"},
            {"total_count", 2},
            {"topics",
             QJsonArray{QJsonObject{
                            {"@type", "forumTopic"}, {"forum_topic_id", 5}, {"name", "Quiet"}, {"last_message", empty}},
                        QJsonObject{{"@type", "forumTopic"}, {"forum_topic_id", 6}, {"name", "Fresh"}}}}});
    openBrowser();
    EXPECT_EQ(topicRow("Quiet")->subtitle, AppStrings::t("topicChatTopicTitle"));
    EXPECT_EQ(topicRow("Fresh")->subtitle, AppStrings::t("topicChatTopicTitle"));
    // Without a last message there is no date to show, so the label is empty and not a formatted
    // zero.
    EXPECT_TRUE(topicRow("Fresh")->dateLabel.isEmpty());
}

} // namespace
