// The chat list screen over the scripted account world.
#include "chat_list_screen_fixture.h"

#include "components/toast.h"
#include "support/quick_settle.h"
#include "td_objects.h"
#include "theme/appearance_options.h"

#include <QQuickWindow>

namespace {

// The labels of the open context menu.
QStringList menuLabels(const QList<QQuickItem *> &labels)
{
    // Keeps the order of the items passed in, so that comparing with a list also checks the order
    // of the entries.
    QStringList out;
    for (QQuickItem *l : labels)
        out << l->property("text").toString();
    return out;
}

} // namespace

TEST_F(ChatListScreenTest, ListsTheChatsLazilyAndOpensTheTappedOne)
{
    QQuickItem *screen = showScreen();
    ASSERT_TRUE(screen);
    // Set up before the click, since a spy records nothing emitted earlier.
    auto activated = spyOn(screen, "chatActivated(QVariant)");
    const QList<QQuickItem *> rows = findAll("chatRow");
    ASSERT_GT(rows.size(), 5);
    // Rows are built lazily: far fewer than the chats.
    EXPECT_LT(rows.size(), model->count());
    // Row 2 is near the top and therefore built; rowOf() gives nullptr for a chat whose row is
    // not.
    QQuickItem *third = rowOf(model->chatIdAt(2));
    ASSERT_TRUE(third);
    click(third);
    ASSERT_EQ(activated->size(), 1);
    EXPECT_EQ(activated->at(0).at(0).toLongLong(), model->chatIdAt(2));
    // The header shows the own user once getMe answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("myName")->property("text").toString() == "Alex Morgan"; }, 3000))
        << find("myName")->property("text").toString().toStdString()
        << " getMe sent: " << fake.requestsOf("getMe").size();
    shotBoth(QStringLiteral("chat-list"));
    // A change of the own user reaches the header; another user's does not ask again.
    const int asked = int(fake.requestsOf("getMe").size());
    push(QJsonObject{{"@type", "updateUser"}, {"user", fake.world().user(world::kDana)}});
    QJsonObject renamed = fake.world().user(fake.world().meUserId());
    renamed.insert("first_name", "Alexandra");
    // The new answer has to be in place before the update is pushed: the update makes the header
    // ask getMe again, and with the old answer it would go on showing "Alex".
    fake.answer("getMe", renamed);
    push(QJsonObject{{"@type", "updateUser"}, {"user", renamed}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("myName")->property("text").toString() == "Alexandra Morgan"; }));
    // One more request for two updates. The name has changed by now, so the own user's update
    // accounts for it and Dana's caused none.
    EXPECT_EQ(fake.requestsOf("getMe").size(), asked + 1);
}

TEST_F(ChatListScreenTest, TheContextMenuOffersTheChatsActionsAndClosesWithoutActing)
{
    QQuickItem *screen = showScreen();
    ASSERT_TRUE(screen);
    // An ordinary chat: Pin, Mark as unread, Delete.
    QQuickItem *row = rowOf(world::kRustChat);
    ASSERT_TRUE(row);
    // The right button opens the menu; the left one would open the chat.
    click(row, Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("chatContextMenu") != nullptr; }));
    EXPECT_EQ(menuLabels(findAll("contextMenuLabel")), QStringList({"Pin", "Mark as unread", "Delete"}));
    shotBoth(QStringLiteral("context-menu"));
    // Escape closes it and nothing was sent.
    key(Qt::Key_Escape);
    // find() looks for visible items, so this waits until the menu is hidden or gone, whichever
    // way it closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("chatContextMenu") == nullptr; }));
    EXPECT_TRUE(fake.requestsOf("toggleChatIsPinned").isEmpty());

    // A pinned chat has no Delete; a right click elsewhere first only closes the open menu.
    click(rowOf(world::kDanaChat), Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("chatContextMenu") != nullptr; }));
    EXPECT_EQ(menuLabels(findAll("contextMenuLabel")), QStringList({"Mark as unread", "Unpin"}));
    click(rowOf(world::kRustChat), Qt::RightButton);
    // The click falls on another chat's row, yet no menu opens for that chat: the open menu uses
    // up the click. That is why the same row has to be clicked once more below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("chatContextMenu") == nullptr; }));

    // Choosing an entry closes the menu, then acts.
    click(rowOf(world::kRustChat), Qt::RightButton);
    // Waiting for the three entries makes at(1) valid and fixes its meaning: in the order Pin,
    // Mark as unread, Delete it is the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return findAll("contextMenuEntry").size() == 3; }));
    click(findAll("contextMenuEntry").at(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.requestsOf("toggleChatIsMarkedAsUnread").size() == 1; }));
    // Checked without waiting: by the time the request has been sent, the menu must already be
    // closed.
    EXPECT_FALSE(find("chatContextMenu"));
    settle();

    // A chat that leaves the list while its menu is open closes the menu.
    click(rowOf(world::kRustChat), Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("chatContextMenu") != nullptr; }));
    // An order of 0 takes the chat out of the main list. The menu would otherwise stay open for a
    // row that no longer exists.
    push(QJsonObject{
        {"@type", "updateChatPosition"}, {"chat_id", world::kRustChat}, {"position", tdjson::mainPosition(0)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("chatContextMenu") == nullptr; }));
    // The model gives -1 for a chat it does not list, which shows that the menu closed because of
    // the removal.
    EXPECT_EQ(model->rowOf(world::kRustChat), -1);
    settle();
}

TEST_F(ChatListScreenTest, DeletingAsksFirstAndARefusalShowsAToast)
{
    QQuickItem *screen = showScreen();
    ASSERT_TRUE(screen);
    // Refuses the deletion, so that the error path runs from the request through to the toast.
    fake.answer("deleteChatHistory",
                QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "CHAT_ADMIN_REQUIRED"}});
    // A channel: history deletion, no leave.
    // Scrolled until its row is clear of the header.
    QMetaObject::invokeMethod(window()->contentItem()->findChild<QQuickItem *>("chatList"), "positionViewAtIndex",
                              Q_ARG(int, model->rowOf(world::kNewsChat)), Q_ARG(int, 1 /* ListView.Center */));
    // Scrolling moves the rows and may build new ones, so the row is looked up and clicked after
    // the view has come to rest.
    ASSERT_TRUE(quicktest::waitUntilSettled(window()));
    QQuickItem *row = rowOf(world::kNewsChat);
    ASSERT_TRUE(row);
    click(row, Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findAll("contextMenuEntry").size() == 3; }))
        << findAll("contextMenuEntry").size();
    // Entry 2 is Delete. It opens the question and sends nothing yet; the request is expected
    // after the confirm button.
    click(findAll("contextMenuEntry").at(2));
    QQuickItem *dialog = nullptr;
    // The condition stores the button it finds, so the pointer comes from the last, successful
    // poll and can be clicked below.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = window()->contentItem()->findChild<QQuickItem *>("confirmButton")) != nullptr; }));
    EXPECT_EQ(window()->contentItem()->findChild<QQuickItem *>("dialogTitle")->property("text").toString(),
              "Delete chat?");
    // The dialog may still be moving into place, and a click aimed at the button's present
    // position could miss it.
    ASSERT_TRUE(quicktest::waitUntilSettled(window()));
    click(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.requestsOf("deleteChatHistory").size() == 1; }));
    // For a channel the confirmation does not ask to leave, so the history request must go out
    // without a leaveChat beside it.
    EXPECT_TRUE(fake.requestsOf("leaveChat").isEmpty());
    // Toasts belong to a window. The ToastHost that showScreen() places beside the screen shows
    // those of this one.
    ToastCenter *toasts = ToastCenter::forWindow(window());
    ASSERT_TRUE(toasts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toasts->rowCount() > 0; }));
    // TDLib's error text is shown as it came; the general "Delete" is for errors without text.
    EXPECT_EQ(toasts->data(toasts->index(0), ToastCenter::MessageRole).toString(), "CHAT_ADMIN_REQUIRED");
    // The list is as TDLib has it.
    EXPECT_GE(model->rowOf(world::kNewsChat), 0);
    settle();
}

TEST_F(ChatListScreenTest, TheFolderMenuSelectsAFolderAndThePlusMenuOpensItsEntry)
{
    QQuickItem *screen = showScreen();
    ASSERT_TRUE(screen);
    click(find("filterButton"));
    // Three options: All first, then the folders. The order matters below, where index 1 picks
    // Work.
    ASSERT_TRUE(QTest::qWaitFor([&] { return findAll("filterOption").size() == 3; }));
    // The check mark is on All; a folder without unread chats shows no badge.
    EXPECT_EQ(findAll("filterCheck").size(), 1);
    shotBoth(QStringLiteral("folder-menu"));
    // Opening the plus menu closes the folder menu.
    click(find("plusButton"));
    // Both conditions are polled together, since one menu closes while the other opens and neither
    // change has to come first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("filterMenu") == nullptr && findAll("plusMenuItem").size() == 3; }));
    shotBoth(QStringLiteral("plus-menu"));
    // The first entry leads to "Create group", the title checked once the page is open.
    click(findAll("plusMenuItem").at(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("plusMenu") == nullptr; }));
    // Its place opens over the list, with a way back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("createPlaceHeader") && !find("chatList"); }))
        << (find("createPlaceHeader") != nullptr) << (find("chatList") != nullptr);
    EXPECT_EQ(find("createPlaceHeader")->property("title").toString(), "Create group");
    ASSERT_TRUE(find("createPlaceHeader")->property("hasBack").toBool());
    // Calls the header's goBack directly, so going back is tested without depending on where the
    // back button is drawn.
    QMetaObject::invokeMethod(find("createPlaceHeader"), "goBack");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("filterButton") && !find("createPlaceHeader"); }))
        << (find("filterButton") != nullptr) << (find("createPlaceHeader") != nullptr);

    click(find("filterButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findAll("filterOption").size() == 3; }));
    // Index 1 is the first folder after All. The wait below compares the ids with the world's own
    // list for that folder, so a wrong choice or a wrong order would time out.
    click(findAll("filterOption").at(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ids(*model) == fake.world().chatIds(td::chatListFolder(world::kWorkFolder)); }));
    ASSERT_TRUE(find("folderTitle"));
    EXPECT_EQ(find("folderTitle")->property("text").toString(), "Work");
    // Without the folder setting there is no filter button, and the list returns to All.
    display->setShowChatFolderFilter(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isAllFilter(); }));
    EXPECT_FALSE(find("filterButton"));
    settle();
}

TEST_F(ChatListScreenTest, TheArchiveRowOpensTheArchivedChats)
{
    // Set before the screen is shown, so the archive row is at the top when the list first takes
    // its position.
    display->setGroupAssistantPlacement(GroupAssistantPlacement::Top);
    QQuickItem *screen = showScreen();
    ASSERT_TRUE(screen);
    auto activated = spyOn(screen, "chatActivated(QVariant)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->archivedChats()->count() > 0; }));
    auto *list = window()->contentItem()->findChild<QQuickItem *>("chatList");
    // At the top, scrolled away until the list is pulled down; the pill stays above.
    // Just past the 64 px archive row (the list may settle it by half a pixel).
    auto offset = [&] { return list->property("contentY").toDouble() - list->property("originY").toDouble(); };
    // The offset is taken from originY because a ListView can move its origin as rows are built,
    // so contentY alone does not tell how far it is scrolled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return offset() >= 64 && offset() <= 65; })) << offset();
    EXPECT_TRUE(find("searchPill"));
    // An offset of 0 stands for pulling the list down, which brings the archive row back into
    // view.
    list->setProperty("contentY", list->property("originY"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("archiveRow") != nullptr; }));
    shotBoth(QStringLiteral("archive-row"));
    click(find("archiveRow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("archivedChatsList") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(window()));
    shotBoth(QStringLiteral("archived-chats"));
    // The first archived chat opens.
    QQuickItem *first = nullptr;
    // itemAtIndex() returns null for a row that is not built, so the result is checked before it
    // is clicked.
    QMetaObject::invokeMethod(find("archivedChatsList"), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first),
                              Q_ARG(int, 0));
    ASSERT_TRUE(first);
    click(first);
    // One activation in total: opening the archive row did not count as opening a chat.
    ASSERT_EQ(activated->size(), 1);
    EXPECT_EQ(activated->at(0).at(0).toLongLong(), model->archivedChats()->chatIdAt(0));
}

TEST_F(ChatListScreenTest, SearchesEveryTabAndOpensAResult)
{
    QQuickItem *screen = showScreen();
    ASSERT_TRUE(screen);
    // The search also asks for contacts; an empty result leaves the hits to come from the other
    // searches.
    fake.answer("searchContacts", QJsonObject{{"@type", "users"}, {"total_count", 0}, {"user_ids", QJsonArray{}}});
    auto activated = spyOn(screen, "chatActivated(QVariant)");
    click(find("searchPill"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("searchField") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(window()));
    // The placeholder, and nothing asked yet.
    EXPECT_EQ(find("searchEmpty")->findChild<QQuickItem *>("emptyMessage")->property("text").toString(),
              "Search chats and contacts");
    // An empty field must not start a search. The page has settled, so a request sent on opening
    // would have shown up.
    EXPECT_TRUE(fake.requestsOf("searchChats").isEmpty());
    // The field takes the keyboard once the search page is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("searchField")->hasActiveFocus(); }));
    // The key goes to whichever item has the focus, so it would be lost if it were typed before
    // the wait above.
    QTest::keyClick(window(), Qt::Key_A);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findAll("searchHit").isEmpty(); }));
    shotBoth(QStringLiteral("search-chats"));
    // Every tab searches its messages.
    const QStringList filters{"searchMessagesFilterEmpty", "searchMessagesFilterPhotoAndVideo",
                              "searchMessagesFilterUrl",   "searchMessagesFilterDocument",
                              "searchMessagesFilterAudio", "searchMessagesFilterVoiceNote"};
    // Tab 0 holds the chats and sends no filter of its own here, so the loop starts at 1 and tab t
    // expects filters[t - 1]: tab 1 the empty filter, tab 2 photos and videos, tab 6 voice notes.
    for (int t = 1; t <= 6; ++t) {
        // The tab bar scrolls, and a tab outside its visible part cannot be clicked. Settling
        // afterwards lets the tab reach its final place.
        QMetaObject::invokeMethod(find("searchTabs"), "positionViewAtIndex", Q_ARG(int, t),
                                  Q_ARG(int, 2 /* Contain */));
        settle();
        click(findAll("searchTab").at(t));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // Requests of the earlier tabs stay in the log, so the last one is compared. The check
            // for an empty list comes first because last() needs an element.
            const auto r = fake.requestsOf("searchMessages");
            return !r.isEmpty()
                && r.last().request.value("filter").toObject().value("@type").toString() == filters.at(t - 1);
        })) << t;
        settle();
        if (t == 2)
            shotBoth(QStringLiteral("search-media"));
    }
    // Back on chats: Down highlights the first row and Enter opens it.
    QMetaObject::invokeMethod(find("searchTabs"), "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 2 /* Contain */));
    settle();
    click(findAll("searchTab").at(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findAll("searchHit").isEmpty(); }));
    // The keys are pressed while the search field is in use: Down moves the highlight, and Return
    // opens the highlighted row, not the text.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated->size() == 1; }));
    // Escape clears the text, then closes the search.
    key(Qt::Key_Escape);
    // The field is still there, so opening the result did not close the search, and the first
    // Escape emptied the text without closing it either.
    EXPECT_EQ(find("searchField")->property("text").toString(), "");
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("searchField") == nullptr; }));
    settle();
}

TEST_F(ChatListScreenTest, RowsShowEveryBadgeAndElideLongTitles)
{
    // The rows get plain objects instead of model rows. r() starts from a full set of neutral
    // values and lays the given ones over it, so a row names just what it tests, and no property a
    // ChatRow reads is left undefined by accident. The texts include long, right-to-left and emoji
    // ones.
    QQuickItem *root = quick->showQml(QByteArrayLiteral(R"(
        import QtQuick
        import Vesk.Theme
        import Vesk.Chats
        Rectangle {
            color: AppColors.background
            function r(o) {
                const base = { chatId: 1, title: "", lastMessageText: "", lastMessageDate: 1760000000, lastSenderName: "",
                    unreadCount: 0, isPinned: false, isMuted: false, isMarkedAsUnread: false, kind: ChatRowsModel.PrivateChat,
                    photoFileId: 0, draftText: "", userId: 0, isPremium: false, isBot: false, hasMainWebApp: false,
                    accentColorId: -1, emojiStatusId: "", isProxySponsored: false, isSavedMessages: false }
                return Object.assign(base, o)
            }
            Column {
                width: parent.width
                ChatRow { width: parent.width; row: r({ title: "Dana Park", lastMessageText: "See you at eight", unreadCount: 3, isPinned: true, isPremium: true, accentColorId: 2 }) }
                ChatRow { width: parent.width; row: r({ title: "City News", kind: ChatRowsModel.Channel, lastMessageText: "Morning digest", unreadCount: 128, isMuted: true }) }
                ChatRow { width: parent.width; row: r({ title: "Gus", lastMessageText: "ok", isMarkedAsUnread: true }) }
                ChatRow { width: parent.width; row: r({ title: "Saved", isSavedMessages: true, isPremium: true, accentColorId: 3, lastMessageText: "note to self" }) }
                ChatRow { width: parent.width; row: r({ title: "Secret Eli", kind: ChatRowsModel.Secret, lastMessageText: "hidden", isMuted: true, isPinned: true }) }
                ChatRow { width: parent.width; row: r({ title: "Proxy Channel", isProxySponsored: true, draftText: "a draft", isPinned: true }) }
                ChatRow { width: parent.width; row: r({ title: "Helper Bot", kind: ChatRowsModel.Bot, hasMainWebApp: true, userId: 6, lastMessageText: "Welcome!" }) }
                ChatRow { width: parent.width; row: r({ title: "Hikers", kind: ChatRowsModel.Group, lastSenderName: "Ivy", lastMessageText: "Trail is open", draftText: "  typing later  " }) }
                ChatRow { width: parent.width; row: r({ title: "A very long chat title that goes on and on well past the width of any row in the list", lastMessageText: "An equally long preview line that should end in an ellipsis rather than run under the date", unreadCount: 5 }) }
                ChatRow { width: parent.width; row: r({ title: "مجموعة الأصدقاء القدامى", lastMessageText: "مرحبا بكم جميعا" }) }
                ChatRow { width: parent.width; row: r({ title: "家族のグループ 👨‍👩‍👧", lastMessageText: "😀🎉 明日", selected: true }); selected: true }
            }
        })"),
                                      {}, QSize(420, 740));
    ASSERT_TRUE(root);
    shotBoth(QStringLiteral("chat-rows"));
    const QList<QQuickItem *> titles = findAll("chatTitle");
    // One title for each ChatRow in the column. The indexes used below follow that order: 0 is
    // Dana Park, 2 is Gus and 3 is Saved.
    ASSERT_EQ(titles.size(), 11);
    for (QQuickItem *t : titles) {
        // Titles stay inside their column, left of the date.
        const QQuickItem *column = t->parentItem()->parentItem();
        // The extra half pixel allows for fractional text widths.
        EXPECT_LE(t->x() + t->width(), column->width() + 0.5) << t->property("text").toString().toStdString();
    }
    // The Saved Messages row shows its own title, never a name colour.
    EXPECT_EQ(titles.at(3)->property("text").toString(), "Saved Messages");
    EXPECT_EQ(titles.at(3)->property("color").value<QColor>(), titles.at(2)->property("color").value<QColor>());
    EXPECT_NE(titles.at(0)->property("color").value<QColor>(), titles.at(2)->property("color").value<QColor>());
    // Badges: a count, a muted count, a dot; the sponsored row has its Join chip, no date.
    EXPECT_EQ(findAll("unreadBadge").size(), 3);
    // The dot belongs to Gus, marked as unread with a count of 0.
    EXPECT_EQ(findAll("unreadDot").size(), 1);
    EXPECT_EQ(findAll("joinChip").size(), 1);
    // The sponsored row also has a draft and is pinned, and must show the sponsor text all the
    // same.
    EXPECT_EQ(findAll("sponsorText").size(), 1);
    EXPECT_EQ(findAll("miniAppChip").size(), 1);
    EXPECT_EQ(findAll("secretMark").size(), 1);
}

// Every screen at desktop window sizes: the list, the context menu, both dropdowns, the
// archive and search results, light and dark; menus stay inside the window and the folder
// menu's card holds all of its rows.
TEST_F(ChatListScreenTest, EveryScreenFitsDesktopWindowSizes)
{
    QQuickItem *screen = showScreen();
    ASSERT_TRUE(screen);
    // One window and one model serve both sizes, so each round has to end where it began: menus
    // closed, the chat list shown and scrolled to the top.
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        quick->resize(size);
        settle();
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        const QRectF bounds(0, 0, size.width(), size.height());
        // Item positions are relative to their parents. Mapped to the scene, they can be compared
        // with the window's bounds and with one another.
        auto sceneRect
            = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        shotBoth(QStringLiteral("chat-list") + suffix);

        // The context menu opened near the bottom-right corner stays 8 px inside.
        QQuickItem *row = rowOf(world::kRustChat);
        ASSERT_TRUE(row);
        // Clicks a point, not an item, to put the pointer 4 px from the right edge. At a width of
        // 800 that is x = 796, while the menu may reach 792 at most, so it has to open further to
        // the left.
        QTest::mouseClick(window(), Qt::RightButton, {}, QPoint(size.width() - 4, int(sceneRect(row).center().y())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return find("chatContextMenu") != nullptr; }));
        const QRectF menu = sceneRect(find("chatContextMenu"));
        EXPECT_LE(menu.right(), size.width() - 8 + 0.5);
        // The right edge alone would not show a menu running over the top, left or bottom of the
        // window.
        EXPECT_TRUE(bounds.contains(menu));
        shotBoth(QStringLiteral("context-menu") + suffix);
        key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return find("chatContextMenu") == nullptr; }));

        // The folder menu: every row inside its card, the card inside the window.
        click(find("filterButton"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return findAll("filterOption").size() == 3; }));
        settle();
        // The card is two levels above the list of options. This depends on how the menu's QML is
        // nested and has to follow if that changes.
        QQuickItem *card = find("filterMenuList")->parentItem()->parentItem();
        const QRectF cardRect = sceneRect(card);
        EXPECT_TRUE(bounds.contains(cardRect));
        // Compares the bottom edges: a card too short for its options would let the last ones hang
        // out below it.
        for (QQuickItem *option : findAll("filterOption"))
            EXPECT_LE(sceneRect(option).bottom(), cardRect.bottom() + 0.5);
        shotBoth(QStringLiteral("folder-menu") + suffix);
        click(find("plusButton"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return find("filterMenu") == nullptr && findAll("plusMenuItem").size() == 3; }));
        shotBoth(QStringLiteral("plus-menu") + suffix);
        // Closes the menu by a click outside it, so that no entry is chosen and the list stays as
        // it was.
        click(find("dropdownBarrier"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return find("plusMenu") == nullptr; }));

        // The archive page and back.
        auto *list = find("chatList");
        // The index is negative while the archive row has no place yet, and would give a wrong
        // scroll position below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->property("archiveIndex").toInt() >= 0; }));
        const int archiveAt = screen->property("archiveIndex").toInt();
        // Scrolls until the row lies about 200 px below the top of the view, so that it is built
        // and clear of the header. Index 11 gives 50 + 11 * 66 - 200 = 576; index 2 would give
        // -18, and the lower limit of 0 keeps the list from being pulled past its start.
        list->setProperty("contentY", list->property("originY").toDouble() + std::max(0, 50 + archiveAt * 66 - 200));
        ASSERT_TRUE(QTest::qWaitFor([&] { return find("archiveRow") != nullptr; }));
        click(find("archiveRow"));
        // The list has to be gone as well as the archive shown, so the page has fully taken its
        // place before the screenshot.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return find("archivedChatsList") != nullptr && find("chatList") == nullptr; }));
        shotBoth(QStringLiteral("archived-chats") + suffix);
        QMetaObject::invokeMethod(find("archiveHeader"), "goBack");
        ASSERT_TRUE(QTest::qWaitFor([&] { return find("chatList") != nullptr; }));
        // The page replaced the list, so the old pointer may refer to a deleted item; it is looked
        // up again before it is used.
        list = find("chatList");
        // Back to the top: the next size looks for the context menu's row among the built ones,
        // and this scroll position is where it was found.
        list->setProperty("contentY", list->property("originY"));

        // Search with results, then closed again.
        settle();
        click(find("searchPill"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return find("searchField") != nullptr && find("searchField")->hasActiveFocus(); }));
        QTest::keyClick(window(), Qt::Key_A);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !findAll("searchHit").isEmpty(); }));
        settle();
        shotBoth(QStringLiteral("search-chats") + suffix);
        // The first Escape clears the typed letter and the second closes the search; one alone
        // would leave the field open for the next round.
        key(Qt::Key_Escape);
        key(Qt::Key_Escape);
        // The chat list has to be back too, since the next size starts by taking its picture.
        ASSERT_TRUE(QTest::qWaitFor([&] { return find("searchField") == nullptr && find("chatList") != nullptr; }));
    }
    settle();
}
