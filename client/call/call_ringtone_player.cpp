/*
 * Plays a looping sound while a call rings and falls silent in every other phase. A phase change
 * either releases the player or replaces it with a new one, fed from a sound file copied out of
 * the program's resources. The player's change signal drives the loop by seeking back to the start
 * near the end. Playback steps run as coroutines that hold guarded pointers, because the player
 * can be released while they wait.
 */
#include "call_ringtone_player.h"

#include "chat/media/media_engine.h"
#include "chat/media/platform_media_engine.h"
#include "platform/private_temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcRingtone, "vesk.call.ringtone")

namespace {

PrivateTempFolder &soundFolder()
{
    static PrivateTempFolder folder(QStringLiteral("call-sounds"));
    return folder;
}

// Plays a started task to its end; a failure ends it quietly.
QCoro::Task<> quietly(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCInfo(lcRingtone) << "📞 ringtone step failed:" << error.what();
    }
}

} // namespace

CallRingtonePlayer::CallRingtonePlayer(std::shared_ptr<MediaEngine> engine, QObject *parent)
    : QObject(parent),
      m_engine(engine ? std::move(engine) : std::make_shared<PlatformMediaEngine>())
{}

CallRingtonePlayer::~CallRingtonePlayer() { releasePlayer(); }

void CallRingtonePlayer::syncPhase(CallPhase::Value phase)
{
    // An unset phase equals no value, so the first phase always gets through.
    if (m_phase == phase)
        return;
    m_phase = phase;
    if (phase == CallPhase::RingingIncoming)
        play(QStringLiteral("incoming"));
    else if (phase == CallPhase::RingingOutgoing)
        play(QStringLiteral("outgoing"));
    else
        stop();
}

void CallRingtonePlayer::stop()
{
    m_phase.reset();
    releasePlayer();
}

QString CallRingtonePlayer::assetFile(const QString &name)
{
    QFile asset(QStringLiteral(":/assets/call/%1.mp3").arg(name));
    if (!asset.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = asset.readAll();
    const QString path = QDir(soundFolder().directory()).filePath(name + QStringLiteral(".mp3"));
    // The size alone decides whether an earlier copy is reused.
    if (QFileInfo(path).size() == bytes.size())
        return path;
    // QSaveFile puts the file in place only on commit, so a failed write leaves no half-written
    // sound under this path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

void CallRingtonePlayer::play(const QString &asset)
{
    releasePlayer();
    const QString path = assetFile(asset);
    if (path.isEmpty()) {
        qCWarning(lcRingtone) << "📞 no ringtone file for" << asset;
        return;
    }
    m_asset = asset;
    m_player = m_engine->create(path);
    if (!m_player)
        return;
    // Counts players created; the loop's returns to the start are not added.
    ++m_starts;
    connect(m_player.get(), &MediaEnginePlayer::changed, this, &CallRingtonePlayer::loopAtEnd);
    QPointer<MediaEnginePlayer> player(m_player.get());
    // A machine without an audio device fails here; the call goes on without a sound.
    quietly([](QPointer<MediaEnginePlayer> player) -> QCoro::Task<> {
        if (!player)
            co_return;
        co_await player->initialize();
        // The pointer is tested again because a phase change during initialize() may have
        // destroyed the player.
        if (player)
            co_await player->play();
    }(player));
}

void CallRingtonePlayer::loopAtEnd()
{
    MediaEnginePlayer *player = m_player.get();
    // Seeking and playing can raise the change signal again; the flag keeps those signals from
    // starting a second restart.
    if (!player || m_restarting || !player->isInitialized() || player->isPlaying())
        return;
    const qint64 duration = player->durationMs();
    // The last 50 ms count as the end: with a duration of 3000, position 2950 restarts and 2949
    // does not, so a pause midway is left alone.
    if (duration <= 0 || player->positionMs() < duration - 50)
        return;
    m_restarting = true;
    QPointer<CallRingtonePlayer> self(this);
    QPointer<MediaEnginePlayer> guarded(player);
    quietly([](QPointer<CallRingtonePlayer> self, QPointer<MediaEnginePlayer> player) -> QCoro::Task<> {
        if (player)
            co_await player->seekTo(0);
        if (player)
            co_await player->play();
        if (self)
            self->m_restarting = false;
    }(self, guarded));
}

void CallRingtonePlayer::releasePlayer()
{
    if (!m_player)
        return;
    // The member is emptied and the signals are cut before release(), so nothing the release
    // triggers can reach loopAtEnd. The player is destroyed on return.
    std::unique_ptr<MediaEnginePlayer> player = std::move(m_player);
    player->disconnect(this);
    m_asset.clear();
    m_restarting = false;
    // Releasing stops the sound at once.
    player->release();
}
