// The chat list's actions on a chat, against a few scripted chats.
#include "chat_list_fixture.h"

#include "chats/chat_list_items_model.h"
#include "chats/chat_list_screen_state.h"
#include "support/decoy_lock.h"

using namespace tdjson;

namespace {

// One position in the main list and nothing else. TDLib sorts by descending order, so 900 for chat
// 1 stands above 800 for chat 2.
QJsonArray mainOnly(qint64 order, bool pinned = false) { return QJsonArray{mainPosition(order, pinned)}; }

QJsonObject err(int code, const QString &message)
{
    return QJsonObject{{"@type", "error"}, {"code", code}, {"message", message}};
}

class ChatListActionsTest : public ChatListTest {
protected:
    // Chat 1 has 3 unread up to message 50; chat 2 is marked unread with none; chat 3
    // has 2 unread and no last message; chat 4 is the sponsored chat; chat 5 a secret chat.
    void SetUp() override
    {
        // The base must come first: it starts the client and gives the world the client id that
        // its pushed updates are sent under.
        ChatListTest::SetUp();
        world.add(chat(1, "Ann", privateType(11), mainOnly(900), message(1, 50, "hi", 1000), 3));
        QJsonObject marked = chat(2, "Bob", privateType(12), mainOnly(800));
        marked.insert("is_marked_as_unread", true);
        world.add(marked);
        world.add(chat(3, "Cid", privateType(13), mainOnly(700), {}, 2));
        // Order 950 beats Ann's 900, so this chat takes row 0 although it is added, and therefore
        // handed out, fourth.
        world.add(chat(4, "Sponsor", supergroupType(44, true),
                       QJsonArray{position(list("chatListMain"), "950", false, true)}));
        // The secret chat id 77 differs from the chat id 5, so a test can tell which of the two a
        // request carried.
        QJsonObject secret
            = chat(5, "Secret Dee", QJsonObject{{"@type", "chatTypeSecret"}, {"secret_chat_id", 77}, {"user_id", 15}},
                   mainOnly(600));
        world.add(secret);
        // Marks the world as installed, so appear() does not register its answers a second time.
        installWorld();
        fake.answer("viewMessages", QJsonObject{{"@type", "ok"}});
        fake.answer("toggleChatIsMarkedAsUnread", QJsonObject{{"@type", "ok"}});
    }

    // Returns the model with all the chats from SetUp listed and nothing pending, so requests and
    // signals seen afterwards come from the action under test. The 5 has to follow the number of
    // chats added in SetUp.
    ChatListViewModel &loaded()
    {
        ChatListViewModel &m = appear();
        // EXPECT rather than ASSERT, because the fatal form returns nothing and cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return m.count() == 5; }));
        settle();
        return m;
    }
};

} // namespace

TEST_F(ChatListActionsTest, MarkReadZeroesAtOnceAndReadsUpToTheLastMessage)
{
    ChatListViewModel &m = loaded();
    // Marked as unread without unread messages: only the mark is cleared.
    m.markRead(2);
    // Checked before the event loop runs, so the change must be made locally, without waiting for
    // TDLib's answer.
    EXPECT_FALSE(m.chatById(2)->isMarkedAsUnread);
    settle();
    ASSERT_EQ(fake.requestsOf("toggleChatIsMarkedAsUnread").size(), 1);
    EXPECT_FALSE(fake.requestsOf("toggleChatIsMarkedAsUnread").at(0).request.value("is_marked_as_unread").toBool());
    EXPECT_TRUE(fake.requestsOf("viewMessages").isEmpty());

    // Unread messages: zero at once, then read up to the last message.
    m.markRead(1);
    EXPECT_EQ(m.chatById(1)->unreadCount, 0);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("viewMessages").size() == 1; }));
    const QJsonObject view = fake.requestsOf("viewMessages").at(0).request;
    EXPECT_EQ(view.value("message_ids").toArray(), QJsonArray{50});
    EXPECT_TRUE(view.value("force_read").toBool());

    // No last message id: the chat is asked for first.
    world.chats[3].insert("last_message", message(3, 70, "late", 1100));
    // The insert above changes only what getChat will answer, and no update is pushed, so id 70
    // can reach the model only through a fresh getChat. The count taken here leaves out queries
    // made earlier.
    const qsizetype getChats = fake.requestsOf("getChat").size();
    m.markRead(3);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("viewMessages").size() == 2; }));
    EXPECT_GT(fake.requestsOf("getChat").size(), getChats);
    EXPECT_EQ(fake.requestsOf("viewMessages").at(1).request.value("message_ids").toArray(), QJsonArray{70});
    // The record keeps its row details.
    EXPECT_EQ(m.chatById(3)->title, "Cid");
    settle();
}

TEST_F(ChatListActionsTest, ARefusedReadBringsTheCountBack)
{
    ChatListViewModel &m = loaded();
    fake.answer("viewMessages", err(400, "MESSAGE_ID_INVALID"));
    // Attached after loaded() has settled, so the signals of the first load are not counted.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.markRead(1);
    EXPECT_EQ(m.chatById(1)->unreadCount, 0);
    ASSERT_TRUE(waitUntil([&] { return m.chatById(1)->unreadCount == 3; }));
    // One change for the local zero and one for the restored 3; further changes are tolerated.
    EXPECT_GE(changed.size(), 2);
}

TEST_F(ChatListActionsTest, ARefusedPinComesBackWithItsNotice)
{
    const struct {
        QString message;
        QString notice;
    } cases[] = {
        {"Too much pinned chats", "chatInfoPinLimitReachedError"},
        {"PINNED_DIALOGS_TOO_MUCH", "chatInfoPinLimitReachedError"},
        {"  CHAT_INVALID ", "Pin failed: CHAT_INVALID"},
        {"", "chatInfoPinFailed"},
    };
    // Two different limit texts share one notice, any other text is trimmed and put behind "Pin
    // failed: ", and an empty one gets the general notice.
    for (const auto &c : cases)
        EXPECT_EQ(ChatListViewModel::pinErrorNotice(c.message), c.notice) << c.message.toStdString();

    ChatListViewModel &m = loaded();
    fake.answer("toggleChatIsPinned", err(400, "PINNED_DIALOGS_TOO_MUCH"));
    m.togglePin(1);
    // The pin shows at once; the refusal is processed only when the wait below runs the event
    // loop.
    EXPECT_TRUE(m.chatById(1)->isPinned);
    EXPECT_EQ(m.chatIdAt(1), 1); // below the sponsored chat, above the others
    ASSERT_TRUE(waitUntil([&] { return !m.notice().isEmpty(); }));
    EXPECT_FALSE(m.chatById(1)->isPinned);
    EXPECT_EQ(m.notice(), "chatInfoPinLimitReachedError");
    const QJsonObject sent = fake.requestsOf("toggleChatIsPinned").at(0).request;
    // Pinning belongs to a chat list, so the request has to name the list as well as the chat.
    EXPECT_EQ(sent.value("chat_list").toObject().value("@type"), "chatListMain");
    settle();
}

TEST_F(ChatListActionsTest, TheSponsoredChatIsOnlyJoined)
{
    ChatListViewModel &m = loaded();
    fake.answer("joinChat", QJsonObject{{"@type", "ok"}});
    const bool pinned = m.chatById(4)->isPinned;
    m.togglePin(4);
    EXPECT_EQ(m.chatById(4)->isPinned, pinned);
    // Both deletions must finish without throwing and, as checked at the end, without sending a
    // request.
    awaitTask(m.deleteChat(m.chatById(4)));
    awaitTask(m.leaveAndDeleteChat(m.chatById(4)));
    // Chat 1 is not sponsored and must be ignored. It goes first, so a request wrongly sent for it
    // would be the one at index 0 and fail the id check.
    m.joinSponsoredChat(1);
    m.joinSponsoredChat(4);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("joinChat").size() == 1; }));
    // Lets late requests arrive before the checks that none were sent.
    settle();
    EXPECT_EQ(fake.requestsOf("joinChat").at(0).request.value("chat_id").toInteger(), 4);
    EXPECT_TRUE(fake.requestsOf("toggleChatIsPinned").isEmpty());
    EXPECT_TRUE(fake.requestsOf("deleteChatHistory").isEmpty());
    EXPECT_TRUE(fake.requestsOf("leaveChat").isEmpty());
}

TEST_F(ChatListActionsTest, DeletionWaitsForTdlibAndASecretChatLeavesAtOnce)
{
    ChatListViewModel &m = loaded();
    // An ordinary chat: the history goes; the list waits for TDLib's position update.
    fake.answer("deleteChatHistory", QJsonObject{{"@type", "ok"}});
    awaitTask(m.deleteChat(m.chatById(1)));
    const QJsonObject history = fake.requestsOf("deleteChatHistory").at(0).request;
    EXPECT_TRUE(history.value("remove_from_chat_list").toBool());
    EXPECT_FALSE(history.value("revoke").toBool());
    // The fake sends no position update after its answer, so the row must still be there.
    EXPECT_GE(m.rowOf(1), 0);

    // A secret chat: deleteChat refused, the revoking history deletion refused, the plain one
    // done; the secret chat is closed and the row goes without any update.
    fake.answer("deleteChat", err(400, "no"));
    // Replaces the plain "ok" from above: with revoke true the request fails, with revoke false it
    // succeeds, which forces the model through each fallback in turn.
    fake.respond("deleteChatHistory", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (r.value("revoke").toBool())
            return err(400, "no revoke");
        return QJsonObject{{"@type", "ok"}};
    });
    fake.answer("closeSecretChat", QJsonObject{{"@type", "ok"}});
    awaitTask(m.deleteChat(m.chatById(5)));
    ASSERT_EQ(fake.requestsOf("closeSecretChat").size(), 1);
    EXPECT_EQ(fake.requestsOf("closeSecretChat").at(0).request.value("secret_chat_id").toInt(), 77);
    // A negative row means the chat is no longer listed.
    ASSERT_TRUE(waitUntil([&] { return m.rowOf(5) < 0; }));

    // A refused leave deletes nothing and reaches the caller.
    fake.answer("leaveChat", err(400, "CHANNEL_PRIVATE"));
    // Chats 1 and 5 have already caused history deletions, so the check compares with this count
    // instead of zero.
    const qsizetype deletions = fake.requestsOf("deleteChatHistory").size();
    EXPECT_THROW(awaitTask(m.leaveAndDeleteChat(m.chatById(3))), TdError);
    EXPECT_EQ(fake.requestsOf("deleteChatHistory").size(), deletions);
    settle();
}

TEST_F(ChatListActionsTest, MarkAllReadCoversTheListedChatsOnly)
{
    ChatListViewModel &m = loaded();
    m.markAllRead();
    // These are the chats that start with something unread: 3 messages, a bare mark and 2
    // messages. They are read before settle(), so the clearing must be local.
    for (qint64 id : {1, 2, 3})
        EXPECT_FALSE(m.chatById(id)->unreadCount > 0 || m.chatById(id)->isMarkedAsUnread) << id;
    settle();
    // Only chat 2 carries the mark; chats 1 and 3 have unread counts and need no toggle.
    EXPECT_EQ(fake.requestsOf("toggleChatIsMarkedAsUnread").size(), 1);
}

TEST_F(ChatListActionsTest, GhostModeReadsLocallyAndTellsTdlibNothing)
{
    ChatListViewModel &m = loaded();
    {
        // Ghost mode lasts as long as this object, hence the inner block.
        GhostModeOn ghost;
        // Chat 3 has no last message, so an ordinary read would ask for the chat first; an
        // unchanged count shows that this step is skipped too.
        const qsizetype chatQueries = fake.requestsOf("getChat").size();
        m.markRead(1);
        m.markAllRead();
        settle();
        for (qint64 id : {1, 3})
            EXPECT_EQ(m.chatById(id)->unreadCount, 0) << id;
        EXPECT_TRUE(fake.requestsOf("viewMessages").isEmpty());
        EXPECT_EQ(fake.requestsOf("getChat").size(), chatQueries) << "no read is prepared either";
    }
    // Off again: the next read reaches TDLib.
    client->emitLocalUpdate(
        {{"@type", "updateChatReadInbox"}, {"chat_id", 1}, {"last_read_inbox_message_id", 40}, {"unread_count", 2}});
    // The local read left the count at 0, so the update to 2 gives the next markRead something to
    // send.
    ASSERT_TRUE(waitUntil([&] { return m.chatById(1)->unreadCount == 2; }));
    m.markRead(1);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("viewMessages").size() == 1; }));
}

TEST_F(ChatListActionsTest, TheDecoyStateEmptiesTheListAndTheArchive)
{
    ChatListViewModel &m = loaded();
    DecoyLock decoy;
    ChatListItemsModel items;
    // Checks that the row signals agree with the row count while the list empties and fills again.
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::Fatal);
    items.setSource(&m);
    items.setArchiveIndex(0);
    // Five chats plus the archive row at index 0.
    ASSERT_EQ(items.count(), 6);
    decoy.enter();
    EXPECT_TRUE(items.hidden());
    EXPECT_EQ(items.count(), 0);
    // The source stays attached while hidden, so leaving the decoy state brings the rows back
    // without another setSource.
    EXPECT_EQ(items.source(), &m);
    // Updates while hidden show nothing.
    client->emitLocalUpdate({{"@type", "updateChatTitle"}, {"chat_id", 1}, {"title", "Ann B"}});
    settle();
    EXPECT_EQ(items.count(), 0);
    decoy.leave();
    EXPECT_FALSE(items.hidden());
    EXPECT_EQ(items.count(), 6);
    // The archive row has no counterpart in the source model, which -1 expresses.
    EXPECT_EQ(items.sourceRow(0), -1) << "the archive row is back in its place";
}
