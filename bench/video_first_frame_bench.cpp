// Times from a tap on a video to its first decoded frame, over the scripted TDLib and Qt
// Multimedia: from the complete local file, and streamed through the loopback server while
// the stand-in delivers the file at 2 MB/s over one link, window after window. Prints the
// median and the worst of the runs beside the goals (300 ms local, 600 ms streamed).
#include "bench_figures.h"
#include "video_media_clip.h"

#include "chat/media/streamed_file.h"
#include "chat/media/video_player.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdio>

namespace {

constexpr int kRuns = 5;

// Milliseconds from start() to the first frame; a negative value when none came.
double firstFrameMs(WorldClient &world, qint64 fileId)
{
    NoDownloads downloads;
    QVideoSink sink;
    bool framed = false;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink,
                     [&](const QVideoFrame &frame) { framed = framed || frame.isValid(); });
    VideoPlayer player(
        VideoPlayer::Services{world.client.get(), &downloads, std::make_shared<PlatformVideoEngine>(), world.prefs});
    player.setFileId(fileId);
    player.setVideoSink(&sink);
    QElapsedTimer timer;
    timer.start();
    player.start();
    const bool ok = waitUntil([&] { return framed || player.loadFailed(); }, 60000) && framed;
    return ok ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The scripted TDLib, never the real one.
    qputenv("VESK_TDJSON", fakeTdPath().toUtf8());
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("ffmpeg is missing (scripts/setup.sh installs it)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString clipPath = dir.filePath(QStringLiteral("clip.mp4"));
    QProcess make;
    make.start(ffmpeg,
               {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "testsrc=size=1280x720:rate=30:duration=20", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset",
                "veryfast", "-movflags", "+faststart", clipPath});
    make.waitForFinished(120000);
    QFile clip(clipPath);
    if (make.exitCode() != 0 || !clip.open(QIODevice::ReadOnly)) {
        std::printf("the clip could not be made\n");
        return 1;
    }
    const QByteArray bytes = clip.readAll();

    WorldClient world(fakeTd());
    QList<double> local;
    QList<double> streamed;
    for (int run = 0; run < kRuns; ++run) {
        StreamedFile file(9100 + run, bytes, dir.filePath(QStringLiteral("local-%1.mp4").arg(run)));
        file.install(world.fake);
        file.download(0, file.size());
        world.fake.delay(QStringLiteral("downloadFile"), 0);
        local << firstFrameMs(world, file.id);
    }
    for (int run = 0; run < kRuns; ++run) {
        StreamedFile file(9200 + run, bytes, dir.filePath(QStringLiteral("stream-%1.mp4").arg(run)));
        file.bytesPerSecond = 2e6;
        file.install(world.fake);
        world.fake.delay(QStringLiteral("downloadFile"), 0);
        streamed << firstFrameMs(world, file.id);
    }
    const auto worst = [](const QList<double> &values) { return *std::max_element(values.begin(), values.end()); };
    std::printf("\n%.1f MB 1280x720 H.264 clip, %d runs each\n", double(bytes.size()) / 1e6, kRuns);
    std::printf("tap to first frame, local file: median %.0f ms, worst %.0f ms (goal at most 300)\n",
                percentile(local, 0.5), worst(local));
    std::printf("tap to first frame, streamed at 2 MB/s: median %.0f ms, worst %.0f ms (goal at most 600)\n",
                percentile(streamed, 0.5), worst(streamed));
    return 0;
}
