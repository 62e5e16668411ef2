#include "file_downloads.h"

#include "tdlib/td_image_loader.h"

namespace {

FileDownloads *g_installed = nullptr;

} // namespace

FileDownloads &FileDownloads::shared()
{
    if (g_installed)
        return *g_installed;
    static TdFileDownloads downloads(TdFileCenter::shared());
    return downloads;
}

void FileDownloads::setShared(FileDownloads *downloads) { g_installed = downloads; }

std::optional<QString> TdFileDownloads::cachedPath(qint64 fileId) const { return m_center.cachedPath(fileId); }

QCoro::Task<std::optional<QString>> TdFileDownloads::path(qint64 fileId) { return m_center.path(fileId); }

QObject *TdFileDownloads::subscribe(qint64 fileId, QObject *owner, ProgressHandler handler)
{
    TdFileProgressListener *listener = m_center.progress(fileId, owner);
    QObject::connect(listener, &TdFileProgressListener::progressed, owner,
                     [handler = std::move(handler)](const TdFileProgress &p) { handler(p); });
    return listener;
}

void TdFileDownloads::cancelDownload(qint64 fileId) { m_center.cancelDownload(fileId); }

void TdFileDownloads::forgetPath(qint64 fileId) { m_center.forgetPath(fileId); }
