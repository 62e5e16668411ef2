// The daily summary: the schedules and their due rule, and the scheduler posting the
// summary image of a scripted group through a loopback summary service.
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"
#include "summary/daily_summary_scheduler.h"
#include "summary/daily_summary_settings_view_model.h"
#include "summary/daily_summary_store.h"
#include "summary/summary_controller.h"
#include "summary/summary_image_files.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/loopback_http_server.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A basic group's chat id is its group id negated, so group 910100 is chat -910100. User ids are
// positive.
constexpr qint64 kPeer = 910001;
constexpr qint64 kGroup = -910100;
constexpr qint64 kQuiet = -910200;

// Days are in March 2026 and times are local, so at(10, 21) is 21:00 on the day whose key is
// "2026-03-10".
QDateTime at(int day, int hour, int minute = 0) { return QDateTime(QDate(2026, 3, day), QTime(hour, minute)); }

// A store over memory with a wall clock the test moves.
struct Schedules {
    // Stores made one after another share these preferences, so a second make() reads what the
    // first one wrote, as after a restart.
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    int slot = 0;
    QDateTime now = at(10, 20);
    std::unique_ptr<DailySummaryStore> make()
    {
        // Both callbacks hold this object and read slot and now when they are called. A test can
        // therefore change either under a living store, but the Schedules must outlive the store.
        auto store = std::make_unique<DailySummaryStore>(prefs, [this] { return slot; });
        store->setClockForTests([this] { return now; });
        return store;
    }
};

} // namespace

TEST(DailySummaryStore, DueRule)
{
    struct Case {
        const char *name;
        QDateTime enabledAt;
        QDateTime checkedAt;
        std::optional<QDateTime> attemptAt;
        bool sentToday;
        bool due;
    };
    // No case sets a time, so the default of 21:00 holds. A chat is due once that time has come,
    // unless it was sent that day or tried less than 30 minutes ago: after an attempt at 21:00 it
    // is not due at 21:29 but is at 21:30. Enabling at 22:00 still counts for the same evening.
    const Case cases[] = {
        {"before the time", at(10, 20), at(10, 20, 59), {}, false, false},
        {"at the time", at(10, 20), at(10, 21), {}, false, true},
        {"enabled after the time", at(10, 22), at(10, 22), {}, false, true},
        {"sent today", at(10, 20), at(10, 23), {}, true, false},
        {"attempt 29 minutes ago", at(10, 20), at(10, 21, 29), at(10, 21), false, false},
        {"attempt 30 minutes ago", at(10, 20), at(10, 21, 30), at(10, 21), false, true},
        {"next morning before the time", at(10, 20), at(11, 8), {}, false, false},
    };
    // A fresh Schedules per case keeps an attempt or a sent day from leaking into the next one.
    for (const Case &c : cases) {
        Schedules s;
        const auto store = s.make();
        s.now = c.enabledAt;
        store->setEnabled(kGroup, true);
        // markAttempt takes no time of its own, so the clock has to stand at the attempt before
        // the call and move on to the check afterwards.
        if (c.attemptAt) {
            s.now = *c.attemptAt;
            store->markAttempt(0, kGroup);
        }
        if (c.sentToday)
            store->markSent(0, kGroup, store->dayKey(c.checkedAt));
        s.now = c.checkedAt;
        EXPECT_EQ(store->shouldSendNow(kGroup), c.due) << c.name;
    }
}

TEST(DailySummaryStore, SchedulesPerAccountPersistAndSurviveDamage)
{
    Schedules s;
    {
        const auto store = s.make();
        store->setEnabled(kGroup, true);
        // The minute is clamped to 59 and not carried into the hour: 7 and 75 read back as 07:59,
        // not 08:15.
        store->setSendTime(kGroup, 7, 75);
        // Schedules are kept by account slot and chat together, so the same chat is off for slot
        // 1.
        s.slot = 1;
        EXPECT_FALSE(store->configFor(kGroup).enabled);
        store->setEnabled(kQuiet, true);
        EXPECT_EQ(store->enabledChatIds(), QList<qint64>{kQuiet});
        // Switching off keeps the time.
        s.slot = 0;
        store->setEnabled(kGroup, false);
        store->setEnabled(kGroup, true);
    }
    const auto again = s.make();
    EXPECT_EQ(again->configFor(kGroup).hour, 7);
    EXPECT_EQ(again->configFor(kGroup).minute, 59);
    EXPECT_EQ(again->enabledChatIds(), QList<qint64>{kGroup});
    // The slot given here overrides the current one, which is 0 again by now.
    EXPECT_EQ(again->enabledChatIds(1), QList<qint64>{kQuiet});

    // A damaged preference loads nothing and throws nothing; a partly odd one keeps the
    // readable entries.
    s.prefs->setString("summary.daily.v1", "{\"0:1\": {\"enabled\": tru");
    // The text breaks off in the middle of an entry, so it is not JSON at all and nothing can be
    // saved from it.
    EXPECT_TRUE(s.make()->enabledChatIds().isEmpty());
    // Keys are the slot and the chat id joined by a colon. Only "0:5" ends up enabled: the others
    // have an id that is no number, a value that is no object, and a switch that is no boolean.
    // Its hour of 6.9 is cut to 6, and the missing minute reads as 0.
    s.prefs->setString("summary.daily.v1", R"({"0:5": {"enabled": true, "hour": 6.9}, "0:x": {"enabled": true},
        "0:6": 3, "0:7": {"enabled": "yes"}})");
    const auto odd = s.make();
    EXPECT_EQ(odd->enabledChatIds(), QList<qint64>{5});
    EXPECT_EQ(odd->configFor(5).hour, 6);
    EXPECT_EQ(odd->configFor(5).minute, 0);
}

TEST(DailySummarySheet, SwitchTimeAndTheSetupDetour)
{
    Schedules s;
    const auto store = s.make();
    // An empty deployment offers no address and no key, so the controller counts as set up only
    // when a test gives it both.
    SummaryController unconfigured(std::make_shared<MemoryPreferences>(), std::make_shared<MemorySecretStore>(),
                                   SummaryController::Deployment{"", ""});
    // Records the keys of the toasts and answers no to a confirmation.
    struct Toasts : ScreenPrompts {
        QCoro::Task<bool> confirm(QString, ConfirmDialogOptions) override { co_return false; }
        void toast(QString key) override { shown << key; }
        QStringList shown;
    } toasts;
    DailySummarySettingsViewModel sheet;
    sheet.setStore(store.get());
    sheet.setController(&unconfigured);
    sheet.setPrompts(&toasts);
    sheet.setChatId(kGroup);
    EXPECT_FALSE(sheet.enabled());
    EXPECT_EQ(sheet.timeText(), "21:00");

    // Not set up: the toast, the settings, and still off when they close unchanged.
    int setups = 0;
    QObject::connect(&sheet, &DailySummarySettingsViewModel::needsSetup, [&] { ++setups; });
    // False means that the switch did not turn on. The request stays pending until setupClosed,
    // which looks at the controller again.
    EXPECT_FALSE(sheet.setEnabled(true));
    EXPECT_EQ(toasts.shown, QStringList{"dailySummaryNeedApi"});
    EXPECT_EQ(setups, 1);
    sheet.setupClosed();
    EXPECT_FALSE(sheet.enabled());
    // Set up there: on when they close.
    EXPECT_FALSE(sheet.setEnabled(true));
    // Both values arrive while the request is pending, so closing the settings completes it
    // without a second press of the switch.
    unconfigured.setBaseUrl("https://ai.example/v1");
    unconfigured.setApiKey("sk-own");
    sheet.setupClosed();
    EXPECT_TRUE(sheet.enabled());

    sheet.setSendTime(7, 5);
    EXPECT_EQ(sheet.timeText(), "07:05");
    // The other account has its own schedule of the chat.
    s.slot = 1;
    // The slot is a plain int that tells nobody when it changes. Leaving the chat and coming back
    // makes the sheet read the schedule again.
    sheet.setChatId(0);
    sheet.setChatId(kGroup);
    EXPECT_FALSE(sheet.enabled());
    EXPECT_EQ(sheet.timeText(), "21:00");
}

// Runs the scheduler against a real TdClient over a scripted TDLib and a real SummaryController
// over a loopback service. A tick asks the store which chats are due, checks the user's rights,
// gets a summary and sends it as a photo. Tests watch the two ends, the requests TDLib receives
// and the calls to the service, and drive the time through wall.
class DailySchedulerTest : public testing::Test {
protected:
    void SetUp() override
    {
        SummaryImageFiles::setTemporaryFolderForTests(temp.path() + "/private");
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = "Alex";
        WorldBuilder b(me);
        b.addUser({.id = kPeer, .firstName = "Dana"});
        b.addBasicGroup(kGroup, 910100, "Team", WorldBuilder::Status::Admin, {kPeer});
        b.addBasicGroup(kQuiet, 910200, "Quiet", WorldBuilder::Status::Creator, {kPeer});
        // Only the store gets the scripted clock. The message is dated ten minutes before the
        // machine's own time, so that it lies within the past 24 hours by the real clock.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        b.addMessage(kGroup,
                     {.senderUserId = kPeer,
                      .content = td::textContent(td::formattedText("Hike on Saturday at 8")),
                      .date = int(now - 600)});
        fake.world().load(b.build());
        // The delay leaves a gap between the send request and its success, in which a test can see
        // that the image file still exists.
        fake.world().setSendOutcome({.succeed = true, .delayMs = 150});
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // A failure here ends SetUp and skips the test body, but TearDown still runs, with the
        // summary, store and scheduler unset.
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));

        service.setHandler([this](const LoopbackHttpServer::Request &) -> std::optional<LoopbackHttpServer::Response> {
            ++serviceCalls;
            // The hook runs before the answer is built, so a test can change things while the
            // scheduler is waiting for its summary.
            if (onServiceCall)
                onServiceCall();
            const QJsonObject reply{
                {"choices",
                 QJsonArray{QJsonObject{
                     {"message", QJsonObject{{"content", "Title: Saturday hike\n- Meet at 8\nTodo: none"}}}}}}};
            return LoopbackHttpServer::Response{200, QJsonDocument(reply).toJson()};
        });
        summary = std::make_unique<SummaryController>(std::make_shared<MemoryPreferences>(),
                                                      std::make_shared<MemorySecretStore>(),
                                                      SummaryController::Deployment{"", ""});
        summary->setBaseUrl(service.baseUrl() + "/v1");
        summary->setApiKey("sk-loop");
        // The slot is asked for at each use, so calls without a slot follow whichever account is
        // active at that moment.
        store = std::make_unique<DailySummaryStore>(storePrefs, [this] { return client->activeSlot(); });
        store->setClockForTests([this] { return wall; });
        scheduler = std::make_unique<DailySummaryScheduler>(*store, *summary, *client);
    }
    void TearDown() override
    {
        // The scheduler works with the client, so it has to be gone before the client is shut
        // down.
        scheduler.reset();
        if (client)
            client->shutdown();
        SummaryImageFiles::setTemporaryFolderForTests({});
    }
    // A tick at the wall time, to the end of the passes it starts.
    void tickAt(QDateTime time)
    {
        // The due rule reads wall during the tick, so the time must be set first. Waiting for idle
        // lets the checks that follow see finished passes.
        wall = time;
        scheduler->tick();
        awaitTask(scheduler->idle());
    }
    QList<FakeTdRequest> photoSends() const
    {
        // sendMessage also carries other kinds of content, so the requests are narrowed to photos.
        QList<FakeTdRequest> out;
        for (const FakeTdRequest &r : fake.requestsOf("sendMessage"))
            if (r.request["input_message_content"].toObject()["@type"] == "inputMessagePhoto")
                out << r;
        return out;
    }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    QTemporaryDir temp;
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<Preferences> storePrefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    LoopbackHttpServer service;
    int serviceCalls = 0;
    std::function<void()> onServiceCall;
    std::unique_ptr<SummaryController> summary;
    std::unique_ptr<DailySummaryStore> store;
    std::unique_ptr<DailySummaryScheduler> scheduler;
    QDateTime wall = at(10, 20);
};

TEST_F(DailySchedulerTest, PostsThePhotoAtTheSetTimeOnceADayAndKeepsTheFileUntilTheSendEnds)
{
    store->setEnabled(kGroup, true);
    tickAt(at(10, 20, 59));
    EXPECT_TRUE(photoSends().isEmpty());

    tickAt(at(10, 21));
    ASSERT_EQ(photoSends().size(), 1);
    // The request is read back to find the file, because the scheduler picks the path itself.
    const QJsonObject sent = photoSends().first().request;
    EXPECT_EQ(sent["chat_id"].toInteger(), kGroup);
    const QJsonObject content = sent["input_message_content"].toObject();
    EXPECT_EQ(content["caption"].toObject()["text"], "Daily summary · Past 24 hours");
    const QString path = content["photo"].toObject()["photo"].toObject()["path"].toString();
    EXPECT_TRUE(path.startsWith(SummaryImageFiles::temporaryFolder()));
    EXPECT_EQ(store->configFor(kGroup).lastSent, std::optional<QString>("2026-03-10"));
    EXPECT_EQ(serviceCalls, 1);
    // Until TDLib reports the upload done, the file stays.
    EXPECT_TRUE(QFile::exists(path));
    // The file is listed as pending from the send until TDLib reports its end. Deleting it right
    // after the request could take it away before TDLib has read it.
    EXPECT_EQ(scheduler->pendingFiles(), QStringList{path});
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(path); }));
    EXPECT_TRUE(scheduler->pendingFiles().isEmpty());

    // Not again that day; again the next day at the time, from the cache.
    tickAt(at(10, 23));
    // 20:00 on the next day lies before the set time, so the new day alone does not make the chat
    // due.
    tickAt(at(11, 20));
    EXPECT_EQ(photoSends().size(), 1);
    tickAt(at(11, 21, 5));
    EXPECT_EQ(photoSends().size(), 2);
    // The controller keeps its real clock, on which only moments have passed, so the second day's
    // post finds the first summary still cached.
    EXPECT_EQ(serviceCalls, 1);
}

TEST_F(DailySchedulerTest, APassStaysWithItsAccountWhenTheUserSwitches)
{
    // Read before the switch, since the photo has to leave through the client that was active when
    // the pass began.
    const int firstClient = *client->clientId(0);
    store->setEnabled(kGroup, true);
    const int second = client->addSlot();
    // The switch comes while the summary service is being asked.
    onServiceCall = [&] { client->setActive(second); };
    tickAt(at(10, 21));
    ASSERT_EQ(photoSends().size(), 1);
    EXPECT_EQ(photoSends().first().clientId, firstClient);
    // The slot is named because configFor without one would now ask for the second account. The
    // sent day must land in slot 0, or the first account would post again.
    EXPECT_EQ(store->configFor(0, kGroup).lastSent, std::optional<QString>("2026-03-10"));
    EXPECT_FALSE(store->configFor(second, kGroup).lastSent.has_value());
    EXPECT_FALSE(store->configFor(second, kGroup).enabled);
    // The new account has no schedule of its own: its ticks post nothing.
    onServiceCall = {};
    tickAt(at(10, 22));
    EXPECT_EQ(photoSends().size(), 1);
}

TEST_F(DailySchedulerTest, RefusalsSilenceAndQuietDays)
{
    // A user who is no longer an administrator: skipped, tried again 30 minutes later.
    fake.respond("getChatMember", [](int, const QJsonObject &) -> std::optional<QJsonObject> {
        return td::obj("chatMember",
                       {{"member_id", td::obj("messageSenderUser", {{"user_id", world::kMe}})},
                        {"status", td::obj("chatMemberStatusMember", {})}});
    });
    store->setEnabled(kGroup, true);
    tickAt(at(10, 21));
    EXPECT_TRUE(photoSends().isEmpty());
    EXPECT_TRUE(store->configFor(kGroup).lastAttemptMs.has_value());
    // The attempt at 21:00 blocks the tick at 21:20. At 21:31 the 30 minutes are over, so the
    // membership is asked for again.
    const int asked = fake.requestsOf("getChatMember").size();
    tickAt(at(10, 21, 20));
    EXPECT_EQ(fake.requestsOf("getChatMember").size(), asked);
    tickAt(at(10, 21, 31));
    EXPECT_GT(fake.requestsOf("getChatMember").size(), asked);

    // A TDLib that never answers: the pass still ends, and the chat is tried later.
    fake.neverAnswer("getChatMember");
    // The limit is what ends the wait for the unanswered query. Without a short one, the tick
    // below would wait for the normal limit.
    scheduler->setQueryLimit(100ms);
    store->setEnabled(kGroup, true);
    tickAt(at(10, 22));
    EXPECT_FALSE(scheduler->isRunning());
    EXPECT_TRUE(store->configFor(kGroup).lastAttemptMs.has_value());
    EXPECT_TRUE(photoSends().isEmpty());

    // A chat with nothing in the past day is settled without a post.
    fake.respond("getChatMember", [](int, const QJsonObject &) -> std::optional<QJsonObject> {
        return td::obj("chatMember",
                       {{"member_id", td::obj("messageSenderUser", {{"user_id", world::kMe}})},
                        {"status", td::obj("chatMemberStatusCreator", {})}});
    });
    // With the first group off, the quiet chat alone decides what this tick does.
    store->setEnabled(kGroup, false);
    store->setEnabled(kQuiet, true);
    tickAt(at(10, 23));
    EXPECT_TRUE(photoSends().isEmpty());
    // The day is marked as sent though nothing was posted, so the empty chat is not gone through
    // again that evening.
    EXPECT_EQ(store->configFor(kQuiet).lastSent, std::optional<QString>("2026-03-10"));
    // The count covers the whole test: missing rights, an unanswered query and an empty chat all
    // end the pass before the service is asked.
    EXPECT_EQ(serviceCalls, 0);
}
