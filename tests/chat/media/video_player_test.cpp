// The video player's state over the scripted TDLib and a test-driven engine.
#include "chat/media/video_player.h"
#include "chat/media/video_player_formats.h"
#include "chat/media/video_stream_server.h"

#include "support/fake_clock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "fake_downloads.h"
#include "fake_video_engine.h"
#include "streamed_file.h"

namespace {

// Checks the decisions of VideoPlayer without decoding anything. The rule tests call its static
// functions and the format helpers directly. The others open a player over three doubles:
// StreamedFile answers TDLib's requests, FakeVideoEngine logs what it is told and lets the test
// move the position, and FakeDownloads sends progress and notes cancelled files. File, engine and
// preferences have to be arranged before open(), because the source and the resume position are
// settled while loading. Destroying the player is part of several tests, since that is when
// positions are settled and downloads cancelled.
constexpr qint64 kFileId = 9002;
constexpr qint64 kChat = 5;
constexpr qint64 kMessage = 7;

class VideoPlayerTest : public testing::Test {
protected:
    void SetUp() override { file.install(world.fake); }
    // No event loop runs between tests, so objects released with deleteLater() would otherwise
    // outlive the fixture.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Returns once loading has ended, in success or failure, so callers check isReady()
    // themselves. Toasts add up in the fixture over several calls; tests that open more than once
    // clear the list.
    std::unique_ptr<VideoPlayer> open(bool muted = false)
    {
        auto player
            = std::make_unique<VideoPlayer>(VideoPlayer::Services{world.client.get(), &downloads, engine, world.prefs});
        VideoPlayer::Limits limits;
        // Short, so that an engine that hangs is given up after 200 ms and the failure test ends
        // quickly.
        limits.engineInit = std::chrono::milliseconds(200);
        player->setLimits(limits);
        player->setFileId(kFileId);
        player->setChatId(kChat);
        player->setMessageId(kMessage);
        player->setStartMuted(muted);
        QSignalSpy ended(player.get(), &VideoPlayer::loadEnded);
        QObject::connect(player.get(), &VideoPlayer::toast, player.get(),
                         [this](const QString &key) { toasts << key; });
        player->start();
        EXPECT_TRUE(waitUntil([&] { return !ended.isEmpty(); }));
        return player;
    }
    void downloadAll() { ASSERT_TRUE(file.download(0, file.size())); }
    QString key() const { return VideoPlayer::resumeKey(kChat, kMessage); }

    WorldClient world{fakeTd()};
    QTemporaryDir dir;
    // Plain pattern bytes will do, as the fake engine decodes nothing. dir must be declared before
    // this member, because the path is taken from it.
    StreamedFile file{kFileId, patternBytes(3000000), dir.filePath("clip.mp4")};
    FakeDownloads downloads;
    // Shared with the players, so its log can still be read after a player is gone.
    std::shared_ptr<FakeVideoEngine> engine = std::make_shared<FakeVideoEngine>();
    QStringList toasts;
};

} // namespace

TEST(VideoPlayerRulesTest, ResumePositions)
{
    struct Case {
        qint64 duration;
        std::optional<qint64> stored;
        qint64 resume;
    };
    // A 60000 ms video resumes from 3000 up to 51999; at 52000 just 8000 ms remain and it starts
    // over. The two limits add up to 11000, so a video of that length has no position to resume,
    // while one of 11001 has exactly one, 3000.
    for (const Case &c :
         {Case{60000, 30000, 30000}, Case{60000, 2500, 0}, Case{60000, 53000, 0}, Case{60000, 3000, 3000},
          Case{60000, 52000, 0}, Case{60000, 51999, 51999}, Case{10000, 5000, 0}, Case{11000, 3000, 0},
          Case{11001, 3000, 3000}, Case{11000, 3001, 0}, Case{60000, {}, 0}}) {
        SCOPED_TRACE(c.duration);
        // A missing position is traced as -1, which no case stores.
        SCOPED_TRACE(c.stored.value_or(-1));
        EXPECT_EQ(VideoPlayer::resumePositionFor(c.duration, c.stored), c.resume);
    }
    // Kept: from 3 s on and more than 8 s before the end; any position of a 10 s video goes.
    EXPECT_TRUE(VideoPlayer::keepsPosition(3000, 60000));
    EXPECT_FALSE(VideoPlayer::keepsPosition(2999, 60000));
    // Exactly 8 s before the end counts as too late.
    EXPECT_FALSE(VideoPlayer::keepsPosition(52000, 60000));
    for (qint64 at = 0; at <= 10000; at += 500)
        EXPECT_FALSE(VideoPlayer::keepsPosition(at, 10000)) << at;
    EXPECT_EQ(VideoPlayer::resumeKey(-100123, 45), "vesk.video.resume.-100123.45");
}

TEST(VideoPlayerRulesTest, FormatsAndControlChoices)
{
    using namespace VideoPlayerFormats;
    EXPECT_EQ(VideoPlayerFormats::time(75000), "01:15");
    EXPECT_EQ(VideoPlayerFormats::time(3675000), "1:01:15");
    // Parts of a second are cut off, not rounded: 187999 ms is 187 s, thus 03:07.
    EXPECT_EQ(VideoPlayerFormats::time(187999), "03:07");
    EXPECT_EQ(VideoPlayerFormats::time(0), "00:00");
    // Units are steps of 1024: 1536 / 1024 is 1.5 and 24117248 / 1048576 is 23. A whole number
    // loses its decimal, and a negative count is shown as zero.
    for (const auto &[count, text] : std::initializer_list<std::pair<qint64, const char *>>{
             {0, "0 B"}, {512, "512 B"}, {1536, "1.5 KB"}, {15360, "15 KB"}, {24117248, "23 MB"}, {-5, "0 B"}})
        EXPECT_EQ(bytes(count), text) << count;
    EXPECT_EQ(speed(1.0), "1x");
    EXPECT_EQ(speed(2.0), "2x");
    EXPECT_EQ(speed(0.75), "0.75x");
    EXPECT_EQ(speed(1.25), "1.25x");
    // Unlike a byte count, a rate of zero or less is shown in KB.
    EXPECT_EQ(rate(0), "0 KB");
    EXPECT_EQ(rate(-3), "0 KB");
    EXPECT_EQ(rate(1535.6), "1.5 KB");

    // The result is the largest of three shares: the downloaded prefix of the size, here 200 /
    // 1000, and the second and third arguments over the fourth, as 7000 / 10000. The 500 bytes
    // downloaded in total do not count, since they need not be contiguous. It is capped at 1, a
    // duration of 0 adds nothing, and a completed download gives 1 regardless.
    TdFileProgress half;
    half.totalSize = 1000;
    half.downloadedSize = 500;
    half.downloadedPrefixSize = 200;
    EXPECT_DOUBLE_EQ(loadedFraction(half, 0, 0, 10000), 0.2);
    EXPECT_DOUBLE_EQ(loadedFraction(half, 7000, 0, 10000), 0.7);
    EXPECT_DOUBLE_EQ(loadedFraction(half, 0, 9000, 10000), 0.9);
    EXPECT_DOUBLE_EQ(loadedFraction(std::nullopt, 20000, 0, 10000), 1.0);
    EXPECT_DOUBLE_EQ(loadedFraction(std::nullopt, 5000, 0, 0), 0.0);
    half.isDownloadingCompleted = true;
    EXPECT_DOUBLE_EQ(loadedFraction(half, 0, 0, 0), 1.0);

    // A narrower bar first loses the speed, gone at 250, and then everything but the scrubber, at
    // 200. The third argument decides whether the fullscreen button may appear.
    EXPECT_EQ(compactBar(300, true, true, false), (QStringList{"position", "scrubber", "mute", "speed", "fullscreen"}));
    EXPECT_EQ(compactBar(250, true, true, false), (QStringList{"position", "scrubber", "mute", "fullscreen"}));
    EXPECT_EQ(compactBar(200, true, true, false), (QStringList{"scrubber"}));
    EXPECT_EQ(compactBar(300, true, false, false), (QStringList{"position", "scrubber", "mute", "speed"}));
    EXPECT_EQ(compactBar(400, false, true, true),
              (QStringList{"mode", "systemPip", "position", "scrubber", "volume", "speed"}));

    // With the first argument set, a height below 600 makes the chrome compact. The second forces
    // it at any size, and with neither a small size changes nothing.
    EXPECT_TRUE(usesCompactChrome(true, false, QSizeF(800, 599)));
    EXPECT_FALSE(usesCompactChrome(true, false, QSizeF(800, 600)));
    EXPECT_TRUE(usesCompactChrome(false, true, QSizeF(1920, 1080)));
    EXPECT_FALSE(usesCompactChrome(false, false, QSizeF(300, 200)));
    // The height is the tighter side: 900 / 1920 is 0.46875, and 1080 times that is 506.25. An
    // empty source has no ratio and gives an empty size.
    EXPECT_EQ(containSize(QSizeF(1080, 1920), QSizeF(1600, 900)), QSizeF(506.25, 900));
    EXPECT_TRUE(containSize(QSizeF(0, 0), QSizeF(100, 100)).isEmpty());
}

TEST_F(VideoPlayerTest, ACompleteFilePlaysFromDiskAndResumesWhereTheUserLeft)
{
    downloadAll();
    // Stored before open(), as the position is read while loading.
    world.prefs->setInt(key(), 30000);
    auto player = open();
    ASSERT_TRUE(player->isReady());
    EXPECT_TRUE(player->isPlayingLocalFile());
    EXPECT_EQ(player->source(), file.path);
    EXPECT_EQ(player->streamServer(), nullptr);
    EXPECT_TRUE(player->isDownloaded());
    // The order matters: the seek comes before play, so playback starts at the stored position and
    // not at the beginning.
    EXPECT_EQ(engine->log,
              (QStringList{"create file", "ready " + QUrl::fromLocalFile(file.path).toString(), "loop 0", "speed 1",
                           "seek 30000", "play"}));

    // Stored on every 2 s of movement, and on close.
    engine->last->move(31000, true);
    // The move from 30000 to 31000 is just 1 s, too little to store again.
    EXPECT_EQ(world.prefs->getInt(key()), 30000);
    engine->last->move(40000, true);
    EXPECT_EQ(world.prefs->getInt(key()), 40000);
    // 7 s before the end of the 60 s video, so closing drops the key instead of storing it, and
    // the next opening starts from the beginning.
    engine->last->move(53000, true);
    QSignalSpy closing(player.get(), &VideoPlayer::closeRequested);
    player->close();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(world.prefs->containsKey(key()));
    player.reset();
    EXPECT_TRUE(downloads.cancelled.isEmpty()) << "a local file's download is not this player's";
}

TEST_F(VideoPlayerTest, AShortVideoNeverResumesAndDropsItsKey)
{
    downloadAll();
    engine->duration = 10000;
    world.prefs->setInt(key(), 5000);
    auto player = open();
    ASSERT_TRUE(player->isReady());
    EXPECT_FALSE(engine->log.contains("seek 5000"));
    engine->last->move(5000, false);
    // Destroying the player without close() settles the key as well: the 5000 stored earlier is
    // removed, not left over.
    player.reset();
    EXPECT_FALSE(world.prefs->containsKey(key()));
}

TEST_F(VideoPlayerTest, PicksTheStreamWhenTheLocalFileIsNotWhole)
{
    // partial downloads 1000 of the 3000000 bytes, claimCompleted has the file reported as
    // complete all the same, and localFails makes the engine refuse file sources.
    struct Case {
        const char *name;
        bool partial;
        bool claimCompleted;
        bool localFails;
    };
    for (const Case &c : {Case{"downloading", true, false, false}, Case{"completed but short", true, true, false},
                          Case{"local file fails", false, false, true}}) {
        SCOPED_TRACE(c.name);
        // The file is shared by the cases, so the ranges written by the one before must go first.
        file.written.clear();
        if (c.partial)
            ASSERT_TRUE(file.download(0, 1000));
        else
            downloadAll();
        file.reportCompleted = c.claimCompleted;
        engine->log.clear();
        engine->failing = c.localFails ? QSet<QString>{"file"} : QSet<QString>{};
        auto player = open();
        ASSERT_TRUE(player->isReady());
        EXPECT_FALSE(player->isPlayingLocalFile());
        ASSERT_NE(player->streamServer(), nullptr);
        EXPECT_TRUE(player->source().startsWith("http://127.0.0.1:"));
        // A file that is not whole is passed over without asking the engine. Just the case where
        // the engine refuses it logs a try from disk, followed by the stream.
        EXPECT_EQ(engine->log.contains("create file"), c.localFails);
        EXPECT_TRUE(engine->log.contains("create http"));
    }
}

TEST_F(VideoPlayerTest, LoadingFailuresShowTheFailedViewAndEndEveryWait)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *toast;
    };
    for (const Case &c :
         {Case{"size never learnt",
               [&] {
                   // Both are needed: the size is not reported, and downloads fail from byte 0 on,
                   // so it cannot be learnt from an answer either.
                   file.reportSize = false;
                   file.failFrom = 0;
               },
               "videoPlayerLoadFailed"},
          Case{"engine refuses the stream", [&] { engine->failing = {"http"}; }, "videoPlayerCannotPlay"},
          Case{"engine never opens", [&] { engine->hanging = true; }, "videoPlayerCannotPlay"}}) {
        SCOPED_TRACE(c.name);
        // Puts the file and engine back to working before arrange() breaks them, so that one case
        // does not carry over into the next.
        file.reportSize = true;
        file.failFrom = std::numeric_limits<qint64>::max();
        engine->failing.clear();
        engine->hanging = false;
        toasts.clear();
        c.arrange();
        auto player = open();
        EXPECT_FALSE(player->isReady());
        EXPECT_TRUE(player->loadFailed());
        // Exactly one toast, and its key tells a file that could not be loaded from one the engine
        // could not open.
        EXPECT_EQ(toasts, QStringList{c.toast});
    }
}

TEST_F(VideoPlayerTest, VolumeSeekSpeedAndKeys)
{
    downloadAll();
    auto player = open(true);
    ASSERT_TRUE(player->isReady());
    // The engine's side of the player: tests read from it what really arrived and move its
    // position as playback would.
    FakeVideoPlayer *engined = engine->last;
    EXPECT_TRUE(player->isMuted());
    EXPECT_EQ(engined->volume, 0.0);

    // Setting a volume lifts the mute from the start. Unmuting later goes to full volume, not back
    // to 0.4.
    player->setVolume(0.4);
    player->toggleMute();
    EXPECT_TRUE(player->isMuted());
    player->toggleMute();
    EXPECT_EQ(player->volume(), 1.0);
    EXPECT_EQ(engined->volume, 1.0);
    // The arrows step by a tenth and stop at the ends; their repeats do nothing.
    EXPECT_TRUE(player->handleKey(Qt::Key_Up, false, false));
    EXPECT_EQ(player->volume(), 1.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(player->handleKey(Qt::Key_Down, false, false));
    EXPECT_DOUBLE_EQ(player->volume(), 0.7);
    // False means the key was not taken; here a repeat changes nothing.
    EXPECT_FALSE(player->handleKey(Qt::Key_Down, true, false));
    EXPECT_DOUBLE_EQ(player->volume(), 0.7);
    // Twelve steps from 0.7 would pass zero, so this reaches the lower stop, and the volume must
    // then be exactly 0.0.
    for (int i = 0; i < 12; ++i)
        player->handleKey(Qt::Key_Down, false, false);
    EXPECT_EQ(player->volume(), 0.0);

    engined->move(4000, true);
    // A step back from 4000 would go below zero and stops at 0; the step forward from 55000 stops
    // at the end, 60000.
    player->handleKey(Qt::Key_Left, false, false);
    EXPECT_EQ(engined->position, 0);
    engined->move(55000, true);
    player->handleKey(Qt::Key_Right, false, false);
    EXPECT_EQ(engined->position, 60000);
    // Held down, the arrow seeks once.
    EXPECT_FALSE(player->handleKey(Qt::Key_Left, true, false));
    EXPECT_EQ(engined->position, 60000);

    // Play at the end starts over.
    engined->move(60000, false);
    player->togglePlay();
    EXPECT_EQ(engined->position, 0);
    EXPECT_TRUE(engined->playing);
    EXPECT_TRUE(player->handleKey(Qt::Key_Space, false, false));
    EXPECT_FALSE(engined->playing);

    player->setSpeed(1.5);
    EXPECT_EQ(engined->speed, 1.5);
    EXPECT_EQ(player->speedText(), "1.5x");

    // F asks the owner for full screen only where it may; Escape closes.
    QSignalSpy modes(player.get(), &VideoPlayer::modeChangeRequested);
    QSignalSpy closing(player.get(), &VideoPlayer::closeRequested);
    // The third argument says whether the owner allows full screen. Without it F is not taken and
    // no request goes out.
    EXPECT_FALSE(player->handleKey(Qt::Key_F, false, false));
    EXPECT_TRUE(modes.isEmpty());
    EXPECT_TRUE(player->handleKey(Qt::Key_F, false, true));
    // takeFirst() also empties the spy, so the double taps below are found at 0 and 1.
    EXPECT_EQ(modes.takeFirst().at(0).toInt(), int(VideoPlayer::Fullscreen));
    EXPECT_FALSE(player->handleKey(Qt::Key_A, false, true));
    EXPECT_TRUE(player->handleKey(Qt::Key_Escape, false, false));
    EXPECT_EQ(closing.count(), 1);

    // A double tap: floating from full screen, full screen from elsewhere, play without modes.
    player->doubleTap(true, VideoPlayer::Fullscreen);
    player->doubleTap(true, VideoPlayer::Split);
    EXPECT_EQ(modes.at(0).at(0).toInt(), int(VideoPlayer::PictureInPicture));
    EXPECT_EQ(modes.at(1).at(0).toInt(), int(VideoPlayer::Fullscreen));
    player->doubleTap(false, VideoPlayer::Fullscreen);
    // Space paused the engine earlier, so the tap toggles it back to playing.
    EXPECT_TRUE(engined->playing);
}

TEST_F(VideoPlayerTest, ControlsHideWhilePlayingOnly)
{
    // Created before the player, so that the hiding delay runs on the test's clock and no real
    // waiting is needed.
    FakeClock clock(FakeClock::Mode::Manual);
    downloadAll();
    auto player = open();
    ASSERT_TRUE(player->isReady());
    EXPECT_TRUE(player->controlsVisible());
    clock.advance(std::chrono::milliseconds(4900));
    // Lets a timer that is already due fire, or the check below could not notice controls that
    // hide too early. They are still there after 4900 ms and go by 5100.
    QCoreApplication::processEvents();
    EXPECT_TRUE(player->controlsVisible());
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(waitUntil([&] { return !player->controlsVisible(); }));

    player->revealControls();
    player->togglePlay(); // paused
    // Longer than the hiding delay, so controls that are still visible show that the pause holds
    // them.
    clock.advance(std::chrono::milliseconds(6000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(player->controlsVisible());
}

TEST_F(VideoPlayerTest, DownloadRateAndNotice)
{
    FakeClock clock(FakeClock::Mode::Manual);
    ASSERT_TRUE(file.download(0, 1000));
    auto player = open();
    ASSERT_TRUE(player->isReady());
    // This first report is the starting point. The next comes 1000 ms later with 2048 bytes more,
    // which makes 2048 bytes a second.
    downloads.progress(kFileId, 1000, 3000000, true, false);
    clock.advance(std::chrono::milliseconds(1000));
    downloads.progress(kFileId, 3048, 3000000, true, false);
    EXPECT_DOUBLE_EQ(player->downloadRate(), 2048);
    // 3048 / 1024 is 2.98, shown as 3.0 KB, and 3000000 / 1048576 is 2.86, shown as 2.9 MB.
    EXPECT_EQ(player->downloadLine(), "3.0 KB / 2.9 MB · 2.0 KB/s");
    // No new bytes: the rate stays.
    clock.advance(std::chrono::milliseconds(1000));
    downloads.progress(kFileId, 3048, 3000000, true, false);
    EXPECT_DOUBLE_EQ(player->downloadRate(), 2048);
    toasts.clear();
    player->downloadedNotice();
    // The last argument reports the download as complete, which switches the notice from streaming
    // to cached.
    downloads.progress(kFileId, 3000000, 3000000, false, true);
    player->downloadedNotice();
    EXPECT_EQ(toasts, (QStringList{"videoPlayerStreamingWhileDownloading", "videoPlayerCachedLocally"}));
}

TEST_F(VideoPlayerTest, ClosingCancelsOnlyADownloadThisPlayerStarted)
{
    // A partial file makes the player stream and so start a download. The inner scopes destroy the
    // player, which is when the cancelling is decided.
    ASSERT_TRUE(file.download(0, 1000));
    {
        auto player = open();
        ASSERT_TRUE(player->isReady());
    }
    EXPECT_EQ(downloads.cancelled, QList<qint64>{kFileId});

    // Completed while streaming: nothing to cancel.
    downloads.cancelled.clear();
    {
        auto player = open();
        downloads.progress(kFileId, 3000000, 3000000, false, true);
    }
    EXPECT_TRUE(downloads.cancelled.isEmpty());

    // A download that a file row started before the player came goes on.
    file.downloadActive = true;
    file.written.clear();
    {
        auto player = open();
        ASSERT_TRUE(player->isReady());
    }
    EXPECT_TRUE(downloads.cancelled.isEmpty());

    // Two players of one file: the download goes only with the last.
    file.downloadActive = false;
    file.written.clear();
    auto first = open();
    file.downloadActive = true; // the first player's download is running now
    auto second = open();
    ASSERT_TRUE(first->isReady() && second->isReady());
    first.reset();
    EXPECT_TRUE(downloads.cancelled.isEmpty());
    second.reset();
    // The second player found the download running, yet it cancels it as the last one left, and
    // just once.
    EXPECT_EQ(downloads.cancelled, QList<qint64>{kFileId});
}

TEST_F(VideoPlayerTest, GoingAwayWhileLoadingReleasesEverything)
{
    // open() would wait for loading to end, so this test starts the player by hand and destroys it
    // while the engine is still opening.
    engine->hanging = true;
    auto player
        = std::make_unique<VideoPlayer>(VideoPlayer::Services{world.client.get(), &downloads, engine, world.prefs});
    player->setFileId(kFileId);
    player->start();
    ASSERT_TRUE(waitUntil([&] { return !engine->last.isNull(); }));
    // Guarded pointers turn null when their object is deleted, which shows below that the server
    // goes together with the player.
    QPointer<VideoStreamServer> server = player->streamServer();
    ASSERT_TRUE(server);
    player.reset();
    EXPECT_TRUE(server.isNull());
    // The engine's release may come later than the player's end, so it is waited for; the fixture
    // still holds the log.
    EXPECT_TRUE(waitUntil([&] { return engine->log.contains("release"); }));
}
