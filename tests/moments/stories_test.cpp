// The chats with active stories: what an update says, the load loop, and the rows kept
// from updates over the scripted world.
#include "chat/conversation/conversation_fixture.h"
#include "moments/moments_view_model.h"

namespace {

using namespace world;

// Builds one updateChatActiveStories for the main list. A null id gives a storyInfo with no
// story_id at all, for entries that the reader has to leave out.
QJsonObject storiesUpdate(qint64 chatId, qint64 order, qint64 maxRead, const QList<QJsonValue> &ids)
{
    QJsonArray stories;
    for (const QJsonValue &id : ids)
        stories.append(id.isNull() ? QJsonObject{{"@type", "storyInfo"}, {"date", 1}}
                                   : QJsonObject{{"@type", "storyInfo"}, {"story_id", id}, {"date", 1}});
    return {{"@type", "updateChatActiveStories"},
            {"active_stories",
             QJsonObject{{"@type", "chatActiveStories"},
                         {"chat_id", chatId},
                         {"list", QJsonObject{{"@type", "storyListMain"}}},
                         {"order", order},
                         {"can_be_archived", false},
                         {"max_read_story_id", maxRead},
                         {"stories", stories}}}};
}

// Adds a MomentsViewModel to the conversation fixture, whose client feeds it. Tests push updates
// and read the rows back with chats() and group().
class StoriesTest : public ConversationTest {
protected:
    void TearDown() override
    {
        // The tester goes before the model it watches, and both go before the base tears down,
        // because the model was built on a raw pointer to the client.
        storiesTester.reset();
        stories.reset();
        ConversationTest::TearDown();
    }
    // A second call destroys the earlier model, so a reference from the first call must not be
    // used after it.
    MomentsViewModel &make()
    {
        stories = std::make_unique<MomentsViewModel>(client.get());
        // In Fatal mode the tester aborts the run at the first inconsistent index or signal, so
        // the pushes below also check how rows are inserted, moved and removed.
        storiesTester = std::make_unique<QAbstractItemModelTester>(
            stories.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *stories;
    }
    QList<qint64> chats() const
    {
        QList<qint64> ids;
        for (const StoryGroup &g : stories->rows())
            ids << g.chatId;
        return ids;
    }
    // The chat has to be in the list: indexOf gives -1 for one that is not, so tests wait for the
    // row first.
    const StoryGroup &group(qint64 chatId) const { return stories->at(stories->indexOf(chatId)); }

    std::unique_ptr<MomentsViewModel> stories;
    std::unique_ptr<QAbstractItemModelTester> storiesTester;
};

} // namespace

TEST(StoriesUpdate, ReadsTheIdsTheUnreadRingAndTheOrder)
{
    // The ring is unread when an id lies above max_read_story_id: with 5 and 7, a maximum of 7
    // leaves none and 6 leaves story 7. Entries without an id add nothing to the ids or the ring.
    const struct {
        const char *name;
        QList<QJsonValue> ids;
        qint64 maxRead;
        QList<qint64> storyIds;
        bool unread;
    } cases[] = {
        {"all read", {5, 7}, 7, {5, 7}, false},
        {"one unread", {5, 7}, 6, {5, 7}, true},
        {"none given", {}, 0, {}, false},
        {"entries without an id", {QJsonValue(), QJsonValue()}, 0, {}, false},
        {"some without an id", {QJsonValue(), 9}, 10, {9}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = MomentsViewModel::readUpdate(storiesUpdate(42, 77, c.maxRead, c.ids));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->chatId, 42);
        EXPECT_EQ(read->order, 77);
        EXPECT_EQ(read->storyIds, c.storyIds);
        EXPECT_EQ(read->hasUnread, c.unread);
    }
    // Without active_stories the result is empty, not a group with zero ids.
    EXPECT_FALSE(MomentsViewModel::readUpdate({{"@type", "updateChatActiveStories"}}));
}

TEST_F(StoriesTest, ListsTheWorldsChatsByOrderWithTitlesAndRingsAndStopsLoadingAt404)
{
    MomentsViewModel &m = make();
    // Watches from before start, so the count of zero at the end covers the first load as well as
    // the later pushes.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    m.start();
    EXPECT_TRUE(m.loading());
    ASSERT_TRUE(waitUntil([&] { return m.count() == 3 && !m.loading(); }));
    settle();
    EXPECT_EQ(chats(), (QList<qint64>{kDanaChat, kNewsChat, kEliChat}));
    EXPECT_EQ(group(kDanaChat).title, fake.world().chat(kDanaChat).value("title").toString());
    EXPECT_EQ(group(kDanaChat).storyIds, (QList<qint64>{5, 7}));
    EXPECT_TRUE(group(kDanaChat).hasUnread);
    EXPECT_TRUE(group(kDanaChat).photo.has_value());
    EXPECT_FALSE(group(kEliChat).hasUnread);
    EXPECT_EQ(stories->data(stories->index(0), MomentsViewModel::CountTextRole).toString(), "2 new posts");
    // The world answers the second load with 404: the loop ends there.
    EXPECT_EQ(sent("loadActiveStories").size(), 2);
    EXPECT_EQ(sent("loadActiveStories").first().request.value("story_list").toObject().value("@type"), "storyListMain");
    // start runs once.
    m.start();
    settle();
    EXPECT_EQ(sent("loadActiveStories").size(), 2);

    // A later order moves the row; empty stories remove it; nothing resets.
    push(storiesUpdate(kEliChat, 400, 9, {8, 9}));
    ASSERT_TRUE(waitUntil([&] { return chats().first() == kEliChat; }));
    // The order is still 200 here, so the empty list of stories alone takes the row out.
    push(storiesUpdate(kNewsChat, 200, 0, {}));
    ASSERT_TRUE(waitUntil([&] { return m.count() == 2; }));
    EXPECT_EQ(chats(), (QList<qint64>{kEliChat, kDanaChat}));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(StoriesTest, TheLoadLoopEndsAtTheFirstFailureOrAfterFifteenLoads)
{
    // The loop stops on this code as it does on 404, without a retry: one request in all.
    fake.answer("loadActiveStories", {{"@type", "error"}, {"code", 500}, {"message", "Internal"}});
    MomentsViewModel &failed = make();
    failed.start();
    ASSERT_TRUE(waitUntil([&] { return !failed.loading(); }));
    settle();
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(sent("loadActiveStories").size(), 1);

    fake.answer("loadActiveStories", {{"@type", "ok"}});
    MomentsViewModel &endless = make();
    endless.start();
    // The requests of both models add up: 1 from the failed one and 15 from this one make 16.
    // Settling afterwards would let a seventeenth show.
    ASSERT_TRUE(waitUntil([&] { return sent("loadActiveStories").size() >= 16; }));
    settle();
    EXPECT_EQ(sent("loadActiveStories").size(), 1 + MomentsViewModel::kMaxLoads);
}

TEST_F(StoriesTest, TitlesFallBackAndALateAnswerNeverBringsBackARemovedChat)
{
    MomentsViewModel &m = make();
    m.start();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 3; }));
    settle();
    // Copied now, because a later getChat fails and the row must still show this title.
    const QString danaTitle = group(kDanaChat).title;

    // The chat's stories end while the answer for its earlier update is still on its way.
    fake.delay("getChat", 150);
    push(storiesUpdate(kGusChat, 500, 0, {1, 2}));
    push(storiesUpdate(kGusChat, 500, 0, {}));
    // Pushed last as the marker to wait for, since a row for Gus, which should be missing, cannot
    // be waited for.
    push(storiesUpdate(kEliChat, 100, 0, {8, 9, 10}));
    ASSERT_TRUE(waitUntil([&] { return group(kEliChat).storyIds.size() == 3; }));
    settle();
    EXPECT_EQ(m.indexOf(kGusChat), -1);

    // A failed getChat keeps the earlier title and drops the photo; an unknown chat is "Unknown".
    fake.answer("getChat", {{"@type", "error"}, {"code", 400}, {"message", "Chat not found"}});
    push(storiesUpdate(kDanaChat, 300, 0, {5, 7, 11}));
    push(storiesUpdate(987654, 50, 0, {1}));
    ASSERT_TRUE(waitUntil([&] { return m.count() == 4 && group(kDanaChat).storyIds.size() == 3; }));
    EXPECT_EQ(group(kDanaChat).title, danaTitle);
    EXPECT_FALSE(group(kDanaChat).photo.has_value());
    EXPECT_EQ(group(987654).title, "Unknown");
}
