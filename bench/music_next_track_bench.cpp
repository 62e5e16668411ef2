// Times from the end of one track to the sound of the next in the app's music player, for
// local files played through Qt Multimedia into a null audio sink: the end is the engine
// stopping at the track's length, the sound the next track's position first moving past 0
// (which may come before the end: the next track is started ahead). Prints the median and
// the worst of the gaps beside the goal (150 ms), and the longest overlap of two tracks.
#include "bench_figures.h"

#include "chat/media/music_player_controller.h"
#include "chat/media/null_audio_sink.h"
#include "chat/media/platform_media_engine.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kTracks = 6;

ChatMessagePtr track(qint64 fileId)
{
    MessageMusic music;
    music.title = QStringLiteral("Track %1").arg(fileId);
    music.file = TdFileRef{fileId, std::nullopt, nullptr};
    music.duration = 1;
    ChatMessageFields fields;
    fields.music = music;
    return std::make_shared<ChatMessage>(1, 0, fileId, false, QString(), fields);
}

bool waitUntil(const std::function<bool()> &condition, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Makes the engine's players and notes, by path, the moment each first sounds (its position
// moves while it plays) and the moment it stops at its end.
class TimingEngine : public MediaEngine {
public:
    std::unique_ptr<MediaEnginePlayer> create(const QString &path) override
    {
        std::unique_ptr<MediaEnginePlayer> player = inner->create(path);
        MediaEnginePlayer *raw = player.get();
        QObject::connect(raw, &MediaEnginePlayer::changed, raw, [this, raw, path] {
            if (!raw->isPlaying() && raw->durationMs() > 0 && raw->positionMs() >= raw->durationMs()) {
                if (!endedAt.contains(path))
                    endedAt.insert(path, clock->nsecsElapsed());
            } else if (raw->isPlaying() && raw->positionMs() > 0 && !soundedAt.contains(path)) {
                soundedAt.insert(path, clock->nsecsElapsed());
            }
        });
        return player;
    }
    std::shared_ptr<MediaEngine> inner;
    const QElapsedTimer *clock = nullptr;
    QHash<QString, qint64> endedAt;
    QHash<QString, qint64> soundedAt;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sinkDir;
    useNullAudioSink(sinkDir);
    QGuiApplication app(argc, argv);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("ffmpeg is missing (scripts/setup.sh installs it)\n");
        return 1;
    }
    QTemporaryDir dir;
    for (int i = 1; i <= kTracks; ++i) {
        QProcess make;
        make.start(ffmpeg,
                   {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=%1:duration=0.8").arg(300 + 40 * i), "-ac", "2", "-c:a", "libopus",
                    "-b:a", "64k", dir.filePath(QStringLiteral("t%1.ogg").arg(i))});
        make.waitForFinished(60000);
        if (make.exitCode() != 0) {
            std::printf("the tracks could not be made\n");
            return 1;
        }
    }

    // The engine's players, watched before the music player listens to them.
    QElapsedTimer clock;
    clock.start();
    auto engine = std::make_shared<TimingEngine>();
    engine->inner = std::make_shared<PlatformMediaEngine>();
    engine->clock = &clock;
    const auto pathOf = [&dir](int i) { return dir.filePath(QStringLiteral("t%1.ogg").arg(i)); };

    MusicPlayerController::Seams seams;
    seams.engine = engine;
    seams.paths = [&dir](qint64 id) -> QCoro::Task<std::optional<QString>> {
        co_return dir.filePath(QStringLiteral("t%1.ogg").arg(id));
    };
    MusicPlayerController controller(seams);

    QList<ChatMessagePtr> queue;
    for (int i = 1; i <= kTracks; ++i)
        queue << track(i);
    controller.play(queue.first(), queue);
    const bool done = waitUntil([&] { return engine->endedAt.contains(pathOf(kTracks)); }, 60000);
    QList<double> gaps;
    double overlap = 0;
    for (int i = 1; done && i < kTracks; ++i) {
        if (!engine->endedAt.contains(pathOf(i)) || !engine->soundedAt.contains(pathOf(i + 1)))
            continue;
        const double gap = double(engine->soundedAt.value(pathOf(i + 1)) - engine->endedAt.value(pathOf(i))) / 1e6;
        gaps << std::max(0.0, gap);
        overlap = std::max(overlap, -gap);
    }
    if (gaps.size() < kTracks - 1) {
        std::printf("playback did not move through the queue (%lld transitions)\n", (long long)gaps.size());
        return 1;
    }
    const double worst = *std::max_element(gaps.begin(), gaps.end());
    std::printf("\n%d local Opus tracks of 0.8 s, %lld transitions\n", kTracks, (long long)gaps.size());
    std::printf("end of a track to the sound of the next: median %.0f ms, worst %.0f ms (goal at most 150); "
                "longest overlap of two tracks %.0f ms\n",
                percentile(gaps, 0.5), worst, overlap);
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return 0;
}
