// The Channels tab in the main view: its feed across forums opens a topic in the forum's
// post feed (pushed on a phone, in the pane when split), and a forum opened from the chat
// list on a phone shows the topic browser, whose topics open the same way.
#include "app/shell/opener_registry.h"
#include "main_tab_fixture.h"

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

TEST_F(ChannelsTabTest, TheSplitLayoutOpensAForumFromTheListInThePane)
{
    ASSERT_TRUE(showTabs({1280, 800}));
    QQuickItem *list = chatListScreen();
    ASSERT_TRUE(list);
    QSignalSpy opened(registry(), &OpenerRegistry::opened);
    QMetaObject::invokeMethod(list, "chatActivated", Q_ARG(QVariant, QVariant(kHubChat)));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Forum), true}));
    ASSERT_TRUE(waitUntil([&] { return shown("topicChatView") != nullptr; }));
    EXPECT_FALSE(shown("forumTopicBrowserView"));
}
