#include "chat_list_fixture.h"

#include "settings/keyword_blocker.h"
#include "support/fake_clock.h"

using namespace tdjson;

namespace {

QJsonArray positions(std::initializer_list<QJsonObject> items)
{
    QJsonArray a;
    for (const QJsonObject &p : items)
        a << p;
    return a;
}

QJsonObject lastMessageUpdate(qint64 chatId, const QJsonObject &message, qint64 order)
{
    return {{"@type", "updateChatLastMessage"},
            {"chat_id", chatId},
            {"last_message", message},
            {"positions", positions({mainPosition(order)})}};
}

QJsonObject positionUpdate(qint64 chatId, const QJsonObject &position)
{
    return {{"@type", "updateChatPosition"}, {"chat_id", chatId}, {"position", position}};
}

QJsonObject unreadUpdate(const char *type, const QJsonObject &list, int count)
{
    QJsonObject u{{"@type", type}, {"chat_list", list}, {"unread_count", count}, {"unread_unmuted_count", count}};
    if (QByteArray(type) == "updateUnreadChatCount") {
        u.insert("total_count", count);
        u.insert("marked_as_unread_count", 0);
        u.insert("marked_as_unread_unmuted_count", 0);
    }
    return u;
}

} // namespace

TEST_F(ChatListTest, LoadsTheFirstPageThenMorePagesUntilTheListEnds)
{
    for (int i = 0; i < 150; ++i)
        world.add(chat(1000 + i, QStringLiteral("Chat %1").arg(i), privateType(5000 + i),
                       positions({mainPosition(100000 - i)})));
    // The archive and the prefetch may join in later; only main-list requests count here.
    auto mainRequests = [&](const char *type) {
        qsizetype n = 0;
        for (const FakeTdRequest &r : fake.requestsOf(type))
            n += r.request.value("chat_list").toObject().value("@type").toString() == u"chatListMain";
        return n;
    };
    ChatListViewModel &m = appear();
    EXPECT_TRUE(m.isInitialLoading());
    ASSERT_TRUE(waitUntil([&] { return m.count() == 36; }));
    EXPECT_FALSE(m.isInitialLoading());
    EXPECT_EQ(m.chatIdAt(0), 1000);
    EXPECT_EQ(m.chatIdAt(35), 1035);

    m.loadMore();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 136; }));
    m.loadMore();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 150; }));
    // The next page answers 404: the list is exhausted and never asked again.
    m.loadMore();
    ASSERT_TRUE(waitUntil([&] { return mainRequests("loadChats") >= 4; }));
    settle();
    const qsizetype loads = mainRequests("loadChats");
    const qsizetype getChats = mainRequests("getChats");
    m.loadMore();
    ASSERT_TRUE(waitUntil([&] { return mainRequests("getChats") > getChats; }));
    settle();
    EXPECT_EQ(mainRequests("loadChats"), loads);
    EXPECT_EQ(fake.requestsOf("loadChats").first().request.value("limit").toInt(), 36);
    EXPECT_EQ(m.count(), 150);
    for (int r = 1; r < m.count(); ++r)
        ASSERT_GT(m.at(r - 1)->order, m.at(r)->order);
}

// A page asked for while the previous one is on its way is sent once that one ends.
TEST_F(ChatListTest, APageAskedForDuringALoadFollowsIt)
{
    installWorld();
    hold("loadChats");
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("loadChats").size() == 1; }));
    m.loadMore();
    m.loadMore();
    settle();
    EXPECT_EQ(fake.requestsOf("loadChats").size(), 1);
    release("loadChats", [](const QJsonObject &) { return QJsonObject{{"@type", "ok"}}; });
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("loadChats").size() == 2; }));
    settle();
    EXPECT_EQ(fake.requestsOf("loadChats").size(), 2);
    EXPECT_EQ(fake.requestsOf("loadChats").at(1).request.value("limit").toInt(), 100);
}

TEST_F(ChatListTest, AnAccountWithoutChatsEndsTheInitialLoading)
{
    ChatListViewModel &m = appear();
    QSignalSpy changed(&m, &ChatListViewModel::changed);
    m.onAppear();
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("getChats").size() == 2; }));
    settle();
    EXPECT_EQ(fake.requestsOf("loadChats").size(), 1);
    m.loadMore(); // the first load already saw the end of the list
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("getChats").size() == 4; }));
    EXPECT_EQ(fake.requestsOf("loadChats").size(), 1);
    // The forced end shows at the next notification.
    push(unreadUpdate("updateUnreadChatCount", list("chatListMain"), 1));
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_FALSE(m.isInitialLoading());
}

// Sponsor, pins, order as a 64-bit integer (these two differ only above 2^53, where a
// double cannot tell them apart), then date, then chat id.
TEST_F(ChatListTest, OrdersBySponsorPinOrderDateAndId)
{
    world.add(chat(1, "big", privateType(11), positions({position(list("chatListMain"), "9007199254740993")})));
    world.add(
        chat(2, "big minus one", privateType(12), positions({position(list("chatListMain"), "9007199254740992")})));
    world.add(chat(3, "pinned low", privateType(13), positions({mainPosition(5, true)})));
    world.add(chat(4, "sponsored", privateType(14), positions({position(list("chatListMain"), "1", false, true)})));
    world.add(chat(5, "same order older", privateType(15), positions({mainPosition(50)}), message(5, 1, "a", 100)));
    world.add(chat(6, "same order newer", privateType(16), positions({mainPosition(50)}), message(6, 1, "b", 200)));
    world.add(chat(7, "same order same date", privateType(17), positions({mainPosition(50)}), message(7, 1, "c", 200)));
    world.add(chat(8, "not in the main list", privateType(18), positions({position(list("chatListMain"), "0")})));
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 7; }));
    settle();
    EXPECT_EQ(ids(m), (QList<qint64>{4, 3, 1, 2, 7, 6, 5}));
    EXPECT_TRUE(m.at(0)->isPinned);
    EXPECT_TRUE(m.at(0)->isProxySponsored);
}

TEST_F(ChatListTest, ANewMessageMovesItsChatToTheTopWithOneRowMove)
{
    for (int i = 0; i < 8; ++i)
        world.add(
            chat(100 + i, QStringLiteral("c%1").arg(i), privateType(200 + i), positions({mainPosition(1000 - i)})));
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 8; }));
    settle();

    QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy data(&m, &QAbstractItemModel::dataChanged);
    // Two updates of one burst share one resort.
    push(QJsonObject{{"@type", "updateChatReadInbox"}, {"chat_id", 105}, {"unread_count", 3}});
    push(lastMessageUpdate(105, message(105, 77, "hello there", 1700000000), 5000));
    ASSERT_TRUE(waitUntil([&] { return m.chatIdAt(0) == 105; }));
    settle();
    EXPECT_EQ(m.resortCount() > 0, true);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().at(1).toInt(), 5); // from row 5
    EXPECT_EQ(moved.first().at(4).toInt(), 0); // to the top
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(removed.isEmpty());
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data.first().at(0).toModelIndex().row(), 0);
    const auto roles = data.first().at(2).value<QList<int>>();
    EXPECT_TRUE(roles.contains(ChatRowsModel::LastMessageTextRole));
    EXPECT_TRUE(roles.contains(ChatRowsModel::UnreadCountRole));
    EXPECT_TRUE(roles.contains(ChatRowsModel::OrderRole));
    EXPECT_FALSE(roles.contains(ChatRowsModel::TitleRole));
    EXPECT_EQ(m.data(m.index(0), ChatRowsModel::LastMessageTextRole).toString(), "hello there");
    EXPECT_EQ(m.data(m.index(0), ChatRowsModel::LastMessageDateRole).toLongLong(), 1700000000);
}

TEST_F(ChatListTest, PinArchiveAndFolderChangesReorder)
{
    for (int i = 0; i < 5; ++i)
        world.add(chat(10 + i, QStringLiteral("c%1").arg(i), privateType(20 + i), positions({mainPosition(100 - i)})));
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 5; }));
    settle();
    QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);

    // A pin lifts the chat above every unpinned one.
    push(positionUpdate(14, mainPosition(1, true)));
    ASSERT_TRUE(waitUntil([&] { return m.chatIdAt(0) == 14; }));
    EXPECT_EQ(moved.size(), 1);
    // An unpin puts it back by order, again with one move.
    push(positionUpdate(14, mainPosition(96)));
    ASSERT_TRUE(waitUntil([&] { return m.chatIdAt(4) == 14; }));
    EXPECT_EQ(moved.size(), 2);

    // Archived by another client: leaves the list and joins the archive, without a request.
    const qsizetype getChat = fake.requestsOf("getChat").size();
    push(positionUpdate(11, mainPosition(0)));
    push(positionUpdate(11, position(list("chatListArchive"), "500")));
    ASSERT_TRUE(waitUntil([&] { return m.archivedChats()->count() == 1; }));
    EXPECT_EQ(ids(m), (QList<qint64>{10, 12, 13, 14}));
    EXPECT_EQ(m.archivedChats()->chatIdAt(0), 11);
    EXPECT_EQ(fake.requestsOf("getChat").size(), getChat);

    // Folder positions make the folder's tab; selecting it lists its chats by folder order,
    // pins aside.
    push(QJsonObject{
        {"@type", "updateChatFolders"},
        {"chat_folders",
         QJsonArray{QJsonObject{
             {"@type", "chatFolderInfo"},
             {"id", 3},
             {"name",
              QJsonObject{
                  {"@type", "chatFolderName"},
                  {"text", QJsonObject{{"@type", "formattedText"}, {"text", "Work"}, {"entities", QJsonArray{}}}}}}}}},
        {"main_chat_list_position", 0},
        {"are_tags_enabled", false}});
    push(positionUpdate(10, position(list("chatListFolder", 3), "7", true)));
    push(positionUpdate(13, position(list("chatListFolder", 3), "9")));
    ASSERT_TRUE(waitUntil([&] { return m.filters()->count() == 2; }));
    settle();
    EXPECT_EQ(m.filterOptions().at(1).title, "Work");
    m.selectFilterAt(1);
    EXPECT_FALSE(m.isAllFilter());
    EXPECT_EQ(ids(m), (QList<qint64>{13, 10}));
    // Added to the folder after its position came: the position's order stays. Added with
    // no position yet: order 1, at the folder's end.
    push(QJsonObject{{"@type", "updateChatAddedToList"}, {"chat_id", 13}, {"chat_list", list("chatListFolder", 3)}});
    push(QJsonObject{{"@type", "updateChatAddedToList"}, {"chat_id", 11}, {"chat_list", list("chatListFolder", 3)}});
    ASSERT_TRUE(waitUntil([&] { return m.count() == 3; }));
    EXPECT_EQ(ids(m), (QList<qint64>{13, 10, 11}));
    push(positionUpdate(11, position(list("chatListFolder", 3), "0")));
    ASSERT_TRUE(waitUntil([&] { return m.count() == 2; }));
    // Leaving the folder removes the row.
    push(positionUpdate(13, position(list("chatListFolder", 3), "0")));
    ASSERT_TRUE(waitUntil([&] { return m.count() == 1; }));
    EXPECT_EQ(m.chatIdAt(0), 10);
    // A folder list without the selected folder brings back All.
    push(QJsonObject{{"@type", "updateChatFolders"},
                     {"chat_folders", QJsonArray{}},
                     {"main_chat_list_position", 0},
                     {"are_tags_enabled", false}});
    ASSERT_TRUE(waitUntil([&] { return m.isAllFilter() && m.count() == 4; }));
    EXPECT_EQ(m.filters()->count(), 1);
}

TEST_F(ChatListTest, FolderTabsCarryUnreadCountsAndLocalReadsLowerThemAtOnce)
{
    world.add(chat(1, "a", privateType(2), positions({mainPosition(10)})));
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 1; }));
    push(QJsonObject{{"@type", "updateChatFolders"},
                     {"chat_folders",
                      QJsonArray{QJsonObject{{"@type", "chatFolderInfo"},
                                             {"id", 4},
                                             {"name",
                                              QJsonObject{{"@type", "chatFolderName"},
                                                          {"text",
                                                           QJsonObject{{"@type", "formattedText"},
                                                                       {"text", "Friends"},
                                                                       {"entities", QJsonArray{}}}}}}}}},
                     {"main_chat_list_position", 0},
                     {"are_tags_enabled", false}});
    push(unreadUpdate("updateUnreadChatCount", list("chatListMain"), 2));
    push(unreadUpdate("updateUnreadMessageCount", list("chatListMain"), 9));
    push(unreadUpdate("updateUnreadChatCount", list("chatListFolder", 4), 1));
    push(unreadUpdate("updateUnreadChatCount", list("chatListArchive"), 40));
    ASSERT_TRUE(
        waitUntil([&] { return m.filterOptions().size() == 2 && m.filterOptions().at(1).unreadChatCount == 1; }));
    settle();
    EXPECT_EQ(m.filterOptions().at(0), (ChatFilterOption{"topicChatAllFilter", std::nullopt, 2, 9}));
    EXPECT_EQ(m.filters()->data(m.filters()->index(1), ChatFilterListModel::TitleRole).toString(), "Friends");
    EXPECT_EQ(m.filters()->data(m.filters()->index(1), ChatFilterListModel::UnreadChatCountRole).toInt(), 1);

    // A repeated count signals nothing.
    QSignalSpy tabData(m.filters(), &QAbstractItemModel::dataChanged);
    push(unreadUpdate("updateUnreadChatCount", list("chatListMain"), 2));
    settle();
    EXPECT_TRUE(tabData.isEmpty());

    // The conversation's local read: synchronous, clamped at 0.
    client->emitLocalUpdate(QJsonObject{{"@type", "veskUnreadDelta"},
                                        {"chat_list", list("chatListMain")},
                                        {"chat_id", 1},
                                        {"chat_delta", -3},
                                        {"message_delta", -4}});
    EXPECT_EQ(m.filterOptions().at(0).unreadChatCount, 0);
    EXPECT_EQ(m.filterOptions().at(0).unreadMessageCount, 5);
    ASSERT_EQ(tabData.size(), 1);
    EXPECT_EQ(tabData.first().at(0).toModelIndex().row(), 0);
}

TEST_F(ChatListTest, ALeftChatDisappears)
{
    world.add(chat(-100, "group", supergroupType(100), positions({mainPosition(20)})));
    world.add(chat(-200, "left before", supergroupType(200), positions({mainPosition(30)})));
    world.add(chat(-300, "basic", basicGroupType(300), positions({mainPosition(10)})));
    world.memberStatus.insert(200, status("chatMemberStatusLeft"));
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 2; }));
    settle();
    EXPECT_EQ(ids(m), (QList<qint64>{-100, -300}));
    EXPECT_FALSE(m.chatById(-200));

    // TDLib takes the chat out of the main list as the user leaves.
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    world.memberStatus.insert(100, status("chatMemberStatusLeft"));
    push(positionUpdate(-100, mainPosition(0)));
    ASSERT_TRUE(waitUntil([&] { return m.count() == 1; }));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(m.chatIdAt(0), -300);
}

// Bad input and odd sequences over the same few chats: the list stays consistent.
TEST_F(ChatListTest, OddUpdatesKeepTheListConsistent)
{
    world.add(chat(1, "one", privateType(11), positions({mainPosition(10)})));
    world.add(
        chat(-2, "group", supergroupType(2), positions({mainPosition(20)}), message(-2, 5, "hi", 100, userSender(77))));
    world.add(chat(-3, "other group", basicGroupType(3), positions({mainPosition(15)}),
                   message(-3, 6, "yo", 90, userSender(77))));
    world.add(chat(4, "late", privateType(14), positions({mainPosition(50)})), "none"); // reachable by getChat only
    fake.neverAnswer("getUser"); // sender and peer lookups never answer
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 3; }));
    settle();
    // One lookup for the shared sender, none repeated.
    EXPECT_EQ(fake.requestsOf("getUser").size(), 2); // peer 11 and sender 77
    EXPECT_FALSE(m.chatById(-2)->lastSenderName);

    struct Case {
        const char *name;
        QList<QJsonObject> updates;
        QList<qint64> rows;
    };
    const QList<Case> cases = {
        {"updates for an unknown chat change nothing",
         {QJsonObject{{"@type", "updateChatTitle"}, {"chat_id", 999}, {"title", "ghost"}},
          QJsonObject{{"@type", "updateChatReadInbox"}, {"chat_id", 999}, {"unread_count", 4}},
          lastMessageUpdate(999, message(999, 1, "x", 1), 99999), QJsonObject{{"@type", "updateChatLastMessage"}},
          QJsonObject{{"@type", "updateChatPosition"}, {"chat_id", 1}}},
         {-2, -3, 1}},
        {"a position of an unknown chat fetches it", {positionUpdate(4, mainPosition(50))}, {4, -2, -3, 1}},
        {"a duplicate updateNewChat keeps one row",
         {QJsonObject{{"@type", "updateNewChat"}, {"chat", world.chats.value(1)}},
          QJsonObject{{"@type", "updateNewChat"}, {"chat", world.chats.value(1)}}},
         {4, -2, -3, 1}},
        {"order 0 takes a chat out of the list", {positionUpdate(4, mainPosition(0))}, {-2, -3, 1}},
        {"a position in a list never loaded adds its tab",
         {positionUpdate(1, position(list("chatListFolder", 77), "3"))},
         {-2, -3, 1}},
        {"removal from the main list",
         {QJsonObject{{"@type", "updateChatRemovedFromList"}, {"chat_id", -3}, {"chat_list", list("chatListMain")}}},
         {-2, 1}},
        {"back in the main list", {positionUpdate(-3, mainPosition(15))}, {-2, -3, 1}},
    };
    for (const Case &c : cases) {
        for (const QJsonObject &u : c.updates)
            push(u);
        const bool reached = waitUntil([&] { return ids(m) == c.rows; }, 5000);
        settle();
        EXPECT_TRUE(reached) << c.name;
        EXPECT_EQ(ids(m), c.rows) << c.name;
    }
    EXPECT_EQ(m.chatById(1)->title, "one");
    EXPECT_EQ(m.filterOptions().size(), 2);
    EXPECT_EQ(m.filterOptions().at(1).title, "Named 77");

    // A group left and joined again.
    push(positionUpdate(-2, mainPosition(0)));
    ASSERT_TRUE(waitUntil([&] { return ids(m) == QList<qint64>({-3, 1}); }));
    push(QJsonObject{{"@type", "updateChatAddedToList"}, {"chat_id", -2}, {"chat_list", list("chatListMain")}});
    push(positionUpdate(-2, mainPosition(20)));
    ASSERT_TRUE(waitUntil([&] { return ids(m) == QList<qint64>({-2, -3, 1}); }));
    settle();
}

TEST_F(ChatListTest, UpdatesDuringTheMembershipCheckAreKept)
{
    world.add(chat(-5, "slow group", supergroupType(5), positions({mainPosition(10)})));
    installWorld();
    hold("getSupergroup");
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }));
    push(QJsonObject{{"@type", "updateChatTitle"}, {"chat_id", -5}, {"title", "renamed meanwhile"}});
    push(lastMessageUpdate(-5, message(-5, 9, "fresh", 500, userSender(1), true), 40));
    settle();
    EXPECT_EQ(m.count(), 0);
    release("getSupergroup", [](const QJsonObject &r) {
        return QJsonObject{
            {"@type", "supergroup"}, {"id", r.value("supergroup_id")}, {"status", status("chatMemberStatusMember")}};
    });
    ASSERT_TRUE(waitUntil([&] { return m.count() == 1; }));
    settle();
    EXPECT_EQ(m.at(0)->title, "renamed meanwhile");
    EXPECT_EQ(m.at(0)->lastMessageText, "fresh");
    EXPECT_EQ(m.at(0)->order, 40);
    EXPECT_EQ(m.at(0)->lastSenderName, std::optional<QString>("Me"));
}

TEST_F(ChatListTest, RowDetails)
{
    world.meUserId = 42;
    world.users.insert(42, user(42, "Me"));
    world.users.insert(7, user(7, "Ann"));
    world.users.insert(8, user(8, "Helper", true));
    world.forums.insert(60);
    world.add(chat(42, "Saved", privateType(42), positions({mainPosition(90)})));
    world.add(chat(8, "Helper", privateType(8), positions({mainPosition(80)})));
    world.add(
        chat(-60, "forum", supergroupType(60), positions({mainPosition(70)}), message(-60, 1, "x", 1, userSender(7))));
    world.add(
        chat(-61, "group", basicGroupType(61), positions({mainPosition(60)}), message(-61, 1, "y", 1, userSender(7))));
    world.add(chat(-62, "mine", basicGroupType(62), positions({mainPosition(50)}),
                   message(-62, 1, "z", 1, userSender(42), true)));
    world.add(chat(-63, "channel", supergroupType(63, true), positions({mainPosition(40)}),
                   message(-63, 1, "post", 1, QJsonObject{{"@type", "messageSenderChat"}, {"chat_id", -63}})));
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] {
        const auto forum = m.chatById(-60);
        const auto bot = m.chatById(8);
        const auto saved = m.chatById(42);
        return m.count() == 6 && forum && forum->viewAsTopics && bot && bot->kind == ChatKind::bot && saved
            && saved->isSavedMessages && forum->lastSenderName;
    }));
    settle();
    EXPECT_EQ(m.chatById(42)->kind, ChatKind::privateChat);
    EXPECT_TRUE(m.chatById(8)->isBot);
    EXPECT_EQ(m.chatById(-60)->lastSenderName, std::optional<QString>("Ann"));
    EXPECT_EQ(m.chatById(-61)->lastSenderName, std::optional<QString>("Ann"));
    EXPECT_EQ(m.chatById(-62)->lastSenderName, std::optional<QString>("Me"));
    EXPECT_FALSE(m.chatById(-63)->lastSenderName);
    qsizetype annLookups = 0;
    for (const FakeTdRequest &r : fake.requestsOf("getUser"))
        annLookups += r.request.value("user_id").toInteger() == 7;
    EXPECT_EQ(annLookups, 1);
    const int row = m.rowOf(8);
    EXPECT_EQ(m.data(m.index(row), ChatRowsModel::KindRole).value<ChatRowsModel::Kind>(), ChatRowsModel::Kind::Bot);

    // A renamed sender's label follows.
    QSignalSpy data(&m, &QAbstractItemModel::dataChanged);
    push(QJsonObject{{"@type", "updateUser"}, {"user", user(7, "Annie")}});
    ASSERT_TRUE(waitUntil([&] { return m.chatById(-61)->lastSenderName == std::optional<QString>("Annie"); }));
    EXPECT_EQ(data.size(), 2);
}

TEST_F(ChatListTest, KeywordBlockedPreviewsShowThePlaceholder)
{
    prefs->setStringList("spamBlockKeywords", {"free money", "re:cl[i1]ck"});
    KeywordBlocker::shared().initialize(prefs);
    world.add(chat(1, "spam", privateType(2), positions({mainPosition(10)}), message(1, 1, "Get FREE MONEY now", 1)));
    world.add(chat(3, "fine", privateType(4), positions({mainPosition(9)}), message(3, 1, "lunch?", 1)));
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 2; }));
    push(lastMessageUpdate(3, message(3, 2, "cl1ck this", 2), 9));
    ASSERT_TRUE(waitUntil([&] { return m.chatById(3)->lastMessageId == 2; }));
    settle();
    EXPECT_EQ(m.chatById(1)->lastMessageText, "[Blocked]");
    EXPECT_EQ(m.chatById(3)->lastMessageText, "[Blocked]");
    KeywordBlocker::shared().initialize(std::make_shared<MemoryPreferences>());
}

TEST_F(ChatListTest, LateAnswersAfterDisposeOrDestructionAreDropped)
{
    // Reachable by "getChat" only.
    world.add(chat(-1, "g", supergroupType(1), positions({mainPosition(10)}), message(-1, 1, "m", 1, userSender(3))),
              "none");
    installWorld();
    hold("getChat");
    ChatListViewModel &m = appear();
    m.onAppear(); // a second start does nothing
    push(positionUpdate(-1, mainPosition(10)));
    ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }));
    settle();
    EXPECT_EQ(fake.requestsOf("loadChats").size(), 1);
    m.dispose();
    QSignalSpy changed(&m, &ChatListViewModel::changed);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    push(lastMessageUpdate(-1, message(-1, 3, "late", 3), 11));
    release("getChat", [&](const QJsonObject &r) { return world.chats.value(r.value("chat_id").toInteger()); });
    settle();
    settle();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_EQ(m.count(), 0);

    // A model destroyed while its requests wait is never touched again.
    auto second = std::make_unique<ChatListViewModel>(client.get());
    second->onAppear();
    push(positionUpdate(-1, mainPosition(10)));
    ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }));
    second.reset();
    release("getChat", [&](const QJsonObject &r) { return world.chats.value(r.value("chat_id").toInteger()); });
    settle();
    settle();
}

TEST_F(ChatListTest, DeferredLoadsFetchTheArchiveAndPrefetchTheMainList)
{
    FakeClock clock;
    world.add(chat(1, "a", privateType(2), positions({mainPosition(10)})));
    world.add(chat(3, "archived", privateType(4), positions({position(list("chatListArchive"), "5")})), "archive");
    ChatListViewModel &m = appear();
    // The prefetch hydrates 60 chats of the main list.
    auto prefetched = [&] {
        for (const FakeTdRequest &r : fake.requestsOf("getChats")) {
            if (r.request.value("limit").toInt() == 60)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return m.archivedChats()->count() == 1 && prefetched(); }));
    settle();
    EXPECT_EQ(m.count(), 1);
    EXPECT_EQ(m.archivedChats()->chatIdAt(0), 3);
    QStringList lists;
    for (const FakeTdRequest &r : fake.requestsOf("loadChats"))
        lists << r.request.value("chat_list").toObject().value("@type").toString();
    EXPECT_EQ(lists.count("chatListArchive"), 1);
}

// A file name that reverses itself shows in the row's text as it is spelled.
TEST_F(ChatListTest, AFileNameCannotReverseItsTypeInTheRowText)
{
    QJsonObject last = message(1, 1, {}, 1);
    last.insert("content",
                QJsonObject{{"@type", "messageDocument"},
                            {"document",
                             QJsonObject{{"@type", "document"},
                                         {"file_name", QString("invoice\u202Efdp.exe")},
                                         {"mime_type", "application/pdf"}}},
                            {"caption", QJsonObject{{"@type", "formattedText"}, {"text", ""}}}});
    world.add(chat(1, "files", privateType(2), positions({mainPosition(10)}), last));
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 1; }));
    settle();
    const QString text = m.chatById(1)->lastMessageText;
    EXPECT_TRUE(text.contains("invoicefdp.exe")) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0x202E)));
}
