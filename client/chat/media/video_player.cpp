/*
 * Plays a chat video and keeps the state its controls show. start() runs load() once: a finished
 * download opens from disk, otherwise a VideoStreamServer provides a URL, and in both cases
 * initializeController() opens the engine's player, restores the saved position and begins
 * playback. From then on onTick() follows the player's changed() signal, stores the position now
 * and then, and tells listeners what moved. The coroutines keep a QPointer to this object and test
 * it after waiting, since it may be destroyed meanwhile. The destructor stores the position before
 * it releases the players, the server and the claim on the download.
 */
#include "video_player.h"

#include "components/client_context.h"
#include "components/toast.h"
#include "file_downloads.h"
#include "mp4_index.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/prefs_migration.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "video_player_formats.h"
#include "video_stream_server.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcVideo, "vesk.chat.media.video")

namespace {

// A position is worth resuming from 3 s on, with more than 8 s left. In a video of 60000 ms that
// is 3000 to 51999. The least duration is the sum of the two: at 11000 ms or less no position
// meets both.
constexpr qint64 kResumeMinDurationMs = 11000;
constexpr qint64 kResumeMinPositionMs = 3000;
constexpr qint64 kResumeMinLeftMs = 8000;
// Playback or a seek must move the position this far from the last stored one before it is written
// again.
constexpr qint64 kStoreStepMs = 2000;

// The streaming players of a file, per TDLib client: the download is cancelled when the last
// one closes, and only when no download of the file was running before the first one came.
struct DownloadClaim {
    int players = 0;
    bool startedByPlayers = false;
};

QJsonObject getFileRequest(qint64 fileId)
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("getFile")}, {QStringLiteral("file_id"), fileId}};
}

// One table for all players in the process. The client id is part of the key because a file id
// belongs to one account. releaseDownload() removes an entry with its last player.
QHash<QPair<int, qint64>, DownloadClaim> &downloadClaims()
{
    static QHash<QPair<int, qint64>, DownloadClaim> claims;
    return claims;
}

} // namespace

struct VideoPlayer::LocalFile {
    std::optional<QString> completedPath;
    bool downloadActive = false;
};

VideoPlayer::VideoPlayer(QObject *parent) : QObject(parent) {}

VideoPlayer::VideoPlayer(Services services, QObject *parent) : QObject(parent), m_services(std::move(services)) {}

VideoPlayer::~VideoPlayer()
{
    ++m_hideGeneration;
    // Goes first, so that no progress report arrives during the teardown.
    delete std::exchange(m_progressSubscription, nullptr);
    // Has to come before the release below, as it reads the position from m_player.
    storePosition();
    // The coroutine in initializeController() owns this player. Releasing it ends the wait in
    // initialize(), and the coroutine frees it on its way out.
    if (m_pendingPlayer)
        m_pendingPlayer->release();
    if (m_player) {
        m_player->disconnect(this);
        m_player->release();
        m_player.reset();
    }
    if (m_server)
        m_server->close();
    releaseDownload();
}

// Fills only the services that are not set, so ones passed to the constructor are kept. The file
// id must be in place by now, because start() leads straight to load(), which uses it.
void VideoPlayer::componentComplete()
{
    if (!m_autoStart)
        return;
    if (!m_services.client)
        m_services.client = ClientContext::of(this);
    if (!m_services.downloads)
        m_services.downloads = &FileDownloads::shared();
    if (!m_services.engine)
        m_services.engine = std::make_shared<PlatformVideoEngine>();
    if (!m_services.prefs)
        m_services.prefs = Preferences::shared();
    start();
}

void VideoPlayer::start()
{
    if (m_started)
        return;
    m_started = true;
    // Only remembered here; initializeController() hands it to the player once that is open.
    if (m_startMuted)
        m_volume = 0;
    // A QCoro task starts at once and runs on after its handle is dropped, so nothing needs to
    // keep it.
    [[maybe_unused]] QCoro::Task<> running = load();
}

// --- Loading ---

QCoro::Task<> VideoPlayer::load()
{
    QPointer<VideoPlayer> self(this);
    // Subscribed before the first wait, so progress made while the file is looked up is counted.
    if (m_services.downloads)
        m_progressSubscription = m_services.downloads->subscribe(
            m_fileId, this, [this](const TdFileProgress &progress) { onProgress(progress); });
    if (!m_services.client || !m_services.engine || m_fileId == 0) {
        failLoading(QStringLiteral("videoPlayerLoadFailed"));
        co_return;
    }
    const std::optional<QString> local = co_await completedLocalPath();
    if (!self)
        co_return;
    if (local) {
        m_source = *local;
        m_playingLocalFile = true;
        // The result is true also when this object has gone, so self is tested before any member
        // is touched.
        const bool ok = co_await initializeController(m_services.engine->create(QUrl::fromLocalFile(*local)));
        if (!self || ok)
            co_return;
        qCInfo(lcVideo) << QStringLiteral("the local file did not open; streaming it");
        // Cleared so that seeks and late progress reports treat the video as a stream again.
        m_playingLocalFile = false;
    }
    m_server = new VideoStreamServer(*m_services.client, m_fileId, this);
    const std::optional<QUrl> url = co_await m_server->start();
    if (!self)
        co_return;
    if (!url) {
        failLoading(QStringLiteral("videoPlayerLoadFailed"));
        co_return;
    }
    m_source = url->toString();
    const bool ok = co_await initializeController(m_services.engine->create(*url));
    if (!self)
        co_return;
    if (!ok) {
        failLoading(QStringLiteral("videoPlayerCannotPlay"));
        co_return;
    }
    // Comes last because playback already runs; until the key frames are known, seeks go to the
    // exact target.
    co_await loadKeyFrames();
}

QCoro::Task<> VideoPlayer::loadKeyFrames()
{
    QPointer<VideoPlayer> self(this);
    // The engine has read the index to open the stream, so its bytes are there.
    if (!m_server)
        co_return;
    // Without a movie box m_keyFrames stays unset, and seekTo() does not snap.
    const std::optional<QByteArray> movie = co_await m_server->movieBox();
    if (self && movie)
        m_keyFrames = Mp4Index::keyFrameTimesMs(*movie);
}

QCoro::Task<std::optional<QString>> VideoPlayer::completedLocalPath()
{
    QPointer<VideoPlayer> self(this);
    QJsonObject file;
    const QJsonObject request = getFileRequest(m_fileId);
    try {
        file
            = co_await m_services.client->queryToWithin(request, m_services.client->activeClientId(), m_limits.request);
    } catch (const std::exception &error) {
        // Not fatal: the file object stays empty, which reads below as not downloaded, and the
        // video is streamed.
        qCInfo(lcVideo) << QStringLiteral("getFile failed:") << error.what();
    }
    if (!self)
        co_return std::nullopt;
    const QJsonObject local = TdJson::obj(file, QLatin1StringView("local")).value_or(QJsonObject());
    const bool completed = local.value(QLatin1StringView("is_downloading_completed")).toBool();
    const QString path = local.value(QLatin1StringView("path")).toString();
    // A download that runs before this player came is someone else's.
    const bool activeBefore = local.value(QLatin1StringView("is_downloading_active")).toBool();
    if (!completed || path.isEmpty()) {
        m_claimClientId = m_services.client->activeClientId();
        DownloadClaim &claim = downloadClaims()[{m_claimClientId, m_fileId}];
        // The first player decides who started the download. With none active it sets
        // startedByPlayers and makes the count 1; a second player makes it 2 and leaves the flag,
        // although its own getFile may by then report an active download.
        if (claim.players++ == 0)
            claim.startedByPlayers = !activeBefore;
        m_claimedDownload = true;
        co_return std::nullopt;
    }
    const QFileInfo info(path);
    const qint64 length = info.isFile() ? info.size() : 0;
    qint64 expected = TdJson::integer(file, QLatin1StringView("expected_size")).value_or(0);
    if (expected < 1)
        expected = TdJson::integer(file, QLatin1StringView("size")).value_or(0);
    // TDLib's word is checked against the disk: 900 bytes of an expected 1000 are streamed
    // instead. With no known size, a file that is not empty will do.
    if (length < 1 || (expected > 0 && length < expected)) {
        qCInfo(lcVideo) << QStringLiteral("the local file is shorter than the video; streaming it");
        co_return std::nullopt;
    }
    // Progress is filled in by hand, so a finished file reads as loaded without waiting for a
    // report.
    TdFileProgress done;
    done.downloadedSize = done.downloadedPrefixSize = done.totalSize = expected > 0 ? expected : length;
    done.isDownloadingCompleted = true;
    m_progress = done;
    co_return path;
}

// Owns the player in the coroutine until it is open, then moves it to m_player. m_pendingPlayer
// lets setVideoSink() and the destructor reach it in the meantime. Returns false only when the
// video did not open; true can also mean that this object has gone.
QCoro::Task<bool> VideoPlayer::initializeController(std::unique_ptr<VideoEnginePlayer> player)
{
    QPointer<VideoPlayer> self(this);
    m_pendingPlayer = player.get();
    player->setVideoSink(m_sink);
    // The engine gets its time; past it the player is released, which ends its wait.
    auto *limit = new QTimer(player.get());
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, player.get(), &VideoEnginePlayer::release);
    limit->start(m_limits.engineInit);
    try {
        co_await player->initialize();
    } catch (const std::exception &error) {
        qCWarning(lcVideo) << QStringLiteral("the video did not open:") << error.what();
        if (self)
            m_pendingPlayer = nullptr;
        player->release();
        co_return false;
    }
    // Must go once the player is open, or its timeout would release a video that is playing.
    delete limit;
    if (!self) {
        player->release();
        co_return true;
    }
    m_pendingPlayer = nullptr;
    // The volume may have changed during the wait, since setVolume() stores it even without a
    // player.
    player->setLooping(m_looping);
    player->setSpeed(m_speed);
    player->setVolume(m_volume);
    qint64 resume = 0;
    if (m_services.prefs && m_chatId != 0 && m_messageId != 0) {
        // This is another wait, so self is tested again before the preferences are read.
        co_await PrefsMigration::migratePrefixedKeys(*m_services.prefs);
        if (!self) {
            player->release();
            co_return true;
        }
        resume = resumePositionFor(player->durationMs(), m_services.prefs->getInt(resumeKey(m_chatId, m_messageId)));
    }
    if (resume > 0)
        player->seekTo(resume);
    // Counts the resumed position as stored, so the next write comes after 2 s of movement from
    // there.
    m_lastStoredPositionMs = resume;
    player->play();
    // Connected after the seek and play(), so onTick() does not run while m_player is still empty;
    // notifyState() below reports the outcome.
    connect(player.get(), &VideoEnginePlayer::changed, this, &VideoPlayer::onTick);
    m_player = std::move(player);
    notifyState();
    emit loadEnded();
    scheduleHide();
    co_return true;
}

void VideoPlayer::failLoading(const QString &toastKey)
{
    m_loadFailed = true;
    notifyState();
    showToast(toastKey);
    emit loadEnded();
}

void VideoPlayer::showToast(const QString &key)
{
    emit toast(key);
    // The leading colons pick the free function, which this method's name would otherwise hide.
    if (m_view)
        ::showToast(m_view, key);
}

void VideoPlayer::onTick()
{
    storePositionIfNeeded();
    // Most reports only move the position.
    if (EngineState{isPlaying(), durationMs(), frameSize()} != m_engineState)
        notifyState();
    else
        emit timelineChanged();
}

// Keeps a copy of what listeners are told, which onTick() compares with the next report. A
// position going from 1000 to 1200 leaves that copy equal, so only timelineChanged goes out.
void VideoPlayer::notifyState()
{
    m_engineState = {isPlaying(), durationMs(), frameSize()};
    emit stateChanged();
    emit timelineChanged();
}

void VideoPlayer::onProgress(const TdFileProgress &progress)
{
    const qint64 now = Clock::shared().nowMs();
    if (m_lastProgressAtMs) {
        const qint64 delta = progress.downloadedSize - m_lastDownloadedBytes;
        const qint64 elapsedMs = now - *m_lastProgressAtMs;
        // 500000 bytes in 250 ms give 2000000 bytes a second. The first report only sets the
        // starting point, and one without new bytes or elapsed time keeps the earlier rate.
        if (delta > 0 && elapsedMs > 0)
            m_downloadRate = double(delta) / (double(elapsedMs) / 1000.0);
    }
    m_lastProgressAtMs = now;
    m_lastDownloadedBytes = progress.downloadedSize;
    // A completed local file stays completed whatever a late event says.
    if (!(m_playingLocalFile && isDownloaded()))
        m_progress = progress;
    notifyState();
}

void VideoPlayer::releaseDownload()
{
    // Clears the claim as it reads it, so a second call does nothing, and neither does a call from
    // a player that took no claim.
    if (!std::exchange(m_claimedDownload, false))
        return;
    const QPair<int, qint64> key{m_claimClientId, m_fileId};
    auto &claims = downloadClaims();
    DownloadClaim &claim = claims[key];
    if (--claim.players > 0)
        return;
    // Copied out before the removal, because claim refers into the table.
    const bool started = claim.startedByPlayers;
    claims.remove(key);
    // A download that already ran before the players came goes on, and a finished one has nothing
    // to cancel.
    if (!started || isDownloaded())
        return;
    if (m_services.client && m_services.client->activeClientId() != m_claimClientId) {
        // The account changed while the video played: the file id is the old account's.
        [[maybe_unused]] QCoro::Task<QJsonObject> cancelling = m_services.client->queryToWithin(
            QJsonObject{{QStringLiteral("@type"), QStringLiteral("cancelDownloadFile")},
                        {QStringLiteral("file_id"), m_fileId},
                        {QStringLiteral("only_if_pending"), false}},
            m_claimClientId, m_limits.request);
        return;
    }
    if (m_services.downloads)
        m_services.downloads->cancelDownload(m_fileId);
}

// --- Resume positions ---

QString VideoPlayer::resumeKey(qint64 chatId, qint64 messageId)
{
    // Chat -100 and message 5 give "vesk.video.resume.-100.5". Saved positions are found by this
    // exact text, so another format would lose them.
    return QStringLiteral("vesk.video.resume.%1.%2").arg(chatId).arg(messageId);
}

// Returns 0 to start from the beginning. With 60000 ms in all, a stored 40000 is used, while 55000
// leaves only 5000 and gives 0.
qint64 VideoPlayer::resumePositionFor(qint64 durationMs, std::optional<qint64> storedMs)
{
    if (durationMs <= kResumeMinDurationMs || !storedMs || *storedMs < kResumeMinPositionMs)
        return 0;
    return durationMs - *storedMs > kResumeMinLeftMs ? *storedMs : 0;
}

// Moves a seek back to the last key frame at or before the target if that is near enough. The list
// must be in ascending order for the binary search. With key frames at 0, 5000 and 10000, a target
// of 10400 becomes 10000 when kKeyFrameSnapMs allows 400.
qint64 VideoPlayer::keyFrameSeekTarget(const QList<qint64> &keyFramesMs, qint64 targetMs, qint64 currentMs,
                                       qint64 durationMs)
{
    if (targetMs <= 0 || (durationMs > 0 && targetMs >= durationMs))
        return targetMs;
    const auto after = std::upper_bound(keyFramesMs.begin(), keyFramesMs.end(), targetMs);
    // No key frame lies at or before the target, which is also the case for an empty list.
    if (after == keyFramesMs.begin())
        return targetMs;
    const qint64 keyFrame = *std::prev(after);
    // A forward seek must not land at or behind the current position: from 5200 to 5900 with a key
    // frame at 5000, the exact 5900 is kept.
    if (targetMs - keyFrame > kKeyFrameSnapMs || (targetMs > currentMs && keyFrame <= currentMs))
        return targetMs;
    return keyFrame;
}

bool VideoPlayer::keepsPosition(qint64 positionMs, qint64 durationMs)
{
    if (positionMs < kResumeMinPositionMs)
        return false;
    // With 60000 ms in all, 51999 is kept and 52000 is not. While the duration is unknown, only
    // the lower limit counts.
    return !(durationMs > 0 && durationMs - positionMs <= kResumeMinLeftMs);
}

void VideoPlayer::storePositionIfNeeded()
{
    // The absolute distance makes a jump backwards count as well.
    if (m_player && m_player->isInitialized()
        && std::abs(m_player->positionMs() - m_lastStoredPositionMs) >= kStoreStepMs)
        storePosition();
}

void VideoPlayer::storePosition()
{
    if (!m_player || !m_player->isInitialized() || !m_services.prefs || m_chatId == 0 || m_messageId == 0)
        return;
    const qint64 position = m_player->positionMs();
    m_lastStoredPositionMs = position;
    const QString key = resumeKey(m_chatId, m_messageId);
    if (keepsPosition(position, m_player->durationMs()))
        m_services.prefs->setInt(key, position);
    else
        m_services.prefs->remove(key);
}

// --- Controls ---

void VideoPlayer::setControlsVisible(bool visible)
{
    if (m_controlsVisible == visible)
        return;
    m_controlsVisible = visible;
    notifyState();
}

// Each call makes the earlier waits stale. A wait begun as generation 4 wakes, finds 5 and leaves
// the controls to the newer one.
void VideoPlayer::scheduleHide() { [[maybe_unused]] QCoro::Task<> hiding = hideLater(++m_hideGeneration); }

// Cancels the waits without starting another, so the controls stay up, as they should while
// paused.
void VideoPlayer::holdControls()
{
    ++m_hideGeneration;
    setControlsVisible(true);
}

QCoro::Task<> VideoPlayer::hideLater(int generation)
{
    QPointer<VideoPlayer> self(this);
    co_await Clock::shared().sleep(m_limits.hideControls);
    // Whether the video plays is asked after the wait, so a pause in between keeps the controls.
    if (self && generation == m_hideGeneration && isPlaying())
        setControlsVisible(false);
}

void VideoPlayer::toggleControls()
{
    setControlsVisible(!m_controlsVisible);
    if (m_controlsVisible)
        scheduleHide();
}

void VideoPlayer::revealControls()
{
    setControlsVisible(true);
    scheduleHide();
}

void VideoPlayer::togglePlay()
{
    if (!m_player)
        return;
    if (m_player->isPlaying()) {
        m_player->pause();
        holdControls();
    } else {
        // A video that stands at its end starts over instead of ending again at once.
        if (m_player->durationMs() > 0 && m_player->positionMs() >= m_player->durationMs())
            m_player->seekTo(0);
        m_player->play();
        setControlsVisible(true);
        scheduleHide();
    }
    notifyState();
}

void VideoPlayer::seekBy(qint64 deltaMs)
{
    if (!m_player || !m_player->isInitialized())
        return;
    // May ask for a point outside the video, which seekTo() brings back: 3000 less 10000 is -7000
    // and becomes 0.
    seekTo(m_player->positionMs() + deltaMs);
    revealControls();
}

void VideoPlayer::seekTo(qint64 positionMs)
{
    if (!m_player || !m_player->isInitialized())
        return;
    qint64 target = std::max<qint64>(positionMs, 0);
    const qint64 duration = m_player->durationMs();
    // With an unknown duration there is no upper limit.
    if (duration > 0)
        target = std::min(target, duration);
    // From the file on disk the decoder reaches any frame at once.
    if (m_keyFrames && !m_playingLocalFile && !isDownloaded())
        target = keyFrameSeekTarget(*m_keyFrames, target, m_player->positionMs(), duration);
    m_player->seekTo(target);
    notifyState();
}

void VideoPlayer::setSpeed(double speed)
{
    // Without a player the speed is not remembered, unlike the volume.
    if (!m_player)
        return;
    m_player->setSpeed(speed);
    m_speed = speed;
    setControlsVisible(true);
    notifyState();
    scheduleHide();
}

// Shows the controls but starts no wait to hide them; nudgeVolume() and toggleMute() do that
// themselves.
void VideoPlayer::setVolume(double volume)
{
    const double v = std::clamp(volume, 0.0, 1.0);
    if (m_player)
        m_player->setVolume(v);
    m_volume = v;
    setControlsVisible(true);
    notifyState();
}

// Rounding stops binary fractions from adding up: 0.7 and 0.1 make 0.7999999999999999, which
// becomes 0.8.
void VideoPlayer::nudgeVolume(double delta)
{
    // Whole tenths, so that ten steps reach the end exactly.
    setVolume(std::round((m_volume + delta) * 100.0) / 100.0);
    scheduleHide();
}

void VideoPlayer::toggleMute()
{
    ++m_hideGeneration;
    // The level before muting is not kept, so unmuting goes to full volume.
    setVolume(isMuted() ? 1.0 : 0.0);
    scheduleHide();
}

// Only asks to be closed; playback goes on until the owner acts on the signal.
void VideoPlayer::close()
{
    storePosition();
    emit closeRequested();
}

void VideoPlayer::downloadedNotice()
{
    if (isDownloaded())
        showToast(QStringLiteral("videoPlayerCachedLocally"));
    else if (m_source.isEmpty())
        showToast(QStringLiteral("videoPlayerLoading"));
    else
        showToast(QStringLiteral("videoPlayerStreamingWhileDownloading"));
}

// Returns true when the key was used, so the caller can pass on the rest. A held key acts once, as
// its repeats are refused.
bool VideoPlayer::handleKey(int key, bool autoRepeat, bool canSwitchToFullscreen)
{
    if (autoRepeat)
        return false;
    switch (key) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Space:
        togglePlay();
        return true;
    case Qt::Key_Left:
        seekBy(-kSeekStepMs);
        return true;
    case Qt::Key_Right:
        seekBy(kSeekStepMs);
        return true;
    case Qt::Key_Up:
        nudgeVolume(kVolumeStep);
        return true;
    case Qt::Key_Down:
        nudgeVolume(-kVolumeStep);
        return true;
    case Qt::Key_F:
        if (!canSwitchToFullscreen)
            return false;
        storePosition();
        emit modeChangeRequested(Fullscreen);
        return true;
    default:
        return false;
    }
}

void VideoPlayer::doubleTap(bool hasModeChange, int displayMode)
{
    if (!m_player)
        return;
    if (!hasModeChange) {
        togglePlay();
        return;
    }
    storePosition();
    // Fullscreen changes to picture-in-picture, and any other mode to fullscreen.
    emit modeChangeRequested(displayMode == Fullscreen ? PictureInPicture : Fullscreen);
}

// --- Reads ---

bool VideoPlayer::isPlaying() const { return m_player && m_player->isPlaying(); }
qint64 VideoPlayer::positionMs() const { return m_player ? m_player->positionMs() : 0; }
qint64 VideoPlayer::durationMs() const { return m_player ? std::max<qint64>(m_player->durationMs(), 0) : 0; }
QSize VideoPlayer::frameSize() const { return m_player ? m_player->frameSize() : QSize(); }

double VideoPlayer::loadedFraction() const
{
    return VideoPlayerFormats::loadedFraction(m_progress, m_player ? m_player->bufferedEndMs() : 0, positionMs(),
                                              durationMs());
}

// The size given from outside wins, so the shape is known before a frame is decoded; then comes
// the frame's own size, then 16:9. Both sides must be positive, which also avoids a division by
// zero.
double VideoPlayer::aspectRatio() const
{
    if (m_mediaWidth > 0 && m_mediaHeight > 0)
        return double(m_mediaWidth) / double(m_mediaHeight);
    const QSize frame = frameSize();
    if (frame.width() > 0 && frame.height() > 0)
        return double(frame.width()) / double(frame.height());
    return 16.0 / 9.0;
}

QString VideoPlayer::positionText() const { return VideoPlayerFormats::time(positionMs()); }
QString VideoPlayer::durationText() const { return VideoPlayerFormats::time(durationMs()); }
QString VideoPlayer::speedText() const { return VideoPlayerFormats::speed(m_speed); }

QString VideoPlayer::technicalLine() const
{
    const QSize frame = frameSize();
    const QSize size = m_player ? frame : QSize(m_mediaWidth, m_mediaHeight);
    // A default QSize is -1 by -1, so before the first frame this reads 0x0.
    return QStringLiteral("%1x%2 · %3").arg(std::max(size.width(), 0)).arg(std::max(size.height(), 0)).arg(speedText());
}

QString VideoPlayer::downloadLine() const
{
    if (!m_progress)
        return QString();
    return QStringLiteral("%1 / %2 · %3/s")
        .arg(VideoPlayerFormats::bytes(m_progress->downloadedSize), VideoPlayerFormats::bytes(m_progress->totalSize),
             VideoPlayerFormats::rate(m_downloadRate));
}

// --- Inputs ---

void VideoPlayer::setFileId(qint64 id)
{
    if (m_fileId == id)
        return;
    m_fileId = id;
    emit inputsChanged();
}

void VideoPlayer::setThumbnailFileId(qint64 id)
{
    if (m_thumbnailFileId == id)
        return;
    m_thumbnailFileId = id;
    emit inputsChanged();
}

void VideoPlayer::setMediaWidth(int width)
{
    if (m_mediaWidth == width)
        return;
    m_mediaWidth = width;
    emit inputsChanged();
    // The aspect ratio and the technical line depend on this size, so listeners to the state are
    // told too.
    notifyState();
}

void VideoPlayer::setMediaHeight(int height)
{
    if (m_mediaHeight == height)
        return;
    m_mediaHeight = height;
    emit inputsChanged();
    notifyState();
}

void VideoPlayer::setChatId(qint64 id)
{
    if (m_chatId == id)
        return;
    m_chatId = id;
    emit inputsChanged();
}

void VideoPlayer::setMessageId(qint64 id)
{
    if (m_messageId == id)
        return;
    m_messageId = id;
    emit inputsChanged();
}

void VideoPlayer::setStartMuted(bool muted)
{
    if (m_startMuted == muted)
        return;
    m_startMuted = muted;
    emit inputsChanged();
}

void VideoPlayer::setVideoSink(QObject *sink)
{
    if (m_sink == sink)
        return;
    m_sink = sink;
    if (m_player)
        m_player->setVideoSink(sink);
    else if (m_pendingPlayer)
        m_pendingPlayer->setVideoSink(sink);
    emit inputsChanged();
}

void VideoPlayer::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit inputsChanged();
}

// The views form a stack whose last entry shows the video. Attaching A, B and A again leaves B, A;
// detaching A then gives the video back to B. Entries whose view has gone are dropped on the way.
void VideoPlayer::attachView(QQuickItem *view, QObject *sink)
{
    if (!view)
        return;
    m_shown.removeIf([view](const Shown &shown) { return !shown.view || shown.view == view; });
    m_shown.append({view, sink});
    showTopView();
}

void VideoPlayer::detachView(QQuickItem *view)
{
    m_shown.removeIf([view](const Shown &shown) { return !shown.view || shown.view == view; });
    showTopView();
}

// An empty stack clears both view and sink. If the top has not changed, the setters return early,
// so removing a lower view does not disturb playback.
void VideoPlayer::showTopView()
{
    const Shown top = m_shown.isEmpty() ? Shown{} : m_shown.last();
    setView(top.view);
    setVideoSink(top.sink);
}

bool VideoPlayer::usesCompactChrome(const QString &presentation, double width, double height) const
{
    return VideoPlayerFormats::usesCompactChrome(presentation == QLatin1StringView("fullscreen"),
                                                 presentation == QLatin1StringView("embedded"), QSizeF(width, height));
}

QStringList VideoPlayer::compactBarItems(double width, bool pictureInPicture, bool hasModeChange) const
{
    // This system has no system picture-in-picture.
    return VideoPlayerFormats::compactBar(width, pictureInPicture, hasModeChange, false);
}
