/*
 * Creates audio players through an engine that is looked up in a plugin on the first request.
 * Without that engine, callers still get a player object, but its initialise throws and its other
 * methods do nothing.
 */
#include "platform_media_engine.h"

#include "media_engine_plugin.h"
#include "platform/app_errors.h"
#include "platform/library_plugin.h"

namespace {

// Stands in for the engine's player when the plugin is missing.
class UnavailablePlayer : public MediaEnginePlayer {
public:
    QCoro::Task<> initialize() override
    {
        throw UnsupportedOperationError(QStringLiteral("media playback is not available"));
        // Never reached, yet it makes the function a coroutine, so the exception is carried by the
        // task to whoever awaits it.
        co_return;
    }
    bool isInitialized() const override { return false; }
    bool isPlaying() const override { return false; }
    qint64 positionMs() const override { return 0; }
    qint64 durationMs() const override { return 0; }
    QCoro::Task<> play() override { co_return; }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> seekTo(qint64) override { co_return; }
    void release() override {}
};

MediaEngine *loadedEngine()
{
    // Runs once; a null result is kept too, so a failed lookup is not repeated.
    static MediaEngine *engine = [] {
        const auto create
            = resolvePluginFunction<MediaEngineCreateFunction>(kMediaEnginePluginName, kMediaEngineCreateSymbol);
        return create ? create() : nullptr;
    }();
    return engine;
}

} // namespace

std::unique_ptr<MediaEnginePlayer> PlatformMediaEngine::create(const QString &path)
{
    if (MediaEngine *engine = loadedEngine())
        return engine->create(path);
    return std::make_unique<UnavailablePlayer>();
}
