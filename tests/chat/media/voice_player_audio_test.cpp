// Real playback: an Ogg/Opus voice note made at test time, played through Qt Multimedia.
#include "chat/media/platform_media_engine.h"
#include "chat/media/voice_player.h"

#include "support/await_task.h"
#include "support/test_wait.h"

#include "null_audio_sink.h"

#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class VoicePlayerAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        useNullAudioSink(sinkDir);
        ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so makeVoiceNote can
        // rely on a non-empty ffmpeg path.
        if (ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
        QMediaPlayer probe;
        if (!probe.isAvailable())
            GTEST_SKIP() << "no Qt Multimedia backend on this machine";
    }

    // A 1.5-second 440 Hz voice note in Ogg/Opus.
    QString makeVoiceNote()
    {
        const QString path = dir.filePath(QStringLiteral("voice.ogg"));
        QProcess process;
        process.start(ffmpeg,
                      {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=1.5", "-ac", "1", "-c:a", "libopus", "-b:a", "24k", path});
        // Both checks are EXPECT because ASSERT returns without a value and cannot be used in a
        // function that returns a path. The path therefore comes back even when ffmpeg failed, and
        // the caller then fails at its own playback checks.
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return path;
    }

    std::unique_ptr<VoicePlayer> playerFor(const QString &path)
    {
        return std::make_unique<VoicePlayer>([path](qint64) -> QCoro::Task<std::optional<QString>> { co_return path; },
                                             std::make_shared<PlatformMediaEngine>());
    }

    QString ffmpeg;
    QTemporaryDir dir;
    // Static, so one sink directory serves the whole suite and outlives each fixture, while dir is
    // created and removed with each test.
    static inline QTemporaryDir sinkDir;
};

} // namespace

TEST_F(VoicePlayerAudioTest, PlaysAnOpusVoiceNoteToItsEnd)
{
    const QString path = makeVoiceNote();
    auto player = playerFor(path);
    QList<qint64> finished;
    player->onFinished = [&](qint64 id) { finished << id; };
    qint64 furthest = 0;
    // The position is back at 0 once the end has been handled, so the furthest point has to be
    // caught while the note plays. Each changed signal can only raise it, and the later check
    // wants it past 1000 of the 1500 ms.
    QObject::connect(player.get(), &VoicePlayer::changed, player.get(),
                     [&] { furthest = std::max(furthest, player->positionMs()); });

    awaitTask(player->toggleVoice(7));
    ASSERT_TRUE(player->isPlaying()) << "playback did not start";
    EXPECT_NEAR(double(player->durationMs()), 1500, 150);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 20000)) << "the voice note did not play to its end";
    EXPECT_EQ(finished, QList<qint64>{7});
    EXPECT_GT(furthest, 1000);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->positionMs(), 0);

    // A tap after the end plays it again from the start.
    awaitTask(player->toggleVoice(7));
    ASSERT_TRUE(waitUntil([&] { return player->positionMs() > 200; }, 10000));
    EXPECT_TRUE(player->isPlaying());
    awaitTask(player->stop());
    EXPECT_FALSE(player->hasEnginePlayer());
}

TEST_F(VoicePlayerAudioTest, FileThatIsNotAudioDoesNotPlay)
{
    const QString path = dir.filePath(QStringLiteral("fake.ogg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line is 25 bytes long, so the file holds 5000 bytes: it exists, opens and is not empty,
    // and only its content is wrong.
    file.write(QByteArray("this is not a voice note\n").repeated(200));
    file.close();
    auto player = playerFor(path);
    awaitTask(player->toggleVoice(9));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->hasEnginePlayer());
    // The failed file stays the current one although its engine player is gone, so the failure
    // differs from a stop.
    EXPECT_EQ(player->currentFileId(), 9);
}
