/*
 * Drives the sticker store, the sticker panel model and the custom emoji pack store against
 * scripted TDLib replies. A test sets the replies first, starts a load, waits until the store's
 * state shows the result, then inspects both the packs and the requests that went out. The stores
 * are process-wide singletons, so the fixture points them at its own client and resets them around
 * each test. Several tests hold a reply back or switch the account to check what a late or
 * repeated answer does.
 */
#include "td_fixture.h"

#include "chat/composer/custom_emoji_pack_store.h"
#include "chat/composer/sticker_panel_model.h"
#include "chat/stickers/sticker_store.h"
#include "platform/account_switch.h"
#include "tdlib/account_session.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

class StickerStoreTest : public TdTest {
protected:
    // The base class has to create and start the client before the stores can be given its
    // pointer. The resets drop whatever an earlier test left in the shared stores.
    void SetUp() override
    {
        TdTest::SetUp();
        StickerStore::shared().setClient(client.get());
        StickerStore::shared().reset();
        CustomEmojiPackStore::shared().setClient(client.get());
        CustomEmojiPackStore::shared().reset();
    }
    // The stores outlive the fixture, so they must let go of the client pointer before the base
    // class shuts the client down and the fixture destroys it.
    void TearDown() override
    {
        StickerStore::shared().reset();
        StickerStore::shared().setClient(nullptr);
        CustomEmojiPackStore::shared().reset();
        CustomEmojiPackStore::shared().setClient(nullptr);
        TdTest::TearDown();
    }

    void answerRecent(const QJsonArray &stickers)
    {
        fake.answer("getRecentStickers", QJsonObject{{"@type", "stickers"}, {"stickers", stickers}});
    }
    void answerSets(const QJsonArray &sets)
    {
        fake.answer("getInstalledStickerSets",
                    QJsonObject{{"@type", "stickerSets"}, {"total_count", int(sets.size())}, {"sets", sets}});
    }
    // Every set asked for has these stickers.
    void answerSet(const QJsonArray &stickers)
    {
        // The list is captured by value because the responder runs long after this helper has
        // returned. Echoing set_id lets one responder serve requests for different sets.
        fake.respond("getStickerSet", [stickers](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            return QJsonObject{
                {"@type", "stickerSet"}, {"id", r.value("set_id")}, {"title", "t"}, {"stickers", stickers}};
        });
    }

    // What an account change does to the stores: the session with its sets goes too.
    void switchAccount()
    {
        AccountSession::drop(*client);
        store.reset();
    }

    StickerStore &store = StickerStore::shared();
};

} // namespace

TEST_F(StickerStoreTest, WithoutRecentTheFirstSetLoadsByItself)
{
    answerRecent({});
    // Of the four sets two survive: the one without a title and the one whose id is not a number
    // are left out, so "Dogs" ends up at index 1.
    answerSets({tdjson::setInfo("773947703670341676", "Cats"), tdjson::setInfo(2, QJsonValue::Undefined),
                tdjson::setInfo("two", "Bad id"), tdjson::setInfo(3, "Dogs")});
    answerSet({tdjson::sticker(11, u"😺"_qs), tdjson::sticker(12, u"😸"_qs, "stickerFormatTgs")});
    store.loadIfNeeded();
    // The second call comes while the first load is still under way and must not send another
    // getInstalledStickerSets.
    store.loadIfNeeded();
    // No set is asked for by the test itself. With an empty recent list, the first pack is filled
    // as part of the load.
    ASSERT_TRUE(waitUntil([&] { return !store.packs().isEmpty() && store.packs().first().isLoaded; }));
    ASSERT_EQ(store.packs().size(), 2);
    // This id is above 2^53, so a detour through a JSON double could change its last digits. It
    // therefore arrives and leaves as a string.
    EXPECT_EQ(store.packs().at(0).id, 773947703670341676);
    EXPECT_EQ(store.packs().at(1).title, "Dogs");
    EXPECT_EQ(store.packs().at(0).stickers.size(), 2);
    EXPECT_TRUE(store.packs().at(0).stickers.at(1).isTgs);
    EXPECT_EQ(sent("getInstalledStickerSets").size(), 1);
    // The 64-bit id goes out exactly.
    EXPECT_EQ(sent("getStickerSet").first().value("set_id").toString(), "773947703670341676");
}

TEST_F(StickerStoreTest, RecentComesFirstAndLoadedAndCoversFallBack)
{
    answerRecent({tdjson::sticker(21, u"👍"_qs)});
    const QJsonObject webmThumb{{"@type", "thumbnail"},
                                {"format", QJsonObject{{"@type", "thumbnailFormatWebm"}}},
                                {"width", 100},
                                {"height", 100},
                                {"file", tdjson::file(99)}};
    // A sticker whose file id is 0 cannot serve as a cover, which forces the "Thumb only" set to
    // fall back to its own thumbnail.
    QJsonObject noFile = tdjson::sticker(0, "x");
    noFile.insert("sticker", tdjson::file(0));
    answerSets({tdjson::setInfo(5, "Covered", {tdjson::sticker(31, u"🎉"_qs)}),
                tdjson::setInfo(6, "Thumb only", {noFile}, webmThumb), tdjson::setInfo(7, "Bare")});
    store.loadIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return store.hasLoaded(); }));
    settle();
    // The recent pack is put in front of the three installed sets, giving four.
    ASSERT_EQ(store.packs().size(), 4);
    const StickerStore::Pack &recent = store.packs().at(0);
    EXPECT_EQ(recent.id, StickerStore::kRecentPackId);
    EXPECT_EQ(recent.title, "Recent");
    EXPECT_TRUE(recent.isLoaded);
    EXPECT_EQ(recent.cover->fileId, 21);
    EXPECT_EQ(store.packs().at(1).cover->fileId, 31);
    // The cover is built from the set's thumbnail here: file 99 serves both as the item's file and
    // as its thumbnail, and the size and the WebM flag come from the thumbnail object.
    const StickerStore::Item &thumb = *store.packs().at(2).cover;
    EXPECT_TRUE(thumb.isWebm);
    EXPECT_EQ(thumb.width, 100);
    EXPECT_EQ(thumb.fileId, 99);
    EXPECT_EQ(thumb.thumbnail->id, 99);
    EXPECT_FALSE(store.packs().at(3).cover.has_value());
    // The recent pack already has its stickers from getRecentStickers, so no set has to be fetched
    // to fill the first tab.
    EXPECT_TRUE(sent("getStickerSet").isEmpty());

    // Unknown or already loaded packs send nothing.
    awaitTask(store.loadPack(-1));
    awaitTask(store.loadPack(12345));
    EXPECT_TRUE(sent("getStickerSet").isEmpty());
}

// The second load waits for the first one's request.
TEST_F(StickerStoreTest, TwoLoadsOfOnePackAskAndFillItOnce)
{
    answerRecent({tdjson::sticker(21, u"👍"_qs)});
    answerSets({tdjson::setInfo(5, "Five")});
    store.loadIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return store.hasLoaded(); }));
    // Holding the reply keeps the first load open, so the second one is sure to start while the
    // request is still pending.
    hold("getStickerSet");
    QSignalSpy changes(&store, &StickerStore::changed);
    auto first = store.loadPack(5);
    auto second = store.loadPack(5);
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    release(QJsonObject{{"@type", "stickerSet"}, {"id", 5}, {"stickers", QJsonArray{tdjson::sticker(41, "a")}}});
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    // Two signals would mean that the waiting load filled the pack a second time.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(store.pack(5)->stickers.size(), 1);
}

TEST_F(StickerStoreTest, AnAccountSwitchDropsTheOldAnswer)
{
    answerRecent({});
    // The reply stays out until after the account switch, so it arrives for a session that has
    // been dropped.
    hold("getInstalledStickerSets");
    store.loadIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    switchAccount();
    release(QJsonObject{
        {"@type", "stickerSets"}, {"total_count", 1}, {"sets", QJsonArray{tdjson::setInfo(5, "Old account")}}});
    // Gives the late answer time to be processed. Without this the empty list below would prove
    // nothing.
    settle();
    EXPECT_TRUE(store.packs().isEmpty());
    EXPECT_FALSE(store.isLoading());

    // The dropped load must not block a new one: the same store loads again and shows the new
    // account's set.
    answerSets({tdjson::setInfo(8, "New account")});
    answerSet({});
    store.loadIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return store.hasLoaded(); }));
    EXPECT_EQ(store.packs().first().title, "New account");
}

TEST_F(StickerStoreTest, PanelShowsStatusThenStickersAndFallsBackToTheFirstPack)
{
    StickerPanelModel panel;
    // In Fatal mode the tester aborts as soon as the model breaks the item model contract, for
    // example by changing its row count without the matching begin and end calls.
    QAbstractItemModelTester tester(&panel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(panel.statusText(), "Loading emoji…");
    answerRecent({});
    answerSets({});
    panel.open();
    ASSERT_TRUE(waitUntil([&] { return store.hasLoaded(); }));
    EXPECT_EQ(panel.statusText(), "No emoji yet");

    // The stores forget the first account's empty result, so the next open() has to load again
    // with the new replies.
    switchAccount();
    answerRecent({tdjson::sticker(21, u"👍"_qs), tdjson::sticker(22, u"👎"_qs)});
    answerSets({tdjson::setInfo(5, "Five")});
    answerSet({tdjson::sticker(51, "x")});
    panel.open();
    // Two rows are the two recent stickers, shown because no pack has been chosen yet.
    ASSERT_TRUE(waitUntil([&] { return panel.rowCount() == 2; }));
    EXPECT_EQ(panel.statusText(), "");
    panel.choosePack("5");
    // The row count drops from 2 to 1 once set 5 has been fetched and replaces the recent
    // stickers.
    ASSERT_TRUE(waitUntil([&] { return panel.rowCount() == 1; }));
    EXPECT_EQ(panel.shownPackId(), "5");
    EXPECT_EQ(panel.sticker(0)->fileId, 51);
    // The chosen set is gone after a reset and a load without it.
    switchAccount();
    // The reset alone empties the panel and clears the choice. No new load is needed for that.
    EXPECT_EQ(panel.rowCount(), 0);
    EXPECT_EQ(panel.chosenPackId(), "");
}

TEST_F(StickerStoreTest, CustomEmojiSetsLoadOnceAndSkipBadSets)
{
    CustomEmojiPackStore &packs = CustomEmojiPackStore::shared();
    // The reply goes to every getOption request whatever option it names, so the premium option
    // reads as true.
    fake.answer("getOption", QJsonObject{{"@type", "optionValueBoolean"}, {"value", true}});
    answerSets({tdjson::setInfo("900", "Text id"), tdjson::setInfo(901, QJsonValue::Undefined),
                tdjson::setInfo(902, "Empty")});
    fake.respond("getStickerSet", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        QJsonArray stickers;
        // Only set 900 gets a sticker. Set 901 is dropped for its missing title and 902 for being
        // empty, which leaves one pack. File 61 carries thumbnail file 61 + 5000 = 5061, the value
        // expected for the cover.
        if (r.value("set_id").toString() == "900")
            stickers = {tdjson::sticker(61, u"🔥"_qs, "stickerFormatTgs", 5551)};
        return QJsonObject{{"@type", "stickerSet"}, {"id", r.value("set_id")}, {"stickers", stickers}};
    });
    packs.loadIfNeeded();
    packs.loadIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return !packs.packs().isEmpty(); }));
    EXPECT_TRUE(packs.isPremium());
    ASSERT_EQ(packs.packs().size(), 1);
    EXPECT_EQ(packs.packs().first().id, 900);
    EXPECT_EQ(packs.packs().first().stickers.first().customEmojiId, 5551);
    // Its cover falls back to the first sticker's thumbnail.
    EXPECT_EQ(packs.packs().first().cover->id, 5061);
    EXPECT_EQ(sent("getInstalledStickerSets").size(), 1);
    EXPECT_EQ(sent("getInstalledStickerSets").first()[u"sticker_type"][u"@type"].toString(), "stickerTypeCustomEmoji");

    // An account change empties it.
    AccountSwitch::activeAccountChanged();
    EXPECT_TRUE(packs.packs().isEmpty());
    EXPECT_FALSE(packs.loadRequested());
}
