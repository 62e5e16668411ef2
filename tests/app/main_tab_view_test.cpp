#include "app/main_tab_view_model.h"
#include "app/td_client_providers.h"
#include "auth/api_credentials_config.h"
#include "chats/chat_list_controller.h"
#include "components/view_fixture.h"
#include "desktop/unread_badge_model.h"
#include "notifications/chat_deep_link_controller.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "td_objects.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QQuickItem>
#include <QTemporaryDir>

namespace {

// The main tab view over the scripted world, in a window of its own.
class MainTabViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        fakeTd().world().load(standardWorld());
        ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
        client = std::make_unique<TdClient>(TdClientProviders::options(prefs, dir.path()));
        awaitTask(client->start());
        ASSERT_TRUE(waitUntil([&] { return client->unreadCountsForActiveSlot().messageCount > 0; }));
        unread = std::make_unique<UnreadBadgeModel>(client.get());
        unread->start();
        ChatDeepLinkController::shared().consumePending();
    }

    void TearDown() override
    {
        view.reset();
        model.reset();
        ChatDeepLinkController::shared().consumePending();
        client->shutdown();
        ViewTest::TearDown();
    }

    QQuickItem *showTabs(QSize size = {420, 720})
    {
        model = std::make_unique<MainTabViewModel>(client.get());
        model->setDisplay(display.get());
        model->setTheme(theme.get());
        model->setUnread(unread.get());
        auto *component = new QQmlComponent(view->engine(), view.get());
        component->setData("import Vesk.App\nMainTabView {}", QUrl(QStringLiteral("qrc:/test/Tabs.qml")));
        if (!component->isReady()) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        auto *item = qobject_cast<QQuickItem *>(
            component->createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model.get())}}));
        if (!item) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        view->setContent(QUrl(), component, item);
        view->resize(size);
        item->setSize(QSizeF(size));
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return item;
    }

    QQuickItem *root() const { return view->rootObject(); }
    void closeTopPage()
    {
        QVariant nothingLeft;
        QMetaObject::invokeMethod(root(), "onWillPop", Q_RETURN_ARG(QVariant, nothingLeft));
    }
    QObject *navigator(int index) const
    {
        QVariant result;
        QMetaObject::invokeMethod(root(), "navigatorOf", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, index));
        return result.value<QObject *>();
    }
    int depth(int index) const
    {
        QObject *nav = navigator(index);
        return nav ? nav->property("depth").toInt() : 0;
    }
    // The shown item of that name (the tab bar of the shown tab, not a hidden one's).
    QQuickItem *shown(const char *name) const
    {
        return findShown(view->contentItem(), QString::fromLatin1(name));
    }
    static QQuickItem *findShown(QQuickItem *item, const QString &name)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findShown(child, name))
                return found;
        }
        return nullptr;
    }
    void tap(const char *name)
    {
        QQuickItem *item = shown(name);
        ASSERT_TRUE(item) << name;
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), Qt::Key(key), modifiers);
    }
    void openChat(qint64 chatId, const QString &title)
    {
        ChatDeepLinkController::shared().openChat(chatId, std::nullopt, title);
        ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 2; }));
    }

    QTemporaryDir dir;
    std::unique_ptr<TdClient> client;
    std::unique_ptr<UnreadBadgeModel> unread;
    std::unique_ptr<MainTabViewModel> model;
};

} // namespace

// Tabs are chosen by position among the visible ones; a tab's page is made on its first
// selection and keeps its pages while other tabs show.
TEST_F(MainTabViewTest, TabsSwitchByPositionAndKeepTheirNavigators)
{
    ASSERT_TRUE(showTabs());
    EXPECT_EQ(model->visibleIndexes(), (QList<int>{0, 2, 3}));
    EXPECT_EQ(model->builtTabs(), QList<int>{0});
    EXPECT_FALSE(navigator(MainTabViewModel::Contacts));
    ASSERT_TRUE(waitUntil([&] { return shown("tabBadge") && shown("tabBadge")->width() > 0; }));
    shotBoth(QStringLiteral("main-tabs-messages"));

    // A chat's place covers the bar; the other tabs do not touch it.
    openChat(world::kDanaChat, QStringLiteral("Dana"));
    ASSERT_TRUE(waitUntil([&] { return shown("chatPlacePage") && !shown("floatingTabBar"); }));
    EXPECT_TRUE(shown("chatPlacePage")->findChild<QQuickItem *>("conversationTitle")->property("text").toString().startsWith("Dana"));
    key(Qt::Key_2, Qt::ControlModifier);  // Contacts: position 1 with Channels hidden
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Contacts);
    EXPECT_EQ(model->builtTabs(), (QList<int>{0, 2}));
    ASSERT_TRUE(navigator(MainTabViewModel::Contacts));
    key(Qt::Key_4, Qt::ControlModifier);  // no fourth visible tab
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Contacts);
    shotBoth(QStringLiteral("main-tabs-contacts"));
    // Escape on a tab's first page changes nothing.
    key(Qt::Key_Escape);
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Contacts);
    const int scrolls = model->chatListController()->scrollRequests();
    QTest::qWait(250);  // the bar's selection animation
    tap("tabEntry0");
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Messages);
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);
    EXPECT_EQ(model->chatListController()->scrollRequests(), scrolls + 1);
    EXPECT_TRUE(model->chatListController()->scrollToFirstUnread());

    // Escape closes the top page; then the list is back, with its bar.
    key(Qt::Key_Escape);
    EXPECT_EQ(depth(MainTabViewModel::Messages), 1);
    ASSERT_TRUE(waitUntil([&] { return shown("floatingTabBar") != nullptr; }));

    // Selecting Messages again pops its navigator to the list and asks for a scroll.
    openChat(world::kDanaChat, QStringLiteral("Dana"));
    model->select(0);
    EXPECT_EQ(depth(MainTabViewModel::Messages), 1);
    EXPECT_EQ(model->chatListController()->scrollRequests(), scrolls + 2);
}

// A tab switched off while selected gives way to the last visible tab, its page discarded;
// switching the Channels tab on moves positions.
TEST_F(MainTabViewTest, HidingTheSelectedTabFallsBackAndDiscardsItsPage)
{
    ASSERT_TRUE(showTabs());
    model->select(2);
    ASSERT_EQ(model->selectedIndex(), MainTabViewModel::Moments);
    ASSERT_TRUE(navigator(MainTabViewModel::Moments));
    display->setShowMomentsTab(false);
    EXPECT_EQ(model->selectedPosition(), 1);
    EXPECT_FALSE(model->builtTabs().contains(MainTabViewModel::Moments));
    EXPECT_FALSE(navigator(MainTabViewModel::Moments));
    ASSERT_TRUE(waitUntil([&] { return model->selectedIndex() == MainTabViewModel::Contacts; }));

    display->setShowChannelsTab(true);
    EXPECT_EQ(model->visibleIndexes(), (QList<int>{0, 1, 2}));
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Channels);
    shot(QStringLiteral("main-tabs-channels"));
}

// Arrow keys and Enter reach the chat list only on the Messages tab and outside text
// fields; Ctrl+F goes to Messages and opens search; zoom steps stay within their range.
TEST_F(MainTabViewTest, KeyboardCommands)
{
    ASSERT_TRUE(showTabs());
    ChatListController *list = model->chatListController();
    // Down opens the first chat, whose composer takes the focus: arrows then edit text.
    key(Qt::Key_Down);
    EXPECT_EQ(list->navigateRequests(), 1);
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 2; }));
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_EQ(list->navigateRequests(), 1);
    EXPECT_EQ(list->activateRequests(), 0);
    // Back on the list, Enter opens the selected chat and Up the one above it.
    const auto backToList = [&] {
        closeTopPage();
        return waitUntil([&] { return depth(MainTabViewModel::Messages) == 1; });
    };
    ASSERT_TRUE(backToList());
    root()->forceActiveFocus();
    key(Qt::Key_Return);
    EXPECT_EQ(list->activateRequests(), 1);
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 2; }));
    ASSERT_TRUE(backToList());
    root()->forceActiveFocus();
    key(Qt::Key_Up);
    EXPECT_EQ(list->navigateRequests(), 2);
    EXPECT_EQ(list->navigateDelta(), -1);
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 2; }));
    ASSERT_TRUE(backToList());
    root()->forceActiveFocus();

    auto *field = new QQmlComponent(view->engine());
    field->setData("import QtQuick\nTextInput { width: 100; height: 20 }", QUrl());
    auto *input = qobject_cast<QQuickItem *>(field->create());
    ASSERT_TRUE(input);
    input->setParentItem(root());
    input->forceActiveFocus();
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(list->navigateRequests(), 2);
    EXPECT_EQ(list->activateRequests(), 1);
    delete input;
    delete field;

    model->select(1);
    root()->forceActiveFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(list->navigateRequests(), 2);
    const int scrolls = list->scrollRequests();
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Messages);
    EXPECT_EQ(list->openSearchRequests(), 1);
    EXPECT_EQ(list->scrollRequests(), scrolls);

    theme->setInterfaceScale(1.45);
    key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(theme->interfaceScale(), 1.5);
    key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(theme->interfaceScale(), 1.4);
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(theme->interfaceScale(), 1.0);
}

// The Messages badge shows the count of the chosen mode, only from 1 up, and follows new
// messages; pulling it off asks the chat list to mark everything read.
TEST_F(MainTabViewTest, TheMessagesBadgeFollowsTheCounts)
{
    ASSERT_TRUE(showTabs());
    const TdUnreadCounts counts = client->unreadCountsForActiveSlot();
    EXPECT_EQ(model->badgeCount(), counts.messageCount);
    display->setUnreadBadgeMode(UnreadBadgeMode::Chats);
    EXPECT_EQ(model->badgeCount(), counts.chatCount);
    QQuickItem *badge = shown("tabBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->property("count").toInt(), counts.chatCount);
    EXPECT_FALSE(shown("tabEntry1")->findChild<QQuickItem *>("tabBadge")->isVisible());

    fakeTd().world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana),
                                         td::textContent(td::formattedText(QStringLiteral("One more"))));
    display->setUnreadBadgeMode(UnreadBadgeMode::Messages);
    ASSERT_TRUE(waitUntil([&] { return model->badgeCount() == counts.messageCount + 1; }));
    EXPECT_EQ(badge->property("count").toInt(), counts.messageCount + 1);

    // A pull of more than 46 clears.
    const QPoint start = centreOf(badge->findChild<QQuickItem *>("badgeBody"));
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(view.get(), start + QPoint(step * 12, -step * 4));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(72, -24));
    EXPECT_EQ(model->chatListController()->markAllReadRequests(), 1);
}

// A chat requested before the view existed opens once the view is up, in the Messages tab,
// whichever tab was shown.
TEST_F(MainTabViewTest, OpensRequestedChatsInTheMessagesTab)
{
    ChatDeepLinkController::shared().openChat(world::kEliChat, 42, QStringLiteral("Eli"));
    ASSERT_TRUE(showTabs());
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 2; }));
    QQuickItem *page = shown("chatPlacePage");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->property("chatId").toLongLong(), world::kEliChat);
    EXPECT_EQ(page->property("focusMessageId").toLongLong(), 42);
    EXPECT_FALSE(ChatDeepLinkController::shared().hasPending());

    model->select(1);
    ChatDeepLinkController::shared().openChat(world::kDanaChat, std::nullopt, QStringLiteral("Dana"));
    ASSERT_TRUE(waitUntil([&] { return shown("chatPlacePage") && shown("chatPlacePage")->property("chatId").toLongLong() == world::kDanaChat; }));
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Messages);
    // The earlier chat's place was replaced, not stacked under it.
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);
    EXPECT_TRUE(shown("chatPlacePage")->property("focusMessageId").isNull());
}
