#pragma once

#include "tdlib/td_file_progress.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class TdFileCenter;

// What file rows and players use of the file centre, keyed by TDLib file id.
class FileDownloads {
public:
    using ProgressHandler = std::function<void(const TdFileProgress &)>;

    virtual ~FileDownloads() = default;
    // A completed path already known; nothing for id 0.
    virtual std::optional<QString> cachedPath(qint64 fileId) const = 0;
    // The local path, downloading when needed; nothing on failure or cancellation.
    virtual QCoro::Task<std::optional<QString>> path(qint64 fileId) = 0;
    // Listens to the file's progress until the returned object (a child of owner) is gone;
    // the current state arrives soon after.
    virtual QObject *subscribe(qint64 fileId, QObject *owner, ProgressHandler handler) = 0;
    virtual void cancelDownload(qint64 fileId) = 0;
    // Forgets a known path whose file is gone from the disk.
    virtual void forgetPath(qint64 fileId) = 0;

    // The downloads the app installed over its client's file centre; until then none, and
    // every file is missing.
    static FileDownloads &shared();
    // Installs the process's downloads (not owned); nullptr takes them away.
    static void setShared(FileDownloads *downloads);
};

// FileDownloads over one file centre; once the centre is gone (with its client), every file
// is missing.
class TdFileDownloads : public FileDownloads {
public:
    explicit TdFileDownloads(TdFileCenter &center);
    std::optional<QString> cachedPath(qint64 fileId) const override;
    QCoro::Task<std::optional<QString>> path(qint64 fileId) override;
    QObject *subscribe(qint64 fileId, QObject *owner, ProgressHandler handler) override;
    void cancelDownload(qint64 fileId) override;
    void forgetPath(qint64 fileId) override;

private:
    QPointer<TdFileCenter> m_center;
};
