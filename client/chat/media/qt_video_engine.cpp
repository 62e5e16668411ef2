/*
 * Plays one video through a QMediaPlayer with its own QAudioOutput and turns the engine's signals
 * into changed(). initialize() sets the source, then waits on m_loadSignal, which the status,
 * error and duration handlers fire, until the media is open with a duration or has failed.
 * Seeking, playing and pausing keep m_positionMs and m_atEnd in step with the engine. Frame sizes
 * take their own path: a handler on the sink compares them under a mutex and queues only a new
 * size to the player. After release() the playback calls do nothing, and position and duration
 * read as zero.
 */
#include "qt_video_engine.h"

#include "platform/app_errors.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaTimeRange>
#include <QMutex>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>

namespace {

// LoadingMedia, StalledMedia and NoMedia are not open, so initialize() goes on waiting.
// InvalidMedia is not open either and has to be tested separately to end the wait.
bool isOpen(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferingMedia
        || status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia;
}

} // namespace

// The frame handler holds its own shared_ptr to this, so the mutex outlives the player. The size
// is the last one posted, which the player may not have applied yet.
struct QtVideoEnginePlayer::FrameSizeWatch {
    QMutex mutex;
    QSize size;
    // Cleared before the player goes.
    QtVideoEnginePlayer *player = nullptr;
};

QtVideoEnginePlayer::QtVideoEnginePlayer(QUrl source)
    : m_source(std::move(source)),
      m_player(std::make_unique<QMediaPlayer>()),
      m_output(std::make_unique<QAudioOutput>()),
      m_frameWatch(std::make_shared<FrameSizeWatch>())
{
    m_frameWatch->player = this;
    m_player->setAudioOutput(m_output.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        m_atEnd = status == QMediaPlayer::EndOfMedia;
        // Failure has to wake initialize() just as success does; its loops then read the status
        // again.
        if (isOpen(status) || status == QMediaPlayer::InvalidMedia)
            emit m_loadSignal->ended();
        emit changed();
    });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        // Must not stay empty, because initialize() takes an empty m_error to mean that nothing
        // has failed.
        m_error = text.isEmpty() ? QStringLiteral("playback error") : text;
        emit m_loadSignal->ended();
        emit changed();
    });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this, &VideoEnginePlayer::changed);
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        m_positionMs = position;
        emit changed();
    });
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, [this] {
        emit m_loadSignal->ended();
        emit changed();
    });
    connect(m_player.get(), &QMediaPlayer::bufferProgressChanged, this, &VideoEnginePlayer::changed);
}

QtVideoEnginePlayer::~QtVideoEnginePlayer()
{
    {
        // Waits for a frame handler that is using the pointer; later handlers find null and post
        // nothing.
        QMutexLocker lock(&m_frameWatch->mutex);
        m_frameWatch->player = nullptr;
    }
    release();
    emit m_loadSignal->ended();
}

QCoro::Task<> QtVideoEnginePlayer::initialize()
{
    if (!m_player)
        throw StateError(QStringLiteral("player released"));
    if (m_source.isLocalFile() && !QFileInfo(m_source.toLocalFile()).isFile())
        throw FormatError(QStringLiteral("no such file: %1").arg(m_source.toLocalFile()));
    m_player->setSource(m_source);
    QPointer<QtVideoEnginePlayer> self(this);
    // This copy keeps the signal alive across the waits even if the player is destroyed meanwhile.
    const std::shared_ptr<MediaLoadSignal> loadSignal = m_loadSignal;
    // After release() this reads InvalidMedia, which ends either loop, and the check behind the
    // loop throws.
    const auto status = [this] { return m_player ? m_player->mediaStatus() : QMediaPlayer::InvalidMedia; };
    while (m_error.isEmpty() && !isOpen(status()) && status() != QMediaPlayer::InvalidMedia) {
        co_await LoadEnd{loadSignal.get()};
        if (!self)
            throw StateError(QStringLiteral("player released"));
    }
    if (!m_player)
        throw StateError(QStringLiteral("player released"));
    // Open is not enough: a stream knows its duration once the engine has read its index,
    // and a file that is no video fails there.
    while (m_error.isEmpty() && m_player && m_player->duration() <= 0 && status() != QMediaPlayer::InvalidMedia
           && status() != QMediaPlayer::EndOfMedia) {
        co_await LoadEnd{loadSignal.get()};
        if (!self)
            throw StateError(QStringLiteral("player released"));
    }
    if (!m_player)
        throw StateError(QStringLiteral("player released"));
    // Media that reaches its end with a duration of 0 leaves the second loop without an error and
    // is rejected here.
    if (!m_error.isEmpty() || !isOpen(status()) || m_player->duration() <= 0)
        throw FormatError(m_error.isEmpty() ? QStringLiteral("not a playable video") : m_error);
    m_initialized = true;
}

bool QtVideoEnginePlayer::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 QtVideoEnginePlayer::positionMs() const
{
    if (!m_player)
        return 0;
    // The last position report can fall short of the end: with 9960 reported of 10000, an ended
    // video reads 10000.
    return m_atEnd ? std::max(m_player->duration(), m_positionMs) : m_positionMs;
}

qint64 QtVideoEnginePlayer::durationMs() const { return m_player ? m_player->duration() : 0; }

qint64 QtVideoEnginePlayer::bufferedEndMs() const
{
    return m_player ? std::max<qint64>(m_player->bufferedTimeRange().latestTime(), 0) : 0;
}

void QtVideoEnginePlayer::setLooping(bool looping)
{
    if (m_player)
        m_player->setLoops(looping ? QMediaPlayer::Infinite : 1);
}

void QtVideoEnginePlayer::setSpeed(double speed)
{
    if (m_player)
        m_player->setPlaybackRate(speed);
}

void QtVideoEnginePlayer::setVolume(double volume)
{
    if (m_output)
        m_output->setVolume(float(std::clamp(volume, 0.0, 1.0)));
}

void QtVideoEnginePlayer::seekTo(qint64 positionMs)
{
    if (!m_player)
        return;
    // Left set until the next status change, this would make positionMs() go on returning the
    // duration after a seek.
    m_atEnd = false;
    m_player->setPosition(positionMs);
    m_positionMs = positionMs;
}

void QtVideoEnginePlayer::play()
{
    if (!m_player)
        return;
    if (m_atEnd) {
        m_player->setPosition(0);
        m_positionMs = 0;
    }
    m_atEnd = false;
    m_player->play();
}

void QtVideoEnginePlayer::pause()
{
    if (!m_player)
        return;
    m_player->pause();
    // Asks the engine itself, as the last report may lag behind the point where it paused.
    m_positionMs = m_player->position();
}

void QtVideoEnginePlayer::setVideoSink(QObject *sink)
{
    // Read from the old sink before m_sink is replaced.
    const QVideoFrame shown = m_sink ? m_sink->videoFrame() : QVideoFrame();
    disconnect(m_frameConnection);
    m_sink = qobject_cast<QVideoSink *>(sink);
    if (!m_player)
        return;
    m_player->setVideoSink(m_sink);
    // A paused or ended video sends no frame: the new view starts from the one shown.
    if (m_sink && shown.isValid() && !isPlaying())
        m_sink->setVideoFrame(shown);
    if (!m_sink)
        return;
    // Runs on the thread that delivers the frame; only a new size reaches this thread.
    const std::shared_ptr<FrameSizeWatch> watch = m_frameWatch;
    m_frameConnection = connect(
        m_sink, &QVideoSink::videoFrameChanged, m_sink,
        [watch](const QVideoFrame &frame) {
            if (!frame.isValid())
                return;
            const QSize size = frame.size();
            QMutexLocker lock(&watch->mutex);
            // The lock is held until the call is posted, so the destructor cannot clear the player
            // between this test and its use.
            if (size == watch->size || !watch->player)
                return;
            watch->size = size;
            QtVideoEnginePlayer *player = watch->player;
            QMetaObject::invokeMethod(
                player,
                [player, size] {
                    if (size == player->m_frameSize)
                        return;
                    player->m_frameSize = size;
                    emit player->changed();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void QtVideoEnginePlayer::release()
{
    if (!m_player)
        return;
    disconnect(m_frameConnection);
    // Cut off first, so that stop() does not run the handlers above.
    m_player->disconnect(this);
    m_player->stop();
    m_player->setVideoSink(nullptr);
    // Deleted later from the event loop, since release() can be reached from a handler of the
    // player's own signal.
    m_player.release()->deleteLater();
    m_output.release()->deleteLater();
    m_initialized = false;
    // Wakes a waiting initialize(), which finds no m_player and throws.
    emit m_loadSignal->ended();
}

std::unique_ptr<VideoEnginePlayer> QtVideoEngine::create(const QUrl &source)
{
    return std::make_unique<QtVideoEnginePlayer>(source);
}
