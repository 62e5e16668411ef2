/*
 * Reads TDLib file objects into TdFile records and keeps the latest one for each id. An update and
 * a getFile answer both go through ingest, which parses, stores and then emits fileChanged.
 */
#include "file_store.h"

#include "json_helpers.h"
#include "td_json_safe.h"
#include "td_requests.h"

using namespace Qt::StringLiterals;

std::optional<TdFile> TdFile::from(const QJsonObject &file)
{
    const auto id = TdJson::integer(file, "id"_L1);
    if (!id)
        return std::nullopt;
    TdFile f;
    f.id = *id;
    f.size = TdJson::integer(file, "size"_L1).value_or(0);
    f.expectedSize = TdJson::integer(file, "expected_size"_L1).value_or(0);
    // Without "local" the defaults stay: no path, nothing downloaded and no download running.
    if (const auto local = TdJson::obj(file, "local"_L1)) {
        f.localPath = TdText::strOr(*local, "path"_L1);
        f.downloadedSize = TdJson::integer(*local, "downloaded_size"_L1).value_or(0);
        f.isDownloadingActive = TdJson::boolean(*local, "is_downloading_active"_L1).value_or(false);
        f.isDownloadingCompleted = TdJson::boolean(*local, "is_downloading_completed"_L1).value_or(false);
    }
    f.object = file;
    return f;
}

FileStore::FileStore(Query query, QObject *parent) : QObject(parent), m_query(std::move(query)) {}

QCoro::Task<std::optional<TdFile>> FileStore::file(qint64 fileId)
{
    return m_cache.get(fileId, TdRequests::getFile(fileId), m_query, this,
                       [this](const QJsonObject &file) { ingest(file); });
}

void FileStore::ingest(const QJsonObject &file)
{
    std::optional<TdFile> record = TdFile::from(file);
    if (!record)
        return;
    const qint64 id = record->id;
    // The new record replaces the old one whole, with no merging of fields, and is in place before
    // listeners hear of it.
    m_cache.put(id, std::move(*record));
    emit fileChanged(id);
}
