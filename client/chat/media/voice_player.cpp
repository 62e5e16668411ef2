#include "voice_player.h"

#include "platform_media_engine.h"

#include "file_downloads.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcMedia, "vesk.chat.media")

namespace {

// How near the end a start ahead is timed, and the longest start-up delay believed.
constexpr qint64 kHandoverHorizonMs = 250;
constexpr qint64 kMaxStartLeadMs = 400;
// How much of the heard track may still be left when the next one starts sounding.
constexpr qint64 kOverlapMs = 120;

} // namespace

VoicePlayer::VoicePlayer(QObject *parent)
    : VoicePlayer([](qint64 id) { return FileDownloads::shared().path(id); }, std::make_shared<PlatformMediaEngine>(),
                  parent)
{}

VoicePlayer::VoicePlayer(PathSource paths, std::shared_ptr<MediaEngine> engine, QObject *parent)
    : QObject(parent),
      m_paths(std::move(paths)),
      m_engineFactory(std::move(engine))
{
    m_handoverTimer.setSingleShot(true);
    m_handoverTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_handoverTimer, &QTimer::timeout, this, &VoicePlayer::startPreparedAhead);
}

VoicePlayer::~VoicePlayer() { dispose(); }

QCoro::Task<> VoicePlayer::toggleVoice(std::optional<qint64> fileId)
{
    if (!fileId || *fileId == 0 || m_disposed)
        co_return;
    QPointer<VoicePlayer> self(this);
    if (m_fileId == fileId && m_engine && m_engine->isInitialized()) {
        MediaEnginePlayer *engine = m_engine.get();
        if (engine->isPlaying()) {
            m_playing = false;
            rewindPrepared();
            emit changed();
            co_await engine->pause();
        } else {
            m_playing = true;
            emit changed();
            co_await engine->play();
        }
        co_return;
    }
    stopEngine();
    ++m_request;
    m_fileId = fileId;
    m_path.reset();
    m_positionMs = 0;
    m_durationMs = 0;
    m_playing = false;
    if (std::unique_ptr<MediaEnginePlayer> ready = takePrepared(*fileId)) {
        // Opened ahead: it plays without fetching or loading again.
        m_path = std::exchange(m_preparedPath, std::nullopt);
        QPointer<MediaEnginePlayer> engine(ready.get());
        m_engine = std::move(ready);
        m_loading = false;
        emit changed();
        QCoro::Task<> played = playEngine(engine);
        co_await std::move(played);
        co_return;
    }
    const quint64 request = m_request;
    m_loading = true;
    emit changed();
    const std::optional<QString> path = co_await m_paths(*fileId);
    if (!self || m_disposed)
        co_return;
    if (request != m_request)
        co_return; // a newer toggle owns the player now
    m_loading = false;
    if (path) {
        m_path = path;
        co_await startPlayback();
        co_return;
    }
    if (m_fileId == fileId)
        m_fileId.reset();
    emit changed();
}

QCoro::Task<> VoicePlayer::startPlayback()
{
    if (!m_path)
        co_return;
    QPointer<VoicePlayer> self(this);
    const quint64 request = m_request;
    std::unique_ptr<MediaEnginePlayer> created = m_engineFactory->create(*m_path);
    QPointer<MediaEnginePlayer> engine(created.get());
    m_engine = std::move(created);
    try {
        QCoro::Task<> initializing = engine->initialize();
        co_await std::move(initializing);
    } catch (const std::exception &error) {
        if (!self || m_disposed || m_engine.get() != engine.data())
            co_return;
        qCDebug(lcMedia).noquote() << QStringLiteral("desktop voice playback failed: ") << error.what();
        stopEngine();
        m_playing = false;
        emit changed();
        co_return;
    }
    if (!self || m_disposed || !engine || m_engine.get() != engine.data() || request != m_request) {
        // Overtaken: the newer start owns the player; this engine was released with it.
        co_return;
    }
    QCoro::Task<> played = playEngine(engine);
    co_await std::move(played);
}

QCoro::Task<> VoicePlayer::playEngine(QPointer<MediaEnginePlayer> engine)
{
    QPointer<VoicePlayer> self(this);
    m_durationMs = std::max<qint64>(0, engine->durationMs());
    m_positionMs = 0;
    MediaEnginePlayer *raw = engine.data();
    m_listener = connect(raw, &MediaEnginePlayer::changed, this, [this, raw] { onEngineChanged(raw); });
    try {
        QCoro::Task<> playing = engine->play();
        co_await std::move(playing);
    } catch (const std::exception &error) {
        if (!self || m_disposed || m_engine.get() != engine.data())
            co_return;
        qCDebug(lcMedia).noquote() << QStringLiteral("desktop voice playback failed: ") << error.what();
        stopEngine();
        m_playing = false;
        emit changed();
        co_return;
    }
    if (!self || m_disposed || !engine || m_engine.get() != engine.data())
        co_return;
    m_playing = true;
    emit changed();
}

QCoro::Task<> VoicePlayer::prepare(std::optional<qint64> fileId)
{
    if (m_disposed)
        co_return;
    if (!fileId || *fileId == 0 || m_fileId == fileId) {
        dropPrepared();
        co_return;
    }
    if (m_preparedId == fileId)
        co_return; // already opening or open
    dropPrepared();
    QPointer<VoicePlayer> self(this);
    const quint64 request = m_prepareRequest;
    m_preparedId = fileId;
    QCoro::Task<std::optional<QString>> fetching = m_paths(*fileId);
    const std::optional<QString> path = co_await std::move(fetching);
    if (!self || m_disposed || request != m_prepareRequest || !path)
        co_return; // overtaken, or no file: a toggle fetches it again
    std::unique_ptr<MediaEnginePlayer> created = m_engineFactory->create(*path);
    QPointer<MediaEnginePlayer> engine(created.get());
    m_prepared = std::move(created);
    m_preparedPath = path;
    try {
        QCoro::Task<> initializing = engine->initialize();
        co_await std::move(initializing);
    } catch (const std::exception &error) {
        if (!self || m_disposed || request != m_prepareRequest || m_prepared.get() != engine.data())
            co_return;
        qCDebug(lcMedia).noquote() << QStringLiteral("a file opened ahead failed: ") << error.what();
        // Kept as prepared without an engine, so that it is not opened again until asked.
        dropPrepared();
        m_preparedId = fileId;
        co_return;
    }
    if (!self || m_disposed || request != m_prepareRequest || !engine || m_prepared.get() != engine.data())
        co_return;
    // Paused at its start, the engine decodes the first samples and opens its output now,
    // so that play() only has to start the sound.
    try {
        QCoro::Task<> cueing = engine->pause();
        co_await std::move(cueing);
    } catch (const std::exception &error) {
        qCDebug(lcMedia).noquote() << QStringLiteral("a file opened ahead could not be cued: ") << error.what();
    }
    // Ready late, near the current one's end: its start ahead is timed now.
    if (self && !m_disposed && request == m_prepareRequest)
        scheduleHandover();
}

std::unique_ptr<MediaEnginePlayer> VoicePlayer::takePrepared(qint64 fileId)
{
    if (m_preparedId != fileId || !m_prepared || !m_prepared->isInitialized()) {
        dropPrepared();
        return nullptr;
    }
    ++m_prepareRequest;
    m_preparedId.reset();
    m_preparedStarted = false;
    m_aheadWithheld = false;
    m_handoverTimer.stop();
    // A start still being timed goes on being timed as the current engine.
    m_startListener = {};
    return std::move(m_prepared);
}

void VoicePlayer::scheduleHandover()
{
    if (!m_playing) {
        // Paused, failed or ended without taking it: an engine started ahead waits again.
        rewindPrepared();
        return;
    }
    if (!m_engine || !m_prepared || !m_prepared->isInitialized() || m_preparedStarted || m_aheadWithheld
        || m_durationMs <= 0) {
        m_handoverTimer.stop();
        return;
    }
    const qint64 wait = m_durationMs - m_positionMs - m_startLeadMs;
    // Positions come every 100 ms or so: a start further off waits for a later one.
    if (wait > kHandoverHorizonMs) {
        m_handoverTimer.stop();
        return;
    }
    m_handoverTimer.start(int(std::max<qint64>(0, wait)));
}

void VoicePlayer::startPreparedAhead()
{
    if (m_disposed || !m_playing || !m_engine || !m_engine->isPlaying() || !m_prepared || !m_prepared->isInitialized()
        || m_preparedStarted)
        return;
    m_preparedStarted = true;
    MediaEnginePlayer *raw = m_prepared.get();
    if (m_startListener)
        disconnect(m_startListener);
    QElapsedTimer clock;
    clock.start();
    // Kept past the take of the engine, until its sound starts or it goes.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(raw, &MediaEnginePlayer::changed, this, [this, raw, connection, clock] {
        if (!raw->isPlaying() || raw->positionMs() <= 0)
            return;
        if (m_prepared.get() == raw && m_engine && m_engine->positionMs() < m_durationMs - kOverlapMs) {
            // The heard track is further from its end than foreseen (it stalled or was slow):
            // the next one waits for the end instead of sounding over it.
            disconnect(*connection);
            rewindPrepared();
            m_aheadWithheld = true;
            return;
        }
        // Learnt from the starts so far, within reason, for the next one.
        const qint64 measured = std::clamp<qint64>(clock.elapsed() - raw->positionMs(), 0, kMaxStartLeadMs);
        m_startLeadMs = (m_startLeadMs + measured) / 2;
        disconnect(*connection);
    });
    m_startListener = *connection;
    [[maybe_unused]] QCoro::Task<> started = raw->play();
}

void VoicePlayer::rewindPrepared()
{
    m_handoverTimer.stop();
    if (!m_preparedStarted || !m_prepared)
        return;
    m_preparedStarted = false;
    if (m_startListener)
        disconnect(m_startListener);
    m_startListener = {};
    [[maybe_unused]] QCoro::Task<> paused = m_prepared->pause();
    [[maybe_unused]] QCoro::Task<> rewound = m_prepared->seekTo(0);
}

void VoicePlayer::dropPrepared()
{
    ++m_prepareRequest;
    m_handoverTimer.stop();
    m_preparedStarted = false;
    m_aheadWithheld = false;
    if (m_startListener)
        disconnect(m_startListener);
    m_startListener = {};
    m_preparedId.reset();
    m_preparedPath.reset();
    if (std::unique_ptr<MediaEnginePlayer> engine = std::move(m_prepared)) {
        engine->release();
        engine.release()->deleteLater();
    }
}

void VoicePlayer::onEngineChanged(MediaEnginePlayer *player)
{
    if (m_disposed || m_engine.get() != player)
        return;
    const bool wasPlaying = m_playing;
    m_positionMs = player->positionMs();
    if (player->durationMs() > 0)
        m_durationMs = player->durationMs();
    m_playing = player->isPlaying();
    // Stopped at the end: the track has finished and shows its start; later changes of an
    // ended engine keep it there.
    if (!m_playing && m_durationMs > 0 && m_positionMs >= m_durationMs) {
        m_positionMs = 0;
        if (wasPlaying && m_fileId && onFinished)
            onFinished(*m_fileId);
    }
    scheduleHandover();
    emit changed();
}

QCoro::Task<> VoicePlayer::seekFraction(qint64 fallbackSeconds, double fraction)
{
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const qint64 lengthMs = m_durationMs >= 1 ? m_durationMs : fallbackSeconds * 1000;
    m_positionMs = qint64(std::llround(double(lengthMs) * clamped));
    rewindPrepared();
    emit changed();
    if (m_engine && m_engine->isInitialized()) {
        try {
            co_await m_engine->seekTo(m_positionMs);
        } catch (...) {}
    }
}

QCoro::Task<> VoicePlayer::stop()
{
    dropPrepared();
    stopEngine();
    ++m_request;
    m_fileId.reset();
    m_path.reset();
    m_playing = false;
    m_loading = false;
    m_positionMs = 0;
    m_durationMs = 0;
    emit changed();
    co_return;
}

void VoicePlayer::detachListener()
{
    if (m_listener)
        disconnect(m_listener);
    m_listener = {};
}

void VoicePlayer::stopEngine()
{
    detachListener();
    std::unique_ptr<MediaEnginePlayer> engine = std::move(m_engine);
    if (!engine)
        return;
    // The pause is not awaited: the engine is released right after.
    [[maybe_unused]] QCoro::Task<> paused = engine->pause();
    engine->release();
    engine.release()->deleteLater();
}

void VoicePlayer::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_request;
    detachListener();
    dropPrepared();
    if (std::unique_ptr<MediaEnginePlayer> engine = std::move(m_engine)) {
        engine->release();
        engine.release()->deleteLater();
    }
    onFinished = nullptr;
}

void VoicePlayer::toggle(qint64 fileId)
{
    [[maybe_unused]] QCoro::Task<> running = toggleVoice(fileId == 0 ? std::nullopt : std::optional<qint64>(fileId));
}

void VoicePlayer::seek(qint64 fallbackSeconds, double fraction)
{
    [[maybe_unused]] QCoro::Task<> running = seekFraction(fallbackSeconds, fraction);
}

void VoicePlayer::stopPlayback() { [[maybe_unused]] QCoro::Task<> running = stop(); }
