// One call across the whole stack: the call manager and its media engine over the in-process
// channel, the host's call-media plug-in over the scripted call-media library and recording
// devices (textures from the desktop devices' plug-in), and the scripted world's call
// requests.
#include "call_fixture.h"

#include "call/call_video_view.h"
#include "call_media_bridge.h"
#include "call_media_channel.h"
#include "call_media_devices_plugin.h"
#include "fake_call_devices.h"
#include "fake_call_media_control.h"
#include "l10n/app_strings.h"
#include "platform/channel_registry.h"
#include "platform/video_texture_registry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <dlfcn.h>

namespace {

// Gives the tests the control side of the scripted library, loaded once per process and kept open.
// connect() is given the same path, so the journal read through this control holds the calls the
// plug-in makes.
FakeCallMediaControl &fakeCallMedia()
{
    static FakeCallMediaControl *control = [] {
        void *handle = dlopen(VESK_FAKE_CALL_MEDIA_PATH, RTLD_NOW | RTLD_LOCAL);
        // Throwing here leaves the static uninitialised, so the next caller tries the load again
        // instead of using a null control.
        if (!handle)
            throw std::runtime_error(std::string("cannot load the scripted call-media library: ") + dlerror());
        auto fn = reinterpret_cast<FakeCallMediaControl *(*)()>(dlsym(handle, VESK_FAKE_CALL_MEDIA_CONTROL));
        return fn();
    }();
    return *control;
}

// The recording devices, with the desktop's real video textures.
class RecordingDevicesWithTextures final : public CallMediaDevices {
public:
    explicit RecordingDevicesWithTextures(std::shared_ptr<FakeCallDevices> devices)
        : recorded(std::move(devices)),
          m_desktop(desktopCallMediaDevices())
    {}
    void requestMicrophoneAccess(std::function<void(bool)> done) override
    {
        recorded->requestMicrophoneAccess(std::move(done));
    }
    std::shared_ptr<CallAudioDevice> createAudioDevice() override { return recorded->createAudioDevice(); }
    std::unique_ptr<CallCameraSource> createCamera() override { return recorded->createCamera(); }
    std::unique_ptr<CallScreenSource> createScreenCapture() override { return recorded->createScreenCapture(); }
    void listScreenSources(std::function<void(QString, QList<CallScreenSourceInfo>)> done) override
    {
        recorded->listScreenSources(std::move(done));
    }
    // Textures are the one part not faked: frames have to land in VideoTextureRegistry, where the
    // test reads their size and pixels.
    std::shared_ptr<CallTextureSink> createTexture() override { return m_desktop->createTexture(); }

    // Shared with the fixture, so the test sees in the same journal what the plug-in did to the
    // devices.
    const std::shared_ptr<FakeCallDevices> recorded;

private:
    const std::shared_ptr<CallMediaDevices> m_desktop;
};

// Reduces the records to their names, so that a call order can be compared with a plain list.
std::vector<std::string> functions(const std::vector<FakeCallRecord> &records)
{
    std::vector<std::string> names;
    for (const FakeCallRecord &r : records)
        names.push_back(r.function);
    return names;
}

} // namespace

// Runs the manager over the real engine and plug-in instead of RecordingEngine. Tests call
// connect() in place of make(), so the inherited engine pointer stays null here and must not be
// used.
class CallEndToEndTest : public CallTest {
protected:
    void SetUp() override
    {
        CallTest::SetUp();
        // The control outlives each test, so journal entries from an earlier one would otherwise
        // be counted in this one.
        fakeCallMedia().reset();
        devices = std::make_shared<FakeCallDevices>();
    }
    // The host's plug-in over the library at the path, and the app's call manager over it.
    void connect(const QString &libraryPath, std::shared_ptr<CallMediaDevices> hostDevices)
    {
        plugin = CallMediaPlugin::create(CallMediaLibrary::open(libraryPath), std::move(hostDevices));
        // The handler and the event route are set up before the engine is built and the manager
        // starts, so that what those send over the channel finds the plug-in.
        ChannelRegistry::shared().setHostHandler(CallMediaPlugin::kName, plugin->handler());
        plugin->onListen(
            [](const QVariantMap &event) { ChannelRegistry::shared().publishEvent(CallMediaPlugin::kEvents, event); });
        CallManager::Options options;
        options.client = client.get();
        options.engine = std::make_unique<TgcallsMediaEngine>();
        options.ringtoneEngine = sounds;
        options.now = [this] { return now; };
        manager = std::make_unique<CallManager>(std::move(options));
        manager->start();
    }
    void TearDown() override
    {
        // The manager goes first, while the plug-in and its channel still exist for its engine.
        // The base TearDown comes last because it shuts down the client, which the manager was
        // given as a raw pointer.
        manager.reset();
        plugin.reset();
        ChannelRegistry::shared().clear();
        // Contexts may be released after the plug-in is gone, so the test allows ten seconds for
        // them before it checks that no library instance is left.
        EXPECT_TRUE(waitUntil([] { return CallMediaBridge::liveContexts() == 0; }, 10000));
        EXPECT_EQ(fakeCallMedia().liveInstances(), 0);
        fakeCallMedia().reset();
        CallTest::TearDown();
    }

    // Copies the matching records in journal order: at(0) is the first such call and back() the
    // latest. Since it is a copy, call it again inside a wait to see new entries.
    std::vector<FakeCallRecord> library(const std::string &function) const
    {
        std::vector<FakeCallRecord> found;
        for (const FakeCallRecord &r : fakeCallMedia().journal()) {
            if (r.function == function)
                found.push_back(r);
        }
        return found;
    }
    bool journalHas(const QString &entry) const { return devices->journal.entries().contains(entry); }

    std::shared_ptr<FakeCallDevices> devices;
    std::shared_ptr<CallMediaPlugin> plugin;
};

TEST_F(CallEndToEndTest, AnOutgoingCallRingsConnectsCarriesMediaAndHangsUp)
{
    connect(QStringLiteral(VESK_FAKE_CALL_MEDIA_PATH), std::make_shared<RecordingDevicesWithTextures>(devices));
    CallManager &calls = *manager;
    ASSERT_TRUE(waitUntil([&] { return calls.mediaReady(); }));
    EXPECT_EQ(calls.libraryVersions(), QStringList({"11.0.0", "12.0.0"})) << "the library's own versions";

    calls.startCall(world::kDana, false);
    EXPECT_EQ(calls.phase(), CallPhase::Requesting);
    ASSERT_TRUE(waitUntil([&] { return !sent("createCall").isEmpty(); }));
    // 92 comes from the scripted library. RecordingEngine reports 90, so this value shows that the
    // protocol really crossed the channel.
    EXPECT_EQ(sent("createCall").first().request.value("protocol").toObject().value("max_layer").toInt(), 92);
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::RingingOutgoing; }, 10000));
    EXPECT_EQ(calls.ringtone().playing(), "outgoing");
    EXPECT_EQ(fakeCallMedia().liveInstances(), 0) << "no media before the call is ready";
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::Active; }, 10000));
    // Kept now because the checks after the hang-up still need the id, when the manager no longer
    // has a call.
    const qint64 id = calls.callId();
    ASSERT_NE(id, 0);

    // The media started with the call's key and servers, in the library's call order.
    ASSERT_TRUE(waitUntil([&] { return !library("ntg_connect_p2p").empty(); }));
    // Only the first ten names are compared, as later calls may already be in the journal. The
    // wait for ntg_connect_p2p above makes sure that these ten are there.
    const std::vector<std::string> order = functions(fakeCallMedia().journal());
    const std::vector<std::string> expected{
        "ntg_get_protocol",  "ntg_init",       "ntg_on_signaling_data",  "ntg_on_connection_change",
        "ntg_on_frames",     "ntg_create_p2p", "ntg_set_stream_sources", "ntg_set_stream_sources",
        "ntg_skip_exchange", "ntg_connect_p2p"};
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + qsizetype(expected.size())), expected);
    const FakeCallRecord exchange = library("ntg_skip_exchange").at(0);
    EXPECT_EQ(exchange.call, id);
    ASSERT_EQ(exchange.length, 256u);
    // Each key byte depends on the call id and its position, modulo 256. With id 1 the key begins
    // 1, 8, 15, and byte 37 is 260 & 0xff = 4. A shifted, cut or foreign key therefore fails at a
    // named byte.
    for (size_t i = 0; i < exchange.bytes.size(); ++i)
        ASSERT_EQ(uint8_t(exchange.bytes[i]), uint8_t((id + qint64(i) * 7) & 0xff)) << "key byte " << i;
    EXPECT_TRUE(exchange.outgoing);
    const FakeCallRecord connect = library("ntg_connect_p2p").at(0);
    EXPECT_TRUE(connect.p2pAllowed);
    ASSERT_EQ(connect.servers.size(), 1u);
    // The server id is ten times the call id, which ties the server to this call.
    EXPECT_EQ(connect.servers[0].id, uint64_t(id * 10));
    EXPECT_EQ(connect.servers[0].ipv4, "127.0.0.1");
    EXPECT_EQ(connect.servers[0].port, 3478);
    // The length is given because the tag begins with a zero byte; as a plain C string it would
    // compare as empty.
    EXPECT_EQ(connect.servers[0].tag, std::string("\x00\x01\x02\x03", 4));
    ASSERT_TRUE(waitUntil([&] { return journalHas("audio start 48000/1"); }));

    // Signalling both ways.
    fakeCallMedia().sendSignaling(std::string("\x05\x06", 2));
    ASSERT_TRUE(waitUntil([&] { return !sent("sendCallSignalingData").isEmpty(); }));
    const QJsonObject relayed = sent("sendCallSignalingData").first().request;
    EXPECT_EQ(relayed.value("call_id").toInteger(), id);
    EXPECT_EQ(relayed.value("data").toString(), "BQY=");
    push(QJsonObject{{"@type", "updateNewCallSignalingData"}, {"call_id", id}, {"data", "BwgJ"}});
    settle();
    ASSERT_TRUE(waitUntil([&] { return !library("ntg_send_signaling_data").empty(); }));
    EXPECT_EQ(library("ntg_send_signaling_data").at(0).bytes, "\x07\x08\x09");

    // Mute, camera and screen sharing reach the library and the devices.
    calls.toggleMute();
    // One toggle has to reach two places, the library and the audio device, so both are waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return !library("ntg_mute").empty() && journalHas("audio mute"); }));
    calls.toggleMute();
    ASSERT_TRUE(waitUntil([&] { return journalHas("audio unmute"); }));
    calls.enableVideo(true);
    ASSERT_TRUE(waitUntil([&] { return journalHas("camera start front"); }));
    // ntg_set_stream_sources was already called twice while connecting, so only the latest record
    // tells whether the camera is on.
    EXPECT_TRUE(library("ntg_set_stream_sources").back().withVideo);
    // Set before the listing, since the plug-in asks the devices for their sources at that moment.
    devices->sources = {CallScreenSourceInfo{"window:9", "Editor", false}};
    const QList<ScreenSource> sources = awaitTask(calls.listScreenSources());
    ASSERT_EQ(sources.size(), 1);
    awaitTask(calls.startScreenShare(sources[0]));
    EXPECT_TRUE(calls.screenSharing());
    // Sharing takes the place of the camera, so video reads as off although nobody turned it off.
    EXPECT_FALSE(calls.videoEnabled());
    EXPECT_TRUE(journalHas("screen start window:9"));
    // The system ends the share: the call leaves sharing and the app hears it.
    devices->screen->stoppedBySystem("the shared window was closed");
    ASSERT_TRUE(waitUntil([&] { return !calls.screenSharing(); }));
    EXPECT_EQ(calls.message(), "the shared window was closed");
    // The camera was given up for the share and does not come back when the share ends, so the
    // latest sources carry no video.
    EXPECT_FALSE(library("ntg_set_stream_sources").back().withVideo);

    // A remote frame reaches a view of the remote texture, and its size follows it.
    QQmlEngine qml;
    // The engine is declared before the object it creates, so that on an early return the object
    // is destroyed first.
    qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&qml);
    component.setData("import Vesk.Call\nCallVideoView { role: \"remote\" }\n", QUrl("qrc:/test/Remote.qml"));
    std::unique_ptr<QObject> object(component.create());
    auto *view = qobject_cast<CallVideoView *>(object.get());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    // The view has no texture at first, and 0 stands for that. The frame is sent only after an id
    // exists, so that there is a texture to receive it.
    ASSERT_TRUE(waitUntil([&] { return view->textureId() != 0; }));
    fakeCallMedia().sendVideoFrame(64, 48, 0);
    ASSERT_TRUE(waitUntil([&] { return view->hasFrame(); }));
    const QImage shown = VideoTextureRegistry::shared().frame(view->textureId());
    ASSERT_EQ(shown.size(), QSize(64, 48));
    // Limited-range luma 128 expands to (128 − 16) × 255 / 219, about 130.4, which is why 130 is
    // expected and not 128. The tolerance of 2 covers rounding.
    const QRgb grey = shown.pixel(10, 10);
    EXPECT_EQ(qAlpha(grey), 255);
    EXPECT_NEAR(qRed(grey), 130, 2) << "mid grey in I420 is mid grey in BGRA";
    EXPECT_EQ(qRed(grey), qBlue(grey));
    ASSERT_TRUE(waitUntil([] { return TgcallsMediaEngine::remoteVideoSize().known(); }));
    EXPECT_EQ(TgcallsMediaEngine::remoteVideoSize().size(), QSizeF(64, 48));
    // A rotation of 90 swaps the sides, so 64 × 48 becomes 48 × 64. The reported size and the
    // texture are waited for separately, because one may change before the other.
    fakeCallMedia().sendVideoFrame(64, 48, 90);
    ASSERT_TRUE(waitUntil([] { return TgcallsMediaEngine::remoteVideoSize().size() == QSizeF(48, 64); }));
    ASSERT_TRUE(waitUntil([&] { return VideoTextureRegistry::shared().frame(view->textureId()).width() == 48; }));

    // Hang-up stops the media and the devices, and TDLib hears it.
    calls.end();
    // The manager drops the call at once, while the request to TDLib and the stop of library and
    // devices arrive later and need waits.
    EXPECT_FALSE(calls.hasCall());
    ASSERT_TRUE(waitUntil([&] { return !sent("discardCall").isEmpty(); }));
    EXPECT_EQ(sent("discardCall").first().request.value("call_id").toInteger(), id);
    ASSERT_TRUE(waitUntil([&] { return !library("ntg_stop").empty() && fakeCallMedia().liveInstances() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return journalHas("audio stop") && journalHas("camera stop"); }));
    // The id is copied before the reset because view points into the object and dangles
    // afterwards.
    const qint64 texture = view->textureId();
    object.reset();
    ASSERT_TRUE(waitUntil([&] { return !VideoTextureRegistry::shared().contains(texture); }))
        << "the view's texture is given back";
}

TEST_F(CallEndToEndTest, WithoutTheLibraryTheAppSaysCallsAreUnavailable)
{
    // A path set in the environment of the test run could otherwise supply a library and defeat
    // the test.
    qunsetenv("VESK_CALL_MEDIA_LIBRARY");
    connect(CallMediaLibrary::configuredPath(), desktopCallMediaDevices());
    CallManager &calls = *manager;
    ASSERT_TRUE(waitUntil([&] { return calls.hasMessage(); }));
    EXPECT_FALSE(calls.mediaReady());
    EXPECT_EQ(calls.message(), AppStrings::t("callMediaUnavailableDesktop"));
    calls.startCall(world::kDana, false);
    EXPECT_FALSE(calls.hasCall());
    // Pending work is drained first; without it an empty list could just mean that the request had
    // not arrived yet.
    settle();
    EXPECT_TRUE(sent("createCall").isEmpty());
}
