// The post composer and the feed search over the scripted world.
#include "channels_fixture.h"

#include "l10n/app_strings.h"

using namespace world;

namespace {

// Picks the feed's channels with the given ids, in the feed's order and not in that of the list.
// An id the feed does not have is skipped silently, so callers check the size. No ids give an
// empty list.
QList<ChatSummaryPtr> channelsOf(ChannelFeedModel &f, std::initializer_list<qint64> ids)
{
    QList<ChatSummaryPtr> out;
    for (const ChatSummaryPtr &c : f.channels()) {
        if (std::find(ids.begin(), ids.end(), c->id) != ids.end())
            out << c;
    }
    return out;
}

} // namespace

TEST_F(ChannelsTest, PostsTextWithMarkdownAndPhotosOneAfterAnotherWithTheCaptionOnTheFirst)
{
    ChannelFeedModel &f = openFeed([&] { return feed->canPost(); });
    // makeComposer() hands over ownership, so the result goes straight into a unique_ptr.
    std::unique_ptr<ChannelPostComposerModel> composer(f.makeComposer());
    composer->setPrompts(&prompts);
    EXPECT_EQ(composer->channelTitle(), "Photo of the Day");
    EXPECT_FALSE(composer->canSend());

    QSignalSpy posted(composer.get(), &ChannelPostComposerModel::posted);
    // The outer spaces are trimmed and the asterisks become one bold entity, so "A bold day" goes
    // out with no markup left in it.
    composer->setText("  A **bold** day  ");
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return posted.count() == 1; }));
    QJsonObject r = sent("sendMessage").last().request;
    EXPECT_EQ(r.value("chat_id").toInteger(), kPhotoChannelChat);
    const QJsonObject text = r.value("input_message_content").toObject().value("text").toObject();
    EXPECT_EQ(text.value("text").toString(), "A bold day");
    EXPECT_EQ(text.value("entities").toArray().size(), 1);
    EXPECT_EQ(prompts.toasts.last(), AppStrings::t("momentsPostedTo", {{"value1", "Photo of the Day"}}));

    // Twelve picked when four are there keeps nine; the switch off silences every photo.
    const QString photo = QStringLiteral(VESK_WORLD_MEDIA_DIR "/photo.jpg");
    composer->addImages({photo, photo, photo, photo});
    // Four images are there, so only five of these twelve fit under the limit of nine. The surplus
    // is dropped without refusing the whole batch.
    composer->addImages(QStringList(12, photo));
    EXPECT_EQ(composer->images().size(), 9);
    EXPECT_FALSE(composer->canAddImages());
    // Removing index 0 shifts the rest down, so six rounds leave three of the nine.
    for (int i = 0; i < 6; ++i)
        composer->removeImage(0);
    composer->setText("Three views");
    composer->setNotifySubscribers(false);
    // The text post above is already in the log. Counting first lets mid() return only the
    // requests of this second post.
    const int before = int(sent("sendMessage").size());
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return posted.count() == 2; }));
    const QList<FakeTdRequest> photos = sent("sendMessage").mid(before);
    ASSERT_EQ(photos.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject content = photos.at(i).request.value("input_message_content").toObject();
        EXPECT_EQ(content.value("@type").toString(), "inputMessagePhoto");
        // The caption key must be absent from the later photos, not merely empty.
        EXPECT_EQ(content.contains("caption"), i == 0);
        // Each photo is a message of its own, so each needs the flag; otherwise subscribers would
        // be notified by the ones without it.
        EXPECT_TRUE(photos.at(i).request.value("options").toObject().value("disable_notification").toBool());
    }
}

// Done in the rich-text composer puts its text into the field; that text goes out with the
// composer's entities until the field changes, then the field's markdown counts.
TEST_F(ChannelsTest, TheRichTextComposersEntitiesGoOutUntilTheFieldIsEdited)
{
    ChannelFeedModel &f = openFeed([&] { return feed->canPost(); });
    std::unique_ptr<ChannelPostComposerModel> composer(f.makeComposer());
    composer->setPrompts(&prompts);
    composer->setText("Ridge at *dawn*");
    composer->openRichText();
    RichTextComposerModel *rich = composer->richComposer();
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->title(), AppStrings::t("momentsCreatePostTitle"));
    EXPECT_FALSE(rich->allowMedia());
    // Covers the five letters of "Ridge", so the bold entity checked below starts at offset 0.
    rich->controller()->setSelection(0, 5);
    rich->controller()->toggleFormat("textEntityTypeBold");
    // Submitting closes the rich-text composer, as the next check shows, so the rich pointer must
    // not be used from here on.
    rich->submit();
    EXPECT_FALSE(composer->richComposer());
    // Read back from the field instead of being written out here, because the sent text is
    // compared with what the field holds, trimmed.
    const QString richText = composer->text();
    EXPECT_TRUE(richText.startsWith("Ridge")) << richText.toStdString();

    QSignalSpy posted(composer.get(), &ChannelPostComposerModel::posted);
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return posted.count() == 1; }));
    const QJsonObject sentText
        = sent("sendMessage").last().request.value("input_message_content").toObject().value("text").toObject();
    EXPECT_EQ(sentText.value("text").toString(), richText.trimmed());
    const QJsonArray entities = sentText.value("entities").toArray();
    ASSERT_FALSE(entities.isEmpty());
    EXPECT_EQ(entities.first().toObject().value("type").toObject().value("@type").toString(), "textEntityTypeBold");
    EXPECT_EQ(entities.first().toObject().value("offset").toInt(), 0);

    // One more character: the field is read as markdown again.
    composer->setText("Ridge at *dawn*!");
    EXPECT_EQ(composer->payload().text, "Ridge at dawn!");
    // Exactly one entity: the italic from the asterisks. The bold set in the rich-text composer is
    // gone, since it belonged to the text before the edit.
    ASSERT_EQ(composer->payload().entities.size(), 1);
    EXPECT_EQ(composer->payload().entities.first().toObject().value("type").toObject().value("@type").toString(),
              "textEntityTypeItalic");
}

TEST_F(ChannelsTest, APhotoThatFailsKeepsThePageWithOnlyThePhotosNotYetPosted)
{
    ChannelFeedModel &f = openFeed([&] { return feed->canPost(); });
    std::unique_ptr<ChannelPostComposerModel> composer(f.makeComposer());
    composer->setPrompts(&prompts);
    const QString photo = QStringLiteral(VESK_WORLD_MEDIA_DIR "/photo.jpg");
    // The suffixes make the three entries distinct, so the list left after the failure shows which
    // photo went out.
    composer->addImages({photo + "#1", photo + "#2", photo + "#3"});
    int calls = 0;
    fake.respond("sendMessage", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        // The counter rises on every request, failed ones included. Requests 1 and 2 belong to the
        // first press, and 2 fails; requests 3 and 4 belong to the second press, which makes four
        // in all.
        if (++calls == 2)
            return tdError(400, "PHOTO_INVALID");
        return td::obj("message", {{"id", 5000 + calls}, {"chat_id", r.value("chat_id")}, {"date", 1}});
    });
    QSignalSpy posted(composer.get(), &ChannelPostComposerModel::posted);
    composer->setText("Caption");
    composer->send();
    // A count of 2 with sending finished shows that posting stops at the failure and does not go
    // on to the third photo.
    ASSERT_TRUE(waitUntil([&] { return !composer->sending() && calls == 2; }));
    // posted means that the whole post is out, so a partial one must not emit it.
    EXPECT_EQ(posted.count(), 0);
    EXPECT_TRUE(prompts.toasts.last().contains("PHOTO_INVALID"));
    // The first photo went out with the caption; pressing Post again sends the other two.
    EXPECT_EQ(composer->images(), (QStringList{photo + "#2", photo + "#3"}));
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return posted.count() == 1; }));
    EXPECT_EQ(calls, 4);
    // The caption went out with the first photo and must not appear a second time on the remaining
    // ones.
    EXPECT_FALSE(sent("sendMessage").last().request.value("input_message_content").toObject().contains("caption"));
}

TEST_F(ChannelsTest, NoPostableChannelMeansNoChoiceAndNoPost)
{
    // An empty channel list stands for a user who cannot post anywhere.
    ChannelPostComposerModel composer(client.get(), {}, nullptr);
    composer.setPrompts(&prompts);
    composer.setText("Hello");
    EXPECT_FALSE(composer.canSend());
    EXPECT_FALSE(composer.canChooseChannel());
    // The toast is already there before send() is called, so the user learns of it without
    // pressing anything.
    EXPECT_EQ(prompts.toasts.last(), "momentsNoPostableChannels");
    composer.send();
    EXPECT_TRUE(sent("sendMessage").isEmpty());
}

TEST_F(ChannelsTest, SearchWaitsForAPauseSearchesEveryChannelAndDropsALateAnswer)
{
    ChannelFeedModel &f = openFeed([&] { return entry(kJournalChat, qint64(9) << 20) != nullptr; });
    // Time in this clock moves only through advance(), so the pause before a search can be tested
    // to the millisecond.
    FakeClock manual(FakeClock::Mode::Manual);
    std::unique_ptr<ChannelFeedSearchModel> search(f.makeSearch());
    // Checks the model's row signals and indexes on every change, and aborts the test at the first
    // inconsistency.
    QAbstractItemModelTester rows(search.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(search->bodyState(), "idle");
    // Each change restarts the pause. No time passes between the three, so the 350 ms count from
    // "lak" and the two shorter texts are never searched.
    search->setQuery("l");
    search->setQuery("la");
    search->setQuery("lak");
    manual.advance(std::chrono::milliseconds(349));
    // The condition never holds, so this just runs the event loop for 30 ms and gives a search
    // that started too early the chance to show up.
    waitUntil([] { return false; }, 30);
    EXPECT_TRUE(sent("searchChatMessages").isEmpty());
    manual.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return search->bodyState() == "results"; }));
    // One search a channel, all for the whole text.
    EXPECT_EQ(sent("searchChatMessages").size(), search->searchedChannels().size());
    for (const FakeTdRequest &r : sent("searchChatMessages"))
        EXPECT_EQ(r.request.value("query").toString(), "lak");
    ASSERT_GE(search->count(), 1);
    EXPECT_TRUE(search->postAt(0)->message->text.contains("Lake", Qt::CaseInsensitive));

    // Cleared while a search runs: the idle text at once, the late hits dropped.
    fake.delay("searchChatMessages", 100);
    search->setQuery("trail");
    manual.advance(std::chrono::milliseconds(350));
    // More requests than there are channels means that the second round has begun.
    ASSERT_TRUE(waitUntil([&] { return sent("searchChatMessages").size() > search->searchedChannels().size(); }));
    search->setQuery("");
    EXPECT_EQ(search->bodyState(), "idle");
    EXPECT_EQ(search->count(), 0);
    // Three times the delay, so the late answers have arrived by now and must have been ignored.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(search->count(), 0);
    // An empty query sends nothing even when it is run by hand, so the total stays at two rounds
    // of one request per channel.
    search->runNow();
    EXPECT_EQ(sent("searchChatMessages").size(), 2 * search->searchedChannels().size());
}

TEST_F(ChannelsTest, SearchKeepsTheNewestHitsAndSkipsForeignAndFailedChannels)
{
    ChannelFeedModel &f = openFeed([&] { return entry(kOldNewsChat, messageId(30)) != nullptr; });
    // Every channel answers 30 hits; one of them also a foreign chat's, one fails.
    fake.respond("searchChatMessages", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        const qint64 chatId = r.value("chat_id").toInteger();
        if (chatId == kOldNewsChat)
            return tdError(500, "Internal");
        QJsonArray messages;
        // Dates rise within an answer, so the newest hit comes last and the model has to sort. The
        // remainder moves each chat to its own range: a remainder of 3 gives 1700000300 to
        // 1700000329.
        for (int i = 0; i < 30; ++i)
            messages.append(td::obj("message",
                                    {{"id", (i + 1) << 20},
                                     {"chat_id", chatId},
                                     {"date", 1700000000 + int(chatId % 97) * 100 + i},
                                     {"sender_id", td::senderChat(chatId)},
                                     {"content", td::textContent(td::formattedText("hit"))}}));
        // Its date is later than that of all other hits, so it would come first in the results if
        // it were let in. Each answer that succeeds carries it.
        messages.append(td::obj("message",
                                {{"id", 1},
                                 {"chat_id", kDanaChat},
                                 {"date", 1800000000},
                                 {"sender_id", td::senderUser(kDana)},
                                 {"content", td::textContent(td::formattedText("hit"))}}));
        return td::obj("foundChatMessages", {{"total_count", 31}, {"messages", messages}, {"next_from_message_id", 0}});
    });
    // The four joined channels of the world, whatever the feed has checked so far.
    auto search = std::make_unique<ChannelFeedSearchModel>(
        client.get(), channelsOf(f, {kNewsChat, kPhotoChannelChat, kOldNewsChat, kJournalChat}));
    // channelsOf() skips ids it cannot find, so this makes sure that all four channels take part
    // in the counts below.
    ASSERT_EQ(search->searchedChannels().size(), 4);
    search->setQuery("hit");
    ASSERT_TRUE(waitUntil([&] { return search->bodyState() == "results"; }));
    // Three channels answer 30 each.
    EXPECT_EQ(search->count(), 90);
    // Starts at the largest value so that the first post passes. Equal dates are allowed; only a
    // newer post after an older one is an error.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const ChannelPostPtr &p : search->posts()) {
        EXPECT_NE(p->message->chatId, kDanaChat);
        EXPECT_LE(p->message->date, previous);
        previous = p->message->date;
    }

    // Chats of other kinds are never searched; with no channel the page says so.
    ChannelFeedSearchModel none(client.get(), channelsOf(f, {}));
    none.setQuery("hit");
    // Known at once, without a pause or a request, because there is nothing to search.
    EXPECT_EQ(none.bodyState(), "noChannels");
}
