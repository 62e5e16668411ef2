// The window of one message list on its own, without a conversation: paging a chat's
// history, following its message updates, and a thread's history.
#include "chat/conversation/history_window.h"
#include "message_sheets_fixture.h"

namespace {

// Keeps the list's order, so one comparison covers content, order and duplicates.
QList<qint64> ids(const QList<ChatMessagePtr> &messages)
{
    QList<qint64> out;
    for (const ChatMessagePtr &m : messages)
        out << m->id;
    return out;
}

} // namespace

// Runs a bare window on the conversation fixture's client, with Qt's model tester attached to its
// rows.
class HistoryWindowTest : public ConversationTest {
protected:
    HistoryWindow &makeWindow(qint64 chatId, std::optional<qint64> thread = {})
    {
        window = std::make_unique<HistoryWindow>(client.get(), chatId, thread);
        // In fatal mode the tester aborts at the first row signal that does not match the model's
        // content, which points at the faulty change and not at a later symptom.
        windowTester = std::make_unique<QAbstractItemModelTester>(
            window->rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *window;
    }
    void TearDown() override
    {
        // The tester watches the window's rows and the window holds a plain pointer to the client.
        // They go in that order, before the base class takes down what they depend on.
        windowTester.reset();
        window.reset();
        ConversationTest::TearDown();
    }
    // Arrivals the window has not yet processed count as work in progress. Before a window exists
    // only the base fixture decides.
    bool modelIdle() const override { return ConversationTest::modelIdle() && (!window || !window->arrivalsPending()); }

    std::unique_ptr<HistoryWindow> window;
    std::unique_ptr<QAbstractItemModelTester> windowTester;
};

TEST_F(HistoryWindowTest, PagesAChatToItsStartAndBack)
{
    HistoryWindow &w = makeWindow(world::kDanaChat);
    w.start();
    const QList<qint64> all = worldIds(world::kDanaChat);
    ASSERT_TRUE(awaitTask(w.loadLatest()));
    // The first load must be the tail of the chat. With 300 messages and 50 rows, for example, the
    // rows have to equal the ids from index 250 on.
    EXPECT_EQ(ids(w.rows()->messages()), all.mid(all.size() - w.rows()->count()));
    EXPECT_FALSE(w.detachedFromLatest());

    // Older pages until the start; each keeps the rows contiguous and in order.
    int pages = 0;
    // The limit ends the loop if the window never reports its start. The check for more history
    // below then fails instead of the test hanging.
    while (w.canLoadOlder() && pages < 20) {
        const qint64 top = w.all().first()->id;
        const bool loaded = awaitTask(w.loadOlder());
        ++pages;
        // A page may bring nothing new and return false. The window must then still be a proper
        // slice, which is checked either way.
        if (loaded) {
            EXPECT_LT(w.all().first()->id, top);
            // The message that was on top before the page is remembered, so a view can return to
            // it after rows were put above it.
            EXPECT_EQ(w.consumeRestoreTop(), top);
        }
        // Takes the slice of the full history that starts at the window's first id and has its
        // length. A gap, a duplicate or a swapped pair makes the two differ.
        EXPECT_EQ(ids(w.all()), all.mid(all.indexOf(w.all().first()->id), w.all().size()));
    }
    EXPECT_FALSE(w.hasMoreOlder());
    EXPECT_EQ(ids(w.all()), all);
    EXPECT_EQ(w.rows()->count(), all.size());

    // A jump places a window apart from the latest; the latest comes back whole.
    const qint64 target = all.at(100);
    // Read before the jump, which must raise it because the window's content is replaced and not
    // extended.
    const quint64 generation = w.generation();
    ASSERT_TRUE(awaitTask(w.loadAround(target)));
    EXPECT_GT(w.generation(), generation);
    // The jump's window may happen to reach the newest message, and then it is not detached. One
    // of the two must hold.
    EXPECT_TRUE(w.detachedFromLatest() || w.all().last()->id == all.last());
    EXPECT_EQ(w.consumePendingScrollToId(), target);
    EXPECT_GE(w.rows()->rowOf(target), 0);
    ASSERT_TRUE(awaitTask(w.loadLatest()));
    EXPECT_EQ(w.all().last()->id, all.last());
    EXPECT_FALSE(w.detachedFromLatest());
    for (const FakeTdRequest &r : sent("getChatHistory"))
        EXPECT_EQ(r.request.value("chat_id").toInteger(), world::kDanaChat);
}

TEST_F(HistoryWindowTest, FollowsTheMessageUpdatesOfItsList)
{
    HistoryWindow &w = makeWindow(world::kDanaChat);
    w.start();
    ASSERT_TRUE(awaitTask(w.loadLatest()));
    // Attached after the first load, so the counts cover only the updates pushed below.
    QSignalSpy arrived(&w, &HistoryWindow::messagesArrived);
    QSignalSpy removed(&w, &HistoryWindow::messagesRemoved);
    const qint64 last = w.all().last()->id;
    // Builds a text message from Dana. Fields in `extra` are added last and replace those of the
    // same name.
    auto message = [](qint64 chatId, qint64 id, QJsonObject extra = {}) {
        QJsonObject m{{"@type", "message"}, {"id", id},
                      {"chat_id", chatId},  {"sender_id", td::senderUser(world::kDana)},
                      {"date", 1700100000}, {"content", td::textContent(td::formattedText("Hi"))}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    };
    // Larger than the newest id, so the message belongs at the end of the list.
    const qint64 fresh = last + (1 << 20);
    // Another chat's message and a scheduled one stay out.
    push({{"@type", "updateNewMessage"}, {"message", message(world::kEliChat, fresh)}});
    // Its id is above `fresh`. If the scheduled message got in, it would be the last one and the
    // checks on the end of the list would fail.
    push({{"@type", "updateNewMessage"},
          {"message",
           message(world::kDanaChat, fresh + 1,
                   {{"scheduling_state", td::obj("messageSchedulingStateSendAtDate", {{"send_date", 1800000000}})}})}});
    push({{"@type", "updateNewMessage"}, {"message", message(world::kDanaChat, fresh)}});
    settle();
    // Three messages were pushed and one belongs here, so the signal fires once.
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(w.all().last()->id, fresh);
    EXPECT_EQ(w.latestKnownId(), fresh);
    EXPECT_EQ(w.rows()->messageIdAt(w.rows()->count() - 1), fresh);

    push({{"@type", "updateMessageEdited"}, {"chat_id", world::kDanaChat}, {"message_id", fresh}, {"edit_date", 1}});
    push({{"@type", "updateDeleteMessages"},
          {"chat_id", world::kDanaChat},
          {"message_ids", QJsonArray{last}},
          {"is_permanent", true},
          {"from_cache", false}});
    settle();
    // An edit date other than zero marks the message as edited. The deleted one is gone from both
    // the records and the rows.
    EXPECT_TRUE(w.byId(fresh)->isEdited);
    EXPECT_FALSE(w.byId(last));
    EXPECT_EQ(w.rows()->rowOf(last), -1);
    ASSERT_EQ(removed.count(), 1);

    // Stopped, it drops what was in flight and follows nothing more.
    const qint64 top = w.all().first()->id;
    // The task starts running when it is created, so the page is already under way when `stop` is
    // called. Awaiting it first would test an ordinary load.
    QCoro::Task<bool> page = w.loadOlder();
    w.stop();
    EXPECT_FALSE(awaitTask(std::move(page)));
    EXPECT_EQ(w.all().first()->id, top);
    push({{"@type", "updateDeleteMessages"},
          {"chat_id", world::kDanaChat},
          {"message_ids", QJsonArray{fresh}},
          {"is_permanent", true},
          {"from_cache", false}});
    settle();
    // The deletion came after the stop, so the message is still held although the update named it.
    EXPECT_TRUE(w.byId(fresh));
}

TEST_F(HistoryWindowTest, HidesAndDropsWhatItsFiltersSay)
{
    HistoryWindow &w = makeWindow(world::kDanaChat);
    const qint64 hiddenSender = world::kDana;
    // Set before the first load, so the messages are hidden as they come in. The lambda refers to
    // `hiddenSender`, which has to live as long as the filter is used.
    w.setHiddenFilter([&](const ChatMessage &m) { return !m.isOutgoing && m.senderId == hiddenSender; });
    w.start();
    ASSERT_TRUE(awaitTask(w.loadLatest()));
    // Without a hidden message the loop below would prove nothing.
    ASSERT_FALSE(w.hiddenIds().isEmpty());
    for (const ChatMessagePtr &m : w.rows()->messages())
        EXPECT_FALSE(!m->isOutgoing && m->senderId == hiddenSender);
    // Hidden messages have no row but stay in `all()`. Rows and hidden ids together therefore add
    // up to the full list.
    EXPECT_EQ(w.rows()->count() + w.hiddenIds().size(), w.all().size());

    // The filter changes: everything shows, by row inserts.
    w.setHiddenFilter({});
    // The messages never left the window, so they return without another request for history.
    w.reapplyFilter();
    EXPECT_TRUE(w.hiddenIds().isEmpty());
    EXPECT_EQ(w.rows()->count(), w.all().size());

    // A notice filter drops its records for good and closes the list.
    QSignalSpy restricted(&w, &HistoryWindow::restrictionFound);
    const qint64 notice = w.all().last()->id;
    w.setNoticeFilter([&](const ChatMessage &m) { return m.id == notice; });
    // Unlike hiding, this removes the matching message from the records too, so `byId` no longer
    // finds it. The closed state and the signal go with it.
    w.restrict();
    EXPECT_TRUE(w.isRestricted());
    EXPECT_EQ(restricted.count(), 1);
    EXPECT_FALSE(w.byId(notice));
    EXPECT_EQ(w.rows()->rowOf(notice), -1);
}

// The same arrangement on the message sheets fixture, whose world has a channel with a commented
// post and the discussion group its comments live in.
class ThreadWindowTest : public MessageSheetsTest {
protected:
    void TearDown() override
    {
        windowTester.reset();
        window.reset();
        MessageSheetsTest::TearDown();
    }
    bool modelIdle() const override
    {
        return MessageSheetsTest::modelIdle() && (!window || !window->arrivalsPending());
    }
    std::unique_ptr<HistoryWindow> window;
    std::unique_ptr<QAbstractItemModelTester> windowTester;
};

TEST_F(ThreadWindowTest, PagesAThreadThroughItsOwnSource)
{
    // Built from the channel and the post, so the requests name those two and not the discussion
    // group. The next test resolves the group first.
    window = std::make_unique<HistoryWindow>(client.get(), kNews, post);
    windowTester = std::make_unique<QAbstractItemModelTester>(window->rows(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    window->start();
    ASSERT_TRUE(awaitTask(window->loadLatest()));
    const QList<FakeTdRequest> asks = sent("getMessageThreadHistory");
    ASSERT_FALSE(asks.isEmpty());
    EXPECT_EQ(num(asks.first(), "chat_id"), kNews);
    EXPECT_EQ(num(asks.first(), "message_id"), post);
    EXPECT_TRUE(sent("getChatHistory").isEmpty());
    // The replies and their root, oldest first.
    QList<qint64> expected = replyIds;
    expected << root;
    std::sort(expected.begin(), expected.end());
    // Each expected id must be present and the whole list sorted. Further messages in the list are
    // not ruled out.
    QList<qint64> shown = ids(window->all());
    for (qint64 id : expected)
        EXPECT_TRUE(shown.contains(id)) << id;
    EXPECT_TRUE(std::is_sorted(shown.cbegin(), shown.cend()));

    // A new message joins only when it is of the thread.
    const ThreadHistorySource source(kTalk, root);
    // Either link is enough to belong: a direct reply to the root, or a topic with the root's id.
    // A topic with `root + 1` is another thread, and another chat is refused as well.
    const QJsonObject reply{{"chat_id", kTalk},
                            {"reply_to", td::obj("messageReplyToMessage", {{"chat_id", kTalk}, {"message_id", root}})}};
    const QJsonObject topic{{"chat_id", kTalk},
                            {"topic_id", td::obj("messageTopicThread", {{"message_thread_id", root}})}};
    const QJsonObject other{{"chat_id", kTalk},
                            {"topic_id", td::obj("messageTopicThread", {{"message_thread_id", root + 1}})}};
    EXPECT_TRUE(source.holds(reply));
    EXPECT_TRUE(source.holds(topic));
    EXPECT_FALSE(source.holds(other));
    EXPECT_FALSE(source.holds(QJsonObject{{"chat_id", kPeer}}));
}

TEST_F(ThreadWindowTest, AChannelPostsCommentsLoadPageAndFollowInItsDiscussionGroup)
{
    // Finds the thread behind a channel post: the discussion group's chat and the root message
    // there. A post without comments gives a null source and not an error.
    std::unique_ptr<ThreadHistorySource> source = awaitTask(ThreadHistorySource::ofMessage(client.get(), kNews, post));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->chatId(), kTalk);
    EXPECT_EQ(source->threadMessageId(), root);
    EXPECT_FALSE(awaitTask(ThreadHistorySource::ofMessage(client.get(), kNews, plainPost))) << "no comments";

    // The window takes over the source, so everything read from it has to come before this line.
    window = std::make_unique<HistoryWindow>(client.get(), std::move(source));
    windowTester = std::make_unique<QAbstractItemModelTester>(window->rows(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    window->start();
    // Only two messages are loaded, which leaves older ones for the paging below.
    ASSERT_TRUE(awaitTask(window->fetch(0, 2)));
    const FakeTdRequest first = sent("getMessageThreadHistory").value(0);
    EXPECT_EQ(num(first, "chat_id"), kTalk);
    EXPECT_EQ(num(first, "message_id"), root);
    EXPECT_EQ(window->all().size(), 2);
    // Older pages reach the root; the group's other messages never join.
    while (awaitTask(window->loadOlder())) {}
    QList<qint64> thread;
    for (const QJsonObject &m : fake.world().history(kTalk)) {
        // In this world the thread is made up of the group's messages from the root on. Older ones
        // belong to the group only and must not appear.
        if (const qint64 id = m["id"].toVariant().toLongLong(); id >= root)
            thread << id;
    }
    EXPECT_EQ(ids(window->all()), thread);
    EXPECT_FALSE(window->hasMoreOlder());

    // A new comment joins the window; a message of the group outside the thread does not.
    QJsonObject comment = fake.world().history(kTalk).last();
    const qint64 commentId = thread.last() + 1;
    comment["id"] = commentId;
    // Differs from the comment in its id and in lacking both links to the thread, so only those
    // links can keep it out.
    QJsonObject chatter = comment;
    chatter["id"] = commentId + 1;
    chatter.remove("reply_to");
    chatter.remove("topic_id");
    QSignalSpy arrived(window.get(), &HistoryWindow::messagesArrived);
    // Pushed before the comment. Once the comment has shown up this one has had its turn, so its
    // absence means it was turned away and not that it is still on its way.
    fake.push(client->activeClientId(), td::obj("updateNewMessage", {{"message", chatter}}));
    fake.push(client->activeClientId(), td::obj("updateNewMessage", {{"message", comment}}));
    ASSERT_TRUE(waitUntil([&] { return window->byId(commentId) != nullptr; }));
    EXPECT_FALSE(window->byId(commentId + 1));
    EXPECT_EQ(arrived.size(), 1);
}
