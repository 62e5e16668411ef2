// Real playback through the music player: two short tracks made at test time, played one
// after the other through Qt Multimedia into a null audio sink.
#include "chat/media/music_player_controller.h"
#include "chat/media/platform_media_engine.h"

#include "support/test_wait.h"

#include "null_audio_sink.h"

#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ChatMessagePtr track(qint64 fileId)
{
    MessageMusic music;
    music.title = QStringLiteral("Tone %1").arg(fileId);
    music.file = TdFileRef{fileId, std::nullopt, nullptr};
    music.duration = 1;
    ChatMessageFields fields;
    fields.music = music;
    return std::make_shared<ChatMessage>(1, 0, fileId, false, QString(), fields);
}

} // namespace

TEST(MusicPlayerAudioTest, TheNextTrackStartsWhenOneEnds)
{
    static QTemporaryDir sinkDir;
    useNullAudioSink(sinkDir);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    {
        QMediaPlayer probe;
        if (!probe.isAvailable())
            GTEST_SKIP() << "no Qt Multimedia backend on this machine";
    }
    QTemporaryDir dir;
    for (int i = 1; i <= 2; ++i) {
        QProcess make;
        make.start(ffmpeg,
                   {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=%1:duration=0.7").arg(400 * i), "-ac", "1", "-c:a", "libopus",
                    "-b:a", "24k", dir.filePath(QStringLiteral("t%1.ogg").arg(i))});
        ASSERT_TRUE(make.waitForFinished(30000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    }
    MusicPlayerController::Seams seams;
    seams.engine = std::make_shared<PlatformMediaEngine>();
    seams.paths = [&dir](qint64 id) -> QCoro::Task<std::optional<QString>> {
        co_return dir.filePath(QStringLiteral("t%1.ogg").arg(id));
    };
    MusicPlayerController controller(seams);
    QList<qint64> started;
    QObject::connect(&controller, &MusicPlayerController::trackStarted, &controller, [&](qint64 id) { started << id; });
    const QList<ChatMessagePtr> queue{track(1), track(2)};
    controller.play(queue[0], queue);
    ASSERT_TRUE(waitUntil([&] { return started.size() >= 2; }, 30000)) << "the second track did not start";
    EXPECT_EQ(started, (QList<qint64>{1, 2}));
    // The second one plays to its end and the player stays on it.
    ASSERT_TRUE(waitUntil([&] { return !controller.isPlaying() && controller.player()->positionMs() == 0; }, 30000));
    EXPECT_EQ(controller.currentFileId(), 2);
    EXPECT_TRUE(controller.isVisible());
}
