/*
 * Checks the voice player's state machine against a fake engine, with no real files or sound. The
 * fixture hands the player a path source and an engine that a test can hold back with gates or
 * make fail, and then reads the player's state and the engine's log of calls. Gates freeze a start
 * while its path is fetched or its engine initialises, which is how the tests overlap taps, seeks
 * and disposal. Gates, failures and durations have to be set before the toggle that meets them.
 */
#include "chat/media/voice_player.h"

#include "support/await_task.h"
#include "support/test_wait.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "fake_media_engine.h"

namespace {

// File ids 1.., paths "/f<id>"; a gated id waits for its gate, a missing one has no path.
class VoicePlayerTest : public testing::Test {
protected:
    VoicePlayer::PathSource paths()
    {
        // The lambda reads pathGates and missing through the fixture on each call, so a test can
        // change them after SetUp has built the player. The id is recorded before the gate is
        // awaited, so a fetch that is still waiting counts too.
        return [this](qint64 id) -> QCoro::Task<std::optional<QString>> {
            fetched << id;
            // QHash::value gives a null pointer for an id without a gate and adds no entry, so
            // such fetches run straight through.
            if (Gate *gate = pathGates.value(id))
                co_await gate->wait();
            if (missing.contains(id))
                co_return std::nullopt;
            co_return QStringLiteral("/f%1").arg(id);
        };
    }
    void SetUp() override { player = std::make_unique<VoicePlayer>(paths(), engine); }
    // Released engines are deleted by the event loop; let that happen within the test.
    void TearDown() override
    {
        player.reset();
        // No event loop runs between tests, so the deferred deletions are delivered by hand. The
        // player has to be gone first, because destroying it can release one more engine.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void toggle(qint64 id) { awaitTask(player->toggleVoice(id)); }

    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    QList<qint64> fetched;
    QHash<qint64, Gate *> pathGates;
    QSet<qint64> missing;
    std::unique_ptr<VoicePlayer> player;
};

} // namespace

TEST_F(VoicePlayerTest, TapPausesKeepsPositionResumesAndSwitches)
{
    QSignalSpy spy(player.get(), &VoicePlayer::changed);
    // An empty id and id 0 are both ignored: no signal, no fetch.
    awaitTask(player->toggleVoice(std::nullopt));
    awaitTask(player->toggleVoice(0));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(fetched.isEmpty());

    Gate gate;
    pathGates[1] = &gate;
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        co_await player->toggleVoice(1);
        done = true;
    };
    // The coroutine runs at once up to the closed gate, so the loading state can be checked right
    // after this call. The task is kept in a variable while it is suspended.
    auto first = body();
    EXPECT_TRUE(player->isLoading());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentFileId(), 1);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(player->isLoading());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->durationMs(), 30000);
    EXPECT_EQ(player->currentPath(), "/f1");

    engine->last->move(4200, true);
    toggle(1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->positionMs(), 4200);
    toggle(1);
    EXPECT_TRUE(player->isPlaying());
    // One fetch covers the start, the pause and the resume: resuming uses the file that is already
    // loaded.
    EXPECT_EQ(fetched, QList<qint64>{1});

    toggle(2);
    EXPECT_EQ(player->currentFileId(), 2);
    EXPECT_EQ(player->positionMs(), 0);
    EXPECT_TRUE(player->isPlaying());
    // Takes the entry just before the release and the release itself, which proves the old file
    // was paused first. If the release were missing, indexOf would give -1 and mid(-2, 2) an empty
    // list, so the check would fail.
    EXPECT_EQ(engine->log.mid(engine->log.indexOf("release /f1") - 1, 2), (QStringList{"pause /f1", "release /f1"}));
}

TEST_F(VoicePlayerTest, SeekTable)
{
    // The fraction is applied to the engine's length once started, and before that to the fallback
    // of 30 seconds passed to seekFraction: 0.5 of 30 s is 15000 ms. Fractions outside 0 to 1 are
    // clamped, so 1.7 gives 31250 and -0.2 gives 0. Half of 1001 is 500.5, which rounds up to 501.
    struct Case {
        const char *name;
        qint64 engineDuration;
        bool started;
        double fraction;
        qint64 expected;
    } cases[] = {
        {"fallback length", 0, false, 0.5, 15000},   {"engine length", 31250, true, 0.5, 15625},
        {"beyond the end", 31250, true, 1.7, 31250}, {"before the start", 31250, true, -0.2, 0},
        {"rounded", 1001, true, 0.5, 501},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine->durations["/f1"] = c.engineDuration;
        // A new player for each case, so that no position or loaded file carries over from the
        // case before.
        player = std::make_unique<VoicePlayer>(paths(), engine);
        if (c.started)
            toggle(1);
        // Drops what the start logged, so the log compared below can hold nothing but the seek.
        engine->log.clear();
        awaitTask(player->seekFraction(30, c.fraction));
        EXPECT_EQ(player->positionMs(), c.expected);
        EXPECT_EQ(engine->log, c.started ? QStringList{QStringLiteral("seek %1").arg(c.expected)} : QStringList{});
    }
}

TEST_F(VoicePlayerTest, SeekBeforeStartIsResetByTheStart)
{
    Gate gate;
    pathGates[1] = &gate;
    // The start hangs at the gate, so the seek below lands before any engine is ready. It moves
    // the shown position to 15000, and the start then sets it back to 0.
    auto running = player->toggleVoice(1);
    awaitTask(player->seekFraction(30, 0.5));
    EXPECT_EQ(player->positionMs(), 15000);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }));
    EXPECT_EQ(player->positionMs(), 0);
}

TEST_F(VoicePlayerTest, EndOfTrackRewindsAndTellsTheOwner)
{
    QList<qint64> finished;
    player->onFinished = [&](qint64 id) { finished << id; };
    toggle(3);
    engine->last->move(12000, true);
    // The file is 30000 ms long, so stopping there is the end of the track. That rewinds the
    // position and reports the id, whereas the stop at 5000 further down does neither.
    engine->last->move(30000, false);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->positionMs(), 0);
    EXPECT_EQ(finished, QList<qint64>{3});
    // A pause in the middle is no end.
    toggle(3);
    engine->last->move(5000, false);
    EXPECT_EQ(finished, QList<qint64>{3});
    EXPECT_EQ(player->positionMs(), 5000);
}

TEST_F(VoicePlayerTest, FailuresLeaveThePlayerUsable)
{
    // No path: back to idle, nothing to say.
    missing << 1;
    toggle(1);
    EXPECT_EQ(player->currentFileId(), std::nullopt);
    EXPECT_FALSE(player->isLoading());
    EXPECT_TRUE(engine->log.isEmpty());

    // A file the engine cannot play: not playing, engine released, file kept for a retry.
    engine->failing << "/f2";
    toggle(2);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->hasEnginePlayer());
    EXPECT_EQ(player->currentFileId(), 2);
    EXPECT_EQ(player->currentPath(), "/f2");
    engine->failing.clear();
    toggle(2);
    EXPECT_TRUE(player->isPlaying());
    // The retry of file 2 asked for its path again, unlike a resume after a pause, which fetches
    // nothing.
    EXPECT_EQ(fetched, (QList<qint64>{1, 2, 2}));

    awaitTask(player->stop());
    EXPECT_EQ(player->currentFileId(), std::nullopt);
    EXPECT_FALSE(player->hasEnginePlayer());
    EXPECT_EQ(player->durationMs(), 0);
}

TEST_F(VoicePlayerTest, DisposeDuringFetchPlaysNothing)
{
    Gate gate;
    pathGates[1] = &gate;
    auto running = player->toggleVoice(1);
    player->dispose();
    gate.open();
    // Gives the waiting fetch a chance to go on after the gate has opened. Without it the empty
    // log would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(engine->log.isEmpty());
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VoicePlayerTest, OverlappingTogglesEndWithOnlyTheLatestFilePlaying)
{
    // Another file while the first is still fetching.
    Gate fetchOne;
    pathGates[1] = &fetchOne;
    auto one = player->toggleVoice(1);
    toggle(2);
    fetchOne.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->currentFileId(), 2);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(engine->log.contains("create /f1"));

    // The same file again while its engine is initialising, and a third while that one is.
    Gate initThree, initFour;
    engine->initGates["/f3"] = &initThree;
    engine->initGates["/f4"] = &initFour;
    auto three = player->toggleVoice(3);
    // A second tap on a file that is still starting does not pause it but begins a new start,
    // hence the two creates and two releases of /f3 expected below.
    auto threeAgain = player->toggleVoice(3);
    auto four = player->toggleVoice(4);
    initThree.open();
    initFour.open();
    // Released engines are deleted later, by the event loop.
    ASSERT_TRUE(waitUntil(
        [&] {
            // The "destroyed" entries appear only once the deferred deletions are delivered, so
            // each poll delivers them itself.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return player->isPlaying() && engine->log.count("destroyed /f3") == 2;
        },
        2000))
        << engine->log.join(", ").toStdString();
    EXPECT_EQ(player->currentFileId(), 4);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(engine->log.contains("play /f3"));
    EXPECT_EQ(engine->log.count("create /f3"), 2);
    EXPECT_EQ(engine->log.count("release /f3"), 2);
    EXPECT_EQ(engine->log.count("destroyed /f3"), 2);
    // The engine that was playing is released once, although three toggles came after it.
    EXPECT_EQ(engine->log.count("release /f2"), 1);

    // A failing start that was overtaken does not stop the newer one.
    Gate initFive;
    engine->initGates["/f5"] = &initFive;
    engine->failing << "/f5";
    auto five = player->toggleVoice(5);
    toggle(6);
    // The failure of file 5 arrives when file 6 is already playing. Cleaning up after it must not
    // touch the newer engine.
    initFive.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->currentFileId(), 6);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->hasEnginePlayer());
}
