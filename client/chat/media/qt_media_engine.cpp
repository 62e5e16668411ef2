/*
 * Plays one local file through Qt Multimedia and reports its progress as change signals.
 * Initialise sets the source and then waits on a shared load signal, which status changes, errors
 * and release all fire. After release the Qt player is gone: queries return zero or false, pause
 * and seek do nothing, and initialise and play throw.
 */
#include "qt_media_engine.h"

#include "platform/app_errors.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// The start watch gives up after a second.
constexpr int kStartWatchTicks = 200;

} // namespace

QtMediaEnginePlayer::QtMediaEnginePlayer(QString path)
    : m_path(std::move(path)),
      m_player(std::make_unique<QMediaPlayer>()),
      m_output(std::make_unique<QAudioOutput>())
{
    m_player->setAudioOutput(m_output.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // Any later status clears the flag again.
        m_atEnd = status == QMediaPlayer::EndOfMedia;
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia)
            emit m_loadSignal->ended();
        emit changed();
    });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        m_error = text.isEmpty() ? QStringLiteral("playback error") : text;
        emit m_loadSignal->ended();
        emit changed();
    });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this, &MediaEnginePlayer::changed);
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, &MediaEnginePlayer::changed);
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, &MediaEnginePlayer::changed);
    m_startWatch.setInterval(5);
    // Polls every 5 ms, at most 200 times, and stops early once the position moves or playback is
    // no longer running.
    connect(&m_startWatch, &QTimer::timeout, this, [this] {
        const bool moved = m_player && m_player->position() > 0;
        if (moved || !m_player || m_player->playbackState() != QMediaPlayer::PlayingState
            || ++m_startWatchTicks >= kStartWatchTicks) {
            m_startWatch.stop();
            if (moved)
                emit changed();
        }
    });
}

QtMediaEnginePlayer::~QtMediaEnginePlayer()
{
    release();
    emit m_loadSignal->ended();
}

QCoro::Task<> QtMediaEnginePlayer::initialize()
{
    if (!m_player)
        throw StateError(QStringLiteral("player released"));
    if (!QFileInfo(m_path).isFile())
        throw FormatError(QStringLiteral("no such file: %1").arg(m_path));
    m_player->setSource(QUrl::fromLocalFile(m_path));
    // The player may be destroyed during the wait. These locals live in the coroutine's frame, so
    // they can still be used afterwards, and self must be checked before any member is touched.
    QPointer<QtMediaEnginePlayer> self(this);
    const std::shared_ptr<MediaLoadSignal> loadSignal = m_loadSignal;
    // A released player counts as invalid media, which ends the loop below.
    const auto status = [this] { return m_player ? m_player->mediaStatus() : QMediaPlayer::InvalidMedia; };
    while (m_error.isEmpty() && status() != QMediaPlayer::LoadedMedia && status() != QMediaPlayer::InvalidMedia) {
        // The signal's object outlives this player, so the wait ends even if it goes.
        co_await LoadEnd{loadSignal.get()};
        if (!self)
            throw StateError(QStringLiteral("player released"));
    }
    // Released during the wait, but not destroyed.
    if (!m_player)
        throw StateError(QStringLiteral("player released"));
    if (!m_error.isEmpty() || status() == QMediaPlayer::InvalidMedia)
        throw FormatError(m_error.isEmpty() ? QStringLiteral("not a playable file") : m_error);
    m_initialized = true;
}

bool QtMediaEnginePlayer::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 QtMediaEnginePlayer::positionMs() const
{
    if (!m_player)
        return 0;
    // At the end the engine may already have moved back to the start.
    return m_atEnd ? std::max(m_player->duration(), m_player->position()) : m_player->position();
}

qint64 QtMediaEnginePlayer::durationMs() const { return m_player ? m_player->duration() : 0; }

QCoro::Task<> QtMediaEnginePlayer::play()
{
    if (!m_player)
        throw StateError(QStringLiteral("player released"));
    // Playing again after the end starts from the beginning.
    if (m_atEnd)
        m_player->setPosition(0);
    m_atEnd = false;
    m_player->play();
    m_startWatchTicks = 0;
    // Only a start from zero needs the watch, since it looks for a position above 0.
    if (m_player->position() == 0)
        m_startWatch.start();
    co_return;
}

QCoro::Task<> QtMediaEnginePlayer::pause()
{
    if (m_player)
        m_player->pause();
    co_return;
}

QCoro::Task<> QtMediaEnginePlayer::seekTo(qint64 positionMs)
{
    if (m_player) {
        m_atEnd = false;
        m_player->setPosition(positionMs);
    }
    co_return;
}

void QtMediaEnginePlayer::release()
{
    if (!m_player)
        return;
    m_startWatch.stop();
    // Disconnected before stop(), so that stopping does not call back into this object.
    m_player->disconnect(this);
    m_player->stop();
    // Deleted later: release may run inside one of the player's own signals.
    m_player.release()->deleteLater();
    m_output.release()->deleteLater();
    m_initialized = false;
    // Wakes an initialise that is still waiting; it then finds no player and throws.
    emit m_loadSignal->ended();
}

std::unique_ptr<MediaEnginePlayer> QtMediaEngine::create(const QString &path)
{
    return std::make_unique<QtMediaEnginePlayer>(path);
}
