#include "media_engine_plugin.h"
#include "platform/app_errors.h"
#include "platform/library_plugin.h"
#include "video_engine.h"

namespace {

// Stands in for the engine's player when the plugin is missing.
class UnavailableVideoPlayer : public VideoEnginePlayer {
public:
    QCoro::Task<> initialize() override
    {
        throw UnsupportedOperationError(QStringLiteral("video playback is not available"));
        // Makes this a coroutine although it is never reached: the error surfaces when the task is
        // awaited.
        co_return;
    }
    bool isInitialized() const override { return false; }
    bool isPlaying() const override { return false; }
    qint64 positionMs() const override { return 0; }
    qint64 durationMs() const override { return 0; }
    qint64 bufferedEndMs() const override { return 0; }
    QSize frameSize() const override { return {}; }
    void setLooping(bool) override {}
    void setSpeed(double) override {}
    void setVolume(double) override {}
    void seekTo(qint64) override {}
    void play() override {}
    void pause() override {}
    void setVideoSink(QObject *) override {}
    void release() override {}
};

VideoEngine *loadedVideoEngine()
{
    // The engine or null is settled by the first call and reused by every later player.
    static VideoEngine *engine = [] {
        const auto create
            = resolvePluginFunction<VideoEngineCreateFunction>(kMediaEnginePluginName, kVideoEngineCreateSymbol);
        return create ? create() : nullptr;
    }();
    return engine;
}

} // namespace

std::unique_ptr<VideoEnginePlayer> PlatformVideoEngine::create(const QUrl &source)
{
    if (VideoEngine *engine = loadedVideoEngine())
        return engine->create(source);
    return std::make_unique<UnavailableVideoPlayer>();
}
