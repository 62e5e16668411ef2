// Real playback: videos made at test time with ffmpeg, played through Qt Multimedia from the
// local file and through the stream server while the scripted TDLib delivers them in windows.
#include "chat/media/video_player.h"
#include "chat/media/video_stream_server.h"

#include <QMediaPlayer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QVideoFrame>
#include <QVideoSink>
#include <gtest/gtest.h>

#include "fake_downloads.h"
#include "null_audio_sink.h"
#include "streamed_file.h"

namespace {

// Encodes short clips with ffmpeg and plays them through a VideoPlayer on the platform engine,
// with a video sink in place of a screen. The bytes sit in a StreamedFile that answers the
// scripted client: downloaded whole before the start they play from disk, otherwise the player has
// to stream them. play() runs one such pass and hands back an Outcome for the test to judge. The
// seek test acts in mid-playback, so it builds its own player. SetUp skips where ffmpeg or a media
// backend is lacking.
constexpr qint64 kFileId = 9003;

// ffmpeg picks the container from the extension in name, so it must fit the codecs in codecArgs.
// The name also labels failure traces.
struct Clip {
    const char *name;
    QStringList codecArgs;
};

class VideoPlaybackTest : public testing::Test {
protected:
    void SetUp() override
    {
        useNullAudioSink(sinkDir);
        ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        // A skip returns from SetUp, and gtest then leaves out the test body, so the tests can
        // rely on ffmpeg holding a path.
        if (ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
        QMediaPlayer probe;
        if (!probe.isAvailable())
            GTEST_SKIP() << "no Qt Multimedia backend on this machine";
    }

    // A 2-second 320x240 clip; with audio unless the codec arguments drop it.
    QByteArray make(const QString &name, const QStringList &codecArgs)
    {
        const QString path = dir.filePath(name);
        QStringList args{"-hide_banner", "-loglevel", "error", "-y",
                         "-f",           "lavfi",     "-i",    "testsrc=size=320x240:rate=25:duration=2",
                         "-f",           "lavfi",     "-i",    "sine=frequency=440:duration=2"};
        // ffmpeg applies the options after the inputs to the output that follows them, so the path
        // must come last. With -an the tone is still an input but gets no track.
        args << codecArgs << "-shortest" << path;
        QProcess process;
        process.start(ffmpeg, args);
        // EXPECT rather than ASSERT, which works only in functions returning void. If no file can
        // be opened the result is empty, and callers check for that.
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Filled in by play() before its player, sink and client are destroyed. If loading does not
    // end in time, ready and failed can both be false.
    struct Outcome {
        bool ready = false;
        bool failed = false;
        int frames = 0;
        qint64 furthest = 0;
        qint64 duration = 0;
        QSize frameSize;
        QStringList toasts;
        int rangeDownloads = 0;
    };

    // Plays the bytes as file kFileId, local or streamed, until its end or a failure.
    Outcome play(const QByteArray &bytes, bool local)
    {
        // Locals are destroyed in reverse order: the player goes first, while the sink, downloads
        // and client it was given as plain pointers still exist.
        WorldClient world(fakeTd());
        QTemporaryDir files;
        StreamedFile file(kFileId, bytes, files.filePath("video.bin"));
        file.install(world.fake);
        // A file that is whole before start() plays from disk; without this nothing has arrived
        // yet and the player must stream.
        if (local)
            file.download(0, file.size());
        FakeDownloads downloads;
        QVideoSink sink;
        Outcome outcome;
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
            if (frame.isValid())
                ++outcome.frames;
        });
        VideoPlayer player(VideoPlayer::Services{world.client.get(), &downloads,
                                                 std::make_shared<PlatformVideoEngine>(), world.prefs});
        player.setFileId(kFileId);
        player.setVideoSink(&sink);
        QObject::connect(&player, &VideoPlayer::toast, &player, [&](const QString &key) { outcome.toasts << key; });
        QObject::connect(&player, &VideoPlayer::timelineChanged, &player,
                         [&] { outcome.furthest = std::max(outcome.furthest, player.positionMs()); });
        // Created before start(), so that an early end of loading is recorded too.
        QSignalSpy ended(&player, &VideoPlayer::loadEnded);
        player.start();
        EXPECT_TRUE(waitUntil([&] { return !ended.isEmpty(); }, 60000)) << "loading did not end";
        outcome.ready = player.isReady();
        outcome.failed = player.loadFailed();
        if (outcome.ready) {
            outcome.duration = player.durationMs();
            // Not playing is also true of a paused player, so the position must have come within
            // 100 ms of the end as well: 1900 or more for a duration of 2000.
            EXPECT_TRUE(
                waitUntil([&] { return !player.isPlaying() && outcome.furthest >= player.durationMs() - 100; }, 60000))
                << "did not play to its end: at " << outcome.furthest << " of " << player.durationMs();
            outcome.frameSize = player.frameSize();
        }
        // Each range the engine asked the server for was downloaded first.
        for (const FakeTdRequest &r : world.fake.requestsOf("downloadFile"))
            outcome.rangeDownloads += r.request["priority"].toInt() == 32;
        return outcome;
    }

    QString ffmpeg;
    QTemporaryDir dir;
    static inline QTemporaryDir sinkDir;
};

} // namespace

TEST_F(VideoPlaybackTest, EachTestVideoPlaysToItsEndFromDiskAndStreamed)
{
    const QList<Clip> clips{
        {"h264-aac.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"vp9.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus"}},
        {"silent.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-an"}}};
    // Just the first pass may skip, as a sign that the backend lacks H.264. Once a clip has
    // loaded, a later one that is not ready fails the test.
    bool probed = false;
    for (const Clip &clip : clips) {
        const QByteArray bytes = make(clip.name, clip.codecArgs);
        ASSERT_FALSE(bytes.isEmpty());
        for (const bool local : {true, false}) {
            SCOPED_TRACE(std::string(clip.name) + (local ? " from disk" : " streamed"));
            const Outcome outcome = play(bytes, local);
            if (!probed && !outcome.ready)
                GTEST_SKIP() << "this machine's Qt Multimedia backend cannot play H.264 (see scripts/setup.sh)";
            probed = true;
            ASSERT_TRUE(outcome.ready) << outcome.toasts.join(", ").toStdString();
            // Encoded lengths differ slightly from the requested 2 s, so 1800 to 2200 ms pass. At
            // 25 frames a second the clip holds about 50 frames; the count below leaves room for
            // dropped ones.
            EXPECT_NEAR(double(outcome.duration), 2000, 200);
            // Frames were decoded, not only a position that moved.
            EXPECT_GT(outcome.frames, 10);
            EXPECT_EQ(outcome.frameSize, QSize(320, 240));
            EXPECT_TRUE(outcome.toasts.isEmpty());
            if (!local) {
                EXPECT_GT(outcome.rangeDownloads, 0) << "the engine never asked the server";
            }
        }
    }
}

TEST_F(VideoPlaybackTest, ACorruptFileShowsTheFailedView)
{
    // The clip is made just for its first 64 bytes, so that the corrupt file still begins like an
    // MP4 and is not noise from byte 0.
    QByteArray bytes = make("probe.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-an"});
    ASSERT_FALSE(bytes.isEmpty());
    // The header of an MP4, then noise.
    QByteArray corrupt = bytes.left(64) + patternBytes(200000);
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "from disk" : "streamed");
        const Outcome outcome = play(corrupt, local);
        EXPECT_FALSE(outcome.ready);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.toasts, QStringList{"videoPlayerCannotPlay"});
    }
}

TEST_F(VideoPlaybackTest, ASeekPastTheWindowsReadSoFarPlaysFromThere)
{
    // 10 s at 12 Mbit/s (noise keeps the rate): the middle lies windows beyond the first answers.
    const QString path = dir.filePath("long.mp4");
    QProcess process;
    // With -g 25 key frames are at most 1 s apart, and +faststart moves the index to the front, so
    // a stream reader learns the layout without fetching the end. 12 Mbit/s for 10 s gives about
    // 15 MB.
    process.start(ffmpeg,
                  {"-hide_banner",
                   "-loglevel",
                   "error",
                   "-y",
                   "-f",
                   "lavfi",
                   "-i",
                   "testsrc=size=320x240:rate=25:duration=10",
                   "-vf",
                   "noise=alls=40:allf=t+u",
                   "-c:v",
                   "libx264",
                   "-pix_fmt",
                   "yuv420p",
                   "-preset",
                   "veryfast",
                   "-g",
                   "25",
                   "-b:v",
                   "12M",
                   "-minrate",
                   "12M",
                   "-maxrate",
                   "12M",
                   "-bufsize",
                   "6M",
                   "-movflags",
                   "+faststart",
                   path});
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile clip(path);
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray bytes = clip.readAll();
    // With more than three windows of data, the middle lies at least one and a half windows in,
    // beyond the first one.
    ASSERT_GT(bytes.size(), 3 * VideoStreamServer::kWindow);

    WorldClient world(fakeTd());
    QTemporaryDir files;
    StreamedFile file(kFileId, bytes, files.filePath("video.bin"));
    file.install(world.fake);
    FakeDownloads downloads;
    QVideoSink sink;
    // -1 until a frame arrives. Frame times are in microseconds, player positions in milliseconds.
    qint64 lastFrameUs = -1;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
        if (frame.isValid())
            lastFrameUs = frame.startTime();
    });
    VideoPlayer player(
        VideoPlayer::Services{world.client.get(), &downloads, std::make_shared<PlatformVideoEngine>(), world.prefs});
    player.setFileId(kFileId);
    player.setVideoSink(&sink);
    player.start();
    ASSERT_TRUE(waitUntil([&] { return lastFrameUs >= 0 || player.loadFailed(); }, 60000));
    if (lastFrameUs < 0)
        GTEST_SKIP() << "this machine's Qt Multimedia backend cannot play H.264 (see scripts/setup.sh)";
    ASSERT_LT(lastFrameUs, 2000000);
    // Decoding that starts from the key frame before 5000 ms shows its first frame at 4000000 us
    // or later, which is the mark awaited below.
    player.seekTo(5000);
    // A frame from the key frame before the middle on, not the end of the media.
    EXPECT_TRUE(waitUntil([&] { return lastFrameUs >= 4000000 || player.loadFailed(); }, 60000))
        << "no frame after the seek; the last was at " << lastFrameUs << " us, the player at " << player.positionMs();
    EXPECT_FALSE(player.loadFailed());
    EXPECT_LT(player.positionMs(), player.durationMs());
}
