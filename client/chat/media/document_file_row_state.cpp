/*
 * Drives one document row through Idle, Downloading and Done. restart() resets the state for a new
 * file id, and bootstrap() reads the cached path and subscribes to progress, which onProgress()
 * turns into phase changes alongside the direct result in startDownload(). Taps lead to
 * startDownload(), cancel() or openDone(), which looks for the file on disk again before opening
 * or revealing it. startDownload() and openDone() remember m_generation before they wait and drop
 * their result if it has moved on. The FileDownloads object is held by reference and must outlive
 * the row.
 */
#include "document_file_row_state.h"

#include "file_open_guard.h"

#include "components/confirm_dialog.h"
#include "components/toast.h"
#include "l10n/app_strings.h"
#include "platform/file_reveal.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <algorithm>

namespace {

// False for a directory as well as for a missing file.
bool onDisk(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

} // namespace

DocumentFileRowState::DocumentFileRowState(QObject *parent)
    : DocumentFileRowState(
        FileDownloads::shared(), revealFileInFolder, [](const QUrl &file) { return QDesktopServices::openUrl(file); },
        parent)
{
    // QML sets the properties one after another, so the cache lookup and the subscription wait for
    // componentComplete(). The other constructor leaves m_complete true, and there a new file id
    // takes effect at once.
    m_complete = false;
}

// reveal must hold a callable, since openDone() calls it untested; an empty open counts as a
// failed opening.
DocumentFileRowState::DocumentFileRowState(FileDownloads &downloads, Revealer reveal, FileOpener open, QObject *parent)
    : QObject(parent),
      m_downloads(downloads),
      m_reveal(std::move(reveal)),
      m_open(std::move(open))
{}

void DocumentFileRowState::componentComplete()
{
    m_complete = true;
    restart();
}

void DocumentFileRowState::setDocument(qint64 fileId, const QString &fileName, qint64 size, bool downloaded)
{
    // Compared before m_fileId is overwritten; becameDownloaded below likewise needs the old
    // m_downloaded.
    const bool sameFile = fileId == m_fileId;
    m_fileName = fileName;
    m_size = std::max<qint64>(0, size);
    m_fileId = fileId;
    const bool becameDownloaded = downloaded && !m_downloaded;
    // For the same file the flag can rise here but not fall, so older message data doesn't undo a
    // finished download.
    m_downloaded = downloaded || (sameFile && m_downloaded);
    emit documentChanged();
    if (!sameFile) {
        restart();
        return;
    }
    // The same file, now known as downloaded elsewhere.
    if (becameDownloaded && m_phase != Done) {
        if (const auto known = m_downloads.cachedPath(m_fileId)) {
            m_phase = Done;
            m_localPath = *known;
            m_downloadedBytes = m_totalBytes;
            emit changed();
        }
    }
}

void DocumentFileRowState::setFileId(qint64 id)
{
    if (id != m_fileId)
        setDocument(id, m_fileName, m_size, m_downloaded);
}

void DocumentFileRowState::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    emit documentChanged();
}

void DocumentFileRowState::setFileSize(qint64 size)
{
    if (size == m_size)
        return;
    m_size = std::max<qint64>(0, size);
    // While idle the total comes from the message; in the other phases it may hold the size a
    // download reported, which is left alone.
    if (m_phase == Idle)
        m_totalBytes = m_size;
    emit documentChanged();
    emit changed();
}

void DocumentFileRowState::setDownloaded(bool downloaded)
{
    if (downloaded == m_downloaded)
        return;
    setDocument(m_fileId, m_fileName, m_size, downloaded);
    emit downloadedChanged();
}

void DocumentFileRowState::setUploading(bool uploading)
{
    if (uploading == m_uploading)
        return;
    m_uploading = uploading;
    emit uploadingChanged();
}

void DocumentFileRowState::setContext(QQuickItem *item)
{
    if (item == m_context)
        return;
    m_context = item;
    emit contextChanged();
}

void DocumentFileRowState::restart()
{
    ++m_generation;
    // Ends the subscription for the old file before the state is reset. The QPointer turns null by
    // itself, and deleting null does nothing when there was no subscription.
    delete m_subscription.data();
    m_phase = Idle;
    m_downloadedBytes = 0;
    m_totalBytes = m_size;
    m_localPath.clear();
    m_cancelled = false;
    m_starting = false;
    if (m_complete)
        bootstrap();
    emit changed();
}

void DocumentFileRowState::bootstrap()
{
    if (m_fileId == 0)
        return;
    const std::optional<QString> known = m_downloads.cachedPath(m_fileId);
    // The message may say downloaded while no path is cached; the row is then Done with an empty
    // path, and existingPath() asks for it when a tap needs it.
    if (known || m_downloaded) {
        m_phase = Done;
        m_localPath = known.value_or(QString());
        m_downloadedBytes = m_totalBytes;
        if (known)
            markDownloaded();
    }
    QPointer<DocumentFileRowState> self(this);
    m_subscription = m_downloads.subscribe(m_fileId, this, [self](const TdFileProgress &p) {
        if (self)
            self->onProgress(p);
    });
}

void DocumentFileRowState::onProgress(const TdFileProgress &p)
{
    // A total of 0 tells nothing, so the size known so far stays.
    if (p.totalSize > 0)
        m_totalBytes = p.totalSize;
    if (p.isDownloadingCompleted) {
        if (const auto known = m_downloads.cachedPath(m_fileId))
            m_localPath = *known;
        markDownloaded();
        m_phase = Done;
        m_downloadedBytes = p.totalSize > 0 ? p.totalSize : p.downloadedSize;
        m_starting = false;
    } else if (p.isDownloadingActive) {
        // After cancel() a late report of an active download is ignored, or the row would jump
        // back to Downloading.
        if (!m_cancelled) {
            m_phase = Downloading;
            m_downloadedBytes = p.downloadedSize;
            m_starting = false;
        }
    } else if (m_phase == Downloading && !m_starting) {
        // The download stopped without completing. m_starting keeps an inactive report that
        // arrives between the request and the first active one from ending the phase too early.
        m_phase = Idle;
    }
    emit changed();
}

QCoro::Task<> DocumentFileRowState::startDownload()
{
    if (m_fileId == 0 || m_phase == Downloading || m_starting)
        co_return;
    QPointer<DocumentFileRowState> self(this);
    const quint64 generation = m_generation;
    m_cancelled = false;
    // Set before the await, so another call in the meantime returns at the guard above.
    m_phase = Downloading;
    m_starting = true;
    m_downloadedBytes = 0;
    emit changed();
    const std::optional<QString> path = co_await m_downloads.path(m_fileId);
    // After a cancel the phase is already Idle, so the result is dropped without a failure toast.
    if (!self || generation != m_generation || m_cancelled)
        co_return;
    m_starting = false;
    if (path && !path->isEmpty()) {
        markDownloaded();
        m_phase = Done;
        m_localPath = *path;
        m_downloadedBytes = m_totalBytes;
        emit changed();
    } else {
        m_phase = Idle;
        emit changed();
        toast(QStringLiteral("fileDetailDownloadFailed"));
    }
}

void DocumentFileRowState::cancel()
{
    if (m_fileId == 0)
        return;
    // Flag and phase are set before cancelDownload(), so a report sent from within that call finds
    // the row already cancelled.
    m_cancelled = true;
    m_starting = false;
    m_phase = Idle;
    emit changed();
    m_downloads.cancelDownload(m_fileId);
}

QCoro::Task<std::optional<QString>> DocumentFileRowState::existingPath()
{
    QString path = m_localPath;
    if (path.isEmpty())
        path = m_downloads.cachedPath(m_fileId).value_or(QString());
    if (!path.isEmpty() && !onDisk(path)) {
        // Deleted from the disk meanwhile: TDLib fetches it again when it still can.
        m_downloads.forgetPath(m_fileId);
        path.clear();
    }
    // No member is used after this await, so no check for a destroyed row is needed here;
    // openDone() makes it.
    if (path.isEmpty())
        path = (co_await m_downloads.path(m_fileId)).value_or(QString());
    // Tested again, since a returned path is no proof that the file is there.
    if (!onDisk(path))
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<> DocumentFileRowState::openDone(bool openInApp)
{
    QPointer<DocumentFileRowState> self(this);
    const quint64 generation = m_generation;
    const std::optional<QString> path = co_await existingPath();
    if (!self || generation != m_generation)
        co_return;
    if (!path) {
        // The file can be neither found nor fetched, so the row goes back to offering the
        // download.
        m_phase = Idle;
        m_localPath.clear();
        m_downloadedBytes = 0;
        emit changed();
        toast(QStringLiteral("fileDetailDownloadFailed"));
        co_return;
    }
    // The path can differ from the remembered one, for instance when bootstrap() left that empty.
    if (m_localPath != *path) {
        m_localPath = *path;
        emit changed();
    }
    if (openInApp) {
        // Both tapRow() and openFile() reach m_open through here, so neither skips the question.
        if (FileOpenGuard::mayRunCode(*path)) {
            const QString name = m_fileName.isEmpty() ? QFileInfo(*path).fileName() : m_fileName;
            bool agreed = false;
            if (m_confirmOpen) {
                agreed = co_await m_confirmOpen(name);
            } else {
                ConfirmDialogOptions options;
                options.message
                    = AppStrings::t(QStringLiteral("fileOpenRunnableMessage"), {{QStringLiteral("value1"), name}});
                options.confirmText = QStringLiteral("fileDetailOpen");
                options.destructive = true;
                agreed = co_await confirmDialog(m_context, QStringLiteral("fileOpenRunnableTitle"), options);
            }
            // By the time the user answers, the row may be gone or show another file, and a yes
            // given for the old one must not open anything.
            if (!self || generation != m_generation || !agreed)
                co_return;
        }
        if (!m_open || !m_open(QUrl::fromLocalFile(*path)))
            toast(QStringLiteral("fileDetailShowInFolderFailed"));
        co_return;
    }
    const bool shown = co_await m_reveal(*path);
    if (self && generation == m_generation && !shown)
        toast(QStringLiteral("fileDetailShowInFolderFailed"));
}

void DocumentFileRowState::tapRow()
{
    if (m_uploading || m_fileId == 0)
        return;
    // m_opensOnTap chooses between opening and revealing. A tap during a download does nothing
    // here; tapGlyph() handles that case.
    if (m_phase == Done) [[maybe_unused]]
        QCoro::Task<> running = openDone(m_opensOnTap);
    else if (m_phase == Idle) [[maybe_unused]]
        QCoro::Task<> running = startDownload();
}

void DocumentFileRowState::tapGlyph()
{
    if (m_uploading || m_fileId == 0)
        return;
    if (m_phase == Downloading)
        cancel();
    else
        tapRow();
}

void DocumentFileRowState::setOpensOnTap(bool opens)
{
    if (m_opensOnTap == opens)
        return;
    m_opensOnTap = opens;
    emit documentChanged();
}

void DocumentFileRowState::openFile()
{
    if (m_uploading || m_fileId == 0 || m_phase != Done)
        return;
    [[maybe_unused]] QCoro::Task<> running = openDone(true);
}

void DocumentFileRowState::markDownloaded()
{
    if (m_downloaded)
        return;
    // Set before the signal, so that a binding writing true back through setDownloaded() finds no
    // difference and stops.
    m_downloaded = true;
    emit downloadedChanged();
}

void DocumentFileRowState::toast(const QString &key)
{
    emit toastShown(key);
    // Without a context item the key still goes out by signal, but no toast is requested.
    if (m_context)
        showToast(m_context, key);
}

double DocumentFileRowState::progress() const
{
    // Nothing received yet gives -1 rather than 0, so the ring starts out indeterminate. With 512
    // of 2048 bytes the result is 0.25; the clamp covers a total smaller than what has arrived.
    if (m_downloadedBytes < 1 || m_totalBytes < 1)
        return -1;
    return std::clamp(double(m_downloadedBytes) / double(m_totalBytes), 0.0, 1.0);
}

QString DocumentFileRowState::sizeText() const
{
    const qint64 total = m_totalBytes > 0 ? m_totalBytes : m_size;
    if (m_phase == Downloading)
        return AppStrings::t(QStringLiteral("fileDetailInlineProgress"),
                             {{QStringLiteral("value1"), formatBytes(m_downloadedBytes)},
                              {QStringLiteral("value2"), formatBytes(total)}});
    // The trailing dash leads over to the action text: 12288 bytes give "12.0 KB - ".
    return formatBytes(total) + QStringLiteral(" - ");
}

QString DocumentFileRowState::actionText() const
{
    switch (m_phase) {
    case Done:
        return doneActionLabel();
    case Idle:
        return AppStrings::t(QStringLiteral("fileDetailDownload"));
    case Downloading:
        // Falls through to the empty text. The switch has no default, so a compiler can warn when
        // a phase is added.
        break;
    }
    return {};
}

QString DocumentFileRowState::formatBytes(qint64 n)
{
    if (n < 1)
        return QStringLiteral("0 B");
    // Largest unit first, so each test needs just a lower bound: 1610612736 gives 1.50 GB, 1048576
    // gives 1.0 MB, 1536 gives 1.5 KB and 1023 stays in bytes. QString::number() writes a decimal
    // point whatever the locale.
    if (n >= (qint64(1) << 30))
        return QString::number(double(n) / double(qint64(1) << 30), 'f', 2) + QStringLiteral(" GB");
    if (n >= (qint64(1) << 20))
        return QString::number(double(n) / double(qint64(1) << 20), 'f', 1) + QStringLiteral(" MB");
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    return QString::number(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString DocumentFileRowState::doneActionLabel() { return AppStrings::t(QStringLiteral("fileDetailShowInFinder")); }
