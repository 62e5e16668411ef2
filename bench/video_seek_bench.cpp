// Seeking to the middle of a streamed 100 MB video: from the seek to the first decoded frame
// at the new place, over the scripted TDLib delivering the file at 2 MB/s in windows and Qt
// Multimedia. Prints the median and the worst of the runs beside the goal (800 ms).
#include "bench_figures.h"
#include "video_media_clip.h"

#include "chat/media/streamed_file.h"
#include "chat/media/video_player.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdio>

namespace {

constexpr int kRuns = 5;
constexpr double kRate = 2e6;

// Milliseconds from the seek to the middle to the first frame there; negative when none came.
double seekMs(WorldClient &world, qint64 fileId)
{
    NoDownloads downloads;
    QVideoSink sink;
    qint64 lastFrameUs = -1;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
        if (frame.isValid())
            lastFrameUs = frame.startTime();
    });
    VideoPlayer player(
        VideoPlayer::Services{world.client.get(), &downloads, std::make_shared<PlatformVideoEngine>(), world.prefs});
    player.setFileId(fileId);
    player.setVideoSink(&sink);
    player.start();
    if (!waitUntil([&] { return lastFrameUs >= 0 || player.loadFailed(); }, 60000) || lastFrameUs < 0)
        return -1;
    const qint64 middleMs = player.durationMs() / 2;
    QElapsedTimer timer;
    timer.start();
    player.seekTo(middleMs);
    // A frame of the second before the middle or later (the key frame the decoder starts from).
    const bool there = waitUntil([&] { return lastFrameUs >= (middleMs - 1000) * 1000; }, 60000);
    return there ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The scripted TDLib, never the real one.
    qputenv("VESK_TDJSON", fakeTdPath().toUtf8());
    QTemporaryDir dir;
    // Noise keeps the encoder at its rate: about 100 MB in 50 s.
    const std::optional<QByteArray> bytes
        = makeClip(dir.filePath(QStringLiteral("clip.mp4")), QStringLiteral("1280x720"), 50,
                   {"-b:v", "16M", "-minrate", "16M", "-maxrate", "16M", "-bufsize", "8M"},
                   QStringLiteral("noise=alls=40:allf=t+u"));
    if (!bytes) {
        std::printf("the clip could not be made (ffmpeg: scripts/setup.sh installs it)\n");
        return 1;
    }
    WorldClient world(fakeTd());
    QList<double> seeks;
    for (int run = 0; run < kRuns; ++run) {
        StreamedFile file(9300 + run, *bytes, dir.filePath(QStringLiteral("stream-%1.mp4").arg(run)));
        // VESK_BENCH_RATE: another link rate in bytes a second (0: at once).
        file.bytesPerSecond
            = qEnvironmentVariableIsSet("VESK_BENCH_RATE") ? qgetenv("VESK_BENCH_RATE").toDouble() : kRate;
        file.install(world.fake);
        const double ms = seekMs(world, file.id);
        if (ms < 0) {
            std::printf("run %d: no frame after the seek\n", run);
            return 1;
        }
        seeks << ms;
    }
    std::printf("\n%.1f MB 1280x720 H.264 clip streamed in windows, %d runs\n", double(bytes->size()) / 1e6, kRuns);
    std::printf("seek to the middle to its first frame: median %.0f ms, worst %.0f ms (goal at most 800)\n",
                percentile(seeks, 0.5), *std::max_element(seeks.begin(), seeks.end()));
    return 0;
}
