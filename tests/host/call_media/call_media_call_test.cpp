// A whole call through "vesk/call_media" over the scripted call-media library.
#include "call_media_fixture.h"
#include "platform/event_channel.h"

namespace {

using Names = std::vector<std::string>;

// The calls a successful start makes, in order. The three callbacks are registered before the call
// is created, both stream directions are set before the connection, and the unmute comes last. The
// test compares this with the tail of the journal, so earlier calls such as the protocol query do
// not disturb it.
const Names kStartOrder{"ntg_init",
                        "ntg_on_signaling_data",
                        "ntg_on_connection_change",
                        "ntg_on_frames",
                        "ntg_create_p2p",
                        "ntg_set_stream_sources",
                        "ntg_set_stream_sources",
                        "ntg_skip_exchange",
                        "ntg_connect_p2p",
                        "ntg_unmute"};

} // namespace

// One call runs through all the steps below, so later expectations build on earlier ones: counts
// of library calls include those of the start, and the video state before the screen share decides
// the state after it. The device journal is cleared between steps to keep its lists short.
TEST_F(CallMediaTest, AWholeCallGoesThroughTheChannel)
{
    const QVariantMap protocol = call("getProtocol").toMap();
    EXPECT_EQ(protocol.value("min"), QVariant(65));
    EXPECT_EQ(protocol.value("max"), QVariant(92));
    // A null version entry of the library is skipped.
    EXPECT_EQ(protocol.value("versions").toStringList(), QStringList({"11.0.0", "12.0.0"}));

    // Both textures exist before the start. Their ids must differ, since the test later looks up
    // and disposes each texture by its id alone.
    const qint64 remote = call("createVideoTexture", QVariantMap{{"role", "remote"}}).toLongLong();
    const qint64 local = call("createVideoTexture", QVariantMap{{"role", "local"}}).toLongLong();
    ASSERT_NE(remote, local);

    // The two records differ in what they leave out: the first has no peer tag, the second no ipv6
    // address, user name or password. A missing text must reach the library as an empty string and
    // a missing tag as no tag.
    const QVariantList servers{QVariantMap{{"id", 11},
                                           {"ipv4", "10.0.0.1"},
                                           {"ipv6", "::1"},
                                           {"port", 443},
                                           {"username", "u"},
                                           {"password", "p"},
                                           {"turn", true},
                                           {"stun", true},
                                           {"tcp", false}},
                               QVariantMap{{"id", 12},
                                           {"ipv4", "10.0.0.2"},
                                           {"port", 80},
                                           {"turn", true},
                                           {"tcp", true},
                                           {"peerTag", QByteArray("tag")}}};
    start({{"isVideo", true},
           {"p2pAllowed", false},
           {"libraryVersions", QStringList{"11.0.0"}},
           {"servers", servers},
           {"config", "{}"},
           {"customParameters", "{}"}});
    EXPECT_EQ(lastCalls(kStartOrder.size()), kStartOrder);
    const auto sources = calls("ntg_set_stream_sources");
    ASSERT_EQ(sources.size(), 2u);
    // Mode 0 carries what this side sends, the microphone at 48000 Hz mono and, as isVideo is set,
    // video of 1280x720 at 30 frames. The mode 1 call that follows describes no video, even in a
    // video call.
    EXPECT_EQ(sources[0].mode, 0);
    EXPECT_TRUE(sources[0].withVideo);
    EXPECT_EQ(std::tuple(sources[0].videoWidth, sources[0].videoHeight, sources[0].videoFps),
              std::tuple(1280, 720, 30));
    EXPECT_EQ(std::tuple(sources[0].audioRate, sources[0].audioChannels), std::tuple(48000, 1));
    EXPECT_EQ(sources[1].mode, 1);
    EXPECT_FALSE(sources[1].withVideo);
    // The map given to start() above names no call id, key or direction, so 77, "k3y" and outgoing
    // are the fixture's own values.
    const FakeCallRecord exchange = calls("ntg_skip_exchange").at(0);
    EXPECT_EQ(exchange.call, 77);
    EXPECT_EQ(exchange.bytes, "k3y");
    EXPECT_TRUE(exchange.outgoing);
    const FakeCallRecord connect = calls("ntg_connect_p2p").at(0);
    EXPECT_FALSE(connect.p2pAllowed);
    EXPECT_EQ(connect.versions, Names{"11.0.0"});
    ASSERT_EQ(connect.servers.size(), 2u);
    EXPECT_EQ(connect.servers[0].password, "p");
    EXPECT_FALSE(connect.servers[0].hasTag);
    EXPECT_EQ(connect.servers[1].ipv6, "");
    EXPECT_EQ(connect.servers[1].tag, "tag");
    EXPECT_TRUE(connect.servers[1].tcp);
    EXPECT_EQ(devices->journal.entries(), QStringList({"audio start 48000/1", "camera start front"}));

    // Signalling both ways, and the connection state.
    fakeCallMedia().sendSignaling("offer");
    fakeCallMedia().sendConnectionState(1);
    // Events are delivered later, so the test has to wait. The signalling data was sent before the
    // state, which is why its event is expected without a wait of its own once the state has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return eventsOf("state").size() == 1; }));
    ASSERT_EQ(eventsOf("signaling").size(), 1);
    EXPECT_EQ(eventsOf("signaling")[0].value("data"), QVariant(QByteArray("offer")));
    EXPECT_EQ(eventsOf("state")[0].value("state"), QVariant("CONNECTED"));
    EXPECT_FALSE(call("receiveSignaling", QByteArray("answer")).isValid());
    EXPECT_EQ(calls("ntg_send_signaling_data").at(0).bytes, "answer");

    // Mute goes to the device and the library.
    devices->journal.clear();
    call("setMuted", true);
    call("setMuted", false);
    EXPECT_EQ(devices->journal.entries(), QStringList({"audio mute", "audio unmute"}));
    EXPECT_EQ(calls("ntg_mute").size(), 1u);
    // One unmute comes from the start and one from setMuted(false), while the mute has no
    // counterpart in the start.
    EXPECT_EQ(calls("ntg_unmute").size(), 2u);

    // Media both ways: remote video and audio, camera and microphone.
    fakeCallMedia().sendVideoFrame(640, 360, 90);
    fakeCallMedia().sendVideoFrame(640, 360, 90);
    // Three frames in one batch: a normal one of 960 bytes, an empty one, and one of a single
    // byte, which is less than a 16-bit sample.
    fakeCallMedia().sendAudioFrames({std::string(960, '\1'), std::string(), std::string(1, '\2')});
    ASSERT_TRUE(devices->camera);
    devices->camera->frame(1280, 720, 5000);
    devices->lastAudio()->capture(QByteArray(960, '\3'), 5010);
    // Waits for the microphone frame at the library and for one size event from each texture. The
    // camera frame goes to the library on its own schedule and gets a separate wait below.
    ASSERT_TRUE(waitUntil([&] { return frames(0).size() == 1 && eventsOf("videoSize").size() == 2; }));
    EXPECT_EQ(devices->texture(remote)->updates(), 2);
    EXPECT_EQ(devices->texture(remote)->rotation(), 90);
    EXPECT_EQ(devices->texture(local)->updates(), 1);
    // One size event a texture: the second remote frame kept its size.
    const QVariantMap remoteSize{{"type", "videoSize"}, {"role", "remote"}, {"width", 640}, {"height", 360}};
    const QVariantMap localSize{{"type", "videoSize"}, {"role", "local"}, {"width", 1280}, {"height", 720}};
    EXPECT_EQ(eventsOf("videoSize"), QList<QVariantMap>({remoteSize, localSize}));
    // An empty remote audio frame is skipped, a one-byte frame is played.
    EXPECT_EQ(devices->lastAudio()->played(), std::vector<size_t>({960, 1}));
    // The capture time given by the device must arrive unchanged: 5010 for the microphone here,
    // 5000 for the camera below.
    EXPECT_EQ(frames(0).at(0).captureMs, 5010);
    EXPECT_EQ(frames(0).at(0).length, 960u);
    ASSERT_TRUE(waitUntil([&] { return frames(2).size() == 1; }));
    // The camera frame is passed on whole in I420, with one byte of luma a pixel and two
    // quarter-size chroma planes: 1280 x 720 x 1.5 = 1382400 bytes.
    EXPECT_EQ(frames(2).at(0).length, size_t(i420Frame(1280, 720).size()));
    EXPECT_EQ(frames(2).at(0).captureMs, 5000);

    // Video off, camera switch, then a screen share and its end.
    devices->journal.clear();
    // Turning video off first matters for the end of the share: stopScreenShare has to return to
    // the state before it, which is now "no video", not to the camera the call started with.
    call("setVideoEnabled", QVariantMap{{"enabled", false}});
    call("switchCamera");
    // Neither call's answer is checked, so the test lets outstanding work finish before it reads
    // the last stream sources.
    settle();
    EXPECT_EQ(calls("ntg_set_stream_sources").back().withVideo, false);
    EXPECT_FALSE(call("startScreenShare", QVariantMap{{"sourceId", "display:1"}}).isValid());
    EXPECT_EQ(calls("ntg_set_stream_sources").back().withVideo, true);
    // Shared screen frames take the camera's path: they arrive as stream 2, so the count there
    // grows from 1 to 2.
    devices->screen->frame(1280, 720, 6000);
    ASSERT_TRUE(waitUntil([&] { return frames(2).size() == 2; }));
    EXPECT_EQ(frames(2).back().captureMs, 6000);
    EXPECT_FALSE(call("stopScreenShare").isValid());
    EXPECT_EQ(calls("ntg_set_stream_sources").back().withVideo, false);
    // The second "camera stop" comes from starting the share, which stops the camera even though
    // it is already off. No "camera start" follows the share, because video was disabled before
    // it.
    EXPECT_EQ(devices->journal.entries(),
              QStringList({"camera stop", "camera switch", "camera stop", "screen start display:1", "screen stop"}));

    // The app disposes its textures; the stop ends the devices and the instance.
    devices->journal.clear();
    call("disposeVideoTexture", QVariantMap{{"textureId", local}});
    call("disposeVideoTexture", QVariantMap{{"textureId", remote}});
    EXPECT_FALSE(call("stop").isValid());
    settle();
    EXPECT_EQ(fakeCallMedia().liveInstances(), 0);
    // The instance is stopped before it is destroyed, and nothing else is asked of the library
    // after that.
    EXPECT_EQ(lastCalls(2), Names({"ntg_stop", "ntg_destroy"}));
    // The stop goes through screen, camera and audio in this order, and also tells the devices
    // that are already off. A device therefore has to accept a stop while it isn't running.
    EXPECT_EQ(
        devices->journal.entries(),
        QStringList({QStringLiteral("texture dispose %1").arg(local), QStringLiteral("texture dispose %1").arg(remote),
                     "screen stop", "camera stop", "audio stop"}));
}

// The start gets no arguments at all here, not even the fixture's usual configuration. Missing
// values become call id 0, an empty key, an incoming audio call, peer to peer allowed, and no
// servers or versions.
TEST_F(CallMediaTest, AStartWithoutConfigurationRunsOnDefaults)
{
    ASSERT_FALSE(failure("start"));
    const FakeCallRecord exchange = calls("ntg_skip_exchange").at(0);
    EXPECT_EQ(exchange.call, 0);
    EXPECT_EQ(exchange.length, 0u);
    EXPECT_FALSE(exchange.outgoing);
    const FakeCallRecord connect = calls("ntg_connect_p2p").at(0);
    EXPECT_TRUE(connect.p2pAllowed);
    EXPECT_TRUE(connect.servers.empty());
    EXPECT_TRUE(connect.versions.empty());
    EXPECT_FALSE(calls("ntg_set_stream_sources").at(0).withVideo);
}

TEST_F(CallMediaTest, ServerRecordsKeepTheirOwnValues)
{
    QVariantList servers;
    // Each of the six servers has texts of its own, so a record whose strings were shared with or
    // overwritten by another one would show up in the comparison below.
    for (int i = 0; i < 6; ++i) {
        servers << QVariantMap{{"id", 100 + i},
                               {"ipv4", QStringLiteral("10.0.0.%1").arg(i)},
                               {"username", QStringLiteral("user%1").arg(i)},
                               {"password", QStringLiteral("secret%1").arg(i)}};
    }
    // Port truncation and the peer tag's forms.
    servers << QVariantMap{{"id", 7}, {"port", 70000}} // no tag
            << QVariantMap{{"id", 8}, {"peerTag", "not bytes"}} // a text is no tag
            << QVariantMap{{"id", 9}, {"peerTag", QByteArray()}} // an empty tag is none
            << QVariantMap{{"id", QVariant::fromValue<qulonglong>(~0ull)}, {"peerTag", QByteArray("\0t", 2)}};
    // The number 5 between two texts tests a version entry of the wrong type: it must keep its
    // place in the list, so that the others do not move.
    start({{"servers", servers}, {"libraryVersions", QVariantList{"1.0", 5, "2.0"}}});
    const FakeCallRecord connect = calls("ntg_connect_p2p").at(0);
    // Six servers from the loop and four edge cases. None is dropped, not even those without an
    // address.
    ASSERT_EQ(connect.servers.size(), 10u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(connect.servers[i].id, uint64_t(100 + i));
        EXPECT_EQ(connect.servers[i].ipv4, QStringLiteral("10.0.0.%1").arg(i).toStdString());
        EXPECT_EQ(connect.servers[i].username, QStringLiteral("user%1").arg(i).toStdString());
        EXPECT_EQ(connect.servers[i].password, QStringLiteral("secret%1").arg(i).toStdString());
    }
    // The port is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(connect.servers[6].port, 4464);
    EXPECT_EQ(connect.servers[6].ipv4, "");
    for (int i : {6, 7, 8})
        EXPECT_FALSE(connect.servers[i].hasTag) << i;
    // An id with all 64 bits set must survive the trip through QVariant without being read as
    // signed or rounded.
    EXPECT_EQ(connect.servers[9].id, ~0ull);
    // The tag starts with a zero byte, so it arrives whole only if its length of 2 travels with
    // it. Read as a C string it would be empty.
    EXPECT_EQ(connect.servers[9].tag, std::string("\0t", 2));
    // A version that is not text goes as an empty one.
    EXPECT_EQ(connect.versions, Names({"1.0", "", "2.0"}));
}

TEST_F(CallMediaTest, TheKeyAndServerPasswordsAreNeverLogged)
{
    // Created before the start, so that the messages of the start itself are covered too.
    CallMediaLog log;
    start({{"encryptionKey", QByteArray("KEYBYTES")},
           {"servers", QVariantList{QVariantMap{{"id", 1}, {"username", "turnuser"}, {"password", "turnpass"}}}}});
    call("stop");
    // Finding the call id proves that log lines were captured. Without this check, the missing
    // secrets below would also pass on an empty log.
    EXPECT_FALSE(log.matching("call 77").isEmpty());
    for (const char *secret : {"KEYBYTES", "turnpass"})
        EXPECT_TRUE(log.matching(secret).isEmpty()) << secret;
}

TEST_F(CallMediaTest, StopTwiceMakesNoSecondLibraryCall)
{
    start();
    call("stop");
    // The whole journal is counted, not just the stops, so a second stop may not make a call of
    // any other kind either.
    const size_t after = fakeCallMedia().journal().size();
    call("stop");
    EXPECT_EQ(fakeCallMedia().journal().size(), after);
}

TEST_F(CallMediaTest, ASecondStartEndsTheFirstCall)
{
    start({{"callId", 1}});
    // Started without a stop in between. The plug-in has to end the running call itself, which the
    // destroyed handle proves: it is the one from the first ntg_init.
    start({{"callId", 2}});
    const auto destroyed = calls("ntg_destroy");
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].handle, calls("ntg_init").at(0).handle);
    EXPECT_EQ(fakeCallMedia().liveInstances(), 1);
    EXPECT_EQ(calls("ntg_create_p2p").back().call, 2);
}

TEST_F(CallMediaTest, TheHostsPlugInSpeaksThroughTheChannelRegistry)
{
    // The library path setting picks the scripted library for the host's one plug-in.
    qputenv("VESK_CALL_MEDIA_LIBRARY", fakeCallMediaPath().toUtf8());
    EXPECT_EQ(CallMediaLibrary::configuredPath(), fakeCallMediaPath());
    CallMediaPlugin::registerChannel(devices);
    EventChannel stream(CallMediaPlugin::kEvents);
    QList<QVariant> received;
    QObject::connect(&stream, &EventChannel::event, [&](const QVariant &event) { received << event; });
    start();
    // Cleared only after the start, because the library is opened at its first use and not at the
    // registration. Later tests in this process then don't inherit the path.
    qunsetenv("VESK_CALL_MEDIA_LIBRARY");
    fakeCallMedia().sendConnectionState(3);
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received[0].toMap(), QVariantMap({{"type", "state"}, {"state", "FAILED"}}));
    // The fixture's own plug-in heard nothing: it is not the registered one.
    EXPECT_TRUE(events.isEmpty());
    // Reaches the registered plug-in through the channel, so the call started above does not
    // outlive the test.
    call("stop");
}

TEST_F(CallMediaTest, TheLibraryOpensAtItsFirstUse)
{
    // Shared with the opener, so the counter lives as long as the plug-in keeps the lambda, and
    // atomic, so the count is right whichever thread opens the library.
    auto opened = std::make_shared<std::atomic<int>>(0);
    plugin = CallMediaPlugin::create(
        [opened] {
            ++*opened;
            return CallMediaLibrary::open(fakeCallMediaPath());
        },
        devices);
    // Takes the place of the fixture's plug-in on the channel, so the calls below go to the one
    // with the counting opener.
    ChannelRegistry::shared().setHostHandler(CallMediaPlugin::kName, plugin->handler());
    call("createVideoTexture");
    call("prepareCallAudio");
    call("setMuted", true);
    call("receiveSignaling", QByteArray("x"));
    call("stop");
    // With no call running, none of the five methods above needs the library, not even setMuted or
    // stop.
    EXPECT_EQ(*opened, 0);
    call("getProtocol");
    start();
    call("stop");
    // The query, the start and the stop share the library that the query opened.
    EXPECT_EQ(*opened, 1);
}
