// The feed over the scripted world: pages of several channels merged and grouped, hydration,
// the filter, live updates, the quick reply and the channels the user may post in.
#include "channels_fixture.h"

#include "chats/chat_list_view_model.h"
#include "l10n/app_strings.h"

using namespace world;

namespace {

// The Trail Journal's posts, in the order they were added.
const qint64 kWelcome = qint64(1) << 20;
const qint64 kAlbumFirst = qint64(2) << 20;
const qint64 kSigned = qint64(5) << 20;
const qint64 kQuote = qint64(6) << 20;
const qint64 kHearts = qint64(8) << 20;
const qint64 kSummit = qint64(9) << 20;
const qint64 kSummitRoot = qint64(1) << 20;

} // namespace

TEST_F(ChannelsTest, MergesThePagesOfTheJoinedChannelsNewestFirstWithAlbumsAsOneEntry)
{
    ChannelFeedModel &f = openFeed([&] { return entry(kOldNewsChat, messageId(30)) && entry(kJournalChat, kSummit); });

    QSet<qint64> channels;
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const ChannelPostPtr &p : f.posts()) {
        channels.insert(p->chat->id);
        EXPECT_LE(p->message->date, previous);
        previous = p->message->date;
    }
    // Main list and archive; the sponsored channel the user never joined stays out.
    EXPECT_EQ(channels, (QSet<qint64>{kNewsChat, kPhotoChannelChat, kOldNewsChat, kJournalChat}));
    for (const FakeTdRequest &r : sent("getChatHistory")) {
        EXPECT_EQ(r.request.value("limit").toInt(), 30);
        EXPECT_NE(r.request.value("chat_id").toInteger(), kSponsorChat);
    }
    // The three photos of the album are one entry, its caption taken from the second photo.
    const ChannelPostPtr album = entry(kJournalChat, kAlbumFirst);
    ASSERT_TRUE(album);
    ASSERT_EQ(album->messages.size(), 3);
    EXPECT_EQ(album->messages.first()->id, kAlbumFirst);
    EXPECT_EQ(role(album, ChannelPostListModel::TextRole).toString(), QStringLiteral("Sunrise over the ridge"));
    EXPECT_EQ(role(album, ChannelPostListModel::TilesRole).toList().size(), 3);
    EXPECT_EQ(entry(kJournalChat, kAlbumFirst + (qint64(1) << 20)), album);

    // Scrolling near the end asks the older page of the long channel from its oldest post.
    const int before = int(sent("getChatHistory").size());
    f.scrolled(100);
    ASSERT_TRUE(waitUntil([&] { return entry(kNewsChat, messageId(160)) != nullptr; }));
    bool fromOldest = false;
    for (const FakeTdRequest &r : sent("getChatHistory").mid(before))
        fromOldest = fromOldest
            || (r.request.value("chat_id").toInteger() == kNewsChat
                && r.request.value("from_message_id").toInteger() == messageId(182));
    EXPECT_TRUE(fromOldest);
}

// A channel handed to the feed (the Moments hub's) comes first and loads, also one that the
// feed's own lists do not hold (here the hidden discussion group, handed as a channel).
TEST_F(ChannelsTest, AHandedChannelComesFirstAndLoads)
{
    auto handed = std::make_shared<ChatSummary>(kTrailTalkChat, std::nullopt, nullptr);
    handed->title = QStringLiteral("Trail Journal Chat");
    handed->kind = ChatKind::channel;
    feed = std::make_unique<ChannelFeedModel>(client.get());
    feed->setPrompts(&prompts);
    feed->setInitialChannels(QVariant::fromValue(QList<ChatSummaryPtr>{handed}));
    feed->start();
    ASSERT_TRUE(waitUntil([&] {
        feed->flush();
        return entryWithText(QStringLiteral("Great shot!")) != nullptr;
    }));
    EXPECT_EQ(entryWithText(QStringLiteral("Great shot!"))->chat->id, kTrailTalkChat);
    EXPECT_EQ(feed->channels().first()->id, kTrailTalkChat);
}

TEST_F(ChannelsTest, HydratesAuthorsQuotesLikeNamesThreadsAndComments)
{
    openFeed([&] {
        const ChannelPostPtr summit = entry(kJournalChat, kSummit);
        const ChannelPostPtr quote = entry(kJournalChat, kQuote);
        const ChannelPostPtr hearts = entry(kJournalChat, kHearts);
        const ChannelPostPtr guest = entry(kJournalChat, kSigned);
        return summit && summit->comments && summit->likeNames && quote
            && !quote->message->replyToText.value_or(QString()).isEmpty() && hearts && hearts->likeNames && guest
            && guest->authorName;
    });
    const ChannelPostPtr summit = entry(kJournalChat, kSummit);
    EXPECT_EQ(summit->threadTarget, (ChannelPostThreadTarget{kTrailTalkChat, kSummitRoot}));
    EXPECT_EQ(*summit->likeNames, (QStringList{"Dana Cole", "Eli Brooks"}));
    // Newest 5 asked, the photo without caption left out, oldest first.
    QStringList comments;
    for (const ChannelPostComment &c : *summit->comments)
        comments << c.authorName + QStringLiteral(": ") + c.text;
    EXPECT_EQ(comments,
              (QStringList{"Eli Brooks: Great shot!", "Fay Lin: Where is this?",
                           "Dana Cole: Near the north lake, two hours up."}));
    EXPECT_EQ(role(summit, ChannelPostListModel::LikeTextRole).toString(),
              AppStrings::t("momentsLikedByListWithOthers", {{"value1", "Dana Cole, Eli Brooks"}, {"value2", "6"}}));
    EXPECT_TRUE(role(summit, ChannelPostListModel::CanReplyRole).toBool());

    // A post by a user shows the user; posts of the channel itself show no author.
    EXPECT_EQ(role(entry(kJournalChat, kSigned), ChannelPostListModel::AuthorNameRole).toString(), "Dana Cole");
    EXPECT_EQ(role(entry(kJournalChat, kWelcome), ChannelPostListModel::AuthorNameRole).toString(), QString());
    // The quote of the post it answers, under the channel's name.
    const ChannelPostPtr quote = entry(kJournalChat, kQuote);
    EXPECT_TRUE(role(quote, ChannelPostListModel::QuoteTextRole).toString().startsWith("Welcome to the Trail"));
    EXPECT_EQ(role(quote, ChannelPostListModel::QuoteSenderRole).toString(), "Trail Journal");
    // Hearts only: nobody liked it with a thumbs-up, the line counts.
    const ChannelPostPtr hearts = entry(kJournalChat, kHearts);
    EXPECT_TRUE(hearts->likeNames->isEmpty());
    EXPECT_EQ(role(hearts, ChannelPostListModel::LikeTextRole).toString(),
              AppStrings::t("momentsLikedByCount", {{"value1", "2"}}));
    // Only the journal's admin-free channel is not postable; Photo of the Day is.
    ASSERT_TRUE(waitUntil([&] { return feed->canPost(); }));
    ASSERT_EQ(feed->postableChannels().size(), 1);
    EXPECT_EQ(feed->postableChannels().first()->id, kPhotoChannelChat);
}

TEST_F(ChannelsTest, TheFilterShowsOnlyChannelsThatAreNotMutedAlsoWhenToggledWhilePagesLoad)
{
    // Slow membership checks keep the first pass in its loop while the filter changes.
    fake.delay("getSupergroup", 40);
    feed = std::make_unique<ChannelFeedModel>(client.get());
    tester
        = std::make_unique<QAbstractItemModelTester>(feed.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    feed->start();
    ASSERT_TRUE(waitUntil([&] { return !sent("getSupergroup").isEmpty(); }));
    feed->toggleNonMutedOnly();
    EXPECT_TRUE(feed->nonMutedOnly());
    ASSERT_TRUE(waitUntil([&] { return !feed->showsSpinner() && entry(kJournalChat, kSummit); }, 20000));
    for (const ChannelPostPtr &p : feed->posts())
        EXPECT_NE(p->chat->id, kNewsChat);
    // And back: the muted channel returns, nothing stays in flight.
    feed->toggleNonMutedOnly();
    ASSERT_TRUE(waitUntil([&] { return !feed->showsSpinner() && entry(kNewsChat, messageId(211)); }, 20000));
}

TEST_F(ChannelsTest, QuickRepliesGoIntoTheDiscussionThread)
{
    ChannelFeedModel &f = openFeed([&] { return entry(kJournalChat, kWelcome) && entry(kNewsChat, messageId(211)); });
    QSignalSpy sentSpy(&f, &ChannelFeedModel::replySent);

    f.beginReply(rowOf(entry(kJournalChat, kWelcome)));
    EXPECT_TRUE(f.replying());
    EXPECT_EQ(f.replyHint(), AppStrings::t("momentsReplyToPlaceholder", {{"value1", "Trail Journal"}}));
    f.sendQuickReply("   ");
    EXPECT_TRUE(sent("sendMessage").isEmpty());
    f.sendQuickReply(" See you there ");
    ASSERT_TRUE(waitUntil([&] { return sentSpy.count() == 1; }));
    const QJsonObject r = sent("sendMessage").last().request;
    EXPECT_EQ(r.value("chat_id").toInteger(), kTrailTalkChat);
    EXPECT_EQ(r.value("topic_id").toObject().value("message_thread_id").toInteger(), qint64(2) << 20);
    EXPECT_EQ(r.value("input_message_content").toObject().value("text").toObject().value("text").toString(),
              "See you there");
    EXPECT_EQ(prompts.toasts.last(), "momentsReplied");
    EXPECT_TRUE(f.replying()) << "the bar stays on the post";

    // A post without a discussion thread cannot be answered.
    f.beginReply(rowOf(entry(kNewsChat, messageId(211))));
    f.sendQuickReply("Hello");
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.last() == "momentsReplyUnavailable"; }));
    EXPECT_EQ(sent("sendMessage").size(), 1);
}

TEST_F(ChannelsTest, AQuickReplyRefusedInTheThreadFormGoesAsAReplyToTheRoot)
{
    ChannelFeedModel &f = openFeed([&] { return entry(kJournalChat, kSummit) != nullptr; });
    fake.respond("sendMessage", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (r.contains("topic_id"))
            return tdError(400, "TOPIC_CLOSED");
        return td::obj("message", {{"id", 77}, {"chat_id", r.value("chat_id")}, {"date", 1}});
    });
    f.beginReply(rowOf(entry(kJournalChat, kSummit)));
    f.sendQuickReply("Lovely");
    ASSERT_TRUE(waitUntil([&] { return sent("sendMessage").size() == 2; }));
    const QJsonObject second = sent("sendMessage").last().request;
    EXPECT_FALSE(second.contains("topic_id"));
    EXPECT_EQ(second.value("reply_to").toObject().value("message_id").toInteger(), kSummitRoot);
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty() && prompts.toasts.last() == "momentsReplied"; }));

    // Both forms refused: the failure with TDLib's text.
    fake.answer("sendMessage", tdError(403, "CHAT_WRITE_FORBIDDEN"));
    f.sendQuickReply("Again");
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.last().contains("CHAT_WRITE_FORBIDDEN"); }));
}

TEST_F(ChannelsTest, ABurstOfUpdatesRefreshesOnceAfterTheLastAndClearsWhatChanged)
{
    openFeed([&] {
        const ChannelPostPtr summit = entry(kJournalChat, kSummit);
        return summit && summit->comments && summit->likeNames;
    });
    FakeClock manual(FakeClock::Mode::Manual);
    const int before = int(sent("getChatHistory").size());
    const auto interaction = [&](qint64 chatId, qint64 messageId) {
        push(td::obj("updateMessageInteractionInfo", {{"chat_id", chatId}, {"message_id", messageId}}));
    };
    // A new comment in the discussion chat clears the comments of its posts; another chat
    // changes nothing.
    for (int i = 0; i < 5; ++i)
        interaction(kTrailTalkChat, kSummitRoot);
    interaction(kDanaChat, messageId(3));
    ASSERT_TRUE(waitUntil([&] { return !entry(kJournalChat, kSummit)->comments.has_value(); }));
    EXPECT_TRUE(entry(kJournalChat, kSummit)->likeNames.has_value());
    // Every update of the burst handled before the clock moves: on a busy machine the last one
    // could otherwise restart the wait after the first step.
    settleUpdates(*client, fake);
    manual.advance(std::chrono::milliseconds(449));
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(sent("getChatHistory").size(), before);
    manual.advance(std::chrono::milliseconds(1));
    // One newest page of each of the four channels.
    ASSERT_TRUE(waitUntil([&] { return sent("getChatHistory").size() == before + 4; }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(sent("getChatHistory").size(), before + 4);
    for (const FakeTdRequest &r : sent("getChatHistory").mid(before))
        EXPECT_EQ(r.request.value("from_message_id").toInteger(), 0);
}

TEST_F(ChannelsTest, DeletedPostsAndChannelsThatLeaveTheListLeaveTheFeed)
{
    openFeed([&] { return entry(kJournalChat, kHearts) && entry(kPhotoChannelChat, messageId(6)); });
    awaitTask(client->query(QJsonObject{{"@type", "deleteMessages"},
                                        {"chat_id", kPhotoChannelChat},
                                        {"message_ids", QJsonArray{messageId(6)}},
                                        {"revoke", true}}));
    ASSERT_TRUE(waitUntil([&] { return !entry(kPhotoChannelChat, messageId(6)); }));
    EXPECT_TRUE(entry(kPhotoChannelChat, messageId(5)));

    fake.world().pushChatLeft(kJournalChat);
    ASSERT_TRUE(waitUntil([&] { return !entry(kJournalChat, kHearts); }));
    EXPECT_TRUE(entry(kPhotoChannelChat, messageId(5)));
}

TEST_F(ChannelsTest, AnswersForAnAccountNoLongerActiveAreDropped)
{
    fake.delay("getChatHistory", 300);
    feed = std::make_unique<ChannelFeedModel>(client.get());
    tester
        = std::make_unique<QAbstractItemModelTester>(feed.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    feed->start();
    ASSERT_TRUE(waitUntil([&] { return !sent("getChatHistory").isEmpty(); }));
    const int asked = int(sent("getChatHistory").size());
    // The new account's pages never answer; the old account's answer after the switch.
    fake.neverAnswer("getChatHistory");
    client->setActive(client->addSlot());
    ASSERT_TRUE(waitUntil([&] { return sent("getChatHistory").size() > asked; }));
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(feed->count(), 0);
    EXPECT_TRUE(feed->showsSpinner()) << "the new account's pages are still asked";
}
