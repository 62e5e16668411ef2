#pragma once

#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A started client over the scripted TDLib.
class TdTest : public testing::Test {
protected:
    // A fixture that overrides this must call it first, since the client does not exist before it
    // has run.
    void SetUp() override
    {
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
    }
    void TearDown() override { client->shutdown(); }

    QList<QJsonObject> sent(const QString &type) const
    {
        QList<QJsonObject> out;
        for (const FakeTdRequest &r : fake.requestsOf(type))
            out.append(r.request);
        return out;
    }

    // Waits until every request sent so far has reached the stand-in and every answer has
    // been handed back: a marker request goes last and is awaited.
    void settle()
    {
        // Only the arrival of the marker's answer matters, so an error reply to it is ignored.
        try {
            awaitTask(client->query(QJsonObject{{"@type", "getOption"}, {"name", "version"}}));
        } catch (const std::exception &) {}
        // The second pass runs what handlers queued during the first one.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Requests of the type get no answer until release().
    void hold(const QString &type)
    {
        fake.respond(type, [this](int, const QJsonObject &request) -> std::optional<QJsonObject> {
            held.append(request);
            return std::nullopt;
        });
    }
    // Answers the oldest held request first. TDLib pairs a reply with its query through @extra, so
    // the value is copied from that request. Without it the waiting query would never finish.
    void release(const QJsonObject &reply)
    {
        ASSERT_FALSE(held.isEmpty());
        QJsonObject answer = reply;
        answer.insert("@extra", held.takeFirst().value("@extra"));
        fake.push(client->activeClientId(), answer);
    }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    QList<QJsonObject> held;
};

namespace tdjson {

// The local path is empty, so the file looks known but not downloaded.
inline QJsonObject file(qint64 id, const QString &remote = {})
{
    return {{"@type", "file"},
            {"id", id},
            {"size", 100},
            {"expected_size", 100},
            {"local", QJsonObject{{"@type", "localFile"}, {"path", ""}}},
            {"remote", QJsonObject{{"@type", "remoteFile"}, {"id", remote}}}};
}

// The other ids derive from the file id: file 11 gives sticker id "110" and thumbnail file 5011,
// which lets tests predict them. Sticker and custom emoji ids are strings, the way TDLib writes
// 64-bit integers in JSON. A customEmojiId of 0 makes a regular sticker.
inline QJsonObject sticker(qint64 fileId, const QString &emoji, const char *format = "stickerFormatWebp",
                           qint64 customEmojiId = 0, const QString &remote = {})
{
    QJsonObject fullType{{"@type", customEmojiId ? "stickerFullTypeCustomEmoji" : "stickerFullTypeRegular"}};
    if (customEmojiId)
        fullType.insert("custom_emoji_id", QString::number(customEmojiId));
    return {{"@type", "sticker"},
            {"id", QString::number(fileId * 10)},
            {"set_id", "1"},
            {"width", 512},
            {"height", 512},
            {"emoji", emoji},
            {"format", QJsonObject{{"@type", format}}},
            {"full_type", fullType},
            {"thumbnail",
             QJsonObject{{"@type", "thumbnail"},
                         {"format", QJsonObject{{"@type", "thumbnailFormatWebp"}}},
                         {"width", 128},
                         {"height", 128},
                         {"file", file(fileId + 5000)}}},
            {"sticker", file(fileId, remote)}};
}

// An undefined id or title leaves the key out instead of writing null, so tests can build
// incomplete sets. An empty thumbnail is left out in the same way.
inline QJsonObject setInfo(const QJsonValue &id, const QJsonValue &title, const QJsonArray &covers = {},
                           const QJsonObject &thumbnail = {})
{
    QJsonObject set{{"@type", "stickerSetInfo"}, {"covers", covers}};
    if (!id.isUndefined())
        set.insert("id", id);
    if (!title.isUndefined())
        set.insert("title", title);
    if (!thumbnail.isEmpty())
        set.insert("thumbnail", thumbnail);
    return set;
}

} // namespace tdjson
