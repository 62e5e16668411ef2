#pragma once

#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "world_builder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <vector>

// One TDLib file that the scripted TDLib delivers in windows, as TDLib does: a synchronous
// downloadFile writes just its window into the partial file at its offset (leaving holes),
// getFileDownloadedPrefixSize answers from the written windows, getFile reports the
// sizes and the path. Offsets from failFrom on never download.
class StreamedFile {
public:
    StreamedFile(qint64 id, QByteArray content, const QString &path) : id(id), content(std::move(content)), path(path)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    QJsonObject object() const
    {
        const qint64 prefix = prefixFrom(0);
        const bool completed = reportCompleted || prefix >= size();
        return QJsonObject{{"@type", "file"},
                           {"id", id},
                           {"size", reportSize ? size() : 0},
                           {"expected_size", reportSize ? size() : 0},
                           {"local",
                            QJsonObject{{"@type", "localFile"},
                                        {"path", written.empty() && !pathBeforeDownload ? QString() : path},
                                        {"can_be_downloaded", true},
                                        {"can_be_deleted", completed},
                                        {"is_downloading_active", downloadActive && !completed},
                                        {"is_downloading_completed", completed},
                                        {"download_offset", 0},
                                        {"downloaded_prefix_size", prefix},
                                        {"downloaded_size", downloadedSize()}}},
                           {"remote",
                            QJsonObject{{"@type", "remoteFile"},
                                        {"id", "remote"},
                                        {"unique_id", "unique"},
                                        {"is_uploading_active", false},
                                        {"is_uploading_completed", true},
                                        {"uploaded_size", size()}}}};
    }

    qint64 size() const { return content.size(); }

    // Writes [offset, offset + limit) unless it lies past failFrom; false when it failed.
    // With a rate, the bytes arrive over one link: each window after the ones before it, and
    // they count as downloaded only once they arrived. Answers the milliseconds until then.
    bool download(qint64 offset, qint64 limit, qint64 *arrivesInMs = nullptr)
    {
        if (offset >= failFrom)
            return false;
        const qint64 end = std::min({offset + limit, size(), failFrom});
        if (end <= offset)
            return true;
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
            return false;
        file.write(content.constData() + offset, end - offset);
        file.close();
        if (bytesPerSecond <= 0) {
            written[offset] = std::max(written[offset], end);
            return true;
        }
        const qint64 now = linkClock.elapsed();
        const qint64 fresh = std::max<qint64>(0, end - offset - (prefixFrom(offset) + pendingFrom(offset)));
        linkFreeAtMs = std::max(linkFreeAtMs, now) + qint64(double(fresh) * 1000.0 / bytesPerSecond);
        arriving.push_back({offset, end, linkFreeAtMs});
        if (arrivesInMs)
            *arrivesInMs = linkFreeAtMs - now;
        return true;
    }

    // Moves the windows that have arrived into the written ones.
    void settle()
    {
        const qint64 now = linkClock.elapsed();
        std::erase_if(arriving, [&](const Arrival &a) {
            if (a.dueMs > now)
                return false;
            written[a.start] = std::max(written[a.start], a.end);
            return true;
        });
    }

    // Bytes written without a gap from the offset.
    qint64 prefixFrom(qint64 offset) const
    {
        qint64 reach = offset;
        bool moved = true;
        while (moved) {
            moved = false;
            for (const auto &[start, end] : written) {
                if (start <= reach && end > reach) {
                    reach = end;
                    moved = true;
                }
            }
        }
        return reach - offset;
    }

    // Bytes on their way from the offset (a rough figure: the longest window that starts at or
    // before it and reaches past it).
    qint64 pendingFrom(qint64 offset) const
    {
        qint64 reach = 0;
        for (const Arrival &a : arriving) {
            if (a.start <= offset && a.end > offset)
                reach = std::max(reach, a.end - offset);
        }
        return reach;
    }

    qint64 downloadedSize() const
    {
        qint64 total = 0;
        qint64 reach = 0;
        for (const auto &[start, end] : written) {
            const qint64 from = std::max(start, reach);
            if (end > from)
                total += end - from;
            reach = std::max(reach, end);
        }
        return total;
    }

    // Serves the file's requests through the scripted TDLib; other file ids get an error.
    void install(FakeTdControl &fake)
    {
        auto self = this;
        const auto notFound = QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "File not found"}};
        fake.respond("getFile", [self, notFound](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            if (r["file_id"].toInteger() != self->id)
                return notFound;
            self->settle();
            return self->object();
        });
        fake.respond("downloadFile", [self, notFound](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            if (r["file_id"].toInteger() != self->id)
                return notFound;
            if (self->neverAnswerOffset && r["offset"].toInteger() == *self->neverAnswerOffset)
                return std::nullopt;
            const qint64 offset = r["offset"].toInteger();
            const qint64 limit = r["limit"].toInteger();
            self->settle();
            if (!r["synchronous"].toBool()) {
                // The background download of the first window.
                self->download(offset, limit > 0 ? limit : self->size());
                return self->object();
            }
            qint64 arrivesInMs = 0;
            if (!self->download(offset, limit > 0 ? limit : self->size() - offset, &arrivesInMs))
                return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "Download failed"}};
            if (arrivesInMs <= 0)
                return self->object();
            // The answer comes when the window has arrived, and tells what arrived by then.
            QJsonObject answer = self->object();
            QJsonObject local = answer["local"].toObject();
            const qint64 end = std::min({offset + (limit > 0 ? limit : self->size()), self->size(), self->failFrom});
            local["download_offset"] = offset;
            local["downloaded_prefix_size"] = std::max(self->prefixFrom(offset), end - offset);
            local["path"] = self->path;
            answer["local"] = local;
            answer[kAnswerDelayKey] = arrivesInMs;
            return answer;
        });
        fake.respond("getFileDownloadedPrefixSize",
                     [self, notFound](int, const QJsonObject &r) -> std::optional<QJsonObject> {
                         if (r["file_id"].toInteger() != self->id)
                             return notFound;
                         self->settle();
                         return QJsonObject{{"@type", "fileDownloadedPrefixSize"},
                                            {"size", self->prefixFrom(r["offset"].toInteger())}};
                     });
        fake.respond("cancelDownloadFile", [self](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            if (r["file_id"].toInteger() == self->id)
                ++self->cancels;
            return QJsonObject{{"@type", "ok"}};
        });
    }

    qint64 id;
    QByteArray content;
    QString path;
    std::map<qint64, qint64> written; // start -> end
    qint64 failFrom = std::numeric_limits<qint64>::max();
    std::optional<qint64> neverAnswerOffset;
    bool reportSize = true;
    // TDLib says completed whatever the disk holds.
    bool reportCompleted = false;
    bool pathBeforeDownload = false;
    bool downloadActive = false;
    int cancels = 0;
    // The link's rate in bytes a second; 0 delivers at once.
    double bytesPerSecond = 0;

private:
    struct Arrival {
        qint64 start;
        qint64 end;
        qint64 dueMs;
    };
    std::vector<Arrival> arriving;
    QElapsedTimer linkClock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    qint64 linkFreeAtMs = 0;
};

// Bytes whose every offset is recognisable.
inline QByteArray patternBytes(qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// A signed-in client over the scripted world.
class WorldClient {
public:
    explicit WorldClient(FakeTdControl &fake) : fake(fake)
    {
        fake.reset();
        fake.world().load(standardWorld());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); });
    }
    ~WorldClient()
    {
        client->shutdown();
        fake.reset();
    }

    FakeTdControl &fake;
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
};
