#include "app/shell/opener_registry.h"
#include "components/client_context.h"
#include "main_tab_fixture.h"
#include "support/quick_settle.h"
#include "support/quick_view.h"

#include <QSignalSpy>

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
    EXPECT_TRUE(shown("chatPlacePage")
                    ->findChild<QQuickItem *>("conversationTitle")
                    ->property("text")
                    .toString()
                    .startsWith("Dana"));
    key(Qt::Key_2, Qt::ControlModifier); // Contacts: position 1 with Channels hidden
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Contacts);
    EXPECT_EQ(model->builtTabs(), (QList<int>{0, 2}));
    ASSERT_TRUE(navigator(MainTabViewModel::Contacts));
    key(Qt::Key_4, Qt::ControlModifier); // no fourth visible tab
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Contacts);
    shotBoth(QStringLiteral("main-tabs-contacts"));
    // Escape on a tab's first page changes nothing.
    key(Qt::Key_Escape);
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Contacts);
    const int scrolls = model->chatListController()->scrollRequests();
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get())); // the bar's selection animation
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
    ASSERT_TRUE(waitUntil([&] {
        return shown("chatPlacePage") && shown("chatPlacePage")->property("chatId").toLongLong() == world::kDanaChat;
    }));
    EXPECT_EQ(model->selectedIndex(), MainTabViewModel::Messages);
    // The earlier chat's place was replaced, not stacked under it.
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);
    EXPECT_TRUE(shown("chatPlacePage")->property("focusMessageId").isNull());
}

// Chat information opens over the conversation that asks for it; its entries reach the
// shell's openers, which show a fallback for screens that are not here yet.
TEST_F(MainTabViewTest, ChatInfoOpensOverTheConversationAndItsEntriesReachTheOpeners)
{
    ASSERT_TRUE(showTabs());
    ClientContext::install(*view->engine(), client.get());
    auto *registry = root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
    ASSERT_TRUE(registry);
    openChat(world::kHikersChat, QStringLiteral("Weekend Hikers"));
    QQuickItem *conversation = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (conversation = shown("chatPlacePage")) != nullptr; }));
    // What the conversation's header asks for.
    QSignalSpy opened(registry, &OpenerRegistry::opened);
    ASSERT_TRUE(QMetaObject::invokeMethod(conversation, "openChatInfo"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::ChatInfo), true}));
    EXPECT_EQ(depth(MainTabViewModel::Messages), 3);
    QQuickItem *info = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (info = quicktest::findIn(view->contentItem(), QStringLiteral("chatInfoPage"))) != nullptr; }));
    EXPECT_EQ(info->property("chatId").toLongLong(), world::kHikersChat);
    EXPECT_EQ(info->property("conversation").value<QQuickItem *>(), conversation);

    const struct {
        const char *entry;
        OpenerRegistry::Target target;
    } later[] = {
        {"openMembers", OpenerRegistry::ChatMembers}, {"openAddMembers", OpenerRegistry::AddMembers},
        {"openSummary", OpenerRegistry::Summary},     {"openQrCode", OpenerRegistry::QrCode},
        {"openFolders", OpenerRegistry::ChatFolders}, {"openManagement", OpenerRegistry::GroupManagement},
    };
    for (const auto &c : later) {
        SCOPED_TRACE(c.entry);
        opened.clear();
        ASSERT_TRUE(QMetaObject::invokeMethod(info, c.entry));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), (QVariantList{int(c.target), false}));
    }
    opened.clear();
    ASSERT_TRUE(
        QMetaObject::invokeMethod(info, "openSharedMedia", Q_ARG(int, 1), Q_ARG(QString, "chatInfoGroupFiles")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::SharedMedia), false}));
    // Searching the history goes back to the conversation and opens its search bar.
    opened.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(info, "openChatSearch"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::ChatSearch), true}));
    EXPECT_EQ(depth(MainTabViewModel::Messages), 2);
}

// The Contacts tab fills its place; its rows, its add button and the chat list's plus menu
// reach the chat, profile, find-people and creation entries.
TEST_F(MainTabViewTest, TheContactsTabAndThePlusMenuReachTheirScreens)
{
    ASSERT_TRUE(showTabs());
    auto *registry = root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
    ASSERT_TRUE(registry);
    for (auto target : {OpenerRegistry::FindPeople, OpenerRegistry::CreateGroup, OpenerRegistry::CreateChannel})
        EXPECT_TRUE(registry->hasTarget(target)) << OpenerRegistry::targetName(target).toStdString();
    key(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(model->selectedIndex(), MainTabViewModel::Contacts);
    QQuickItem *contacts = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (contacts = shown("contactsView")) != nullptr && shown("contactsRow"); }));
    QSignalSpy opened(registry, &OpenerRegistry::opened);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    tap("contactsAddButton");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::FindPeople), true}));
    ASSERT_TRUE(waitUntil([&] { return shown("findPeopleView") != nullptr; }));
    EXPECT_EQ(depth(MainTabViewModel::Contacts), 2);
    // Its tiles lead to the creation pages on the same navigator.
    opened.clear();
    ASSERT_TRUE(waitUntil([&] { return shown("findPeopleTile0") != nullptr; }));
    ASSERT_TRUE(QMetaObject::invokeMethod(shown("findPeopleView"), "createGroup"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::CreateGroup), true}));
    ASSERT_TRUE(waitUntil([&] { return shown("contactPickerView") != nullptr; }));
    EXPECT_EQ(depth(MainTabViewModel::Contacts), 3);
    closeTopPage();
    opened.clear();
    ASSERT_TRUE(waitUntil([&] { return shown("findPeopleTile1") != nullptr; }));
    ASSERT_TRUE(QMetaObject::invokeMethod(shown("findPeopleView"), "createChannel"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::CreateChannel), true}));
    ASSERT_TRUE(waitUntil([&] { return shown("createChannelView") != nullptr; }));
    closeTopPage();
    closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Contacts) == 1; }));

    // A friend's row asks for the profile; a group's opens its chat on the tab.
    opened.clear();
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    tap("contactsRow");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().at(0).toInt(), int(OpenerRegistry::Profile));
    tap("contactsSegment1");
    ASSERT_TRUE(waitUntil([&] { return shown("contactsRow") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    tap("contactsRow");
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Contacts) == 2 && shown("chatPlacePage"); }));
    closeTopPage();

    // The chat list's plus menu: each entry opens its screen, none its placeholder.
    key(Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(model->selectedIndex(), MainTabViewModel::Messages);
    const struct {
        int entry;
        OpenerRegistry::Target target;
        const char *page;
    } entries[] = {{0, OpenerRegistry::CreateGroup, "createGroupStartView"},
                   {1, OpenerRegistry::CreateChannel, "createChannelView"},
                   {2, OpenerRegistry::FindPeople, "findPeopleView"}};
    for (const auto &c : entries) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(waitUntil([&] { return shown("plusButton") != nullptr; }));
        // The chat list screen: the list's nearest parent with the plus menu's action.
        QQuickItem *screen = quicktest::findIn(view->contentItem(), QStringLiteral("chatList"));
        while (screen && screen->metaObject()->indexOfMethod("openCreatePlace(QVariant)") < 0)
            screen = screen->parentItem();
        ASSERT_TRUE(screen);
        opened.clear();
        const char *keys[] = {"chatListCreateGroup", "chatListCreateChannel", "chatListAddFriendOrGroup"};
        ASSERT_TRUE(
            QMetaObject::invokeMethod(screen, "openCreatePlace", Q_ARG(QVariant, QString::fromLatin1(keys[c.entry]))));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), (QVariantList{int(c.target), true}));
        ASSERT_TRUE(waitUntil([&] { return shown(c.page) != nullptr; }));
        EXPECT_FALSE(shown("createPlaceHeader"));
        closeTopPage();
        ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 1; }));
    }
}
