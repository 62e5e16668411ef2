#include "app/shell/split_layout_state.h"
#include "main_tab_fixture.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"
#include "support/quick_settle.h"
#include "update/app_upgrader.h"

#include <cmath>
#include <limits>

// Which layout a window size gets, and the sidebar width it shows.
TEST(SplitLayoutState, LayoutAndWidthFollowTheWindow)
{
    struct Case {
        double width, height;
        bool split;
        double sidebar;
    };
    const Case cases[] = {
        {1000, 700, true, 320}, // 0.32 * 1000 is raised to 320
        {1600, 900, true, 420}, // 512 is lowered to 420
        {1280, 800, true, 409.6}, {800, 600, true, 320}, // landscape with a shorter side of exactly 600
        {900, 900, false, 320}, // not wider than high
        {1200, 580, false, 384}, // shorter side under 600
        {420, 720, false, 280}, // too narrow for 0.55: the minimum wins
    };
    auto prefs = std::make_shared<MemoryPreferences>();
    for (const Case &c : cases) {
        SplitLayoutState state(prefs);
        state.setWindowWidth(c.width);
        state.setWindowHeight(c.height);
        EXPECT_EQ(state.isSplit(), c.split) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(state.sidebarWidth(), c.sidebar) << c.width << "x" << c.height;
    }
}

// A stored width is clamped to 280..480 when read, and shown within 0.55 of the window,
// while the chosen width stays as it was until a drag.
TEST(SplitLayoutState, StoredWidthIsClampedWhenRead)
{
    struct Case {
        QVariant stored;
        double chosen; // -1: none
        double shownAt700;
    };
    const Case cases[] = {
        {470.0, 470, 385},
        {900.0, 480, 385},
        {10.0, 280, 280},
        {300.0, 300, 300},
        {std::numeric_limits<double>::quiet_NaN(), -1, 320},
        {QStringLiteral("wide"), -1, 320}, // another type reads as none
    };
    for (const Case &c : cases) {
        auto prefs = std::make_shared<MemoryPreferences>();
        if (c.stored.typeId() == QMetaType::Double)
            prefs->setDouble(SplitLayoutState::kPreferenceKey, c.stored.toDouble());
        else
            prefs->setString(SplitLayoutState::kPreferenceKey, c.stored.toString());
        SplitLayoutState state(prefs);
        state.setWindowWidth(700);
        state.setWindowHeight(600);
        EXPECT_DOUBLE_EQ(state.chosenWidthOrNone(), c.chosen) << c.stored.toString().toStdString();
        EXPECT_DOUBLE_EQ(state.sidebarWidth(), c.shownAt700) << c.stored.toString().toStdString();
    }
    // The store keeps what it had until a drag ends.
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setDouble(SplitLayoutState::kPreferenceKey, 470);
    SplitLayoutState state(prefs);
    state.setWindowWidth(700);
    EXPECT_EQ(prefs->getDouble(SplitLayoutState::kPreferenceKey), 470.0);
}

// A drag moves from the width at its start and is pinned at 280 and at min(480, 0.55 W);
// only its end writes the store, and the next view reads it back.
TEST(SplitLayoutState, DragIsClampedAndStoredAtItsEnd)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    SplitLayoutState state(prefs);
    state.setWindowWidth(1000);
    state.setWindowHeight(700);
    state.beginDrag();
    state.dragBy(40);
    EXPECT_DOUBLE_EQ(state.sidebarWidth(), 360);
    EXPECT_FALSE(prefs->containsKey(SplitLayoutState::kPreferenceKey));
    state.dragBy(-500);
    EXPECT_DOUBLE_EQ(state.sidebarWidth(), 280);
    state.dragBy(500);
    EXPECT_DOUBLE_EQ(state.sidebarWidth(), 480);
    state.setWindowWidth(800); // 0.55 * 800 = 440
    EXPECT_DOUBLE_EQ(state.sidebarWidth(), 440);
    state.dragBy(std::nan(""));
    EXPECT_DOUBLE_EQ(state.chosenWidthOrNone(), 480);
    state.endDrag();
    EXPECT_EQ(prefs->getDouble(SplitLayoutState::kPreferenceKey), 480.0);

    SplitLayoutState next(prefs);
    next.setWindowWidth(1600);
    next.setWindowHeight(900);
    EXPECT_DOUBLE_EQ(next.sidebarWidth(), 480);
}

// The pane key: the same chat and focus keep the page; another focus message or topic mode
// starts a fresh one.
TEST(SplitLayoutState, PaneKeys)
{
    EXPECT_EQ(MainTabViewModel::chatPaneKey(5, false, std::nullopt), QStringLiteral("chat-5-false-0"));
    EXPECT_EQ(MainTabViewModel::chatPaneKey(5, true, 42), QStringLiteral("chat-5-true-42"));
    EXPECT_NE(MainTabViewModel::chatPaneKey(5, false, 42), MainTabViewModel::chatPaneKey(5, false, 43));
}

namespace {

class SplitLayoutTest : public MainTabViewTest {
protected:
    void SetUp() override { MainTabViewTest::SetUp(); }
    void TearDown() override
    {
        view.reset();
        MainTabViewTest::TearDown();
    }
    void resizeTo(QSize size)
    {
        view->resize(size);
        root()->setSize(QSizeF(size));
        QCoreApplication::processEvents();
    }
    QQuickItem *chatPage() const { return shown("chatPlacePage"); }
    QString emptyPaneText() const
    {
        QQuickItem *text = shown("splitEmptyMessage");
        return text ? text->property("text").toString() : QString();
    }
    void screenshots(const QString &name, std::initializer_list<QSize> sizes)
    {
        for (const QSize size : sizes) {
            resizeTo(size);
            ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
            shotBoth(QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height()));
        }
    }
};

} // namespace

// Across the threshold, both ways, the open chat stays the same page and the list keeps
// its place: beside it in the split layout, under it in the phone layout.
TEST_F(SplitLayoutTest, ResizingAcrossTheThresholdKeepsTheOpenChat)
{
    ASSERT_TRUE(showTabs({1280, 800}));
    EXPECT_TRUE(model->layout()->isSplit());
    ASSERT_TRUE(waitUntil([&] { return emptyPaneText() == QStringLiteral("Select a conversation"); }));
    EXPECT_TRUE(shown("splitSidebar"));
    EXPECT_TRUE(shown("tabList0"));
    screenshots(QStringLiteral("split-empty"), {{1280, 800}});

    openChat(world::kDanaChat, QStringLiteral("Dana"));
    QPointer<QQuickItem> page = chatPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] {
        auto *chat = page->property("chat").value<QObject *>();
        return chat && chat->property("initialLoadDone").toBool();
    }));
    // The chat shows in the pane beside the list, without a back button.
    EXPECT_TRUE(shown("tabList0"));
    EXPECT_FALSE(page->property("showBack").toBool());
    EXPECT_EQ(page->property("headerHeight").toReal(), 60);
    QQuickItem *pane = shown("splitDetail");
    ASSERT_TRUE(pane);
    const QRectF paneRect = pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()));
    EXPECT_GT(paneRect.left(), model->layout()->sidebarWidth());
    screenshots(QStringLiteral("split-chat"), {{1280, 800}, {1920, 1080}, {800, 600}});

    resizeTo({700, 800});
    EXPECT_FALSE(model->layout()->isSplit());
    ASSERT_TRUE(waitUntil([&] { return !shown("splitSidebar"); }));
    EXPECT_EQ(chatPage(), page.data());
    EXPECT_TRUE(page->property("showBack").toBool());
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);
    EXPECT_FALSE(shown("tabList0")); // covered by the chat
    shotBoth(QStringLiteral("phone-chat-700x800"));

    resizeTo({1280, 800});
    ASSERT_TRUE(waitUntil([&] { return shown("splitSidebar") != nullptr; }));
    EXPECT_EQ(chatPage(), page.data());
    EXPECT_TRUE(shown("tabList0"));
    EXPECT_FALSE(page->property("showBack").toBool());

    // Back in the phone layout shows the list with its bar again.
    resizeTo({700, 800});
    closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return shown("tabList0") && shown("floatingTabBar"); }));
    resizeTo({1280, 800});
    ASSERT_TRUE(waitUntil([&] { return emptyPaneText() == QStringLiteral("Select a conversation"); }));
}

// In the pane, back closes one level at a time; a tab keeps its pane while others show;
// re-selecting Messages closes the chat; another focus message starts a fresh page while
// the same chat again keeps it.
TEST_F(SplitLayoutTest, DetailPaneBackAndReselection)
{
    ASSERT_TRUE(showTabs({1280, 800}));
    openChat(world::kDanaChat, QStringLiteral("Dana"));
    QPointer<QQuickItem> page = chatPage();
    ASSERT_TRUE(page);

    // A page opened from the list (search) goes over the chat in the pane.
    QQuickItem *list = find("chatListPages");
    ASSERT_TRUE(list);
    QQuickItem *screen = list->parentItem();
    QMetaObject::invokeMethod(screen, "openSearch");
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 3; }));
    EXPECT_TRUE(shown("tabList0"));
    closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return chatPage() == page.data(); }));
    closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return emptyPaneText() == QStringLiteral("Select a conversation"); }));

    openChat(world::kDanaChat, QStringLiteral("Dana"));
    page = chatPage();
    model->select(1); // Contacts
    ASSERT_TRUE(waitUntil([&] { return emptyPaneText() == QStringLiteral("Select contact"); }));
    model->select(0);
    ASSERT_TRUE(waitUntil([&] { return chatPage() == page.data(); }));

    // The same chat again keeps its page; another focus message replaces it.
    ChatDeepLinkController::shared().openChat(world::kDanaChat, std::nullopt, QStringLiteral("Dana"));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_EQ(chatPage(), page.data());
    ChatDeepLinkController::shared().openChat(world::kDanaChat, 42, QStringLiteral("Dana"));
    ASSERT_TRUE(waitUntil([&] { return chatPage() && chatPage() != page.data(); }));
    EXPECT_EQ(chatPage()->property("focusMessageId").toLongLong(), 42);
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);

    const int scrolls = model->chatListController()->scrollRequests();
    model->select(0);
    ASSERT_TRUE(waitUntil([&] { return emptyPaneText() == QStringLiteral("Select a conversation"); }));
    EXPECT_EQ(model->chatListController()->scrollRequests(), scrolls + 1);
}

// Dragging the divider widens the sidebar, and the width comes back in the next view.
TEST_F(SplitLayoutTest, SidebarDragPersistsAcrossRestarts)
{
    ASSERT_TRUE(showTabs({1280, 800}));
    const double before = model->layout()->sidebarWidth();
    QQuickItem *handle = shown("sidebarHandle");
    ASSERT_TRUE(handle);
    const QPoint start = centreOf(handle);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(view.get(), start + QPoint(step * 10, 0));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(50, 0));
    EXPECT_DOUBLE_EQ(model->layout()->sidebarWidth(), before + 50);
    EXPECT_EQ(prefs->getDouble(SplitLayoutState::kPreferenceKey), before + 50);
    EXPECT_DOUBLE_EQ(shown("splitSidebar")->width(), before + 50);

    // A new main view over the same store.
    view.reset();
    model.reset();
    view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    ASSERT_TRUE(showTabs({1280, 800}));
    EXPECT_DOUBLE_EQ(shown("splitSidebar")->width(), before + 50);
}

// Arrow keys walk the chats in the split layout with the keyboard left on the list; Enter
// hands it to the open chat's composer.
TEST_F(SplitLayoutTest, ArrowKeysWalkTheChatsBesideTheList)
{
    ASSERT_TRUE(showTabs({1280, 800}));
    root()->forceActiveFocus();
    key(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return chatPage() != nullptr; }));
    const qint64 first = chatPage()->property("chatId").toLongLong();
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get())); // the composer asks for the focus after it loads
    EXPECT_FALSE(model->isInTextField(view->activeFocusItem()));
    key(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return chatPage() && chatPage()->property("chatId").toLongLong() != first; }));
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    key(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return chatPage() && chatPage()->property("chatId").toLongLong() == first; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->isInTextField(view->activeFocusItem()); }));
    EXPECT_EQ(chatPage()->property("chatId").toLongLong(), first);

    // After arrows, a click into the composer keeps the keyboard there.
    root()->forceActiveFocus();
    key(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return chatPage() && chatPage()->property("chatId").toLongLong() != first; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    ASSERT_FALSE(model->isInTextField(view->activeFocusItem()));
    tap("composerField");
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_TRUE(model->isInTextField(view->activeFocusItem()));
}

// The update alert and the feature sheet come up over the split layout; a feature tile
// closes the sheet and opens its page in the shown tab.
TEST_F(SplitLayoutTest, PromptsShowOverTheMainView)
{
    LoopbackHttpServer server;
    server.respond("/appcast.xml",
                   {200,
                    "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
                    "<title>Vesk 0.2</title><link>https://example.org/vesk/0.2</link>"
                    "<description>Quicker start and a wider sidebar.</description>"
                    "<sparkle:version>0.2.0</sparkle:version></item></channel></rss>",
                    "application/rss+xml"});
    QList<QUrl> opened;
    AppUpgrader::Config config;
    config.feedUrl = QUrl(server.baseUrl() + QStringLiteral("/appcast.xml"));
    config.installedVersion = QStringLiteral("0.1.0");
    config.prefs = prefs;
    config.openUrl = [&](const QUrl &url) { opened << url; };
    AppUpgrader::instance().configure(config);
    Preferences::setShared(prefs);

    ASSERT_TRUE(showTabs({1280, 800}));
    awaitTask(AppUpgrader::instance().check());
    ASSERT_TRUE(waitUntil([&] { return shown("updateButton") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get())); // the popup's opening
    shotBoth(QStringLiteral("update-alert-1280x800"));
    // Escape means later; once the pause is over the alert comes back.
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !AppUpgrader::instance().alertShown() && !shown("updateButton"); }));
    EXPECT_TRUE(prefs->containsKey(AppUpgrader::kRemindAfterKey));
    prefs->setInt(AppUpgrader::kRemindAfterKey, 0);
    awaitTask(AppUpgrader::instance().check());
    ASSERT_TRUE(waitUntil([&] { return shown("updateButton") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    tap("updateButton");
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/vesk/0.2"))});
    ASSERT_TRUE(waitUntil([&] { return !AppUpgrader::instance().alertShown(); }));

    FakeClock clock;
    model->startPrompts(root());
    ASSERT_TRUE(waitUntil([&] { return shown("featureTile_proxy") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    shotBoth(QStringLiteral("feature-sheet-1280x800"));
    tap("featureTile_proxy");
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 2; }));
    EXPECT_EQ(prefs->getBool(GrowthFeaturesPrompt::kSeenKey), true);
    EXPECT_FALSE(shown("growthFeaturesSheet"));
    AppUpgrader::instance().configure({});
    Preferences::setShared(nullptr);
}
