// The comments sheet of a forum post over the scripted world: which replies it lists, its
// count, the mention control, and sending a reply with its fallback and failures.
#include "channels/forum/topic_comments_model.h"
#include "forum_fixture.h"

namespace {

using namespace world;

// Exercises the comments sheet's model directly, without a page. The feed is opened at General,
// the welcome post is found by its text, and the feed makes a sheet for that post's id. Tests then
// set the text, send, and compare three places: the sheet's own list, the recorded requests and
// the comment count on the feed's row. Sending finishes asynchronously, so results are awaited.
const QString kWelcome = QStringLiteral("Welcome to the hub! Read the rules before posting.");

// Keeps the sheet's order, so comparing the result also checks the sorting.
QStringList texts(const TopicCommentsModel &sheet)
{
    QStringList out;
    for (const QVariant &c : sheet.comments())
        out << c.toMap().value("text").toString();
    return out;
}

class CommentsTest : public ForumTest {
protected:
    // The welcome post's sheet, loaded.
    TopicCommentsModel *openSheet()
    {
        openFeed(kHubChat, 1);
        welcomeId = rowWith(kWelcome)->messageId;
        // The fixture takes ownership of the returned sheet, and a second call replaces the first
        // one.
        sheet.reset(feed->comments(welcomeId));
        EXPECT_TRUE(sheet);
        // A failed EXPECT does not stop the function, so null is guarded here and returned for the
        // caller's ASSERT.
        if (sheet) {
            EXPECT_TRUE(waitUntil([&] { return !sheet->loading(); }));
        }
        return sheet.get();
    }
    qint64 welcomeId = 0;
    std::unique_ptr<TopicCommentsModel> sheet;
};

TEST_F(CommentsTest, ListsTheTextRepliesOldestFirstWithTheirAuthors)
{
    TopicCommentsModel *s = openSheet();
    ASSERT_TRUE(s);
    // The post itself and the sticker reply are not listed.
    EXPECT_EQ(texts(*s), (QStringList{"Glad to be here", "Where are the rules?"}));
    EXPECT_EQ(s->comments().first().toMap().value("author").toString(), "Dana Cole");
    EXPECT_EQ(s->title(), "2 comments");
    const QJsonObject asked = requestsOf("getMessageThreadHistory").last();
    // The thread is asked for by the post's own message id, not by the topic's.
    EXPECT_EQ(asked.value("message_id").toInteger(), welcomeId);
    EXPECT_EQ(asked.value("limit").toInt(), 40);
}

TEST_F(CommentsTest, TheTitleCountsTheLargerOfThePostsCountAndTheList)
{
    openFeed(kHubChat, 1);
    welcomeId = rowWith(kWelcome)->messageId;
    // Set between opening the feed and making the sheet, which is why openSheet is not used. The
    // title takes the larger number: 12 on the post against 2 listed gives 12.
    feed->postOf(welcomeId)->message->commentCount = 12;
    sheet.reset(feed->comments(welcomeId));
    ASSERT_TRUE(waitUntil([&] { return !sheet->loading(); }));
    EXPECT_EQ(sheet->title(), "12 comments");
}

TEST_F(CommentsTest, AReplyGoesIntoTheTopicAndCountsOnThePost)
{
    TopicCommentsModel *s = openSheet();
    ASSERT_TRUE(s);
    s->setText(QStringLiteral("   "));
    EXPECT_FALSE(s->canSend());
    // Called although canSend is false, to show that the model itself refuses blank text. The
    // settle gives a wrongly sent request time to appear.
    s->sendPlain();
    settle();
    EXPECT_TRUE(requestsOf("sendMessage").isEmpty());

    s->setText(QStringLiteral(" Thanks! "));
    EXPECT_TRUE(s->canSend());
    s->sendPlain();
    ASSERT_TRUE(waitUntil([&] { return texts(*s).size() == 3; }));
    const QJsonObject sent = requestsOf("sendMessage").first();
    EXPECT_EQ(at(sent, {"topic_id", "forum_topic_id"}).toInt(), 1);
    EXPECT_EQ(at(sent, {"reply_to", "message_id"}).toInteger(), welcomeId);
    // The spaces around the text are trimmed before sending.
    EXPECT_EQ(at(sent, {"input_message_content", "text", "text"}).toString(), "Thanks!");
    EXPECT_EQ(s->text(), "");
    EXPECT_EQ(texts(*s).last(), "Thanks!");
    EXPECT_EQ(rowWith(kWelcome)->commentCount, 1);
}

TEST_F(CommentsTest, ARefusedReplyIsTriedWithoutTheTopicThenReported)
{
    TopicCommentsModel *s = openSheet();
    ASSERT_TRUE(s);
    // Refuses a message that names a topic and accepts one that does not, so only the fallback can
    // succeed.
    fake.respond("sendMessage", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (r.contains("topic_id"))
            return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "TOPIC_CLOSED"}};
        return QJsonObject{{"@type", "ok"}};
    });
    s->setText(QStringLiteral("Still here"));
    s->sendPlain();
    // Two requests alone would not do: sending must also have ended, or the check for no toasts
    // could run too early.
    ASSERT_TRUE(waitUntil([&] { return requestsOf("sendMessage").size() == 2 && !s->sending(); }));
    const QJsonObject retry = requestsOf("sendMessage").last();
    EXPECT_FALSE(retry.contains("topic_id"));
    EXPECT_EQ(at(retry, {"reply_to", "message_id"}).toInteger(), welcomeId);
    EXPECT_TRUE(prompts.toasts.isEmpty());

    // Now both attempts fail. Only then is a toast shown, and the text stays in the field so that
    // it can be sent again.
    fake.answer("sendMessage", QJsonObject{{"@type", "error"}, {"code", 403}, {"message", "CHAT_WRITE_FORBIDDEN"}});
    s->setText(QStringLiteral("Once more"));
    s->sendPlain();
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"Reply failed: TDLib error 403: CHAT_WRITE_FORBIDDEN"});
    EXPECT_EQ(s->text(), "Once more");
    EXPECT_TRUE(s->canSend());
}

TEST_F(CommentsTest, AReplyStillCountsWhenTheSheetClosedMeanwhile)
{
    TopicCommentsModel *s = openSheet();
    ASSERT_TRUE(s);
    // Keeps the answer pending, so the sheet is destroyed while its reply is still under way. The
    // count must therefore reach the feed's row without the sheet.
    fake.delay("sendMessage", 200);
    s->setText(QStringLiteral("Bye"));
    s->sendPlain();
    sheet.reset();
    ASSERT_TRUE(waitUntil([&] { return rowWith(kWelcome)->commentCount == 1; }));
}

TEST_F(CommentsTest, TheMentionGoesWhereTheCursorIs)
{
    TopicCommentsModel *s = openSheet();
    ASSERT_TRUE(s);
    s->setText(QStringLiteral("abcd"));
    // Returns the cursor position just after the inserted sign: at 2 in "abcd" it gives "ab@cd"
    // and 3. A position of -1 appends, so the five characters become six and 6 is returned.
    EXPECT_EQ(s->insertMention(2), 3);
    EXPECT_EQ(s->text(), "ab@cd");
    EXPECT_EQ(s->insertMention(-1), 6);
    EXPECT_EQ(s->text(), "ab@cd@");
}

} // namespace
