#pragma once

#include "td_file_progress.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class TdClient;

// One listener of a file's download progress. Destroying it stops listening.
class TdFileProgressListener : public QObject {
    Q_OBJECT
public:
    qint64 fileId() const { return m_fileId; }

signals:
    void progressed(const TdFileProgress &progress);
    // The download completed with a path; no values follow.
    void finished();

private:
    friend class TdFileCenter;
    explicit TdFileProgressListener(qint64 fileId, QObject *parent) : QObject(parent), m_fileId(fileId) {}
    qint64 m_fileId;
};

// The one place that asks TDLib for files: joins concurrent requests for a file into
// one download, remembers completed paths and fans progress out. Work is keyed by the
// active account slot, so file ids of different accounts never share an entry.
class TdFileCenter : public QObject {
    Q_OBJECT
public:
    // The client's own centre, made on first use and owned by the client.
    static TdFileCenter &of(TdClient &client);
    explicit TdFileCenter(TdClient &client, QObject *parent = nullptr);

    // The local path once downloaded; nothing when TDLib cannot give it, the download
    // stops or is cancelled, or after the wait limit. Never fails.
    QCoro::Task<std::optional<QString>> path(qint64 fileId);
    // A new listener, owned by parent (or by the caller without one). It soon hears
    // the current state.
    TdFileProgressListener *progress(qint64 fileId, QObject *parent = nullptr);
    // A completed path already known; nothing for file id 0.
    std::optional<QString> cachedPath(qint64 fileId) const;
    // Cancels the download; waiting path calls get nothing.
    void cancelDownload(qint64 fileId);
    // Drops a remembered path (its file left the disk), so that the next path call asks TDLib.
    void forgetPath(qint64 fileId);

    // How long one path call waits for a download (180 s).
    void setWaitLimit(std::chrono::milliseconds limit) { m_waitLimit = limit; }

private:
    struct Waiter;
    struct WaiterAwaiter;

    QString keyFor(int slot, qint64 fileId) const;
    QString currentKey(qint64 fileId) const;
    void startIfNeeded();
    void ingest(const QJsonObject &file, int slot);
    void failWaiters(const QString &key);
    void emitInactiveProgress(const QString &key);
    void emitProgress(const QString &key, const TdFileProgress &progress);
    void removeListener(const QString &key, QObject *listener);
    std::shared_ptr<Waiter> addWaiter(const QString &key);
    QCoro::Task<std::optional<QString>> waitFor(std::shared_ptr<Waiter> waiter);
    QCoro::Task<> refresh(qint64 fileId);

    TdClient &m_client;
    QHash<QString, QString> m_paths;
    QHash<QString, QList<std::shared_ptr<Waiter>>> m_waiters;
    QHash<QString, QList<QPointer<TdFileProgressListener>>> m_progressListeners;
    QSet<QString> m_activeKeys;
    bool m_listening = false;
    std::chrono::milliseconds m_waitLimit{180000};
};
