// The post detail over the scripted world: nested comments, comment likes, replies, the
// reload after updates, a thread that never answers and a post deleted while shown.
#include "channels_fixture.h"

#include "l10n/app_strings.h"

using namespace world;

namespace {

// Drives ChannelPostDetailModel against the scripted TDLib world and judges it by its comment rows
// and by the requests the fake has recorded. openDetail loads the feed, takes the detail model
// from the feed's row, starts it and waits for its spinner to end; shown and rowWithText then read
// the rows. Tests that need other conditions at the start build the model themselves. Answers and
// updates arrive asynchronously, so a result is awaited with waitUntil before it is checked.
const qint64 kWelcome = qint64(1) << 20;
const qint64 kSummit = qint64(9) << 20;
// The same number as kWelcome but a message of kTrailTalkChat: TDLib message ids are unique only
// within a chat, so an id means nothing without its chat.
const qint64 kSummitRoot = qint64(1) << 20;

class DetailTest : public ChannelsTest {
protected:
    // The tester watches detail->comments() and detail works on the fixture's client, so they go
    // in this order and before the base class tears down.
    void TearDown() override
    {
        commentsTester.reset();
        detail.reset();
        ChannelsTest::TearDown();
    }
    // Takes the id of a post in kJournalChat. A spinner that never ends is only an EXPECT failure,
    // so the reference is returned even then; it holds until detail is reset.
    ChannelPostDetailModel &openDetail(qint64 messageId)
    {
        ChannelFeedModel &f = openFeed([&] { return entry(kJournalChat, messageId) != nullptr; });
        // The unique_ptr takes ownership of the model that detailFor returns.
        detail.reset(f.detailFor(rowOf(entry(kJournalChat, messageId))));
        detail->setPrompts(&prompts);
        // Attached before start(), so that the first filling of the rows is checked too; in Fatal
        // mode a broken model signal aborts the run.
        commentsTester = std::make_unique<QAbstractItemModelTester>(
            detail->comments(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        detail->start();
        EXPECT_TRUE(waitUntil([&] { return !detail->showsSpinner(); }));
        return *detail;
    }
    // One string for each row: two spaces for a nested reply, then the reply prefix if there is
    // one, then the text.
    QStringList shown() const
    {
        QStringList rows;
        ChannelCommentRows *c = detail->comments();
        for (int i = 0; i < c->count(); ++i) {
            const QModelIndex at = c->index(i);
            rows << (at.data(ChannelCommentRows::IsReplyRole).toBool() ? u"  "_qs : QString())
                    + at.data(ChannelCommentRows::ReplyPrefixRole).toString()
                    + at.data(ChannelCommentRows::TextRole).toString();
        }
        return rows;
    }
    // Returns -1 when no row has the text. A reload can move rows, so look the row up again
    // instead of keeping its number.
    int rowWithText(const QString &text) const
    {
        for (int i = 0; i < detail->comments()->count(); ++i) {
            if (detail->comments()->index(i).data(ChannelCommentRows::TextRole).toString() == text)
                return i;
        }
        return -1;
    }

    std::unique_ptr<ChannelPostDetailModel> detail;
    std::unique_ptr<QAbstractItemModelTester> commentsTester;
};

} // namespace

TEST_F(DetailTest, ShowsTheThreadNestedWithLikesAndTheAnsweredAuthor)
{
    ChannelPostDetailModel &d = openDetail(kSummit);
    const QString prefix = AppStrings::t("momentsReplyPrefix", {{"value1", "Fay Lin"}});
    // Dana answers Fay's root comment directly: no prefix; the photo without caption is left out.
    EXPECT_EQ(shown(), (QStringList{"Great shot!", "Where is this?", "  Near the north lake, two hours up."}));
    // Joining the rows lets one check cover them all; the bar keeps texts of neighbouring rows
    // from running together.
    EXPECT_FALSE(shown().join('|').contains(prefix));
    EXPECT_EQ(d.comments()->index(1).data(ChannelCommentRows::LikeCountRole).toString(), "2");
    EXPECT_EQ(d.comments()->index(0).data(ChannelCommentRows::AuthorNameRole).toString(), "Eli Brooks");
    EXPECT_TRUE(d.showsReplyBar());
    // The detail's own page (the feed asks 5 for its inline comments).
    bool asked = false;
    // The feed sends the same method, so the whole record is searched. The request must have both
    // the limit 100 and the id of the channel post itself, 9 << 20, not that of the thread's root.
    for (const FakeTdRequest &r : sent("getMessageThreadHistory"))
        asked = asked
            || (r.request.value("limit").toInt() == 100 && r.request.value("message_id").toInteger() == kSummit);
    EXPECT_TRUE(asked);
}

// A plain TEST without the fixture, as likeCountText needs no model. Zero gives an empty text, and
// 100 is the first count that is capped.
TEST(ChannelCommentRowsRules, LikeCountsStopAtNinetyNinePlus)
{
    EXPECT_EQ(ChannelCommentRows::likeCountText(0), QString());
    EXPECT_EQ(ChannelCommentRows::likeCountText(99), "99");
    EXPECT_EQ(ChannelCommentRows::likeCountText(100), "99+");
}

TEST_F(DetailTest, LikesAndRepliesGoToTheDiscussionChat)
{
    ChannelPostDetailModel &d = openDetail(kSummit);
    const int fay = rowWithText("Where is this?");
    ASSERT_GE(fay, 0);
    d.likeComment(fay);
    ASSERT_TRUE(waitUntil([&] { return !sent("addMessageReaction").isEmpty(); }));
    const QJsonObject like = sent("addMessageReaction").last().request;
    // Comments live in the discussion chat, so the like must name that chat and not the channel.
    EXPECT_EQ(like.value("chat_id").toInteger(), kTrailTalkChat);
    EXPECT_EQ(like.value("reaction_type").toObject().value("emoji").toString(), "👍");
    // The row is looked up on each pass because the rows may change while waiting; the count goes
    // from 2 to 3.
    ASSERT_TRUE(waitUntil([&] {
        const int row = rowWithText("Where is this?");
        return row >= 0 && d.comments()->index(row).data(ChannelCommentRows::LikeCountRole).toString() == "3";
    }));

    // A reply to a comment names it; the thread form is tried first.
    QSignalSpy replied(&d, &ChannelPostDetailModel::replySent);
    d.beginReply(rowWithText("Great shot!"));
    EXPECT_EQ(d.replyBanner(), AppStrings::t("momentsReplyToUser", {{"value1", "Eli Brooks"}}));
    d.sendReply("  Thanks!  ");
    ASSERT_TRUE(waitUntil([&] { return replied.count() == 1; }));
    const QJsonObject r = sent("sendMessage").last().request;
    EXPECT_EQ(r.value("chat_id").toInteger(), kTrailTalkChat);
    EXPECT_EQ(r.value("topic_id").toObject().value("message_thread_id").toInteger(), kSummitRoot);
    EXPECT_EQ(r.value("input_message_content").toObject().value("text").toObject().value("text").toString(), "Thanks!");
    // A sent reply clears its target, in contrast to the refused one below.
    EXPECT_TRUE(d.replyBanner().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return rowWithText("Thanks!") >= 0; }));

    // Refused in both forms: the second error shows and the target stays.
    fake.respond("sendMessage", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        // Each form gets its own error text, so the toast tells which of the two refusals was
        // reported.
        return tdError(400, r.contains("topic_id") ? "FIRST_FORM" : "SECOND_FORM");
    });
    d.beginReply(rowWithText("Great shot!"));
    d.sendReply("Once more");
    // The empty check comes first because last() must not be called on an empty list.
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty() && prompts.toasts.last().contains("SECOND_FORM"); }));
    EXPECT_EQ(sent("sendMessage").last().request.contains("topic_id"), false);
    EXPECT_FALSE(d.replyBanner().isEmpty());
    EXPECT_FALSE(d.sending());
}

TEST_F(DetailTest, AThreadThatNeverAnswersEndsItsSpinnerAtTheTimeLimit)
{
    ChannelFeedModel &f = openFeed([&] { return entry(kJournalChat, kSummit) != nullptr; });
    // Scripted after the feed has loaded and before the detail starts, so it is the detail's
    // request that hangs; openDetail would leave no room for this.
    fake.neverAnswer("getMessageThreadHistory");
    detail.reset(f.detailFor(rowOf(entry(kJournalChat, kSummit))));
    detail->setRequestLimit(std::chrono::milliseconds(200));
    detail->start();
    EXPECT_TRUE(detail->showsSpinner());
    ASSERT_TRUE(waitUntil([&] { return !detail->showsSpinner(); }));
    // Running out of time ends in the same state as a thread without comments.
    EXPECT_TRUE(detail->showsNoComments());
}

TEST_F(DetailTest, APostWithoutThreadShowsNoCommentsAndNoReplyBar)
{
    openFeed([&] { return entry(kNewsChat, messageId(211)) != nullptr; });
    detail.reset(feed->detailFor(rowOf(entry(kNewsChat, messageId(211)))));
    detail->start();
    ASSERT_TRUE(waitUntil([&] { return !detail->showsSpinner(); }));
    EXPECT_TRUE(detail->showsNoComments());
    EXPECT_FALSE(detail->showsReplyBar());
    // The feed may have asked for threads of other posts, so the record need not be empty; it just
    // must not contain this post.
    for (const FakeTdRequest &r : sent("getMessageThreadHistory"))
        EXPECT_NE(r.request.value("message_id").toInteger(), messageId(211));
}

TEST_F(DetailTest, UpdatesReloadOnceAndADeletedPostClosesTheReplyBar)
{
    ChannelPostDetailModel &d = openDetail(kSummit);
    // Made once the detail has loaded; from here the model's delay passes only through advance().
    FakeClock manual(FakeClock::Mode::Manual);
    const int before = int(sent("getMessageThreadHistory").size());
    // Updates arrive in order: once the last is delivered, the model has seen them all.
    QObject watch;
    bool lastSeen = false;
    client->updates().subscribe(&watch, {"updateChatReadInbox"}, [&](const QJsonObject &) { lastSeen = true; });
    for (int i = 0; i < 5; ++i)
        push(td::obj("updateMessageEdited", {{"chat_id", kTrailTalkChat}, {"message_id", kSummitRoot}}));
    // Another chat, or a read receipt: nothing.
    push(td::obj("updateMessageEdited", {{"chat_id", kDanaChat}, {"message_id", 1}}));
    // Pushed last on purpose: it serves as the marker that sets lastSeen, and as an update that
    // must not cause a reload.
    push(td::obj("updateChatReadInbox", {{"chat_id", kTrailTalkChat}, {"last_read_inbox_message_id", 1}}));
    ASSERT_TRUE(waitUntil([&] { return lastSeen; }));
    manual.advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(waitUntil([&] { return sent("getMessageThreadHistory").size() == before + 1; }));
    // The condition is never true, so this waits the full 100 ms and gives a second, unwanted
    // reload time to show itself.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(sent("getMessageThreadHistory").size(), before + 1);

    // TDLib also sends this update when it merely unloads messages from its cache; is_permanent
    // true with from_cache false marks a real deletion.
    push(td::obj("updateDeleteMessages",
                 {{"chat_id", kJournalChat},
                  {"message_ids", QJsonArray{kSummit}},
                  {"is_permanent", true},
                  {"from_cache", false}}));
    ASSERT_TRUE(waitUntil([&] { return d.postDeleted(); }));
    EXPECT_FALSE(d.showsReplyBar());
    d.sendReply("Too late");
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(sent("sendMessage").isEmpty());
}

TEST_F(DetailTest, OpensAPostByItsAddressAndSaysSoWhenItIsGone)
{
    detail = std::make_unique<ChannelPostDetailModel>(client.get(), nullptr);
    // No feed and no start() here: openMessage loads the post from its chat and message id alone.
    detail->openMessage(kJournalChat, kWelcome);
    ASSERT_TRUE(waitUntil([&] { return detail->count() == 1 && !detail->showsSpinner(); }));
    EXPECT_TRUE(detail->showsReplyBar());
    EXPECT_EQ(detail->post()->chat->title, "Trail Journal");

    ChannelPostDetailModel gone(client.get(), nullptr);
    gone.openMessage(kJournalChat, messageId(999));
    // An id that the chat does not have ends as a deleted post with no entry, not as a spinner
    // that goes on.
    ASSERT_TRUE(waitUntil([&] { return gone.postDeleted(); }));
    EXPECT_FALSE(gone.showsSpinner());
    EXPECT_EQ(gone.count(), 0);
}
