// Forums in the real window: a forum from the chat list in the split window's pane (its
// conversation and its topics) and on a phone (the topic browser), from the Channels tab's
// feed, the feed's search, composer and settings, and a conversation's topic mode.
#include "acceptance_fixture.h"

#include "settings/topic_group_display_mode.h"

#include <algorithm>

using namespace acceptance;

namespace {

const QString kHub = QStringLiteral("Open Source Hub");

class Forums : public Acceptance {
public:
    static void SetUpTestSuite()
    {
        launch(VESK_ACCEPTANCE_GROUP, {1280, 800},
               [](Preferences &p) { p.setBool(QStringLiteral("showChannelsTab"), true); });
    }
    static void TearDownTestSuite() { finish(); }

protected:
    void SetUp() override
    {
        Acceptance::SetUp();
        if (window->size() != QSize(1280, 800)) {
            window->resize(1280, 800);
            (void)quicktest::waitUntilSettled(window);
        }
    }

    // The first shown item of that name whose own text, or a text under it, is the text.
    static QQuickItem *shownWithText(const QString &name, const QString &text, QQuickItem *under = nullptr)
    {
        for (QQuickItem *item : allShown(name, under)) {
            if (holdsText(item, text))
                return item;
        }
        return nullptr;
    }
    static bool holdsText(QQuickItem *item, const QString &text)
    {
        if (item->property("text").toString() == text || item->property("shownTitle").toString() == text)
            return true;
        for (QQuickItem *child : item->childItems()) {
            if (child->isVisible() && holdsText(child, text))
                return true;
        }
        return false;
    }
    static void tapText(const QString &name, const QString &text)
    {
        QQuickItem *item = nullptr;
        const bool found = waitUntil([&] { return (item = shownWithText(name, text)) != nullptr; });
        if (!found)
            shot(QStringLiteral("missing-") + name);
        ASSERT_TRUE(found) << name.toStdString() << " \"" << text.toStdString() << "\" is not shown";
        ASSERT_TRUE(scrollTo(item)) << text.toStdString() << " cannot be scrolled into view";
        tap(item);
    }

    // The Messages tab at its list, the forum's row tapped.
    static void openHubFromTheList()
    {
        backToStart();
        if (tabs->property("shownIndex").toInt() != 0)
            tapNamed(QStringLiteral("tabItem0"));
        backToStart();
        tapText(QStringLiteral("chatRow"), kHub);
    }

    // The text typed into the conversation's composer reached its model.
    static void typeIntoComposer(QQuickItem *conversation, const QString &text)
    {
        QQuickItem *field = waitShown(QStringLiteral("composerField"), conversation);
        ASSERT_TRUE(field);
        typeInto(field, text);
        auto *composer = conversation->property("composer").value<QObject *>();
        ASSERT_TRUE(composer);
        auto *controller = composer->property("controller").value<QObject *>();
        ASSERT_TRUE(controller);
        // After the chat's draft, when it has one.
        const QString held = controller->property("text").toString();
        EXPECT_TRUE(held.endsWith(text)) << held.toStdString();
    }

    static QString displayMode() { return prefs->getString(TopicGroupDisplayPreference::kKey).value_or(QString()); }
};

} // namespace

// The split window: the forum in its pane, the conversation first, the switcher to all topics
// and back through the feed's conversation control, and the topic sheet's topic.
TEST_F(Forums, TheSplitPaneSwitchesBetweenTheConversationAndTheTopics)
{
    ASSERT_NO_FATAL_FAILURE(openHubFromTheList());
    QQuickItem *pane = waitShown(QStringLiteral("forumSplitPane"));
    ASSERT_TRUE(pane);
    EXPECT_TRUE(waitReached(OpenerRegistry::Forum));
    QQuickItem *conversation = waitShown(QStringLiteral("chatPlacePage"), pane);
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(waitShown(QStringLiteral("forumPaneSwitcher"), pane));
    EXPECT_FALSE(shown(QStringLiteral("topicChatView")));
    ASSERT_NO_FATAL_FAILURE(typeIntoComposer(conversation, QStringLiteral("Hello forum")));
    shot(QStringLiteral("pane-conversation"));

    tapNamed(QStringLiteral("forumPaneTopicsTab"), pane);
    QQuickItem *feed = waitShown(QStringLiteral("topicChatView"), pane);
    ASSERT_TRUE(feed);
    EXPECT_EQ(displayMode(), QStringLiteral("channel"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("topicTab_1"), feed) != nullptr; }));
    shot(QStringLiteral("pane-topics"));

    // The feed's conversation control returns to the conversation.
    tapNamed(QStringLiteral("topicChatConversation"), feed);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("topicChatView")); }));
    EXPECT_EQ(displayMode(), QStringLiteral("chat"));
    conversation = waitShown(QStringLiteral("chatPlacePage"), pane);
    ASSERT_TRUE(conversation);

    // The title's topic sheet, once the chat has its topics: a topic opens the pane's feed at it.
    auto *chat = conversation->property("chat").value<QObject *>();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitUntil([&] {
        return !chat->property("forumTopicsLoading").toBool() && !chat->property("forumTopics").toList().isEmpty();
    }));
    tapNamed(QStringLiteral("conversationTitleBlock"), conversation);
    ASSERT_TRUE(waitShown(QStringLiteral("topicRow")));
    shot(QStringLiteral("pane-topic-sheet"));
    ASSERT_NO_FATAL_FAILURE(tapText(QStringLiteral("topicRow"), QStringLiteral("Releases")));
    EXPECT_TRUE(waitReached(OpenerRegistry::TopicMode));
    feed = waitShown(QStringLiteral("topicChatView"), pane);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->property("initialTopicId").toLongLong(), 2);
    EXPECT_EQ(displayMode(), QStringLiteral("channel"));
    shot(QStringLiteral("pane-topic"));
    backToStart();
}

// The feed's search takes a query, its composer posts into the shown topic, and its settings
// page shows the topic.
TEST_F(Forums, TheFeedSearchesPostsAndOpensItsSettings)
{
    ASSERT_NO_FATAL_FAILURE(openHubFromTheList());
    QQuickItem *pane = waitShown(QStringLiteral("forumSplitPane"));
    ASSERT_TRUE(pane);
    QQuickItem *conversation = waitShown(QStringLiteral("chatPlacePage"), pane);
    ASSERT_TRUE(conversation);
    tapNamed(QStringLiteral("conversationTopicButton"), conversation);
    EXPECT_TRUE(waitReached(OpenerRegistry::TopicMode));
    QQuickItem *feed = waitShown(QStringLiteral("topicChatView"), pane);
    ASSERT_TRUE(feed);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("topicTab_1"), feed) != nullptr; }));

    tapNamed(QStringLiteral("topicChatSearch"), feed);
    QQuickItem *search = waitShown(QStringLiteral("topicSearchView"));
    ASSERT_TRUE(search);
    // The field has the keys as the page opens.
    ASSERT_TRUE(waitShown(QStringLiteral("topicSearchField"), search));
    typeText(QStringLiteral("hub"));
    auto *searchModel = search->property("model").value<QObject *>();
    ASSERT_TRUE(searchModel);
    EXPECT_TRUE(waitUntil([&] { return searchModel->property("query").toString() == u"hub"; }))
        << "the first keys typed are lost: " << searchModel->property("query").toString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !searchModel->property("loading").toBool(); }));
    shot(QStringLiteral("feed-search"));
    tapNamed(QStringLiteral("topicSearchCancel"), search);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("topicSearchView")); }));

    // A post into the Help topic, typed into the composer sheet.
    feed = waitShown(QStringLiteral("topicChatView"), pane);
    ASSERT_TRUE(feed);
    tapText(QStringLiteral("topicTabLabel"), QStringLiteral("Help"));
    auto *model = feed->property("model").value<QObject *>();
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return model->property("selectedTopicId").toLongLong() == 3; }));
    tapNamed(QStringLiteral("topicCompose"), feed);
    QQuickItem *block = waitShown(QStringLiteral("richTextBlock"));
    ASSERT_TRUE(block);
    const QString post = QStringLiteral("Where are the build notes");
    ASSERT_NO_FATAL_FAILURE(typeInto(block, post));
    auto *sheet = model->property("richComposer").value<QObject *>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->property("hasAnyText").toBool());
    shot(QStringLiteral("feed-composer"));
    tapNamed(QStringLiteral("richSubmit"));
    EXPECT_TRUE(waitUntil([&] {
        const QList<QQuickItem *> rows = ofType("TopicPostRow", feed);
        return std::any_of(rows.begin(), rows.end(), [&](QQuickItem *r) { return r->property("text") == post; });
    })) << "the post did not show in the feed";
    shot(QStringLiteral("feed-posted"));

    tapNamed(QStringLiteral("topicChatSettings"), feed);
    EXPECT_TRUE(waitReached(OpenerRegistry::ForumSettings));
    QQuickItem *settings = waitShown(QStringLiteral("topicSettingsView"));
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitShown(QStringLiteral("topicSettingsMember"), settings));
    shot(QStringLiteral("feed-settings"));
    // The window's keys reach the pages again after the composer sheet: Escape closes them.
    backToStart();
    EXPECT_EQ(shownNavigator()->property("depth").toInt(), 1);
}

// The Channels tab's feed across forums opens the forum's feed at the post's topic.
TEST_F(Forums, TheChannelsTabOpensAForumAtATopic)
{
    backToStart();
    tapNamed(QStringLiteral("tabItem1"));
    QQuickItem *channels = waitShown(QStringLiteral("topicChannelsView"));
    ASSERT_TRUE(channels);
    QQuickItem *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *item : ofType("TopicFeedPostRow", channels)) {
            row = item;
            return true;
        }
        return false;
    }));
    shot(QStringLiteral("channels-feed"));
    ASSERT_TRUE(scrollTo(row));
    tap(row);
    EXPECT_TRUE(waitReached(OpenerRegistry::Forum));
    QQuickItem *feed = waitShown(QStringLiteral("topicChatView"));
    ASSERT_TRUE(feed);
    EXPECT_NE(feed->property("initialTopicId").toLongLong(), 0);
    shot(QStringLiteral("channels-forum"));
    backToStart();
    tapNamed(QStringLiteral("tabItem0"));
}

// A phone: the forum opens in the topic browser; its topic in the feed, whose conversation
// control puts the conversation in its place; that conversation's topic mode shows the feed
// over it, and the feed's back control returns to it.
TEST_F(Forums, OnAPhoneTheBrowserTheFeedAndTheTopicModeOfTheConversation)
{
    window->resize(420, 760);
    ASSERT_TRUE(waitUntil([&] { return !tabs->property("split").toBool(); }));
    // Forums open as their topics, as on a first start.
    prefs->setString(TopicGroupDisplayPreference::kKey, QStringLiteral("channel"));
    ASSERT_NO_FATAL_FAILURE(openHubFromTheList());
    EXPECT_TRUE(waitReached(OpenerRegistry::ForumBrowser));
    QQuickItem *browser = waitShown(QStringLiteral("forumTopicBrowserView"));
    ASSERT_TRUE(browser);
    ASSERT_TRUE(waitShown(QStringLiteral("forumTopicRow_2"), browser));
    shot(QStringLiteral("phone-browser"));

    tapNamed(QStringLiteral("forumTopicRow_2"), browser);
    EXPECT_TRUE(waitReached(OpenerRegistry::Forum));
    QQuickItem *feed = waitShown(QStringLiteral("topicChatView"));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->property("initialTopicId").toLongLong(), 2);
    shot(QStringLiteral("phone-feed"));

    tapNamed(QStringLiteral("topicChatConversation"), feed);
    QQuickItem *conversation = waitShown(QStringLiteral("chatPlacePage"));
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("topicChatView")); }));
    EXPECT_EQ(displayMode(), QStringLiteral("chat"));
    ASSERT_NO_FATAL_FAILURE(typeIntoComposer(conversation, QStringLiteral("Back in the chat")));

    tapNamed(QStringLiteral("conversationTopicButton"), conversation);
    EXPECT_TRUE(waitReached(OpenerRegistry::TopicMode));
    feed = waitShown(QStringLiteral("topicChatView"));
    ASSERT_TRUE(feed);
    EXPECT_TRUE(feed->property("embedded").toBool());
    EXPECT_EQ(displayMode(), QStringLiteral("channel"));
    shot(QStringLiteral("phone-topic-mode"));

    tapNamed(QStringLiteral("topicChatBack"), feed);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("topicChatView")); }));
    EXPECT_TRUE(shown(QStringLiteral("chatPlacePage")));
    EXPECT_EQ(displayMode(), QStringLiteral("chat"));
    backToStart();
}
