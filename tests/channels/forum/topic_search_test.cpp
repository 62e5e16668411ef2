// The in-forum search over the scripted world: the quiet time, blank texts, answers that
// come late, the indicator, and what a result shows.
#include "channels/forum/topic_search_model.h"
#include "forum_fixture.h"
#include "support/fake_clock.h"

namespace {

using namespace world;
using namespace std::chrono_literals;

// Drives the search model with a clock that moves only through advance(), so the quiet time is
// exact. Answers from the scripted server still need waitUntil() or settle().
class SearchTest : public ForumTest {
protected:
    void SetUp() override
    {
        ForumTest::SetUp();
        // Set up before the model and dropped after it, so the model never exists without the
        // manual clock.
        clock = std::make_unique<FakeClock>(FakeClock::Mode::Manual);
        search = std::make_unique<TopicSearchModel>(client.get());
        search->setChatId(kHubChat);
    }
    void TearDown() override
    {
        search.reset();
        clock.reset();
        ForumTest::TearDown();
    }
    QStringList texts() const
    {
        QStringList out;
        for (const QVariant &r : search->results())
            out << r.toMap().value("text").toString();
        return out;
    }
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<TopicSearchModel> search;
};

TEST_F(SearchTest, TypingSearchesOnceAfterTheQuietTime)
{
    // 300 ms pass from the first letter but only 100 ms from the last. If typing did not restart
    // the wait, a search for "T" would have gone out by now.
    for (const char *typed : {"T", "Th", "Tha"}) {
        search->setQuery(QString::fromUtf8(typed));
        clock->advance(100ms);
    }
    settle();
    EXPECT_TRUE(requestsOf("searchChatMessages").isEmpty());
    search->setQuery(QStringLiteral("rules"));
    // 299 ms must not be enough; the single millisecond added below completes 300.
    clock->advance(299ms);
    settle();
    EXPECT_TRUE(requestsOf("searchChatMessages").isEmpty());
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !search->loading() && !search->results().isEmpty(); }));
    const QList<QJsonObject> sent = requestsOf("searchChatMessages");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("query").toString(), "rules");
    EXPECT_EQ(sent.first().value("limit").toInt(), 50);
    // In Qt a missing key reads as undefined, for which isNull() is false, so the request has to
    // carry sender_id as an explicit null.
    EXPECT_TRUE(sent.first().value("sender_id").isNull());
    EXPECT_EQ(at(sent.first(), {"filter", "@type"}).toString(), "searchMessagesFilterEmpty");
    // Without a topic id the search covers the whole forum.
    EXPECT_FALSE(sent.first().contains("topic_id"));
    EXPECT_TRUE(texts().contains("Where are the rules?"));
}

TEST_F(SearchTest, ABlankTextNeverSearchesAndEmptiesTheList)
{
    search->setQuery(QStringLiteral("rules"));
    clock->advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return !search->results().isEmpty(); }));
    search->setQuery(QStringLiteral("   "));
    // Emptied inside setQuery() itself: the clock has not moved since.
    EXPECT_TRUE(search->results().isEmpty());
    clock->advance(1s);
    settle();
    // The one request is the earlier "rules"; a full second is well past the quiet time, so the
    // blank text started none.
    EXPECT_EQ(requestsOf("searchChatMessages").size(), 1);
}

TEST_F(SearchTest, ALateAnswerIsDroppedAndClearingEndsTheIndicator)
{
    // The answer takes 150 ms, which leaves time to change the text while the search runs.
    fake.delay("searchChatMessages", 150);
    search->setQuery(QStringLiteral("rules"));
    clock->advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return search->loading(); }));
    // Typed on while the first search runs: its answer is for another text.
    search->setQuery(QStringLiteral("rules b"));
    ASSERT_TRUE(waitUntil([&] { return requestsOf("searchChatMessages").size() == 1; }));
    // The condition is never true, so this simply waits 300 ms, long enough for the 150 ms answer
    // to arrive and be dropped.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(search->results().isEmpty());
    // The clock has not moved since "rules b" was typed, so its search is still to be sent and the
    // indicator has to bridge the gap.
    EXPECT_TRUE(search->loading()); // until the search of the text in the field ends
    // Cleared while that one runs: the list empties and the indicator goes.
    clock->advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return requestsOf("searchChatMessages").size() == 2; }));
    search->setQuery(QString());
    EXPECT_FALSE(search->loading());
    // Lets the second answer arrive after the clearing; it must neither refill the list nor bring
    // the indicator back.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(search->loading());
    EXPECT_TRUE(search->results().isEmpty());
}

TEST_F(SearchTest, AResultCountsEveryReactionAndNamesAnUnknownSender)
{
    ChatMessage m(kHubChat, 1, 1, false, QStringLiteral("x"));
    MessageReaction heart;
    heart.emoji = QStringLiteral("❤");
    heart.totalCount = 3;
    MessageReaction laugh;
    laugh.emoji = QStringLiteral("😂");
    laugh.totalCount = 2;
    m.reactions = {heart, laugh};
    m.commentCount = 4;
    // The likes are the sum over all emoji, 3 + 2 = 5, not the count of one kind.
    EXPECT_EQ(TopicSearchModel::countsLine(m), "5 likes · 4 comments");

    // The world's answers carry no sender names: each result reads "Users".
    search->setQuery(QStringLiteral("Welcome"));
    clock->advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return !search->results().isEmpty(); }));
    const QVariantMap first = search->results().first().toMap();
    EXPECT_EQ(first.value("author").toString(), "Users");
    EXPECT_EQ(first.value("counts").toString(), "5 likes · 0 comments");
}

TEST_F(SearchTest, AFailedSearchKeepsTheResults)
{
    search->setQuery(QStringLiteral("rules"));
    clock->advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return !search->results().isEmpty(); }));
    const QStringList before = texts();
    // Set only after a good search, so there are results to lose.
    fake.answer("searchChatMessages", QJsonObject{{"@type", "error"}, {"code", 500}, {"message", "Internal"}});
    search->setQuery(QStringLiteral("rules?"));
    clock->advance(300ms);
    // Waits for the second request as well, since not loading alone could be true before it was
    // sent.
    ASSERT_TRUE(waitUntil([&] { return requestsOf("searchChatMessages").size() == 2 && !search->loading(); }));
    EXPECT_EQ(texts(), before);
}

} // namespace
