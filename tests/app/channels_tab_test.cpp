// The Channels tab in the main view: its feed across forums opens a topic in the forum's
// post feed (pushed on a phone, in the pane when split), and a forum opened from the chat
// list on a phone shows the topic browser, whose topics open the same way; when split, the
// forum pane; as a conversation, its topic mode.
#include "app/shell/opener_registry.h"
#include "main_tab_fixture.h"

#include <QDateTime>
#include <QWheelEvent>

namespace {

using namespace world;

class ChannelsTabTest : public MainTabViewTest {
protected:
    OpenerRegistry *registry() const { return root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry")); }
    // The first shown item that passes the test, in the item tree's order.
    template <typename Test> static QQuickItem *firstShown(QQuickItem *item, const Test &test)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (test(item))
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = firstShown(child, test))
                return found;
        }
        return nullptr;
    }
    QQuickItem *firstFeedRow() const
    {
        return firstShown(view->contentItem(),
                          [](QQuickItem *i) { return i->objectName().startsWith(QStringLiteral("topicFeedRow_")); });
    }
    QQuickItem *chatListScreen() const
    {
        return firstShown(view->contentItem(), [](QQuickItem *i) {
            return QByteArray(i->metaObject()->className()).startsWith("ChatListScreen");
        });
    }
    void checkFeedOpensATopic(QSize size);
    // Taps the chat list's row of that title, scrolled into view.
    void tapChatRow(const QString &title)
    {
        QQuickItem *row = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            row = firstShown(view->contentItem(), [&](QQuickItem *i) {
                return i->objectName() == QStringLiteral("chatRow") && i->property("shownTitle").toString() == title;
            });
            return row != nullptr;
        })) << title.toStdString();
        // The wheel over the list until the row is in the window.
        QQuickItem *list = row->parentItem();
        while (list && !list->inherits("QQuickFlickable"))
            list = list->parentItem();
        ASSERT_TRUE(list);
        const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        for (int step = 0; step < 100; ++step) {
            ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
            const QPointF at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
            const QRectF area = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()))
                                    .intersected(QRectF(0, 0, view->width(), view->height() - 80));
            if (area.contains(at) && at.y() + row->height() / 2 < area.bottom())
                break;
            QWheelEvent wheel(over, view->mapToGlobal(over), {}, {0, at.y() > over.y() ? -120 : 120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
            QCoreApplication::sendEvent(view.get(), &wheel);
        }
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(row));
    }
    void SetUp() override
    {
        MainTabViewTest::SetUp();
        Preferences::setShared(prefs);
    }
    void TearDown() override
    {
        MainTabViewTest::TearDown();
        Preferences::setShared(nullptr);
    }
};

} // namespace

void ChannelsTabTest::checkFeedOpensATopic(QSize size)
{
    display->setShowChannelsTab(true);
    ASSERT_TRUE(showTabs(size));
    const bool split = size.width() > size.height();
    key(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(model->selectedIndex(), MainTabViewModel::Channels);
    ASSERT_TRUE(waitUntil([&] { return shown("topicChannelsView") != nullptr; }));
    QQuickItem *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = firstFeedRow()) != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    row = firstFeedRow();
    ASSERT_TRUE(row);
    QSignalSpy opened(registry(), &OpenerRegistry::opened);
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(row));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Forum), true}));
    QQuickItem *forum = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (forum = shown("topicChatView")) != nullptr; }));
    EXPECT_EQ(forum->property("chatId").toLongLong(), kHubChat);
    EXPECT_NE(forum->property("initialTopicId").toLongLong(), 0);
    EXPECT_EQ(forum->property("showBack").toBool(), !split);
    EXPECT_EQ(depth(MainTabViewModel::Channels), 2);
    // The feed stays beside the pane when split, and is covered on a phone.
    EXPECT_TRUE(waitUntil([&] { return (shown("topicChannelsView") != nullptr) == split; }));
}

TEST_F(ChannelsTabTest, TheFeedOpensATopicOnAPhone) { checkFeedOpensATopic({420, 720}); }

TEST_F(ChannelsTabTest, TheFeedOpensATopicInTheSplitPane) { checkFeedOpensATopic({1280, 800}); }

TEST_F(ChannelsTabTest, AForumFromTheChatListShowsTheBrowserOnAPhone)
{
    ASSERT_TRUE(showTabs({420, 720}));
    QQuickItem *list = chatListScreen();
    ASSERT_TRUE(list);
    QSignalSpy opened(registry(), &OpenerRegistry::opened);
    QMetaObject::invokeMethod(list, "chatActivated", Q_ARG(QVariant, QVariant(kHubChat)));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::ForumBrowser), true}));
    QQuickItem *browser = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (browser = shown("forumTopicBrowserView")) != nullptr; }))
        << depth(MainTabViewModel::Messages);
    ASSERT_TRUE(waitUntil([&] { return shown("forumTopicRow_2") != nullptr; }))
        << browser->property("selectedChatId").toLongLong();
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_TRUE(shown("forumChatRail"));
    opened.clear();
    tap("forumTopicRow_2");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Forum), true}));
    QQuickItem *forum = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (forum = shown("topicChatView")) != nullptr; }));
    EXPECT_EQ(forum->property("initialTopicId").toLongLong(), 2);
    EXPECT_EQ(depth(MainTabViewModel::Messages), 3);
    // Back to the browser, then to the list.
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown("forumTopicBrowserView") != nullptr; }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 1; }));
}

// The split window's Messages pane shows a forum in its pane: the conversation first, whatever
// the stored display mode, with a switcher to all topics; each switch is stored, and the feed's
// conversation control, the conversation's topic control and its topic sheet switch back.
TEST_F(ChannelsTabTest, TheSplitLayoutShowsAForumInItsPaneWithTheSwitcher)
{
    ASSERT_TRUE(showTabs({1280, 800}));
    QSignalSpy opened(registry(), &OpenerRegistry::opened);
    ASSERT_NO_FATAL_FAILURE(tapChatRow(QStringLiteral("Open Source Hub")));
    ASSERT_TRUE(waitUntil([&] { return shown("forumSplitPane") != nullptr; }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Forum), true}));
    ASSERT_TRUE(waitUntil([&] { return shown("forumPaneTopicsTab") != nullptr; }));
    EXPECT_FALSE(shown("topicChatView"));
    EXPECT_FALSE(shown("conversationBack"));
    EXPECT_FALSE(shown("forumTopicBrowserView"));
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);

    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    tap("forumPaneTopicsTab");
    QQuickItem *feed = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (feed = shown("topicChatView")) != nullptr; }));
    EXPECT_EQ(feed->property("initialTopicId").toLongLong(), 0);
    EXPECT_FALSE(feed->property("showBack").toBool());
    EXPECT_FALSE(shown("conversationHeader"));
    EXPECT_EQ(prefs->getString(QStringLiteral("topicGroup.displayMode")), QStringLiteral("channel"));

    // The feed's conversation control comes back to the conversation.
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    tap("topicChatConversation");
    ASSERT_TRUE(waitUntil([&] { return shown("forumPaneMessagesTab") != nullptr && !shown("topicChatView"); }));
    EXPECT_EQ(prefs->getString(QStringLiteral("topicGroup.displayMode")), QStringLiteral("chat"));
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);

    // The conversation's topic control is the topic mode of the pane, not a page over it.
    opened.clear();
    ASSERT_TRUE(waitUntil([&] { return shown("conversationTopicButton") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    tap("conversationTopicButton");
    ASSERT_TRUE(waitUntil([&] { return shown("topicChatView") != nullptr; }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::TopicMode), true}));
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);
    EXPECT_EQ(prefs->getString(QStringLiteral("topicGroup.displayMode")), QStringLiteral("channel"));

    // Opened again, the pane starts with the conversation although the mode says "channel".
    ASSERT_NO_FATAL_FAILURE(tapChatRow(QStringLiteral("Design Team")));
    ASSERT_TRUE(waitUntil([&] { return !shown("forumSplitPane") && shown("conversationHeader") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(tapChatRow(QStringLiteral("Open Source Hub")));
    ASSERT_TRUE(waitUntil([&] { return shown("forumPaneTopicsTab") != nullptr; }));
    EXPECT_FALSE(shown("topicChatView"));
}

// On a phone, a forum opened as a conversation (the mode says "chat") reaches its feed through
// the topic control, over the conversation; the feed's back control stores "chat" and returns.
TEST_F(ChannelsTabTest, TheTopicModeOfAConversationReturnsToIt)
{
    prefs->setString(QStringLiteral("topicGroup.displayMode"), QStringLiteral("chat"));
    ASSERT_TRUE(showTabs({420, 720}));
    ASSERT_NO_FATAL_FAILURE(tapChatRow(QStringLiteral("Open Source Hub")));
    ASSERT_TRUE(waitUntil([&] { return shown("conversationTopicButton") != nullptr; }))
        << depth(MainTabViewModel::Messages) << " " << (shown("conversationHeader") != nullptr);
    EXPECT_FALSE(shown("forumTopicBrowserView"));
    EXPECT_FALSE(shown("forumPaneSwitcher"));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    QSignalSpy opened(registry(), &OpenerRegistry::opened);
    tap("conversationTopicButton");
    QQuickItem *feed = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (feed = shown("topicChatView")) != nullptr; }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::TopicMode), true}));
    EXPECT_TRUE(feed->property("embedded").toBool());
    EXPECT_EQ(depth(MainTabViewModel::Messages), 3);
    EXPECT_EQ(prefs->getString(QStringLiteral("topicGroup.displayMode")), QStringLiteral("channel"));

    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    tap("topicChatBack");
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 2 && shown("conversationHeader"); }));
    EXPECT_EQ(prefs->getString(QStringLiteral("topicGroup.displayMode")), QStringLiteral("chat"));
}
