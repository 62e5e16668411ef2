// The Channels screen's feed across forums and the forum topic browser offscreen over the
// scripted world, at both window sizes and in both themes.
#include "components/client_context.h"
#include "support/qml_warning_guard.h"
#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"
#include "topic_feed_fixture.h"

namespace {

using namespace world;
const QString kShots = QStringLiteral("forum");

// Adds a QML view with theme and display settings to the feed fixture. The pages make their own
// view models, so the fixture's topicFeed and browser stay null here and settleTopicFeed() and
// settleBrowser() must not be called; tests wait on the page's model instead.
class TopicFeedScreenTest : public TopicFeedTest {
protected:
    void SetUp() override
    {
        TopicFeedTest::SetUp();
        // Stored before the ThemeController is built on the same preferences, so it is there to be
        // read from the start.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
        // Must come before show(), which loads the page into this engine.
        ClientContext::install(*view->engine(), client.get());
    }
    void TearDown() override
    {
        // The page goes first, while the client and the chat list that its view model uses still
        // exist.
        view.reset();
        TopicFeedTest::TearDown();
        display.reset();
        theme.reset();
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
};

TEST_F(TopicFeedScreenTest, TheChannelsScreenShowsEveryForumsPostsAndOpensOne)
{
    QmlWarningGuard warnings;
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        // Dropping the old view first keeps two pages from being alive at once; a plain assignment
        // would build the new one before destroying the old. The new view has a new engine, so the
        // client is installed again.
        view.reset();
        view = std::make_unique<QuickView>();
        ClientContext::install(*view->engine(), client.get());
        QQuickItem *page
            = view->show(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Channels/Forum/TopicChannelsView.qml")), {}, size);
        ASSERT_TRUE(page);
        auto *vm = qvariant_cast<TopicChannelsViewModel *>(page->property("model"));
        ASSERT_TRUE(vm);
        ASSERT_TRUE(waitUntil([&] { return !vm->loading() && !vm->posts()->isEmpty(); }));
        settle();
        // Works the name out from the current row at each call, because reloads can change which
        // post is at that index. The returned byte array lives until the end of the full
        // expression, long enough for constData().
        const auto rowName = [&](int at) {
            const TopicFeedRow &r = vm->posts()->at(at);
            return QStringLiteral("topicFeedRow_%1_%2").arg(r.chatId).arg(r.messageId).toLatin1();
        };
        // Rows come with the list's next layout.
        ASSERT_TRUE(waitUntil([&] { return view->find(rowName(0).constData(), true) != nullptr; }));
        EXPECT_TRUE(view->find("topicFeedStats", true));
        EXPECT_FALSE(view->find("topicFeedSpinner", true));
        const QString suffix = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        view->shotBoth(kShots, "topic-feed-" + suffix, *theme);

        // The filter: the guild's posts go, the bell fills.
        view->click(view->find("topicFeedFilter", true));
        // Waits for the mode as well as for the load: straight after the click, not loading alone
        // could still describe the feed before the toggle.
        ASSERT_TRUE(waitUntil([&] { return vm->nonMutedOnly() && !vm->loading(); }));
        settle();
        for (const TopicFeedRow &r : vm->posts()->rows())
            EXPECT_EQ(r.chatId, kHubChat);
        view->shotBoth(kShots, "topic-feed-unmuted-" + suffix, *theme);
        // A second click brings the muted guild back, so the opening check below runs on the full
        // feed.
        view->click(view->find("topicFeedFilter", true));
        ASSERT_TRUE(waitUntil([&] { return !vm->nonMutedOnly() && !vm->loading(); }));
        settle();

        // The string form of the signal is needed because it is looked up on the page as a plain
        // QQuickItem, whose C++ class has no such member to point at.
        QSignalSpy opened(page, SIGNAL(openTopic(QVariant, QString, QVariant, QString)));
        // A copy, so the expected ids stay valid whatever the click does to the model.
        const TopicFeedRow top = vm->posts()->at(0);
        ASSERT_TRUE(waitUntil([&] { return view->find(rowName(0).constData(), true) != nullptr; }));
        view->click(view->find(rowName(0).constData(), true));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().at(0).toLongLong(), top.chatId);
        EXPECT_EQ(opened.first().at(2).toLongLong(), top.threadId);
    }
}

// Same set-up with the forum flags and topics taken out of the world, so the page has nothing to
// load.
class NoForumScreenTest : public TopicFeedScreenTest {
protected:
    QJsonObject world() override { return plainWorld(); }
};

TEST_F(NoForumScreenTest, WithoutForumsTheScreenShowsItsEmptyState)
{
    QmlWarningGuard warnings;
    QQuickItem *page
        = view->show(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Channels/Forum/TopicChannelsView.qml")), {}, {800, 600});
    ASSERT_TRUE(page);
    EXPECT_TRUE(waitUntil([&] { return view->find("topicFeedEmpty", true) != nullptr; }));
    settle();
    EXPECT_FALSE(view->find("topicFeedSpinner", true));
    view->shotBoth(kShots, QStringLiteral("topic-feed-empty-800x600"), *theme);
}

TEST_F(TopicFeedScreenTest, TheBrowserShowsTheRailAndTopicsAndOpensATopic)
{
    QmlWarningGuard warnings;
    // Made once, outside the loop: both pages get a pointer to this list, and calling
    // loadedChatList() again would destroy it under them.
    ChatListViewModel &list = loadedChatList();
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        view.reset();
        view = std::make_unique<QuickView>();
        ClientContext::install(*view->engine(), client.get());
        QQuickItem *page = view->show(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Channels/Forum/ForumTopicBrowserView.qml")),
                                      {{"chatList", QVariant::fromValue(&list)}, {"selectedChatId", kHubChat}}, size);
        ASSERT_TRUE(page);
        auto *vm = qvariant_cast<ForumTopicBrowserViewModel *>(page->property("model"));
        ASSERT_TRUE(vm);
        ASSERT_TRUE(waitUntil([&] { return vm->topics()->count() == 3; }));
        settle();
        ASSERT_TRUE(waitUntil([&] { return view->find("forumTopicRow_2", true) != nullptr; }));
        const auto shownBadges = [&] {
            int n = 0;
            // Counts only visible badges, as a row without unread posts may still hold a hidden
            // one; each isVisible() adds 0 or 1.
            for (QQuickItem *b : view->findAll("forumTopicBadge"))
                n += b->isVisible();
            return n;
        };
        EXPECT_TRUE(waitUntil([&] { return shownBadges() == 2; })) << shownBadges(); // Releases and Help
        // The rail scrolls to the selected forum.
        const QByteArray hubItem = QStringLiteral("forumRailChat_%1").arg(kHubChat).toLatin1();
        EXPECT_TRUE(waitUntil([&] { return view->find(hubItem.constData(), true) != nullptr; }));
        const QString suffix = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        view->shotBoth(kShots, "topic-browser-" + suffix, *theme);

        // The guild from the rail (it may sit below the rail's fold): its topics.
        vm->selectChat(kGuildForumChat);
        // Both forums have three topics, so the count alone would already hold for the hub's old
        // rows; the selected id has to match too.
        ASSERT_TRUE(waitUntil([&] { return vm->selectedChatId() == kGuildForumChat && vm->topics()->count() == 3; }));
        settle();
        view->shotBoth(kShots, "topic-browser-guild-" + suffix, *theme);

        QSignalSpy opened(page, SIGNAL(topicRequested(QVariant, QString, QVariant)));
        ASSERT_TRUE(waitUntil([&] { return view->find("forumTopicRow_2", true) != nullptr; }));
        // The row's name carries only the topic id, and the hub has a row 2 as well. The chat id
        // checked below is what proves that the guild's topic was opened.
        view->click(view->find("forumTopicRow_2", true));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().at(0).toLongLong(), kGuildForumChat);
        EXPECT_EQ(opened.first().at(2).toLongLong(), 2);
    }
}

} // namespace
