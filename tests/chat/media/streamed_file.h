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
#include <optional>
#include <vector>

// One TDLib file that the scripted TDLib delivers in windows, as TDLib does: downloadFile
// writes just its window into the partial file at its offset (leaving holes), a
// synchronous one answering once the window is there and another at once; with a link rate
// the newest downloadFile takes the link, as TDLib downloads one range of a file at a time.
// getFileDownloadedPrefixSize answers from the written windows, getFile reports the sizes,
// the path and whether a download is running. Offsets from failFrom on never download.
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
                                        {"is_downloading_active", (downloadActive || linkRange) && !completed},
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
    // With a rate, the bytes arrive over one link that turns to this window, from where its
    // downloaded prefix ends, and they count as downloaded only once they arrived; what
    // the window before had not received stays missing. Answers the milliseconds until the
    // window is there.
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
        settle();
        const qint64 from = std::min(offset + prefixFrom(offset), end);
        linkRange.reset();
        if (from < end)
            linkRange = LinkRange{from, end, linkClock.elapsed()};
        if (arrivesInMs)
            *arrivesInMs = qint64(double(end - from) * 1000.0 / bytesPerSecond);
        return true;
    }

    // Moves what the link has delivered by now into the written bytes.
    void settle()
    {
        if (!linkRange)
            return;
        const double elapsedMs = double(linkClock.elapsed() - linkRange->sinceMs);
        const qint64 reach = std::min(linkRange->end, linkRange->from + qint64(elapsedMs * bytesPerSecond / 1000.0));
        if (reach > linkRange->from)
            written[linkRange->from] = std::max(written[linkRange->from], reach);
        if (reach >= linkRange->end)
            linkRange.reset();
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
    // The window the link is delivering: from, up to end, since the link's time.
    struct LinkRange {
        qint64 from;
        qint64 end;
        qint64 sinceMs;
    };
    std::optional<LinkRange> linkRange;
    QElapsedTimer linkClock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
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
