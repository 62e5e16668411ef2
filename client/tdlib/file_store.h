#pragma once

#include "td_entity_cache.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// A file as TDLib last described it.
struct TdFile {
    qint64 id = 0;
    qint64 size = 0;
    qint64 expectedSize = 0;
    qint64 downloadedSize = 0;
    // Empty until some of it is on disk.
    QString localPath;
    bool isDownloadingActive = false;
    bool isDownloadingCompleted = false;
    QJsonObject object;

    static std::optional<TdFile> from(const QJsonObject &file);
};

// The account's files: fed by updateFile, asked of TDLib on a miss. Downloads go through
// TdFileCenter.
class FileStore : public QObject {
    Q_OBJECT
public:
    using Query = TdEntityCache<TdFile>::Query;

    explicit FileStore(Query query, QObject *parent = nullptr);

    const TdFile *find(qint64 fileId) const { return m_cache.find(fileId); }
    // On a miss one "getFile" for every caller waiting on that id.
    QCoro::Task<std::optional<TdFile>> file(qint64 fileId);
    // updateFile's "file", and the answer to getFile.
    void ingest(const QJsonObject &file);

signals:
    void fileChanged(qint64 fileId);

private:
    Query m_query;
    TdEntityCache<TdFile> m_cache;
};
