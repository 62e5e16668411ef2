// A chat's history from the scripted TDLib as summary lines.
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"
#include "summary/summary_api.h"
#include "summary/summary_controller.h"
#include "summary/summary_history.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/loopback_http_server.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the history fetch against a scripted group chat and checks which messages become summary
// lines, in what order, and which message id comes back as the anchor. In the fixture's tests,
// load fills the group and starts a client, and fetch then runs with a fixed present time, so
// every date is an offset from one constant. The requests recorded by the scripted side show how
// often history and senders are looked up. The closing test carries a fetched bundle on through a
// summary request and a cache.
constexpr qint64 kPeer = 900001;
constexpr qint64 kBot = 900002;
constexpr qint64 kOther = 900003;
constexpr qint64 kGroup = -900100;
constexpr qint64 kNow = 1'800'000'000;
constexpr int kDay = 86400;

QJsonObject text(const QString &t) { return td::textContent(td::formattedText(t)); }

class SummaryHistoryTest : public testing::Test {
protected:
    // Each test describes its own group: messages by the peer, a bot and a third user.
    void load(const std::function<void(WorldBuilder &)> &fill)
    {
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = "Alex";
        WorldBuilder b(me);
        b.addUser({.id = kPeer, .firstName = "Dana"});
        b.addUser({.id = kBot, .firstName = "Helper", .bot = true});
        b.addUser({.id = kOther, .firstName = "Eli"});
        b.addBasicGroup(kGroup, 900100, "Team", WorldBuilder::Status::Member, {kPeer, kBot, kOther});
        fill(b);
        // The world is in place before the client is created, so whatever the client asks for
        // while starting is answered from it.
        fake.world().load(b.build());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // ASSERT_TRUE returns from the function it stands in, so load has to stay void.
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
    }
    void TearDown() override
    {
        // The client is null when load never got as far as creating it.
        if (client)
            client->shutdown();
    }
    // Blocks until the task ends. An error inside the task is rethrown here, which the failed
    // history check relies on.
    SummaryHistoryBundle fetch(SummaryTimeRange range)
    {
        return awaitTask(SummaryHistory::fetch(*client, kGroup, range, kNow));
    }
    static void add(WorldBuilder &b, qint64 sender, const QJsonObject &content, qint64 date)
    {
        // The date narrows to int: kNow is 1,800,000,000, below the 32-bit limit of 2,147,483,647,
        // so offsets back from it fit.
        b.addMessage(kGroup, {.senderUserId = sender, .content = content, .date = int(date)});
    }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    // Declared after dir and prefs, so it is destroyed before the folder and the preferences it
    // was given.
    std::unique_ptr<TdClient> client;
};

} // namespace

TEST_F(SummaryHistoryTest, TextsOldestFirstWithoutServiceMessages)
{
    QList<qint64> ids;
    load([&](WorldBuilder &b) {
        add(b, kPeer, td::serviceContent("messageChatAddMembers", {{"member_user_ids", QJsonArray{td::int64(kOther)}}}),
            kNow - 100);
        for (int i = 0; i < 30; ++i) {
            // The padding must be gone from the lines. The dates run from kNow - 90 to kNow - 61,
            // inside both ranges fetched below.
            add(b, i % 2 ? kPeer : kOther, text(QString("  message %1  ").arg(i)), kNow - 90 + i);
            // Added between messages 10 and 11 although its date is later than that of the last
            // text, so a service message also has to be skipped in the middle of the run.
            if (i == 10)
                add(b, kPeer, td::serviceContent("messagePinMessage", {{"message_id", 0}}), kNow - 50);
        }
        add(b, kPeer, td::serviceContent("messageChatChangeTitle", {{"title", "Team 2"}}), kNow - 10);
    });
    const SummaryHistoryBundle bundle = fetch(SummaryTimeRange::recent80);
    // Of the 33 messages added, three are service messages and leave no line.
    ASSERT_EQ(bundle.lines.size(), 30);
    EXPECT_EQ(bundle.lines.first(), "message 0");
    EXPECT_EQ(bundle.lines.last(), "message 29");
    EXPECT_FALSE(bundle.sparse);
    // The anchor is the oldest message that is not a service message.
    EXPECT_NE(bundle.messageId, 0);
    const SummaryHistoryBundle again = fetch(SummaryTimeRange::hours24);
    // Both ranges cover the same texts here, so a different range must not move the anchor.
    EXPECT_EQ(again.messageId, bundle.messageId);
    // TDLib returns at most 100 messages for one history request, so a longer window has to be
    // read in pages.
    for (const FakeTdRequest &r : fake.requestsOf("getChatHistory"))
        EXPECT_LE(r.request.value("limit").toInt(), 100);
}

TEST_F(SummaryHistoryTest, AWindowOf160GivesThe80OldestLines)
{
    load([&](WorldBuilder &b) {
        // The first of 200 messages. The newest 160 leave out 40, namely this one and m0 to m38.
        add(b, kPeer, text("first of all"), kNow - 3 * kDay);
        for (int i = 0; i < 199; ++i)
            add(b, kPeer, text(QString("m%1").arg(i)), kNow - 3000 + i);
    });
    const SummaryHistoryBundle bundle = fetch(SummaryTimeRange::recent80);
    ASSERT_EQ(bundle.lines.size(), 80);
    // The window is the newest 160 of 200: m39 .. m198.
    EXPECT_EQ(bundle.lines.first(), "m39");
    // The 80 lines are taken from the old end of the window: 39 + 79 = 118, so m119 to m198 give
    // none.
    EXPECT_EQ(bundle.lines.last(), "m118");
}

TEST_F(SummaryHistoryTest, RangesBotsPlaceholdersAndSparseness)
{
    qint64 oldest = 0;
    load([&](WorldBuilder &b) {
        // Calls addMessage directly because the test needs the id, which add throws away.
        oldest = b.addMessage(kGroup,
                              {.senderUserId = kPeer, .content = text("three days ago"), .date = int(kNow - 3 * kDay)});
        add(b, kBot, text("bot says hi"), kNow - 600);
        add(b, kPeer, b.photoMessage(false, "  a caption  "), kNow - 500);
        add(b, kPeer, b.photoMessage(false), kNow - 400);
        add(b, kPeer, b.voiceMessage(), kNow - 300);
        add(b, kOther, td::obj("messageVideoNote", {{"video_note", td::obj("videoNote", {{"duration", 3}})}}),
            kNow - 200);
        add(b, kOther, td::pollContent(5, "Lunch?", {"yes", "no"}, {1, 0}), kNow - 100);
    });
    const SummaryHistoryBundle day = fetch(SummaryTimeRange::hours24);
    // The bot's text and the poll give no line. A caption is trimmed and takes the place of
    // [image], and a video note shares the placeholder of a voice message.
    EXPECT_EQ(day.lines, QStringList({"a caption", "[image]", "[voice]", "[voice]"}));
    EXPECT_EQ(day.messageId, oldest) << "the anchor lies before the range";
    EXPECT_TRUE(day.sparse) << "six examined";

    const SummaryHistoryBundle recent = fetch(SummaryTimeRange::recent80);
    EXPECT_EQ(recent.lines.first(), "three days ago");
    // This range has no lower time limit, so the old message is examined too, which makes seven.
    EXPECT_FALSE(recent.sparse);
    // One user lookup per sender and fetch.
    EXPECT_EQ(fake.requestsOf("getUser").size(), 6);
}

// Four bot texts and four locations make eight examined messages and no line, which shows that
// sparse depends on what was examined and not on how many lines came out.
TEST_F(SummaryHistoryTest, EightExaminedMessagesAreNotSparseEvenWithoutLines)
{
    load([&](WorldBuilder &b) {
        for (int i = 0; i < 4; ++i)
            add(b, kBot, text("beep"), kNow - 1000 + i);
        for (int i = 0; i < 4; ++i)
            add(b, kPeer, td::locationContent(1, 2), kNow - 900 + i);
    });
    const SummaryHistoryBundle bundle = fetch(SummaryTimeRange::days7);
    EXPECT_TRUE(bundle.isEmpty());
    EXPECT_FALSE(bundle.sparse);
    EXPECT_NE(bundle.messageId, 0);
}

// Service messages are passed over when the anchor is chosen, so a chat with nothing else reports
// 0, the value for no anchor.
TEST_F(SummaryHistoryTest, OnlyServiceMessagesGiveNoAnchor)
{
    load([&](WorldBuilder &b) {
        add(b, kPeer, td::serviceContent("messageChatChangeTitle", {{"title", "x"}}), kNow - 5);
    });
    const SummaryHistoryBundle bundle = fetch(SummaryTimeRange::recent80);
    EXPECT_TRUE(bundle.isEmpty());
    EXPECT_EQ(bundle.messageId, 0);
}

TEST_F(SummaryHistoryTest, AFailedUserLookupCountsAsHumanOnce)
{
    load([&](WorldBuilder &b) {
        for (int i = 0; i < 3; ++i)
            add(b, kBot, text(QString("bot %1").arg(i)), kNow - 100 + i);
    });
    // Set after load, so the client has already started against the plain world.
    fake.answer("getUser", {{"@type", "error"}, {"code", 400}, {"message", "USER_ID_INVALID"}});
    const SummaryHistoryBundle bundle = fetch(SummaryTimeRange::recent80);
    // With the lookup failing, the sender is not known to be a bot and its texts are kept.
    EXPECT_EQ(bundle.lines, QStringList({"bot 0", "bot 1", "bot 2"}));
    // Three messages from one sender cause one lookup, so the failure is remembered within the
    // fetch too.
    EXPECT_EQ(fake.requestsOf("getUser").size(), 1);

    // A failed history request fails the fetch.
    fake.answer("getChatHistory", {{"@type", "error"}, {"code", 400}, {"message", "CHAT_NOT_FOUND"}});
    EXPECT_ANY_THROW(fetch(SummaryTimeRange::recent80));
}

// Only the content is passed, so a line depends on neither sender nor date. An empty caption falls
// back to the placeholder, a filled one replaces it, and audio without a caption or blank text
// gives an empty line.
TEST(SummaryHistoryLines, PlaceholdersByContent)
{
    const QList<QPair<QJsonObject, QString>> cases{
        {td::obj("messageVideo", {{"caption", td::formattedText("")}}), "[video]"},
        {td::obj("messageDocument"), "[file]"},
        {td::obj("messageSticker"), "[sticker]"},
        {td::obj("messageAnimation", {{"caption", td::formattedText(" gif caption ")}}), "gif caption"},
        {td::obj("messageAudio"), ""},
        {td::textContent(td::formattedText("   ")), ""},
    };
    for (const auto &[content, line] : cases)
        EXPECT_EQ(SummaryHistory::lineForMessage({{"content", content}}), line)
            << content.value("@type").toString().toStdString();
    // Seven days are 7 * 86400 = 604800 seconds. The count-based range has no earliest time, hence
    // no value.
    EXPECT_EQ(SummaryHistory::minUnixForRange(SummaryTimeRange::days7, 1000000), 1000000 - 604800);
    EXPECT_FALSE(SummaryHistory::minUnixForRange(SummaryTimeRange::recent80, 1000000).has_value());
}

// A scripted chat's history, summarised by a loopback chat-completions service and cached:
// the second look at the same chat and range costs no request.
TEST_F(SummaryHistoryTest, FromAScriptedChatToACachedSummary)
{
    load([&](WorldBuilder &b) {
        add(b, kPeer, text("Shall we hike on Saturday?"), kNow - 3000);
        add(b, kOther, text("Yes, meet at the station at 8"), kNow - 2000);
        add(b, kBot, text("Weather: sunny"), kNow - 1000);
    });
    LoopbackHttpServer service;
    const QJsonObject reply{
        {"choices",
         QJsonArray{
             QJsonObject{{"message", QJsonObject{{"content", "Title: Saturday hike\n- Meet at 8\nTodo: pack"}}}}}}};
    service.respond("/v1/chat/completions", {200, QJsonDocument(reply).toJson()});
    SummaryController summaries(std::make_shared<MemoryPreferences>(), std::make_shared<MemorySecretStore>(),
                                SummaryController::Deployment{"", ""});
    // The chat/completions part of the path is added to this base, so the request meets the answer
    // registered above.
    summaries.setBaseUrl(service.baseUrl() + "/v1");
    summaries.setApiKey("sk-loop");

    // The history is fetched on every call because the anchor id is part of the cache key, next to
    // the chat and the range. A hit returns before any request is made; a miss stores the fresh
    // result.
    const auto summarise = [&] {
        const SummaryHistoryBundle bundle = fetch(SummaryTimeRange::hours24);
        if (auto cached = summaries.cachedSummary(kGroup, bundle.messageId, SummaryTimeRange::hours24))
            return *cached;
        const SummaryResult fresh = awaitTask(SummaryApi::summarize("Team", summaries, "en", bundle.lines, "24 hours"));
        summaries.putCache(kGroup, bundle.messageId, SummaryTimeRange::hours24, fresh);
        return fresh;
    };
    const SummaryResult first = summarise();
    EXPECT_EQ(first.title(), "Saturday hike");
    EXPECT_EQ(first.bullets(), QStringList({"Meet at 8"}));
    EXPECT_TRUE(first.hasTodo());
    // An assertion, because first() below needs a non-empty list.
    ASSERT_EQ(service.requests().size(), 1);
    // The second entry of the messages array carries the chat text.
    const QString sent = QJsonDocument::fromJson(service.requests().first().body)
                             .object()
                             .value("messages")
                             .toArray()
                             .at(1)
                             .toObject()
                             .value("content")
                             .toString();
    // The lines follow the header one per row, and the bot's weather message is absent.
    EXPECT_EQ(
        sent,
        "Chat name: Team\nTime range: 24 hours\nMessages:\nShall we hike on Saturday?\nYes, meet at the station at 8");

    // What comes out of the cache equals the shown parts of the first result, so it is compared
    // with those and not with the whole result.
    EXPECT_EQ(summarise(), first.shownParts());
    EXPECT_EQ(service.requests().size(), 1) << "the cached summary is used";
}
