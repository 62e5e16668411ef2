// The chat list model against the scripted account world.
#include "chat_list_fixture.h"

#include "td_objects.h"
#include "world_builder.h"
#include "world_ids.h"

namespace {

class ChatListWorldTest : public ChatListTest {
protected:
    void SetUp() override
    {
        fake.world().load(standardWorld());
        installed = true; // the world answers; no mini world
        ChatListTest::SetUp();
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
    }

    FakeWorldControl &w() { return fake.world(); }

    QList<qint64> worldMain() { return w().chatIds(td::chatListMain()); }
};

} // namespace

TEST_F(ChatListWorldTest, LoadsTheAccountAndFollowsItsLife)
{
    ChatListViewModel &m = appear();
    // The first page, then pages until the list answers 404.
    ASSERT_TRUE(waitUntil([&] { return m.count() > 0 && !m.isInitialLoading(); }));
    for (int i = 0; i < 5; ++i)
        m.loadMore();
    ASSERT_TRUE(waitUntil([&] { return ids(m) == worldMain(); }));
    settle();
    EXPECT_EQ(m.chatIdAt(0), world::kSponsorChat);
    EXPECT_TRUE(m.chatById(world::kSavedMessages)->isSavedMessages);
    EXPECT_TRUE(m.chatById(world::kHubChat)->viewAsTopics);
    EXPECT_EQ(m.chatById(world::kHelperBotChat)->kind, ChatKind::bot);
    EXPECT_FALSE(m.chatById(world::kFormerChat));

    // Folder tabs with the world's unread counts.
    ASSERT_EQ(m.filterOptions().size(), 3);
    EXPECT_EQ(m.filterOptions().at(2).folderId, world::kFriendsFolder);
    EXPECT_EQ(m.filterOptions().at(2).title, "Friends");
    const int mainUnreadMessages = m.filterOptions().at(0).unreadMessageCount;
    EXPECT_EQ(mainUnreadMessages, w().unreadMessageCount(td::chatListMain()).value("unread_unmuted_count").toInt());

    // A new message: one row move to just below the sponsored and pinned chats.
    QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    const qint64 chatId = world::kKim; // in the Friends folder
    w().pushIncomingMessage(chatId, td::senderUser(chatId), td::textContent(td::formattedText("Fresh news")));
    ASSERT_TRUE(
        waitUntil([&] { return m.at(3) && m.at(3)->id == chatId && m.at(3)->lastMessageText == "Fresh news"; }));
    settle();
    EXPECT_EQ(moved.size(), 1);
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_EQ(ids(m), worldMain());
    // The folder's count follows TDLib's update.
    const QJsonObject friendsUnread = w().unreadChatCount(td::chatListFolder(world::kFriendsFolder));
    EXPECT_EQ(m.filterOptions().at(2).unreadChatCount, friendsUnread.value("unread_unmuted_count").toInt());
    EXPECT_GT(m.filterOptions().at(2).unreadChatCount, 0);

    // A pin through TDLib, an archive and a leave: the list follows the world.
    awaitTask(client->query(td::obj(
        "toggleChatIsPinned", {{"chat_list", td::chatListMain()}, {"chat_id", world::kGusChat}, {"is_pinned", true}})));
    ASSERT_TRUE(waitUntil([&] { return ids(m) == worldMain(); }));
    EXPECT_EQ(m.rowOf(world::kGusChat), 1); // first of the pinned chats
    w().pushArchived(world::kFamilyChat, true);
    ASSERT_TRUE(waitUntil(
        [&] { return m.rowOf(world::kFamilyChat) < 0 && m.archivedChats()->rowOf(world::kFamilyChat) >= 0; }));
    w().pushChatLeft(world::kRustChat);
    ASSERT_TRUE(waitUntil([&] { return m.rowOf(world::kRustChat) < 0; }));
    settle();
    EXPECT_EQ(ids(m), worldMain());
    // The archive loads shortly after the start.
    ASSERT_TRUE(waitUntil([&] { return ids(*m.archivedChats()) == w().chatIds(td::chatListArchive()); }));

    // The Work folder tab, then a chat leaving that folder.
    m.selectFilterAt(1);
    ASSERT_TRUE(waitUntil([&] { return ids(m) == w().chatIds(td::chatListFolder(world::kWorkFolder)); }));
    const qint64 leaving = m.chatIdAt(0);
    push(QJsonObject{{"@type", "updateChatPosition"},
                     {"chat_id", leaving},
                     {"position",
                      QJsonObject{{"@type", "chatPosition"},
                                  {"list", td::chatListFolder(world::kWorkFolder)},
                                  {"order", "0"},
                                  {"is_pinned", false}}}});
    ASSERT_TRUE(waitUntil([&] { return m.rowOf(leaving) < 0; }));
    m.selectAllFilter();
    ASSERT_TRUE(m.isAllFilter());

    // A read in the conversation lowers the counts at once.
    const ChatFilterOption before = m.filterOptions().at(0);
    client->emitLocalUpdate(QJsonObject{{"@type", "veskUnreadDelta"},
                                        {"chat_list", td::chatListMain()},
                                        {"chat_id", world::kDanaChat},
                                        {"chat_delta", -1},
                                        {"message_delta", -3}});
    EXPECT_EQ(m.filterOptions().at(0).unreadChatCount, std::max(0, before.unreadChatCount - 1));
    EXPECT_EQ(m.filterOptions().at(0).unreadMessageCount, std::max(0, before.unreadMessageCount - 3));
    EXPECT_LT(m.filterOptions().at(0).unreadMessageCount, before.unreadMessageCount);
    settle();
}
