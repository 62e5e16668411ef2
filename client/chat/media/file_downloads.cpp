/*
 * Gives the process one shared access point to file downloads, with a fallback that has no files
 * while nothing is installed. shared() chooses at the time of the call, so a reference taken
 * earlier does not switch when setShared() runs. The adapter over a file centre holds it weakly
 * and checks it on each call, answering like the fallback once it is gone.
 */
#include "file_downloads.h"

#include "tdlib/td_image_loader.h"

namespace {

FileDownloads *g_installed = nullptr;

// Before the app installs its downloads: no file is there, nothing downloads.
class NoFileDownloads : public FileDownloads {
public:
    std::optional<QString> cachedPath(qint64) const override { return std::nullopt; }
    QCoro::Task<std::optional<QString>> path(qint64) override { co_return std::nullopt; }
    // The handler is dropped, but a real child object is returned, so callers can keep or delete
    // the result as usual.
    QObject *subscribe(qint64, QObject *owner, ProgressHandler) override { return new QObject(owner); }
    void cancelDownload(qint64) override {}
    void forgetPath(qint64) override {}
};

} // namespace

FileDownloads &FileDownloads::shared()
{
    if (g_installed)
        return *g_installed;
    static NoFileDownloads none;
    return none;
}

// Only the pointer is stored: an installed object has to be taken away with nullptr before it is
// destroyed, or shared() would return a dangling reference.
void FileDownloads::setShared(FileDownloads *downloads) { g_installed = downloads; }

TdFileDownloads::TdFileDownloads(TdFileCenter &center) : m_center(&center) {}

std::optional<QString> TdFileDownloads::cachedPath(qint64 fileId) const
{
    return m_center ? m_center->cachedPath(fileId) : std::nullopt;
}

QCoro::Task<std::optional<QString>> TdFileDownloads::path(qint64 fileId)
{
    if (!m_center)
        co_return std::nullopt;
    co_return co_await m_center->path(fileId);
}

QObject *TdFileDownloads::subscribe(qint64 fileId, QObject *owner, ProgressHandler handler)
{
    if (!m_center)
        return new QObject(owner);
    TdFileProgressListener *listener = m_center->progress(fileId, owner);
    // The connection ends with the listener or the owner, whichever goes first, so deleting the
    // returned object stops the handler.
    QObject::connect(listener, &TdFileProgressListener::progressed, owner,
                     [handler = std::move(handler)](const TdFileProgress &p) { handler(p); });
    return listener;
}

void TdFileDownloads::cancelDownload(qint64 fileId)
{
    if (m_center)
        m_center->cancelDownload(fileId);
}

void TdFileDownloads::forgetPath(qint64 fileId)
{
    if (m_center)
        m_center->forgetPath(fileId);
}
