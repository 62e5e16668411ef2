// The Moments tab in the main view: its hub leads to the feed, the stories (whose rows open
// the viewer over the window), music and videos; the read-later entries reach their screens.
#include "app/shell/opener_registry.h"
#include "main_tab_fixture.h"
#include "read_later/read_later_store.h"

namespace {

// Both window widths run through one shared routine, so the phone and split layouts are held to
// the same steps and differ only where the routine branches on width.
class MomentsTabTest : public MainTabViewTest {
protected:
    // Looks the registry up by object name in the loaded tree on each call, so the tabs must be
    // shown first.
    OpenerRegistry *registry() const { return root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry")); }
    // Brings the tab up and returns its hub once it is visible and at rest. The EXPECT checks do
    // not stop the method, and a null result means the tabs or the hub did not appear, so callers
    // assert on the pointer before tapping anything.
    QQuickItem *showMoments(QSize size)
    {
        if (!showTabs(size))
            return nullptr;
        key(Qt::Key_3, Qt::ControlModifier); // Moments: position 2 with Channels hidden
        EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Moments);
        QQuickItem *hub = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (hub = shown("momentsHub")) != nullptr; }));
        EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
        return hub;
    }
    void checkHubRows(QSize size);
};

} // namespace

// Visits each row in turn and relies on the hub being reachable again after every target. It
// returns void because the ASSERT macros leave by a plain return, which a method with a result
// could not compile.
void MomentsTabTest::checkHubRows(QSize size)
{
    {
        ASSERT_TRUE(showMoments(size));
        // The two sizes in use fall on either side of this limit: 420 gives the stacked phone
        // layout, 1280 the split one.
        const bool split = size.width() > 800;
        QSignalSpy opened(registry(), &OpenerRegistry::opened);
        ASSERT_TRUE(waitUntil([&] { return shown("momentsHintText") != nullptr; }));

        tap("momentsFeedRow");
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::ChannelFeed), true}));
        QQuickItem *feed = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (feed = shown("channelFeedView")) != nullptr; }));
        EXPECT_EQ(depth(MainTabViewModel::Moments), 2);
        // A back control only where it leads back to the hub.
        EXPECT_EQ(findShown(feed, QStringLiteral("backButton")) != nullptr, !split);
        // On a phone the target covers the hub, so Escape has to return to it before the next row
        // can be tapped. In the split layout the hub stays beside the pane and no key is sent.
        if (!split)
            key(Qt::Key_Escape);
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));

        const struct {
            const char *row;
            int tab;
        } media[] = {{"momentsMusicRow", 5}, {"momentsVideosRow", 4}};
        for (const auto &m : media) {
            SCOPED_TRACE(m.row);
            // Drops the record of the previous opening, so the size check below counts this tap
            // alone.
            opened.clear();
            tap(m.row);
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::SharedMedia), true}));
            QQuickItem *page = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (page = shown("sharedMediaView")) != nullptr; }));
            EXPECT_EQ(page->property("chatId").toLongLong(), 0);
            EXPECT_EQ(page->property("initialTab").toInt(), m.tab);
            EXPECT_TRUE(page->property("hideTabs").toBool());
            // In the split layout each target replaces the last one in the pane.
            EXPECT_EQ(depth(MainTabViewModel::Moments), 2);
            if (!split)
                key(Qt::Key_Escape);
            ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        }

        tap("momentsStoriesRow");
        QQuickItem *stories = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (stories = shown("storiesView")) != nullptr; }));
        EXPECT_EQ(stories->property("showBack").toBool(), !split);
        ASSERT_TRUE(waitUntil([&] { return shown(qPrintable(QStringLiteral("storyRow_%1").arg(world::kDanaChat))); }));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        // The last media row left its record in the spy; without this the count after the story
        // tap would be off.
        opened.clear();
        tap(qPrintable(QStringLiteral("storyRow_%1").arg(world::kDanaChat)));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Stories), true}));
        QQuickItem *viewer = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (viewer = shown("storyViewer")) != nullptr; }));
        // The viewer must receive the ids of the tapped chat's stories in this order, since list
        // equality compares positions too.
        EXPECT_EQ(viewer->property("storyIds").toList(), (QVariantList{5, 7}));
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return shown("storyViewer") == nullptr; }));
    }
}

TEST_F(MomentsTabTest, TheHubsRowsReachTheirTargetsOnAPhone) { checkHubRows({420, 720}); }

TEST_F(MomentsTabTest, TheHubsRowsReachTheirTargetsInTheSplitPane) { checkHubRows({1280, 800}); }

// Follows one message from saving to reopening: the entry is saved through the registry, shown as
// a card in the inbox, and tapping that card asks for the chat and marks the item read.
TEST_F(MomentsTabTest, SavingFromAConversationReachesTheInboxWhichOpensTheMessage)
{
    // The store is shared by the whole process, so it is bound to this test's preferences here and
    // unbound at the end.
    ReadLaterStore::shared().initialize(prefs);
    ASSERT_TRUE(showTabs({420, 720}));
    openChat(world::kDanaChat, QStringLiteral("Dana"));
    QQuickItem *conversation = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (conversation = shown("chatPlacePage")) != nullptr; }));
    const qint64 last = fakeTd().world().history(world::kDanaChat).last().value("id").toInteger();
    QSignalSpy opened(registry(), &OpenerRegistry::opened);
    EXPECT_TRUE(registry()->open(OpenerRegistry::ReadLater, conversation, {world::kDanaChat, last}));
    // The save is polled for rather than read at once, and the inbox is opened only after the
    // store holds the message.
    ASSERT_TRUE(waitUntil([&] { return ReadLaterStore::shared().contains(world::kDanaChat, last); }));

    ASSERT_TRUE(registry()->open(OpenerRegistry::ReadLaterInbox, conversation, {}));
    QQuickItem *card = nullptr;
    // The card's name joins chat and message id with a colon, so chat 12 and message 34 would give
    // readLaterCard_12:34.
    const QString name = QStringLiteral("readLaterCard_%1:%2").arg(world::kDanaChat).arg(last);
    ASSERT_TRUE(waitUntil([&] { return (card = shown(qPrintable(name))) != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    // Saving and opening the inbox went through the same registry, so their records are removed
    // before the card is tapped.
    opened.clear();
    tap(qPrintable(name));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Chat), true}));
    EXPECT_TRUE(ReadLaterStore::shared().items().first().read);
    ReadLaterStore::shared().initialize(nullptr);
}
