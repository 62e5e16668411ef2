#include "app/shell/opener_registry.h"
#include "chat/conversation/chat_view_model.h"
#include "chat/media/video_session.h"
#include "components/client_context.h"
#include "components/drawer_controller.h"
#include "components/toast.h"
#include "l10n/app_strings.h"
#include "main_tab_fixture.h"
#include "support/decoy_lock.h"
#include "support/qml_warning_guard.h"
#include "support/quick_settle.h"
#include "support/quick_view.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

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

// Escape while the split video pane is up closes the pane's video; the chat beside it stays
// until the next Escape. Keys from inside the view and from the window alike.
TEST_F(MainTabViewTest, EscapeClosesTheSplitVideoBeforeTheChat)
{
    ASSERT_TRUE(showTabs());
    for (const bool fromWindow : {false, true}) {
        SCOPED_TRACE(fromWindow ? "from the window" : "from the view");
        openChat(world::kDanaChat, QStringLiteral("Dana"));
        if (fromWindow)
            view->contentItem()->forceActiveFocus();
        QPointer<VideoSession> session = VideoSession::make({world::kDanaChat, 1, 4242, 0, 1280, 720, false});
        VideoSplitController::instance().setSession(session);
        key(Qt::Key_Escape);
        EXPECT_EQ(VideoSplitController::instance().session(), nullptr);
        EXPECT_EQ(depth(MainTabViewModel::Messages), 2);
        key(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 1; }));
    }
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

// Opened with the decoy PIN the Messages badge shows no count, new messages included.
TEST_F(MainTabViewTest, TheMessagesBadgeCountsNothingInTheDecoyState)
{
    FakeDecoyState decoy;
    unread->setDecoyState(&decoy);
    ASSERT_TRUE(showTabs());
    QQuickItem *badge = shown("tabBadge");
    ASSERT_TRUE(badge);
    const int before = client->unreadCountsForActiveSlot().messageCount;
    ASSERT_EQ(badge->property("count").toInt(), before);
    decoy.set(true);
    EXPECT_EQ(model->badgeCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return !shown("tabBadge"); }));
    fakeTd().world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana),
                                         td::textContent(td::formattedText(QStringLiteral("Unseen"))));
    ASSERT_TRUE(waitUntil([&] { return client->unreadCountsForActiveSlot().messageCount == before + 1; }));
    EXPECT_EQ(model->badgeCount(), 0);
    EXPECT_FALSE(shown("tabBadge"));
    decoy.set(false);
    ASSERT_TRUE(waitUntil([&] { return shown("tabBadge"); }));
    EXPECT_EQ(shown("tabBadge")->property("count").toInt(), before + 1);
    unread->setDecoyState(nullptr);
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

// A chat opened from its row shows the row's last message at once, before the chat or any
// of its history arrives.
TEST_F(MainTabViewTest, AChatOpenedFromItsRowShowsItsLastMessageAtOnce)
{
    fakeTd().neverAnswer(QStringLiteral("getChatHistory"));
    fakeTd().neverAnswer(QStringLiteral("getChat"));
    ASSERT_TRUE(showTabs());
    QQuickItem *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
            if (!item || !item->isVisible())
                return nullptr;
            if (item->objectName() == u"chatTitle" && item->property("text").toString() == u"Dana Cole")
                return item;
            for (QQuickItem *child : item->childItems()) {
                if (QQuickItem *found = find(child))
                    return found;
            }
            return nullptr;
        };
        return (row = find(view->contentItem())) != nullptr;
    }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(row));
    QQuickItem *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = shown("chatPlacePage");
        return page && page->property("chatId").toLongLong() == world::kDanaChat;
    }));
    auto *chat = page->property("chat").value<ChatViewModel *>();
    ASSERT_TRUE(chat);
    const qint64 last = fakeTd().world().history(world::kDanaChat).last()["id"].toInteger();
    EXPECT_TRUE(waitUntil([&] { return chat->messageById(last) != nullptr; })) << "the row's message is not shown";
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
    // The shown conversation holds the tab bar down.
    auto *tabBar = root()->property("tabBar").value<TabBarVisibility *>();
    ASSERT_TRUE(tabBar);
    EXPECT_TRUE(waitUntil([&] { return tabBar->chatSuppressions() == 1; }));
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
    // The tab bar's state follows each navigator's depth.
    EXPECT_EQ(tabBar->depthOf(MainTabViewModel::Messages), 3);

    // The members list and adding members open their pages over chat information.
    const struct {
        const char *entry;
        const char *page;
    } pages[] = {
        {"openMembers", "chatMembersView"}, {"openAddMembers", "addMembersView"}, {"openChatSearch", "chatSearchView"}};
    for (const auto &c : pages) {
        SCOPED_TRACE(c.entry);
        opened.clear();
        ASSERT_TRUE(QMetaObject::invokeMethod(info, c.entry));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened.first().at(1).toBool());
        EXPECT_EQ(depth(MainTabViewModel::Messages), 4);
        QQuickItem *page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = shown(c.page)) != nullptr; }));
        EXPECT_EQ(page->property("chatId").toLongLong(), world::kHikersChat);
        closeTopPage();
        ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 3; }));
    }

    // The summary sheet over the page.
    opened.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(info, "openSummary"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Summary), true}));
    ASSERT_TRUE(waitUntil([&] { return shown("rangeChip0") != nullptr; }));
    // Its Forward asks the window, which shows the chat picker over it.
    QObject *sheet = view->findChild<QObject *>(QStringLiteral("summarySheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QMetaObject::invokeMethod(sheet, "forwardRequested"));
    ASSERT_TRUE(waitUntil([&] { return shown("chatPickerRow") != nullptr; }));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(shown("chatPickerRow")));
    ASSERT_TRUE(waitUntil([&] { return shown("chatPickerPage") == nullptr; }));
    ASSERT_TRUE(QMetaObject::invokeMethod(sheet, "close"));
    ASSERT_TRUE(waitUntil([&] { return shown("rangeChip0") == nullptr; }));
    opened.clear();
    ASSERT_TRUE(
        QMetaObject::invokeMethod(info, "openSharedMedia", Q_ARG(int, 1), Q_ARG(QString, "chatInfoGroupFiles")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::SharedMedia), true}));
    {
        // The group's files, over chat information, on their one tab.
        QQuickItem *media = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (media = shown("sharedMediaView")) != nullptr; }));
        EXPECT_EQ(media->property("chatId").toLongLong(), world::kHikersChat);
        EXPECT_EQ(media->property("initialTab").toInt(), 1);
        EXPECT_TRUE(media->property("hideTabs").toBool());
        closeTopPage();
        ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 3; }));
        // The album: a photo opens the image viewer over the window, its menu the message in
        // the chat.
        ASSERT_TRUE(
            QMetaObject::invokeMethod(info, "openSharedMedia", Q_ARG(int, 0), Q_ARG(QString, "chatInfoGroupAlbum")));
        ASSERT_TRUE(waitUntil([&] { return (media = shown("sharedMediaView")) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return shown("sharedMediaTile0") != nullptr; }));
        ASSERT_TRUE(QMetaObject::invokeMethod(media, "activate", Q_ARG(QVariant, 0), Q_ARG(QVariant, "tile")));
        QObject *viewer = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (viewer = root()->window()->findChild<QObject *>(QStringLiteral("fullImageViewer"))) != nullptr;
        }));
        QMetaObject::invokeMethod(viewer, "finished");
        ASSERT_TRUE(QMetaObject::invokeMethod(media, "openSourceOf", Q_ARG(QVariant, 0)));
        ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 5; }));
        closeTopPage();
        ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 4; }));
        closeTopPage();
        ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 3; }));
    }
    closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 2; }));

    // The QR code, the folders and management open their pages over chat information.
    opened.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(conversation, "openChatInfo"));
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 3; }));
    ASSERT_TRUE(waitUntil([&] {
        return (info = quicktest::findIn(view->contentItem(), QStringLiteral("chatInfoPage"), true)) != nullptr;
    }));
    const struct {
        const char *entry;
        OpenerRegistry::Target target;
        const char *page;
    } built[] = {
        {"openQrCode", OpenerRegistry::QrCode, "qrCodeView"},
        {"openFolders", OpenerRegistry::ChatFolders, "chatFoldersView"},
        {"openManagement", OpenerRegistry::GroupManagement, "groupManagementPage"},
    };
    int depthNow = 3;
    for (const auto &c : built) {
        SCOPED_TRACE(c.entry);
        opened.clear();
        ASSERT_TRUE(QMetaObject::invokeMethod(info, c.entry));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), (QVariantList{int(c.target), true}));
        EXPECT_EQ(depth(MainTabViewModel::Messages), ++depthNow);
        EXPECT_TRUE(quicktest::findIn(view->contentItem(), QString::fromLatin1(c.page)));
    }
    // Management's log entry opens the log.
    QQuickItem *management = quicktest::findIn(view->contentItem(), QStringLiteral("groupManagementPage"));
    ASSERT_TRUE(management);
    opened.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(management, "openAdminLog"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::AdminLog), true}));
    EXPECT_EQ(depth(MainTabViewModel::Messages), depthNow + 1);
}

// The settings open over the shown tab; their rows reach the settings pages or the shell's
// openers.
TEST_F(MainTabViewTest, SettingsOpenFromTheirTargetAndEveryRowLeadsSomewhere)
{
    ASSERT_TRUE(showTabs({1200, 800}));
    auto *registry = root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
    ASSERT_TRUE(registry);
    QSignalSpy opened(registry, &OpenerRegistry::opened);
    ASSERT_TRUE(registry->open(OpenerRegistry::Settings, nullptr, {QString()}));
    QQuickItem *shell = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shell = shown("settingsShell")) != nullptr; }));
    EXPECT_EQ(shell->property("versionText").toString(), MainTabViewModel::appVersionText());

    opened.clear();
    QQuickItem *hub = quicktest::findIn(shell, QStringLiteral("settingsHub"));
    ASSERT_TRUE(hub);
    // The backup page from the settings manages the backups.
    ASSERT_TRUE(QMetaObject::invokeMethod(shell, "openTop", Q_ARG(QVariant, QStringLiteral("backup"))));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::AccountBackup), true}));
    ASSERT_TRUE(waitUntil([&] { return shown("backupSwitch") != nullptr && shown("backupNowRow") != nullptr; }));
    // The profile editor is a settings page; from elsewhere its entry opens it in the settings.
    ASSERT_TRUE(registry->open(OpenerRegistry::ProfileEditor, nullptr, {}));
    ASSERT_TRUE(waitUntil([&] { return shown("profileEditorView") != nullptr; }));

    // Asked again with a page, the open settings show it.
    ASSERT_TRUE(registry->open(OpenerRegistry::Settings, nullptr, {QStringLiteral("privacy")}));
    ASSERT_TRUE(waitUntil([&] { return shown("privacySecurityView") != nullptr; }));
    EXPECT_EQ(quicktest::findAll(view->contentItem(), "settingsShell").size(), 1);
}

// The appearance and display rows open their pages in the detail pane through the shell's
// openers; the row already shown keeps the pane, and the target opened from outside the
// settings pushes the page over the tab.
TEST_F(MainTabViewTest, AppearanceAndDisplayPagesOpenInTheSettingsPane)
{
    ASSERT_TRUE(showTabs({1200, 800}));
    auto *registry = root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
    ASSERT_TRUE(registry);
    ASSERT_TRUE(registry->open(OpenerRegistry::Settings, nullptr, {QString()}));
    QQuickItem *shell = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shell = shown("settingsShell")) != nullptr; }));
    QSignalSpy opened(registry, &OpenerRegistry::opened);
    QQuickItem *pane = quicktest::findIn(shell, QStringLiteral("settingsDetailPages"));
    ASSERT_TRUE(pane);

    ASSERT_TRUE(QMetaObject::invokeMethod(shell, "openTop", Q_ARG(QVariant, QStringLiteral("appearance"))));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::AppearanceSettings), true}));
    QQuickItem *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = shown("appearanceView")) != nullptr; }));
    EXPECT_EQ(pane->property("depth").toInt(), 1);
    EXPECT_FALSE(page->property("showBack").toBool());
    EXPECT_EQ(shell->property("layout").value<QObject *>()->property("selectedRoute").toString(), "appearance");
    ASSERT_TRUE(QMetaObject::invokeMethod(
        page, "pushOwn", Q_ARG(QVariant, QStringLiteral("qrc:/qt/qml/Vesk/Settings/AppIconSettingsView.qml"))));
    ASSERT_TRUE(waitUntil([&] { return shown("appIconSettingsView") != nullptr; }));
    EXPECT_EQ(pane->property("depth").toInt(), 2);
    // The same row again keeps the pages opened in the pane.
    ASSERT_TRUE(QMetaObject::invokeMethod(shell, "openTop", Q_ARG(QVariant, QStringLiteral("appearance"))));
    EXPECT_EQ(pane->property("depth").toInt(), 2);

    ASSERT_TRUE(QMetaObject::invokeMethod(shell, "openTop", Q_ARG(QVariant, QStringLiteral("display"))));
    ASSERT_TRUE(waitUntil([&] { return shown("displaySettingsView") != nullptr; }));
    EXPECT_EQ(pane->property("depth").toInt(), 1);
    EXPECT_EQ(shell->property("layout").value<QObject *>()->property("selectedRoute").toString(), "display");

    // The translation and summary pages open in the pane too, not over the whole settings.
    for (const char *route : {"translation", "summary"}) {
        const QString name = QLatin1String(route) + QStringLiteral("SettingsView");
        ASSERT_TRUE(QMetaObject::invokeMethod(shell, "openTop", Q_ARG(QVariant, QString::fromLatin1(route))));
        ASSERT_TRUE(waitUntil([&] { return shown(name.toLatin1().constData()) != nullptr; })) << route;
        EXPECT_EQ(pane->property("depth").toInt(), 1) << route;
        EXPECT_FALSE(shown(name.toLatin1().constData())->property("showBack").toBool()) << route;
        EXPECT_TRUE(shown("settingsShell") != nullptr) << route;
        EXPECT_EQ(shell->property("layout").value<QObject *>()->property("selectedRoute").toString(), route);
    }

    // From outside the settings: over the shown tab.
    opened.clear();
    ASSERT_TRUE(registry->open(OpenerRegistry::AppearanceSettings, nullptr, {}));
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::AppearanceSettings), true}));
    EXPECT_TRUE(waitUntil([&] { return quicktest::findAll(view->contentItem(), "appearanceView").size() == 1; }));
}

// The own avatar opens the side drawer; its entries reach their openers and close it, the
// status mark opens the picker, the album opens in the pane, and a location opens its page.
TEST_F(MainTabViewTest, TheDrawerPanelsEntriesReachTheirOpeners)
{
    ASSERT_TRUE(showTabs({1280, 800}));
    auto *registry = root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
    ASSERT_TRUE(registry);
    auto *drawer = root()->findChild<QObject *>(QStringLiteral("sideDrawer"));
    ASSERT_TRUE(drawer);
    QQuickItem *panel = nullptr;
    auto openDrawer = [&] {
        tap("myAvatar");
        return waitUntil([&] { return (panel = shown("profileView")) != nullptr; });
    };
    ASSERT_TRUE(openDrawer());
    ASSERT_TRUE(waitUntil([&] { return shown("profileName")->property("text").toString() == "Alex Morgan"; }));

    QSignalSpy opened(registry, &OpenerRegistry::opened);
    const struct {
        const char *module;
        OpenerRegistry::Target target;
        bool handled;
    } modules[] = {
        {"files", OpenerRegistry::SharedMedia, true},
        {"saved", OpenerRegistry::Chat, true},
        {"readLater", OpenerRegistry::ReadLaterInbox, true},
    };
    for (const auto &c : modules) {
        SCOPED_TRACE(c.module);
        if (!drawer->property("isOpen").toBool()) {
            ASSERT_TRUE(openDrawer());
        }
        opened.clear();
        ASSERT_TRUE(QMetaObject::invokeMethod(panel, "openModule", Q_ARG(QString, QString::fromLatin1(c.module))));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), (QVariantList{int(c.target), c.handled}));
        EXPECT_FALSE(drawer->property("isOpen").toBool());
        if (c.target == OpenerRegistry::SharedMedia) {
            // Every chat's files, with the tab strip.
            QQuickItem *media = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (media = shown("sharedMediaView")) != nullptr; }));
            EXPECT_EQ(media->property("chatId").toLongLong(), 0);
            EXPECT_FALSE(media->property("hideTabs").toBool());
            EXPECT_TRUE(waitUntil([&] { return shown("sharedMediaTabs") != nullptr; }));
        }
        // The saved messages open as the chat of the user's own id, in place of the files.
        if (c.target == OpenerRegistry::Chat) {
            QQuickItem *saved = nullptr;
            EXPECT_TRUE(waitUntil([&] { return (saved = shown("chatPlacePage")) != nullptr; }));
            EXPECT_EQ(saved ? saved->property("chatId").toLongLong() : 0, world::kSavedMessages);
            EXPECT_FALSE(shown("sharedMediaView"));
        }
    }

    // The album goes into the split pane without a back button.
    ASSERT_TRUE(openDrawer());
    ASSERT_TRUE(QMetaObject::invokeMethod(panel, "openModule", Q_ARG(QString, QStringLiteral("album"))));
    QQuickItem *album = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (album = shown("myAlbumView")) != nullptr; }));
    EXPECT_FALSE(album->property("showBack").toBool());

    ASSERT_TRUE(openDrawer());
    opened.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(panel, "openStatusPicker", Q_ARG(QString, QStringLiteral("0"))));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::EmojiStatusPicker), true}));
    EXPECT_TRUE(root()->window()->findChild<QObject *>(QStringLiteral("emojiStatusPicker")));

    opened.clear();
    const QVariantMap place{{"latitude", 1.5}, {"longitude", 2.0}, {"title", "Cafe"}, {"address", "1 Road"}};
    EXPECT_TRUE(registry->open(OpenerRegistry::Location, root(), {qint64(world::kHikersChat), qint64(1), place}));
    QQuickItem *location = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (location = shown("locationDetailView")) != nullptr; }));
    EXPECT_EQ(location->property("venueTitle").toString(), "Cafe");
}

// A tap on a name in the conversation opens the profile over it; its entries reach the
// shell's openers.
TEST_F(MainTabViewTest, AProfileOpensFromTheConversationAndItsEntriesReachTheOpeners)
{
    ASSERT_TRUE(showTabs());
    ClientContext::install(*view->engine(), client.get());
    auto *registry = root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
    ASSERT_TRUE(registry);
    openChat(world::kGusChat, QStringLiteral("Gus"));
    QQuickItem *conversation = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (conversation = shown("chatPlacePage")) != nullptr; }));
    QSignalSpy opened(registry, &OpenerRegistry::opened);
    ASSERT_TRUE(QMetaObject::invokeMethod(conversation, "openMentionedProfile", Q_ARG(QVariant, world::kGus),
                                          Q_ARG(QString, QStringLiteral("Gus"))));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Profile), true}));
    QQuickItem *profile = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (profile = quicktest::findIn(view->contentItem(), QStringLiteral("profilePage"))) != nullptr; }));
    EXPECT_EQ(profile->property("userId").toLongLong(), world::kGus);
    EXPECT_EQ(depth(MainTabViewModel::Messages), 3);

    // A private chat's information leads to the same page.
    opened.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(conversation, "openChatInfo"));
    QQuickItem *info = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (info = quicktest::findIn(view->contentItem(), QStringLiteral("chatInfoPage"))) != nullptr; }));
    ASSERT_TRUE(QMetaObject::invokeMethod(info, "openProfile"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), (QVariantList{int(OpenerRegistry::Profile), true}));

    // Calling reaches the call layer, which refuses without call media.
    ToastCenter toasts;
    toasts.setWindow(view.get());
    opened.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(profile, "startCall", Q_ARG(QVariant, world::kGus), Q_ARG(bool, false)));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Call), true}));
    auto *callScreen = quicktest::findIn(view->contentItem(), QStringLiteral("callScreen"));
    ASSERT_TRUE(callScreen);
    EXPECT_FALSE(callScreen->isVisible()) << "no call was placed";
    const QString refusal = AppStrings::t(QStringLiteral("callMediaUnavailableDesktop"));
    EXPECT_TRUE(waitUntil([&] {
        for (int row = 0; row < toasts.rowCount(); ++row)
            if (toasts.data(toasts.index(row), ToastCenter::MessageRole).toString() == refusal)
                return true;
        return false;
    })) << "the refusal shows over the profile";
    // Send message opens the private chat in the same tab.
    opened.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(profile, "openChat", Q_ARG(QVariant, world::kGusChat),
                                          Q_ARG(QString, QStringLiteral("Gus"))));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::Chat), true}));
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
    // A person's row opens the profile page on the tab.
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Contacts) == 2; }));
    closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Contacts) == 1 && shown("contactsView"); }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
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

// Mini apps: the chat row's chip, a bot's profile, web-app buttons and links reach the mini-app
// opener, which asks for the bot's consent first.
TEST_F(MainTabViewTest, MiniAppEntriesAskForTheBotsConsent)
{
    ASSERT_TRUE(showTabs());
    auto *registry = root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
    ASSERT_TRUE(registry);
    for (auto target : {OpenerRegistry::MiniApp, OpenerRegistry::MiniAppLink, OpenerRegistry::MiniAppReplyKeyboard})
        EXPECT_TRUE(registry->hasTarget(target)) << OpenerRegistry::targetName(target).toStdString();
    EXPECT_TRUE(registry->open(OpenerRegistry::MiniApp, root(),
                               {world::kHelperBot, world::kHelperBotChat, QStringLiteral("Helper"), QString()}));
    ASSERT_TRUE(waitUntil([&] { return shown("dialogTitle") != nullptr; }));
    EXPECT_EQ(shown("dialogTitle")->property("text").toString(), AppStrings::t(QStringLiteral("miniAppAllowTitle")));
}

// The profile editor's avatar goes through the image editor over the window, whose Done hands
// the written square back to the page that asked.
TEST_F(MainTabViewTest, TheAvatarEditorAnswersThePageThatAskedForIt)
{
    ASSERT_TRUE(showTabs({1200, 800}));
    auto *registry = root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
    ASSERT_TRUE(registry);
    QTemporaryDir dir;
    const QString picture = dir.filePath("picked.png");
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    QQmlComponent component(view->engine());
    component.setData("import QtQuick\nItem { property string avatarSource; property string edited;"
                      " function avatarEdited(path) { edited = path } }",
                      QUrl());
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(page);
    page->setParentItem(root());
    const QmlFaultAllowance allowance(QStringLiteral("open AvatarEditor (no target)"),
                                      "the editor refusing a page without a picture");
    EXPECT_FALSE(registry->open(OpenerRegistry::AvatarEditor, page.get(), {})) << "nothing to edit yet";
    page->setProperty("avatarSource", picture);
    ASSERT_TRUE(registry->open(OpenerRegistry::AvatarEditor, page.get(), {}));
    QQuickItem *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown("avatarImageEditor")) != nullptr; }));
    EXPECT_TRUE(editor->property("avatarMode").toBool());
    QObject *model = editor->property("model").value<QObject *>();
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return model->property("loadState").toInt() == 1; }));
    ASSERT_TRUE(QMetaObject::invokeMethod(model, "done"));
    ASSERT_TRUE(waitUntil([&] { return !page->property("edited").toString().isEmpty(); }));
    const QImage square(page->property("edited").toString());
    EXPECT_EQ(square.width(), square.height());
    EXPECT_TRUE(waitUntil([&] { return shown("avatarImageEditor") == nullptr; }));
}

// Escape closes the top settings page only: over the hub in a narrow window, in the pane
// beside it in a wide one, where the pane's first page has no back of its own and the
// settings close as the tab's top page.
TEST_F(MainTabViewTest, EscapeClosesOnlyTheTopSettingsPage)
{
    for (const QSize size : {QSize(700, 900), QSize(1200, 800)}) {
        SCOPED_TRACE(size.width());
        const bool split = size.width() >= 1000;
        ASSERT_TRUE(showTabs(size));
        auto *registry = root()->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
        ASSERT_TRUE(registry);
        ASSERT_TRUE(registry->open(OpenerRegistry::Settings, nullptr, {QString()}));
        ASSERT_TRUE(waitUntil([&] { return shown("settingsShell") != nullptr; }));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        const int withSettings = depth(MainTabViewModel::Messages);
        tap("hubRow_privacy");
        ASSERT_TRUE(waitUntil([&] { return shown("ruleRow_userPrivacySettingShowStatus") != nullptr; }));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        tap("ruleRow_userPrivacySettingShowStatus");
        ASSERT_TRUE(waitUntil([&] { return shown("privacyRuleView") != nullptr; }));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));

        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return shown("privacyRuleView") == nullptr; }));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        EXPECT_TRUE(shown("privacySecurityView"));
        EXPECT_EQ(depth(MainTabViewModel::Messages), withSettings);
        // The hub's page goes next, also beside the hub; the hub stays.
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return shown("privacySecurityView") == nullptr; }));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        EXPECT_TRUE(shown("settingsHub"));
        EXPECT_EQ(depth(MainTabViewModel::Messages), withSettings);
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return shown("settingsShell") == nullptr; }));
        EXPECT_EQ(depth(MainTabViewModel::Messages), withSettings - 1);
    }
}

// The pages and sheets that the main tab view makes from their addresses at their first use
// are compiled only then: each of them loads without an error.
TEST_F(MainTabViewTest, PagesMadeAtFirstUseLoadFromTheirAddresses)
{
    ASSERT_NE(showTabs(), nullptr);
    const char *const pages[] = {
        "qrc:/qt/qml/Vesk/App/Shell/ShellChatPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellChatInfoPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellGroupManagementPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellProfilePage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellSharedMediaPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellFindPeoplePage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellStoriesPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellReadLaterPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellAlbumPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellQrScannerPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellProfilePanel.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellSettingsPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellChannelFeedPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellChannelPostPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellCreateGroupStartPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellCreateGroupPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/ShellCreateChannelPage.qml",
        "qrc:/qt/qml/Vesk/App/Shell/VideoSplitPlayer.qml",
        "qrc:/qt/qml/Vesk/Moments/StoryViewerView.qml",
        "qrc:/qt/qml/Vesk/Chat/Media/FullImageViewer.qml",
        "qrc:/qt/qml/Vesk/Chat/Media/ImageEditView.qml",
        "qrc:/qt/qml/Vesk/Profile/EmojiStatusPicker.qml",
        "qrc:/qt/qml/Vesk/Summary/SummaryEntryMenu.qml",
        "qrc:/qt/qml/Vesk/Summary/SummarySheet.qml",
        "qrc:/qt/qml/Vesk/Contacts/ChannelSubscribersView.qml",
    };
    for (const char *page : pages) {
        QQmlComponent component(view->engine(), QUrl(QString::fromLatin1(page)), QQmlComponent::PreferSynchronous);
        EXPECT_TRUE(component.isReady()) << page << ": " << component.errorString().toStdString();
    }
}
