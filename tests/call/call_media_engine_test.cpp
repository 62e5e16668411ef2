// The media engine over the host's call-media channel: the commands and their arguments,
// the server maps, the events and the video sizes, against a host of the test's own.
#include "call/call_media_engine.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "support/await_task.h"
#include "support/test_wait.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The host's end of "vesk/call_media": records every call and answers as the test says.
struct FakeHost {
    // Holds the calls in the order the host received them, so tests can pick one by index once
    // they have waited for it to arrive.
    QList<MethodCall> calls;
    // The handler looks this up on each call, so a test can swap it halfway through. It may throw:
    // the exception then leaves the coroutine and reaches the engine as a failed host call. The
    // default answers with an invalid QVariant.
    std::function<QVariant(const MethodCall &)> answer = [](const MethodCall &) { return QVariant(); };

    FakeHost()
    {
        // The registry is shared by the whole process and the handler captures this, so the object
        // must stay in place until its destructor clears the registry.
        ChannelRegistry::shared().setHostHandler(QString::fromLatin1(TgcallsMediaEngine::kChannel),
                                                 [this](MethodCall call) -> QCoro::Task<QVariant> {
                                                     calls << call;
                                                     co_return answer(call);
                                                 });
    }
    ~FakeHost() { ChannelRegistry::shared().clear(); }
    QStringList methods() const
    {
        QStringList out;
        for (const MethodCall &call : calls)
            out << call.method;
        return out;
    }
};

// Sends an event as the host would. The tests check the outcome straight after this call, without
// waiting, so they rely on delivery being synchronous.
void publish(const QVariantMap &event)
{
    ChannelRegistry::shared().publishEvent(QString::fromLatin1(TgcallsMediaEngine::kEvents), event);
}

// The id is a QJsonValue so that a test can pass a number, text or null. An empty type leaves the
// "type" key out altogether instead of sending an empty object.
QJsonObject server(const QJsonValue &id, const QJsonObject &type)
{
    QJsonObject s{
        {"@type", "callServer"}, {"id", id}, {"ip_address", "10.0.0.1"}, {"ipv6_address", "::1"}, {"port", 443}};
    if (!type.isEmpty())
        s.insert("type", type);
    return s;
}

} // namespace

TEST(CallMediaEngine, CommandsGoToTheHostWithTheirArguments)
{
    FakeHost host;
    TgcallsMediaEngine engine;
    engine.prepareCallAudio();
    engine.setMuted(true);
    engine.setVideoEnabled(true, false);
    engine.receiveSignaling(QByteArray("\x01\x02", 2));
    engine.stop();
    // The host may see the commands only after the engine's methods have returned, hence the wait.
    // The exact count also guards the indexing below.
    ASSERT_TRUE(waitUntil([&] { return host.calls.size() == 5; }));
    EXPECT_EQ(host.methods(),
              (QStringList{"prepareCallAudio", "setMuted", "setVideoEnabled", "receiveSignaling", "stop"}));
    EXPECT_EQ(host.calls[1].arguments, QVariant(true)) << "the bare boolean";
    // A command with two values travels as a map with named keys, while a command with one value
    // travels bare.
    EXPECT_EQ(host.calls[2].arguments.toMap(), (QVariantMap{{"enabled", true}, {"front", false}}));
    EXPECT_EQ(host.calls[3].arguments.typeId(), QMetaType::QByteArray) << "the bare bytes, not a map";
}

TEST(CallMediaEngine, StartSendsTheConfigAndReportsItsFailure)
{
    FakeHost host;
    host.answer = [](const MethodCall &call) -> QVariant {
        // Only start fails. The second argument of the exception is the text that has to come out
        // of onError unchanged.
        if (call.method == u"start")
            throw PlatformException("call_media", "microphone unavailable");
        return {};
    };
    TgcallsMediaEngine engine;
    QStringList errors;
    engine.onError = [&](const QString &text) { errors << text; };
    CallReadyConfig config;
    config.callId = 7;
    config.encryptionKey = QByteArray(256, 'k');
    config.libraryVersions = {"4.0.0"};
    config.isOutgoing = true;
    // The id "100" is text but parses as a number, so that server stays. The other id does not
    // parse, so one of the two servers reaches the host.
    config.servers = QJsonArray{server("100", {}), server("not a number", {})};
    engine.start(config);
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{"microphone unavailable"});
    // value(0) gives an empty call if nothing was recorded, so the checks below would fail instead
    // of reading out of range.
    const QVariantMap sent = host.calls.value(0).arguments.toMap().value("config").toMap();
    EXPECT_EQ(sent.value("callId").toLongLong(), 7);
    EXPECT_EQ(sent.value("encryptionKey").toByteArray().size(), 256);
    // The test never sets this field, so the check pins what is sent by default.
    EXPECT_TRUE(sent.value("p2pAllowed").toBool());
    EXPECT_EQ(sent.value("libraryVersions").toList(), QVariantList{"4.0.0"});
    EXPECT_EQ(sent.value("servers").toList().size(), 1) << "the server whose id is no number is left out";
}

TEST(CallMediaEngine, ServerMaps)
{
    const QJsonObject webrtc{{"@type", "callServerTypeWebrtc"},
                             {"username", "u"},
                             {"password", "p"},
                             {"supports_turn", true},
                             {"supports_stun", true}};
    const auto w = TgcallsMediaEngine::normalizeServer(server(12, webrtc));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->value("id").toLongLong(), 12);
    EXPECT_EQ(w->value("username").toString(), "u");
    EXPECT_TRUE(w->value("turn").toBool());
    EXPECT_TRUE(w->value("stun").toBool());
    EXPECT_FALSE(w->value("tcp").toBool());
    EXPECT_FALSE(w->value("peerTag").isValid()) << "a WebRTC server carries no peer tag";

    // The peer tag is Base64 text in the JSON and must arrive as raw bytes: "AAEC" becomes 00 01
    // 02. The expected array needs its explicit length, because its first byte is zero and would
    // end a C string.
    const QJsonObject relayTag{{"@type", "callServerTypeTelegramReflector"}, {"peer_tag", "AAEC"}, {"is_tcp", true}};
    const auto r = TgcallsMediaEngine::normalizeServer(server("9223372036854775807", relayTag));
    ASSERT_TRUE(r);
    // The largest signed 64-bit value. A JSON number held as a double is exact only up to 2^53, so
    // an id of this size survives only as text.
    EXPECT_EQ(r->value("id").toLongLong(), 9223372036854775807LL) << "64-bit ids come as text";
    EXPECT_EQ(r->value("peerTag").toByteArray(), QByteArray("\x00\x01\x02", 3));
    EXPECT_TRUE(r->value("tcp").toBool());
    // The reflector's JSON has no supports_turn, so the engine itself sets turn for this type.
    EXPECT_TRUE(r->value("turn").toBool());
    EXPECT_EQ(r->value("password").toString(), QString());

    const QJsonObject relayEmpty{{"@type", "callServerTypeTelegramReflector"}, {"peer_tag", ""}};
    // An empty tag leaves the key out, but the server itself is still accepted because its id is
    // valid.
    EXPECT_FALSE(TgcallsMediaEngine::normalizeServer(server(3, relayEmpty))->value("peerTag").isValid());
    EXPECT_FALSE(TgcallsMediaEngine::normalizeServer(server("x1", relayEmpty)));
    // A null id is refused in the same way as text that is no number: the result is empty, not a
    // map with id 0.
    EXPECT_FALSE(TgcallsMediaEngine::normalizeServer(server(QJsonValue(), relayEmpty)));
}

TEST(CallMediaEngine, EventsReachTheirCallbacksAndSizesChangeOnlyWhenReal)
{
    FakeHost host;
    TgcallsMediaEngine engine;
    QList<QByteArray> signaling;
    QStringList errors;
    engine.onSignaling = [&](const QByteArray &data) { signaling << data; };
    engine.onError = [&](const QString &text) { errors << text; };
    publish({{"type", "signaling"}, {"data", QByteArray("abc")}});
    // The data must really be a byte array. Text is dropped and not converted, so the signaling
    // list below still has one entry.
    publish({{"type", "signaling"}, {"data", QString("not bytes")}});
    publish({{"type", "state"}, {"state", "CONNECTED"}});
    // An error event without a text still reaches onError, with the fallback "media error".
    publish({{"type", "error"}});
    EXPECT_EQ(signaling, QList<QByteArray>{"abc"});
    EXPECT_EQ(errors, QStringList{"media error"});

    // The sizes are static, shared by all engines and not tied to this one, so the spy counts
    // changes from here on.
    CallVideoSize &remote = TgcallsMediaEngine::remoteVideoSize();
    QSignalSpy changes(&remote, &CallVideoSize::changed);
    // A size needs both sides above zero and a known role. A zero width and the role "sideways"
    // each fail one of these rules, and neither may notify.
    publish({{"type", "videoSize"}, {"role", "remote"}, {"width", 0}, {"height", 720}});
    publish({{"type", "videoSize"}, {"role", "sideways"}, {"width", 640}, {"height", 480}});
    EXPECT_EQ(changes.count(), 0);
    publish({{"type", "videoSize"}, {"role", "remote"}, {"width", 1280}, {"height", 720}});
    publish({{"type", "videoSize"}, {"role", "remote"}, {"width", 1280}, {"height", 720}});
    EXPECT_EQ(changes.count(), 1) << "two identical sizes notify once";
    EXPECT_EQ(remote.size(), QSizeF(1280, 720));

    // From here every host call throws. The checks follow stop() without a wait, so the sizes have
    // to be cleared before it returns, whatever the host answers.
    host.answer = [](const MethodCall &) -> QVariant { throw PlatformException("call_media", "no call"); };
    publish({{"type", "videoSize"}, {"role", "local"}, {"width", 320}, {"height", 240}});
    engine.stop();
    EXPECT_FALSE(remote.known()) << "stop clears the sizes even when the host fails";
    EXPECT_FALSE(TgcallsMediaEngine::localVideoSize().known());
}

TEST(CallMediaEngine, ScreenSourcesAndTextures)
{
    FakeHost host;
    TgcallsMediaEngine engine;
    host.answer = [](const MethodCall &call) -> QVariant {
        // Four entries, of which two are usable: the bare 5 is no map and the third has no id. The
        // number 42 is accepted as an id and turned into text, while the text "yes" does not count
        // as true for isDisplay.
        if (call.method == u"listScreenSources")
            return QVariantList{QVariantMap{{"id", "d1"}, {"name", "Screen 1"}, {"isDisplay", true}}, QVariant(5),
                                QVariantMap{{"name", "no id"}},
                                QVariantMap{{"id", 42}, {"name", "Editor"}, {"isDisplay", "yes"}}};
        if (call.method == u"createVideoTexture")
            return QVariant(qint64(17));
        if (call.method == u"startScreenShare")
            throw PlatformException("call_media", "call not started");
        return {};
    };
    const QList<ScreenSource> sources = awaitTask(engine.listScreenSources());
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].id, "d1");
    EXPECT_TRUE(sources[0].isDisplay);
    EXPECT_EQ(sources[1].id, "42");
    EXPECT_FALSE(sources[1].isDisplay) << "only a real true is a display";
    EXPECT_TRUE(TgcallsMediaEngine::screenSources(QVariant()).isEmpty());

    EXPECT_EQ(awaitTask(TgcallsMediaEngine::createVideoTexture("local")), std::optional<qint64>(17));
    EXPECT_EQ(host.calls.last().arguments.toMap(), (QVariantMap{{"role", "local"}}));
    // Starting a share passes the host's exception on to the caller, unlike the queries below.
    EXPECT_THROW(awaitTask(engine.startScreenShare("d1")), PlatformException);

    // When the host fails, the three queries return an empty result instead of throwing: no
    // sources, no texture, no protocol.
    host.answer = [](const MethodCall &) -> QVariant { throw PlatformException("call_media", "denied"); };
    EXPECT_TRUE(awaitTask(engine.listScreenSources()).isEmpty());
    EXPECT_EQ(awaitTask(TgcallsMediaEngine::createVideoTexture("remote")), std::nullopt);
    EXPECT_EQ(awaitTask(engine.queryProtocol()), std::nullopt);
}
