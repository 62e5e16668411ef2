// The shell in the real window: the tab shortcuts, the side drawer and its pages, the chat
// list's header entries, the Contacts tab with find people and the creation screens, a
// split video beside the main view, a shared folder's link, and a click on a desktop
// notification.
#include "acceptance_fixture.h"

#include "notifications/notification_controller.h"
#include "support/notification_server.h"
#include "td_objects.h"

using namespace acceptance;

namespace {

class Shell : public Acceptance {
public:
    static void SetUpTestSuite()
    {
        // The notification server owns its name on the program's own bus before the app asks.
        server = new NotificationServer;
        launch(VESK_ACCEPTANCE_GROUP, {1280, 800},
               [](Preferences &prefs) { prefs.setBool(QStringLiteral("showChannelsTab"), true); });
        // The window's shortcuts act in the window that has the keyboard, as a user's does.
        if (window) {
            window->requestActivate();
            (void)QTest::qWaitForWindowActive(window);
        }
    }
    static void TearDownTestSuite()
    {
        finish();
        delete server;
        server = nullptr;
    }

protected:
    static inline NotificationServer *server = nullptr;

    // The tab at that position, by its window shortcut (with the Channels tab shown,
    // positions are the tabs' indexes).
    static void selectTab(int position)
    {
        backToStart();
        press(Qt::Key_1 + position, Qt::ControlModifier);
        waitUntil([&] { return tabs->property("shownIndex").toInt() == position; });
    }
    // The side drawer, from the own avatar of the chat list or of the Contacts tab.
    static QQuickItem *openDrawer(const char *avatar = "myAvatar")
    {
        tapNamed(QString::fromLatin1(avatar));
        QObject *drawer = tabs->findChild<QObject *>(QStringLiteral("sideDrawer"));
        if (!drawer || !waitUntil([&] { return drawer->property("isOpen").toBool(); }))
            return nullptr;
        return waitShown(QStringLiteral("profileView"));
    }
    static QObject *navigatorOf(int index)
    {
        return quicktest::findIn(window->contentItem(), QStringLiteral("tabNavigator%1").arg(index));
    }
    static int depthOf(int index)
    {
        QObject *navigator = navigatorOf(index);
        return navigator ? navigator->property("depth").toInt() : 0;
    }
    static QObject *modelOf(QQuickItem *screen)
    {
        return screen ? screen->property("model").value<QObject *>() : nullptr;
    }
    // The chat's row of the chat list tapped: its conversation.
    static QQuickItem *openFromList(qint64 chatId)
    {
        selectTab(0);
        QQuickItem *row = nullptr;
        waitUntil([&] {
            for (QQuickItem *candidate : allShown(QStringLiteral("chatRow"))) {
                QObject *data = candidate->property("row").value<QObject *>();
                if (data && data->property("chatId").toLongLong() == chatId)
                    row = candidate;
            }
            return row != nullptr;
        });
        if (!row || !scrollTo(row))
            return nullptr;
        tap(row);
        QQuickItem *page = nullptr;
        waitUntil([&] {
            page = shown(QStringLiteral("chatPlacePage"));
            return page && page->property("chatId").toLongLong() == chatId;
        });
        return page && waitChatPlaced(page) ? page : nullptr;
    }
};

} // namespace

// Ctrl+1..4 select the tabs by position; each shows its own page.
TEST_F(Shell, TabShortcutsSelectEachTab)
{
    const char *pages[] = {"chatList", "topicChannelsView", "contactsView", "momentsHub"};
    for (int position : {3, 2, 1, 0}) {
        SCOPED_TRACE(pages[position]);
        selectTab(position);
        EXPECT_EQ(tabs->property("shownIndex").toInt(), position);
        EXPECT_TRUE(waitShown(QString::fromLatin1(pages[position]))) << "the tab's page is not shown";
        shot(QStringLiteral("tab-%1").arg(position));
    }
}

// The chat list's shield opens the proxy settings; its plus menu opens the new group, the
// new channel and find people, and each of their fields takes what is typed.
TEST_F(Shell, TheChatListHeaderOpensProxiesAndTheCreationScreens)
{
    selectTab(0);
    tapNamed(QStringLiteral("proxyButton"));
    EXPECT_TRUE(waitReached(OpenerRegistry::ProxySettings));
    EXPECT_TRUE(waitShown(QStringLiteral("proxyView")));
    shot(QStringLiteral("proxy-settings"));
    checkClean();

    auto openPlusEntry = [](int entry) {
        backToStart();
        tapNamed(QStringLiteral("plusButton"));
        ASSERT_TRUE(waitShown(QStringLiteral("plusMenu")));
        const QList<QQuickItem *> items = allShown(QStringLiteral("plusMenuItem"));
        ASSERT_EQ(items.size(), 3);
        tap(items.at(entry));
    };

    // A new group: a member picked, then its name.
    openPlusEntry(0);
    EXPECT_TRUE(waitReached(OpenerRegistry::CreateGroup));
    QQuickItem *start = waitShown(QStringLiteral("createGroupStartView"));
    ASSERT_TRUE(start);
    shot(QStringLiteral("create-group-members"));
    tapNamed(QStringLiteral("contactPickerRow"), start);
    tapNamed(QStringLiteral("contactPickerDone"), start);
    QQuickItem *group = waitShown(QStringLiteral("createGroupView"));
    ASSERT_TRUE(group);
    typeInto(waitShown(QStringLiteral("createGroupName"), group), QStringLiteral("Weekend hikers"));
    EXPECT_EQ(modelOf(group)->property("name").toString(), QStringLiteral("Weekend hikers"));
    shot(QStringLiteral("create-group"));
    checkClean();

    // A new channel, named.
    openPlusEntry(1);
    EXPECT_TRUE(waitReached(OpenerRegistry::CreateChannel));
    QQuickItem *channel = waitShown(QStringLiteral("createChannelView"));
    ASSERT_TRUE(channel);
    typeInto(waitShown(QStringLiteral("createChannelName"), channel), QStringLiteral("Trail notes"));
    EXPECT_EQ(modelOf(channel)->property("name").toString(), QStringLiteral("Trail notes"));
    shot(QStringLiteral("create-channel"));
    checkClean();

    // Find people: a query finds the contact.
    openPlusEntry(2);
    EXPECT_TRUE(waitReached(OpenerRegistry::FindPeople));
    QQuickItem *people = waitShown(QStringLiteral("findPeopleView"));
    ASSERT_TRUE(people);
    typeInto(waitShown(QStringLiteral("findPeopleField"), people), QStringLiteral("dan"));
    EXPECT_EQ(modelOf(people)->property("query").toString(), QStringLiteral("dan"));
    EXPECT_TRUE(waitShown(QStringLiteral("findPeopleRow"), people)) << "the search found nobody";
    shot(QStringLiteral("find-people"));
    backToStart();
}

// The Contacts tab: its own avatar opens the side drawer as the chat list's does; its add
// button leads to find people, whose tiles start a group and a channel.
TEST_F(Shell, TheContactsTabOpensTheDrawerAndFindPeople)
{
    selectTab(2);
    QQuickItem *contacts = waitShown(QStringLiteral("contactsView"));
    ASSERT_TRUE(contacts);
    EXPECT_TRUE(waitShown(QStringLiteral("contactsRow"), contacts));
    shot(QStringLiteral("contacts"));

    ASSERT_TRUE(openDrawer("contactsMeAvatar")) << "the Contacts tab's avatar did not open the side drawer";
    shot(QStringLiteral("contacts-drawer"));
    tapNamed(QStringLiteral("profileClose"));
    QObject *drawer = tabs->findChild<QObject *>(QStringLiteral("sideDrawer"));
    EXPECT_TRUE(waitUntil([&] { return !drawer->property("isOpen").toBool(); }));

    auto openFindPeople = [] {
        tapNamed(QStringLiteral("contactsAddButton"));
        return waitShown(QStringLiteral("findPeopleView"));
    };
    ASSERT_TRUE(openFindPeople());
    EXPECT_TRUE(waitReached(OpenerRegistry::FindPeople));
    tapNamed(QStringLiteral("findPeopleTile0"));
    EXPECT_TRUE(waitReached(OpenerRegistry::CreateGroup));
    EXPECT_TRUE(waitShown(QStringLiteral("createGroupStartView")));
    EXPECT_EQ(depthOf(2), 3);
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitShown(QStringLiteral("findPeopleTile1")));
    tapNamed(QStringLiteral("findPeopleTile1"));
    EXPECT_TRUE(waitReached(OpenerRegistry::CreateChannel));
    QQuickItem *channel = waitShown(QStringLiteral("createChannelView"));
    ASSERT_TRUE(channel);
    typeInto(waitShown(QStringLiteral("createChannelName"), channel), QStringLiteral("Ridge club"));
    EXPECT_EQ(modelOf(channel)->property("name").toString(), QStringLiteral("Ridge club"));
    press(Qt::Key_Escape);

    QQuickItem *people = waitShown(QStringLiteral("findPeopleView"));
    ASSERT_TRUE(people);
    typeInto(waitShown(QStringLiteral("findPeopleField"), people), QStringLiteral("gus"));
    EXPECT_EQ(modelOf(people)->property("query").toString(), QStringLiteral("gus"));
    EXPECT_TRUE(waitShown(QStringLiteral("findPeopleRow"), people)) << "the search found nobody";
    shot(QStringLiteral("contacts-find-people"));
    backToStart();
}

// Every page of the drawer, opened from another tab of the split window, opens in the
// Messages detail pane; those that fill the pane show no back button there.
TEST_F(Shell, DrawerPagesOpenInTheMessagesPane)
{
    const struct {
        const char *entry;
        int target; // -1: a page of its own, not an opener target
        const char *page;
        bool backless;
    } cases[] = {
        {"profileOpenProfile", OpenerRegistry::Profile, "profilePage", false},
        {"profileOpenQr", OpenerRegistry::QrCode, "qrCodeView", true},
        {"moduleAlbum", -1, "myAlbumView", true},
        {"moduleSaved", OpenerRegistry::Chat, "chatPlacePage", true},
        {"moduleReadLater", OpenerRegistry::ReadLaterInbox, "readLaterInbox", true},
        {"moduleFiles", OpenerRegistry::SharedMedia, "sharedMediaView", true},
        {"moduleVideos", OpenerRegistry::SharedMedia, "sharedMediaView", true},
        {"profileEdit", OpenerRegistry::ProfileEditor, "profileEditorView", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        selectTab(2);
        ASSERT_TRUE(openDrawer("contactsMeAvatar"));
        tapNamed(QString::fromLatin1(c.entry));
        if (c.target >= 0) {
            EXPECT_TRUE(waitReached(OpenerRegistry::Target(c.target)));
        }
        EXPECT_TRUE(waitUntil([] { return tabs->property("shownIndex").toInt() == 0; }))
            << "the Messages tab is not shown";
        auto *messages = qobject_cast<QQuickItem *>(navigatorOf(0));
        ASSERT_TRUE(messages);
        QQuickItem *page = waitShown(QString::fromLatin1(c.page), messages);
        ASSERT_TRUE(page) << "the page is not in the Messages pane";
        if (c.backless) {
            EXPECT_FALSE(shown(QStringLiteral("backButton"), page)) << "the page in the pane has a back button";
        }
        if (c.target == OpenerRegistry::Chat) {
            EXPECT_EQ(page->property("chatId").toLongLong(), world::kSavedMessages);
        }
        shot(QStringLiteral("drawer-") + QString::fromLatin1(c.entry));
        checkClean();
    }
    backToStart();
}

// A video moved to the split pane narrows the main view beside it; at 1280 by 800 the main
// view keeps the window's split layout all the same.
TEST_F(Shell, ASplitVideoKeepsTheWindowsLayout)
{
    // The world's clip again, as the newest message of Dana's chat.
    QJsonObject clip;
    for (const QJsonObject &message : fakeTd().world().history(world::kDanaChat)) {
        const QJsonObject content = message.value(QStringLiteral("content")).toObject();
        if (content.value(QStringLiteral("@type")).toString() == QStringLiteral("messageVideo"))
            clip = content;
    }
    ASSERT_FALSE(clip.isEmpty());
    fakeTd().world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana), clip);

    QQuickItem *page = openFromList(world::kDanaChat);
    ASSERT_TRUE(page);
    // The clip at the bottom: the lowest video of the transcript.
    QQuickItem *video = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *candidate : allShown(QStringLiteral("videoDuration"), page)) {
            if (!video || candidate->mapToScene({0, 0}).y() > video->mapToScene({0, 0}).y())
                video = candidate;
        }
        return video != nullptr;
    }));
    ASSERT_TRUE(scrollTo(video));
    tap(video);
    EXPECT_TRUE(waitReached(OpenerRegistry::VideoPlayer));
    QQuickItem *player = waitShown(QStringLiteral("videoPlayerView"));
    ASSERT_TRUE(player);
    tapNamed(QStringLiteral("videoModeButton"), player);
    const QString splitLabel = AppStrings::t(QStringLiteral("videoPlayerSplitScreen"));
    QQuickItem *splitItem = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QObject *object : quicktest::windowObjects(window)) {
            auto *item = qobject_cast<QQuickItem *>(object);
            if (item && item->inherits("QQuickMenuItem") && item->isVisible()
                && item->property("text").toString().contains(splitLabel))
                splitItem = item;
        }
        return splitItem != nullptr;
    })) << "the player offers no split screen";
    tap(splitItem);

    ASSERT_TRUE(waitShown(QStringLiteral("videoSplitPane"))) << "the split pane did not open";
    ASSERT_TRUE(waitUntil([] { return tabs->width() < window->width() - 400; }));
    EXPECT_TRUE(tabs->property("split").toBool()) << "the narrowed main view took the phone layout";
    EXPECT_TRUE(shown(QStringLiteral("splitSidebar")));
    EXPECT_TRUE(shown(QStringLiteral("splitDetail")));
    shot(QStringLiteral("split-video"));

    tapNamed(QStringLiteral("videoCloseButton"), shown(QStringLiteral("videoSplitPane")));
    EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("videoSplitPane")); }));
    backToStart();
}

// A shared folder's link in a message: once joined, the tab goes back to the chat list.
TEST_F(Shell, JoiningAFolderFromItsLinkReturnsToTheList)
{
    const QString link = QString::fromLatin1(world::kFolderInviteLink);
    fakeTd().world().pushIncomingMessage(
        world::kGusChat, td::senderUser(world::kGus),
        td::textContent(td::formattedText(link, {{0, int(link.size()), td::entityType("textEntityTypeUrl")}})));
    QQuickItem *page = openFromList(world::kGusChat);
    ASSERT_TRUE(page);
    // The link's run: the lowest text of the transcript that holds it.
    QQuickItem *run = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QObject *object : quicktest::windowObjects(window)) {
            auto *item = qobject_cast<QQuickItem *>(object);
            if (!item || !item->inherits("QQuickTextEdit") || !isInside(item, page) || !item->isVisible()
                || !item->property("text").toString().contains(QStringLiteral("addlist/trailcrew")))
                continue;
            if (!run || item->mapToScene({0, 0}).y() > run->mapToScene({0, 0}).y())
                run = item;
        }
        return run != nullptr;
    }));
    ASSERT_TRUE(scrollTo(run));
    tap(run);
    QQuickItem *confirm = waitShown(QStringLiteral("confirmButton"));
    ASSERT_TRUE(confirm) << "joining the folder asks nothing";
    shot(QStringLiteral("folder-link-confirm"));
    tap(confirm);
    EXPECT_TRUE(waitReached(OpenerRegistry::Root));
    EXPECT_TRUE(waitUntil([] { return depthOf(0) == 1; })) << "the chat stayed open";
    shot(QStringLiteral("folder-joined"));
}

// A click on a desktop notification brings the window back, from hidden (the tray) and
// from minimised, with the notification's chat open.
TEST_F(Shell, ANotificationClickBringsTheWindowBackWithItsChat)
{
    ASSERT_TRUE(server->isRegistered()) << "no session bus";
    selectTab(2);
    const qsizetype before = server->notifications().size();
    NotificationController::shared().setForeground(false);
    fakeTd().world().pushIncomingMessage(world::kEliChat, td::senderUser(world::kEli),
                                         td::textContent(td::formattedText(QStringLiteral("Are you up?"))));
    fakeTd().world().pushIncomingMessage(world::kGusChat, td::senderUser(world::kGus),
                                         td::textContent(td::formattedText(QStringLiteral("Lunch at noon?"))));
    ASSERT_TRUE(waitUntil([&] { return server->notifications().size() == before + 2; }));
    QHash<qint64, quint32> ids;
    for (qsizetype i = before; i < before + 2; ++i) {
        const auto &n = server->notifications().at(i);
        ids.insert(n.body.startsWith(QStringLiteral("Are")) ? world::kEliChat : world::kGusChat, n.id);
    }
    auto chatShown = [](qint64 chatId) {
        QQuickItem *page = shown(QStringLiteral("chatPlacePage"));
        return page && page->property("chatId").toLongLong() == chatId;
    };

    window->hide();
    ASSERT_FALSE(window->isVisible());
    server->click(ids.value(world::kEliChat));
    EXPECT_TRUE(waitUntil([&] { return window->isVisible() && chatShown(world::kEliChat); }))
        << "the hidden window did not come back with the chat";
    shot(QStringLiteral("notification-from-hidden"));

    window->showMinimized();
    ASSERT_TRUE(window->windowStates().testFlag(Qt::WindowMinimized));
    server->click(ids.value(world::kGusChat));
    EXPECT_TRUE(waitUntil([&] {
        return !window->windowStates().testFlag(Qt::WindowMinimized) && window->isVisible()
            && chatShown(world::kGusChat);
    })) << "the minimised window did not come back with the chat";
    shot(QStringLiteral("notification-from-minimised"));
    window->requestActivate();
    (void)QTest::qWaitForWindowActive(window);
    NotificationController::shared().setForeground(true);
    backToStart();
}
