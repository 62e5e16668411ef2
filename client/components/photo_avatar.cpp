/*
 * Keeps the picture state of avatars and TDLib images for QML, with the helpers for decode sizes,
 * initials and percentages. A setter for a picture input stores its value and queues one load(),
 * which compares the wanted ids and the active slot with those last loaded, drops the old paths
 * and starts coroutines that ask ImageFileSource for new ones. A resumed coroutine checks the
 * loaded marks again, so a late answer for other ids is discarded. Meanwhile source() falls back
 * to the smaller pictures. TdImageState also holds a progress subscription and limits how often
 * its events repaint.
 */
#include "photo_avatar.h"

#include "platform/clock.h"
#include "tdlib/td_file_ref.h"
#include "theme/app_theme.h"

#include <QTextBoundaryFinder>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {

constexpr int kMaxDecodeSide = 1920;

std::optional<int> boundedSide(std::optional<int> side)
{
    if (!side || *side < 1)
        return std::nullopt;
    return std::min(*side, kMaxDecodeSide);
}

QString toLocalUrl(const QString &path) { return QUrl::fromLocalFile(path).toString(); }

} // namespace

// The sides are bounded independently: 4000 x 1000 gives 1920 x 1000, and 4000 with no height
// gives 1920 with the height left free.
std::optional<DecodedImageSize> ImageSizing::boundedImageCacheSize(std::optional<int> width, std::optional<int> height)
{
    if (!width && !height)
        return std::nullopt;
    return DecodedImageSize{boundedSide(width), boundedSide(height)};
}

// Rounds up so that the decoded picture is not smaller than the area it covers: 33 logical pixels
// at a ratio of 1.25 are 41.25, so 42.
int ImageSizing::cacheSizePx(double logical, double devicePixelRatio)
{
    return static_cast<int>(std::ceil(logical * devicePixelRatio));
}

std::optional<int> ImageSizing::cacheSizePxFromConstraint(double constraint, double devicePixelRatio)
{
    if (!std::isfinite(constraint) || constraint <= 0)
        return std::nullopt;
    return cacheSizePx(constraint, devicePixelRatio);
}

QString ImageSizing::initial(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Cutting at a grapheme boundary keeps a letter with its combining marks, or an emoji made of
    // several code points, in one piece.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

QString ImageSizing::progressText(std::optional<double> fraction)
{
    if (!fraction || *fraction <= 0 || *fraction >= 1)
        return {};
    // The clamp keeps a running download off 0% and 100%: 0.004 gives 1%, 0.456 gives 46% and
    // 0.996 gives 99%.
    return QString::number(std::lround(std::clamp(*fraction * 100, 1.0, 99.0))) + u'%';
}

QUrl ImageSizing::miniThumbnailUrl(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return QUrl(QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64()));
}

// ---- PhotoAvatarState

PhotoAvatarState::PhotoAvatarState(QObject *parent) : QObject(parent)
{
    // The shared source can appear or be replaced after construction, so the slot signal is
    // connected again on each change. UniqueConnection keeps a source that is already connected
    // from calling scheduleLoad twice.
    connect(&ImageFileSourceNotifier::instance(), &ImageFileSourceNotifier::sourceChanged, this, [this] {
        if (ImageFileSource *source = ImageFileSource::shared())
            connect(source, &ImageFileSource::activeSlotChanged, this, &PhotoAvatarState::scheduleLoad,
                    Qt::UniqueConnection);
        scheduleLoad();
    });
    if (ImageFileSource *source = ImageFileSource::shared())
        connect(source, &ImageFileSource::activeSlotChanged, this, &PhotoAvatarState::scheduleLoad);
}

void PhotoAvatarState::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void PhotoAvatarState::setFileId(qint64 id)
{
    if (id == m_fileId)
        return;
    m_fileId = id;
    // Both signals go out before the queued load() runs, so until then source() can still return
    // the previous file.
    emit fileChanged();
    emit sourceChanged();
    scheduleLoad();
}

void PhotoAvatarState::setMiniThumbnail(const QByteArray &bytes)
{
    if (bytes == m_miniThumbnail)
        return;
    m_miniThumbnail = bytes;
    emit fileChanged();
    emit sourceChanged();
    scheduleLoad();
}

// Both setters may ask for a load, but the queued load() runs once and sees the id and the bytes
// together.
void PhotoAvatarState::setPhoto(const TdFileRef *photo)
{
    setFileId(photo ? photo->id : 0);
    setMiniThumbnail(photo && photo->miniThumb ? *photo->miniThumb : QByteArray());
}

QUrl PhotoAvatarState::source() const
{
    if (!m_file.isEmpty())
        return QUrl(toLocalUrl(m_file));
    return ImageSizing::miniThumbnailUrl(m_miniThumbnail);
}

QColor PhotoAvatarState::placeholderColor() const { return AppTheme::avatarColorOf(m_name); }

// Joins several changes made in one pass of the event loop into a single load(). The flag stays
// set until load() starts, so a change made during load() can queue another.
void PhotoAvatarState::scheduleLoad()
{
    if (m_loadScheduled)
        return;
    m_loadScheduled = true;
    QMetaObject::invokeMethod(this, &PhotoAvatarState::load, Qt::QueuedConnection);
}

// Signals only on a real change, so load() may clear a path that is already empty without waking
// the bindings.
void PhotoAvatarState::setFile(const QString &path)
{
    if (path == m_file)
        return;
    m_file = path;
    emit sourceChanged();
}

void PhotoAvatarState::load()
{
    m_loadScheduled = false;
    ImageFileSource *source = ImageFileSource::shared();
    if (!hasPhoto()) {
        setFile(QString());
        // Forgetting the marks lets the same id be fetched again if it is set after the photo was
        // removed.
        m_loadedFileId.reset();
        m_loadedSlot.reset();
        return;
    }
    const int slot = source ? source->activeSlot() : 0;
    // The same id under another slot counts as a different file, so both must match for the load
    // to be skipped.
    if (m_loadedFileId == m_fileId && m_loadedSlot == slot)
        return;
    // The marks must be set before fetch() starts, because fetch() compares its own id and slot
    // with them when it resumes.
    m_loadedFileId = m_fileId;
    m_loadedSlot = slot;
    setFile(QString());
    if (source && m_fileId > 0)
        fetch(m_fileId, slot);
}

QCoro::Task<> PhotoAvatarState::fetch(qint64 fileId, int slot)
{
    // The object may be destroyed while the coroutine waits, so after co_await members are reached
    // only through this pointer.
    QPointer<PhotoAvatarState> self(this);
    ImageFileSource *source = ImageFileSource::shared();
    std::optional<QString> path;
    try {
        path = co_await source->path(fileId);
    } catch (...) {
        // The marks stay after a failure, so load() does not ask again for the same id and slot;
        // the mini thumbnail or the initial remains.
        co_return;
    }
    // The pointer is tested first because the other tests read through it. If id 5 was requested
    // and load() has since marked 7, the path for 5 is dropped here.
    if (!self || self->m_loadedFileId != fileId || self->m_loadedSlot != slot || !path || path->isEmpty())
        co_return;
    self->setFile(*path);
}

// ---- TdImageState

TdImageState::TdImageState(QObject *parent) : QObject(parent)
{
    connect(&ImageFileSourceNotifier::instance(), &ImageFileSourceNotifier::sourceChanged, this, [this] {
        if (ImageFileSource *source = ImageFileSource::shared())
            connect(source, &ImageFileSource::activeSlotChanged, this, &TdImageState::scheduleLoad,
                    Qt::UniqueConnection);
        scheduleLoad();
    });
    if (ImageFileSource *source = ImageFileSource::shared())
        connect(source, &ImageFileSource::activeSlotChanged, this, &TdImageState::scheduleLoad);
}

TdImageState::~TdImageState() = default;

void TdImageState::setFileId(qint64 id)
{
    if (id == m_fileId)
        return;
    m_fileId = id;
    emit fileChanged();
    emit sourceChanged();
    scheduleLoad();
}

// No sourceChanged here: source() depends on the thumbnail's downloaded path, not its id, and the
// path changes later in load() or fetchThumbnail().
void TdImageState::setThumbnailId(qint64 id)
{
    if (id == m_thumbnailId)
        return;
    m_thumbnailId = id;
    emit fileChanged();
    scheduleLoad();
}

void TdImageState::setMiniThumbnail(const QByteArray &bytes)
{
    if (bytes == m_miniThumbnail)
        return;
    m_miniThumbnail = bytes;
    emit fileChanged();
    emit sourceChanged();
    scheduleLoad();
}

void TdImageState::setShowProgress(bool on)
{
    if (on == m_showProgress)
        return;
    m_showProgress = on;
    emit fileChanged();
    // The subscription is made and released in load(), so switching the overlay needs a load even
    // when the ids stay the same.
    scheduleLoad();
}

void TdImageState::setFile(const TdFileRef *file)
{
    setFileId(file ? file->id : 0);
    setThumbnailId(file && file->thumbnail ? file->thumbnail->id : 0);
    setMiniThumbnail(file && file->miniThumb ? *file->miniThumb : QByteArray());
}

QUrl TdImageState::source() const
{
    if (!m_file.isEmpty())
        return QUrl(toLocalUrl(m_file));
    if (!m_thumbnailFile.isEmpty())
        return QUrl(toLocalUrl(m_thumbnailFile));
    return ImageSizing::miniThumbnailUrl(m_miniThumbnail);
}

// Depends on m_file as well as on the progress, which is why fetchFile() emits progressChanged
// when the file arrives.
bool TdImageState::progressVisible() const
{
    return m_showProgress && m_file.isEmpty() && m_progress && m_progress->isDownloadingActive;
}

double TdImageState::progressFraction() const
{
    if (!m_progress)
        return -1;
    const auto fraction = m_progress->fraction();
    return fraction && *fraction > 0 && *fraction < 1 ? *fraction : -1;
}

QString TdImageState::progressText() const
{
    return m_progress ? ImageSizing::progressText(m_progress->fraction()) : QString();
}

// An explicit cache size wins over the layout size, which is first turned into device pixels. With
// no cache size, a layout width of 200 at a ratio of 1.5 and an infinite height give 300 x 0,
// leaving the height free.
QSize TdImageState::decodeSize(int cacheWidth, int cacheHeight, double layoutWidth, double layoutHeight,
                               double dpr) const
{
    const std::optional<int> width
        = cacheWidth > 0 ? std::optional<int>(cacheWidth) : ImageSizing::cacheSizePxFromConstraint(layoutWidth, dpr);
    const std::optional<int> height
        = cacheHeight > 0 ? std::optional<int>(cacheHeight) : ImageSizing::cacheSizePxFromConstraint(layoutHeight, dpr);
    const auto bounded = ImageSizing::boundedImageCacheSize(width, height);
    if (!bounded)
        return QSize(0, 0);
    return QSize(bounded->width.value_or(0), bounded->height.value_or(0));
}

void TdImageState::scheduleLoad()
{
    if (m_loadScheduled)
        return;
    m_loadScheduled = true;
    QMetaObject::invokeMethod(this, &TdImageState::load, Qt::QueuedConnection);
}

void TdImageState::load()
{
    m_loadScheduled = false;
    ImageFileSource *source = ImageFileSource::shared();
    const int slot = source ? source->activeSlot() : 0;
    const qint64 thumbId = m_thumbnailId;
    // Read before the paths are cleared, so that sourceChanged is emitted only if there was a file
    // or thumbnail to lose.
    const bool hadPicture = !m_file.isEmpty() || !m_thumbnailFile.isEmpty();
    if (!hasFile()) {
        m_loadedFileId.reset();
        m_loadedThumbnailId.reset();
        m_loadedSlot.reset();
        m_subscription.reset();
        const bool hadProgress = m_progress.has_value();
        m_file.clear();
        m_thumbnailFile.clear();
        m_progress.reset();
        // Signals follow once every field is cleared, so a binding that reads back sees one
        // consistent empty state.
        if (hadPicture)
            emit sourceChanged();
        if (hadProgress)
            emit progressChanged();
        return;
    }
    // Compares the wish for progress with the subscription actually held. When they differ, the
    // load goes on even for the same ids and slot.
    const bool progressModeUnchanged = m_showProgress == (m_subscription != nullptr);
    if (m_loadedFileId == m_fileId && m_loadedThumbnailId == thumbId && m_loadedSlot == slot && progressModeUnchanged)
        return;
    // Set before subscribing and fetching, since onProgress() and both fetches accept only results
    // that match these marks.
    m_loadedFileId = m_fileId;
    m_loadedThumbnailId = thumbId;
    m_loadedSlot = slot;
    m_progress.reset();
    // With no last repaint time, the first event of the new subscription repaints at once instead
    // of waiting out the interval.
    m_lastProgressRepaint.reset();
    m_subscription.reset();
    emit progressChanged();
    if (m_showProgress && source && m_fileId > 0) {
        const qint64 fileId = m_fileId;
        QPointer<TdImageState> self(this);
        // The callback carries the id and slot of this load, so onProgress() can tell an event
        // that belongs to an earlier one.
        m_subscription = source->subscribeProgress(fileId, [self, fileId, slot](const ImageFileProgress &progress) {
            if (self)
                self->onProgress(fileId, slot, progress);
        });
    }
    // Also reached when only showProgress changed; the picture is then cleared and fetched again.
    if (hadPicture) {
        m_file.clear();
        m_thumbnailFile.clear();
        emit sourceChanged();
    }
    if (!source)
        return;
    // A thumbnail with the file's own id would only ask for the same path twice.
    if (thumbId > 0 && thumbId != m_fileId)
        fetchThumbnail(m_fileId, thumbId, slot);
    if (m_fileId > 0)
        fetchFile(m_fileId, slot);
}

QCoro::Task<> TdImageState::fetchThumbnail(qint64 fileId, qint64 thumbId, int slot)
{
    QPointer<TdImageState> self(this);
    std::optional<QString> path;
    try {
        path = co_await ImageFileSource::shared()->path(thumbId);
    } catch (...) {
        co_return;
    }
    if (!self || self->m_loadedFileId != fileId || self->m_loadedThumbnailId != thumbId || self->m_loadedSlot != slot
        || !path || path->isEmpty())
        co_return;
    // If the full file arrived first, this path is still stored, but source() goes on preferring
    // m_file.
    self->m_thumbnailFile = *path;
    emit self->sourceChanged();
}

QCoro::Task<> TdImageState::fetchFile(qint64 fileId, int slot)
{
    QPointer<TdImageState> self(this);
    std::optional<QString> path;
    try {
        path = co_await ImageFileSource::shared()->path(fileId);
    } catch (...) {
        co_return;
    }
    if (!self || self->m_loadedFileId != fileId || self->m_loadedSlot != slot || !path || path->isEmpty())
        co_return;
    self->m_file = *path;
    emit self->sourceChanged();
    emit self->progressChanged();
}

// Stores each accepted event but announces at most one per kProgressRepaintMs. With events at 0,
// 50 and 130 ms, those at 0 and 130 repaint, while the one at 50 only updates m_progress. A
// completed event is ignored, as the overlay goes away when fetchFile() sets the path.
void TdImageState::onProgress(qint64 fileId, int slot, const ImageFileProgress &progress)
{
    if (m_loadedFileId != fileId || m_loadedSlot != slot || progress.isDownloadingCompleted)
        return;
    const qint64 now = Clock::shared().nowMs();
    m_progress = progress;
    if (!m_lastProgressRepaint || now - *m_lastProgressRepaint >= kProgressRepaintMs) {
        m_lastProgressRepaint = now;
        ++m_progressRepaints;
        emit progressChanged();
    }
}
