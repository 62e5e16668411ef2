/*
 * Supplies call tests with a started TDLib client over a scripted world, and with a call manager
 * whose media side and sounds only record what they are told. SetUp starts the client, then the
 * test calls make() to get its manager. From there a test pushes TDLib updates in, calls settle()
 * so that they are handled, and compares the manager's state with the requests in sent() and the
 * commands kept by the engine. Time stands still unless a test moves the clock.
 */
#pragma once

#include "call/call_manager.h"
#include "call/call_ringtone_player.h"
#include "chat/media/media_engine.h"
#include "platform/platform_exception.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A media side that records its commands.
class RecordingEngine : public CallMediaEngine {
public:
    // The number among the versions is deliberate test input: the manager has to skip entries that
    // are not text. An empty optional stands for a missing media library.
    std::optional<QVariantMap> protocol = QVariantMap{{"min", 70}, {"max", 90}, {"versions", QVariantList{"5.0.0", 3}}};
    QStringList commands;
    QList<CallReadyConfig> starts;
    QList<QByteArray> received;
    QList<ScreenSource> sources;
    // While set, every startScreenShare fails with this text. The command is recorded before the
    // throw, so a failed attempt still shows up in commands.
    std::optional<QString> shareFailure;

    QCoro::Task<std::optional<QVariantMap>> queryProtocol() override { co_return protocol; }
    void prepareCallAudio() override { commands << "prepareCallAudio"; }
    void start(const CallReadyConfig &config) override
    {
        commands << "start";
        // Configurations and received signalling have lists of their own, which keeps commands
        // short enough to compare as a whole.
        starts << config;
    }
    void stop() override { commands << "stop"; }
    void receiveSignaling(const QByteArray &data) override { received << data; }
    // Booleans are written as 1 and 0, so tests expect "setMuted 1".
    void setMuted(bool muted) override { commands << QStringLiteral("setMuted %1").arg(muted); }
    void setVideoEnabled(bool enabled, bool front) override
    {
        commands << QStringLiteral("setVideoEnabled %1 %2").arg(enabled).arg(front);
    }
    QCoro::Task<QList<ScreenSource>> listScreenSources() override { co_return sources; }
    QCoro::Task<> startScreenShare(QString sourceId) override
    {
        commands << "startScreenShare " + sourceId;
        if (shareFailure)
            throw PlatformException("call_media", *shareFailure);
        co_return;
    }
    QCoro::Task<> stopScreenShare() override
    {
        commands << "stopScreenShare";
        co_return;
    }
};

// Sounds that only count their plays.
class SilentPlayer : public MediaEnginePlayer {
public:
    QCoro::Task<> initialize() override
    {
        m_ready = true;
        co_return;
    }
    bool isInitialized() const override { return m_ready; }
    bool isPlaying() const override { return m_playing; }
    // The position stays at 0 of 3000 ms, so a sound never reaches its end by itself and plays
    // until it is paused or released.
    qint64 positionMs() const override { return 0; }
    qint64 durationMs() const override { return 3000; }
    QCoro::Task<> play() override
    {
        m_playing = true;
        co_return;
    }
    QCoro::Task<> pause() override
    {
        m_playing = false;
        co_return;
    }
    QCoro::Task<> seekTo(qint64) override { co_return; }
    void release() override { m_playing = false; }

private:
    bool m_ready = false;
    bool m_playing = false;
};

// Hands out a new silent player per request and keeps the paths, which tell a test which sound
// file was chosen.
class SilentSounds : public MediaEngine {
public:
    std::unique_ptr<MediaEnginePlayer> create(const QString &path) override
    {
        paths << path;
        return std::make_unique<SilentPlayer>();
    }
    QStringList paths;
};

// The standard world, a started client and a call manager over a recording media side.
class CallTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The world has to be loaded before the client starts, as the client's first answers and
        // updates come from it.
        fake.world().load(standardWorld());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // The folders arrive as an update, which may come after start() has finished.
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
    }
    void TearDown() override
    {
        // The manager holds a raw pointer to the client, so it goes before the shutdown.
        manager.reset();
        client->shutdown();
    }

    // Builds and starts a manager over a new RecordingEngine. With mediaPresent false the protocol
    // query yields nothing, as if no media library were installed. A second call replaces the
    // manager, and engine then points to the new recorder.
    CallManager &make(bool mediaPresent = true)
    {
        auto recording = std::make_unique<RecordingEngine>();
        if (!mediaPresent)
            recording->protocol.reset();
        // Taken before the move below, which leaves recording null.
        engine = recording.get();
        CallManager::Options options;
        options.client = client.get();
        options.engine = std::move(recording);
        options.ringtoneEngine = sounds;
        options.now = [this] { return now; };
        manager = std::make_unique<CallManager>(std::move(options));
        manager->start();
        return *manager;
    }

    void push(const QJsonObject &update) { fake.push(client->activeClientId(), update); }
    // Sends the complete call each time, so later updates of a video call must pass video again or
    // they will describe a voice call.
    void pushCall(qint64 id, bool outgoing, const QJsonObject &state, qint64 userId = world::kDana, bool video = false)
    {
        push(QJsonObject{{"@type", "updateCall"},
                         {"call",
                          QJsonObject{{"@type", "call"},
                                      {"id", id},
                                      {"unique_id", id},
                                      {"user_id", userId},
                                      {"is_outgoing", outgoing},
                                      {"is_video", video},
                                      {"state", state}}}});
    }
    static QJsonObject pending(bool received)
    {
        return QJsonObject{{"@type", "callStatePending"}, {"is_created", true}, {"is_received", received}};
    }
    // A ready state with no servers and a 256-byte key, encoded in base64 as TDLib sends bytes.
    // Passing an empty array gives an empty key field, for the case where media must not start.
    static QJsonObject ready(const QByteArray &key = QByteArray(256, 'k'))
    {
        return QJsonObject{
            {"@type", "callStateReady"},
            {"protocol", QJsonObject{{"@type", "callProtocol"}, {"library_versions", QJsonArray{"4.0.0"}}}},
            {"servers", QJsonArray{}},
            {"config", "{}"},
            {"encryption_key", QString::fromLatin1(key.toBase64())},
            {"emojis", QJsonArray{"🐱", "🚀", "🌵", "🎈", "🍋"}},
            {"allow_p2p", false},
            {"is_group_call_supported", false},
            {"custom_parameters", ""}};
    }
    static QJsonObject state(const char *type) { return QJsonObject{{"@type", type}}; }

    void settle() { settleUpdates(*client, fake); }

    QList<FakeTdRequest> sent(const QString &type) const { return fake.requestsOf(type); }

    FakeTdControl &fake = fakeTd();
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    QTemporaryDir dir;
    std::unique_ptr<TdClient> client;
    std::shared_ptr<SilentSounds> sounds = std::make_shared<SilentSounds>();
    // Owned by the manager through its options: null before make() and dangling once the manager
    // is reset.
    RecordingEngine *engine = nullptr;
    std::unique_ptr<CallManager> manager;
    // The manager reads this through a lambda on every query, so changing it mid-test moves the
    // manager's clock.
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
};
