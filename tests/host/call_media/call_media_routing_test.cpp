// The channel's bookkeeping and the routing of microphone, camera and screen media.
#include "call_media_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

// The fake devices number textures from 101, so the first remote one is 101, the local one 102 and
// the second remote one 103.
TEST_F(CallMediaTest, TexturesAreKeptOnePerRole)
{
    // Without arguments, or with any role but "local", a texture is remote.
    const qint64 first = call("createVideoTexture").toLongLong();
    const qint64 local = call("createVideoTexture", QVariantMap{{"role", "local"}}).toLongLong();
    // Making the local texture must not dispose the remote one.
    EXPECT_TRUE(devices->journal.entries().isEmpty());
    // The role is compared with its case, so "Local" counts as remote.
    const qint64 second = call("createVideoTexture", QVariantMap{{"role", "Local"}}).toLongLong();
    // The second remote one replaced the first; the local one stays.
    EXPECT_EQ(devices->journal.entries(), QStringList({QStringLiteral("texture dispose %1").arg(first)}));
    devices->journal.clear();
    // An unknown id and a missing id are both answered without a value and dispose nothing.
    EXPECT_FALSE(call("disposeVideoTexture", QVariantMap{{"textureId", 9999}}).isValid());
    EXPECT_FALSE(call("disposeVideoTexture").isValid());
    EXPECT_TRUE(devices->journal.entries().isEmpty());
    call("disposeVideoTexture", QVariantMap{{"textureId", local}});
    // The second dispose finds the texture gone, so the journal holds one entry for the two calls.
    call("disposeVideoTexture", QVariantMap{{"textureId", local}});
    EXPECT_EQ(devices->journal.entries(), QStringList({QStringLiteral("texture dispose %1").arg(local)}));
    // Textures outlive a call: a stop leaves them alone.
    devices->journal.clear();
    start();
    call("stop");
    settle();
    // Starting and stopping write audio entries of their own, so the check searches the journal
    // for the texture's id and does not expect an empty journal.
    EXPECT_FALSE(devices->journal.entries().join(u' ').contains(QString::number(second)));
}

// The verbs that merely adjust a call are answered quietly when there is none. Starting a screen
// share is the exception, since the app has to learn that nothing is shared.
TEST_F(CallMediaTest, MethodsWithoutACallAnswerAndLeaveTheLibraryAlone)
{
    EXPECT_FALSE(call("prepareCallAudio").isValid());
    EXPECT_FALSE(call("setMuted", true).isValid());
    EXPECT_FALSE(call("receiveSignaling", QByteArray("x")).isValid());
    EXPECT_FALSE(call("setSpeaker", true).isValid());
    EXPECT_FALSE(call("switchCamera").isValid());
    EXPECT_EQ(error("startScreenShare", QVariantMap{{"sourceId", "display:1"}}), "call not started");
    // The source is checked before the call: without a sourceId the answer is "missing sourceId",
    // although no call is running either.
    for (const QVariant &arguments : {QVariant(), QVariant(QVariantMap{{"sourceId", ""}})})
        EXPECT_EQ(error("startScreenShare", arguments), "missing sourceId");
    EXPECT_FALSE(call("stopScreenShare").isValid());
    const std::optional<CallFailure> unknown = failure("startCall");
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->notImplemented);
    // None of the verbs above, the failed ones included, may have left a record in the library's
    // journal.
    EXPECT_TRUE(fakeCallMedia().journal().empty());
    EXPECT_FALSE(call("prepareCallAudio").isValid());
}

TEST_F(CallMediaTest, ScreenSourcesAreListedInTheirOrder)
{
    devices->sources = {{"display:0", "Built-in display", true}, {"window:3", QString(), false}};
    const QVariantList listed = call("listScreenSources").toList();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].toMap(), QVariantMap({{"id", "display:0"}, {"name", "Built-in display"}, {"isDisplay", true}}));
    EXPECT_EQ(listed[1].toMap(), QVariantMap({{"id", "window:3"}, {"name", ""}, {"isDisplay", false}}));
    // The sources are still set here, so this also shows that an error wins over a list that comes
    // with it.
    devices->listError = "no display server";
    EXPECT_EQ(error("listScreenSources"), "no display server");
}

TEST_F(CallMediaTest, EventsWithoutAListenerAreDropped)
{
    start();
    plugin->onCancel();
    // This state arrives while nobody listens. Settling before the next onListen makes sure it has
    // been handled by then and cannot reach the new listener by being late.
    fakeCallMedia().sendConnectionState(0);
    settle();
    plugin->onListen([this](const QVariantMap &event) { events << event; });
    fakeCallMedia().sendConnectionState(4);
    ASSERT_TRUE(waitUntil([&] { return !eventsOf("state").isEmpty(); }));
    settle();
    // One event, not two: the state sent without a listener was dropped and not saved up for the
    // next one.
    ASSERT_EQ(eventsOf("state").size(), 1);
    EXPECT_EQ(eventsOf("state")[0].value("state"), QVariant("CLOSED"));
}

TEST_F(CallMediaTest, MicrophoneFramesOfAWrongSizeAreDroppedAndLoggedSparingly)
{
    start();
    CallMediaLog log;
    auto audio = devices->lastAudio();
    // The frames are 1920 bytes long, twice the 960 that the other microphone tests send with
    // success.
    for (int i = 0; i < 101; ++i)
        audio->capture(QByteArray(1920, '\0'), i);
    EXPECT_EQ(plugin->router().counters().wrongSize, 101);
    // 101 drops give two lines, so the log neither stops after the first drop nor repeats itself
    // for each one.
    EXPECT_EQ(log.matching("unexpected microphone frame size 1920").size(), 2);
    settle();
    EXPECT_TRUE(frames(0).empty());
}

TEST_F(CallMediaTest, OneMicrophoneFrameIsInFlightAtATime)
{
    start();
    CallMediaLog log;
    // With this outcome the library holds the send's completion back until completeHeld(), which
    // keeps the first frame in flight for as long as the test needs.
    fakeCallMedia().script("ntg_send_external_frame", FakeCallOutcome::Never);
    auto audio = devices->lastAudio();
    audio->capture(QByteArray(960, '\1'), 10);
    ASSERT_TRUE(waitUntil([] { return fakeCallMedia().heldCount() == 1; }));
    audio->capture(QByteArray(960, '\2'), 20);
    audio->capture(QByteArray(960, '\3'), 30);
    // Both frames are dropped, not queued, but only the first drop is logged, hence the "total 1"
    // at the end of that line.
    EXPECT_EQ(plugin->router().counters().busyDrops, 2);
    EXPECT_EQ(log.matching("send busy").size(), 1);
    EXPECT_EQ(log.matching("send busy").value(0).endsWith(u"total 1"), true);
    // The outcome is changed before the held send is released, so the next frame completes by
    // itself.
    fakeCallMedia().script("ntg_send_external_frame", FakeCallOutcome::Complete);
    fakeCallMedia().completeHeld();
    // The fourth frame may be captured only after the first one is counted as sent; earlier it
    // would be dropped as busy too.
    ASSERT_TRUE(waitUntil([&] { return plugin->router().counters().sent == 1; }));
    audio->capture(QByteArray(960, '\4'), 40);
    ASSERT_TRUE(waitUntil([&] { return frames(0).size() == 2; }));
    // The library saw the first and the fourth frame. The fill bytes tell them apart and prove
    // that the second and third were not sent late.
    EXPECT_EQ(frames(0)[0].bytes, std::string(960, '\1'));
    EXPECT_EQ(frames(0)[1].bytes, std::string(960, '\4'));
}

TEST_F(CallMediaTest, AFailingMicrophoneSendIsLoggedAndTheNextFrameTried)
{
    start();
    CallMediaLog log;
    fakeCallMedia().script("ntg_send_external_frame", FakeCallOutcome::FailWithMessage, 0, "no route");
    auto audio = devices->lastAudio();
    audio->capture(QByteArray(960, '\1'), 10);
    // The sent counter goes up for a failed send as well. Waiting for it shows that the failure
    // has freed the slot for the next frame.
    ASSERT_TRUE(waitUntil([&] { return plugin->router().counters().sent == 1; }));
    audio->capture(QByteArray(960, '\2'), 20);
    ASSERT_TRUE(waitUntil([&] { return plugin->router().counters().sent == 2; }));
    EXPECT_EQ(plugin->router().counters().sendFailures, 2);
    // Two failures in a row with the same message give a single line.
    EXPECT_EQ(log.matching("microphone send failed: no route").size(), 1);
}

TEST_F(CallMediaTest, CameraFramesReachTheLibraryOnlyWhileVideoGoesOut)
{
    const qint64 local = call("createVideoTexture", QVariantMap{{"role", "local"}}).toLongLong();
    // Video on without a call: the camera feeds the preview only.
    call("setVideoEnabled", QVariantMap{{"enabled", true}, {"front", false}});
    settle();
    EXPECT_EQ(devices->journal.entries(), QStringList({"camera start back"}));
    devices->camera->frame(320, 240, 1);
    start();
    // A new call starts audio only, with the front camera chosen again.
    devices->camera->frame(320, 240, 2);
    // The preview got the frame from before the call and the one during it, while the library got
    // neither.
    EXPECT_EQ(devices->texture(local)->updates(), 2);
    settle();
    EXPECT_TRUE(frames(2).empty());
    // No "front" is given here, so the camera that starts shows the current choice: the start has
    // put it back to front although the back camera ran before.
    call("setVideoEnabled", QVariantMap{{"enabled", true}});
    devices->camera->frame(320, 240, 3);
    ASSERT_TRUE(waitUntil([&] { return frames(2).size() == 1; }));
    // The capture time identifies the frame: it is the third, so the two earlier ones were not
    // kept and sent later.
    EXPECT_EQ(frames(2)[0].captureMs, 3);
    EXPECT_EQ(devices->journal.entries().last(), "camera start front");
}

TEST_F(CallMediaTest, OutgoingVideoSourcesFollowTheVerbs)
{
    start();
    // Tells whether the latest declaration to the library includes outgoing video. It needs at
    // least one declaration, which start() provides.
    auto declared = [&] { return calls("ntg_set_stream_sources").back().withVideo; };
    // Takes the device entries since the last look and empties the journal, so each step below is
    // compared with its own entries only. Settling comes first because device work is queued to
    // the main thread.
    auto entries = [&] {
        settle();
        QStringList e = devices->journal.entries();
        devices->journal.clear();
        return e;
    };
    // Throws away what the start itself wrote.
    entries();

    call("setVideoEnabled", QVariantMap{{"enabled", true}});
    EXPECT_TRUE(declared());
    EXPECT_EQ(entries(), QStringList({"camera start front"}));

    call("startScreenShare", QVariantMap{{"sourceId", "display:1"}});
    EXPECT_TRUE(declared());
    EXPECT_EQ(entries(), QStringList({"camera stop", "screen start display:1"}));
    // The camera cannot be switched while a screen is shared.
    call("switchCamera");
    EXPECT_EQ(entries(), QStringList());

    // Video off while sharing keeps the screen's slot and the sharing.
    const size_t declarations = calls("ntg_set_stream_sources").size();
    call("setVideoEnabled", QVariantMap{{"enabled", false}});
    // The sources are declared anew even though the result, video through the screen, stays the
    // same.
    EXPECT_EQ(calls("ntg_set_stream_sources").size(), declarations + 1);
    EXPECT_TRUE(declared());
    EXPECT_EQ(entries(), QStringList({"camera stop"}));
    devices->screen->frame(640, 480, 70);
    ASSERT_TRUE(waitUntil([&] { return frames(2).size() == 1; }));

    // Video on while sharing ends the sharing before the camera starts.
    call("setVideoEnabled", QVariantMap{{"enabled", true}});
    EXPECT_TRUE(declared());
    EXPECT_EQ(entries(), QStringList({"screen stop", "camera start front"}));
    // The fake screen still delivers after its stop. This frame must not reach the library, which
    // the count of 1 further down confirms.
    devices->screen->frame(640, 480, 71);

    // A share whose capture fails answers its message and leaves outgoing video off.
    devices->screenError = "window closed";
    EXPECT_EQ(error("startScreenShare", QVariantMap{{"sourceId", "window:5"}}), "window closed");
    EXPECT_FALSE(declared());
    EXPECT_EQ(entries(), QStringList({"camera stop", "screen start window:5"}));
    // Neither source may send after the failed share: the screen never got going and the camera
    // was stopped for it. The one frame counted is still number 70.
    devices->screen->frame(640, 480, 72);
    devices->camera->frame(640, 480, 73);
    settle();
    EXPECT_EQ(frames(2).size(), 1u);

    // The share's end takes the video slot back.
    devices->screenError.clear();
    call("startScreenShare", QVariantMap{{"sourceId", "window:6"}});
    call("stopScreenShare");
    EXPECT_FALSE(declared());
    EXPECT_EQ(entries(), QStringList({"camera stop", "screen start window:6", "screen stop"}));

    // A share that the system ends leaves sharing, takes the slot back and tells the app once.
    call("startScreenShare", QVariantMap{{"sourceId", "window:7"}});
    EXPECT_TRUE(declared());
    devices->screen->stoppedBySystem("the shared window was closed");
    // The second notice must not lead to a second event, as the sharing has already ended.
    devices->screen->stoppedBySystem("the shared window was closed");
    ASSERT_TRUE(waitUntil([&] { return eventsOf("screenShareStopped").size() == 1; }));
    settle();
    EXPECT_FALSE(declared());
    EXPECT_EQ(eventsOf("screenShareStopped").size(), 1);
    EXPECT_EQ(eventsOf("screenShareStopped")[0].value("message"), "the shared window was closed");
    // The count is taken after the share has ended, so a frame delivered from here on would show
    // as a difference.
    const size_t sent = frames(2).size();
    devices->screen->frame(640, 480, 74);
    settle();
    EXPECT_EQ(frames(2).size(), sent);
}

TEST_F(CallMediaTest, SwitchingTheCameraFlipsTheNextChoice)
{
    // Without a camera object only the choice flips.
    call("switchCamera");
    // The explicit "front" overrides the choice that the switch before it made, so the back camera
    // starts. The next switch finds a running camera and is passed on to it.
    call("setVideoEnabled", QVariantMap{{"enabled", true}, {"front", false}});
    call("switchCamera");
    settle();
    EXPECT_EQ(devices->journal.entries(), QStringList({"camera start back", "camera switch"}));
}

TEST_F(CallMediaTest, TheCameraSendRateIsWatched)
{
    double now = 100.0;
    // The router takes its time from this variable, so the rates are exact and the test does not
    // have to wait.
    plugin->router().setClock([&now] { return now; });
    start({{"isVideo", true}});
    CallMediaLog log;
    // 19 frames in the first 1.9 s, then the 20th at 2.5 s: 8 frames a second.
    for (int i = 0; i < 19; ++i) {
        devices->camera->frame(64, 36, i);
        now += 0.1;
    }
    // The frames so far come at 10 a second, below the wanted 15, yet nothing is logged: the rate
    // is not judged this early in the window.
    EXPECT_TRUE(log.matching("low camera send rate").isEmpty());
    now = 102.5;
    devices->camera->frame(64, 36, 19);
    EXPECT_EQ(log.matching("low camera send rate").value(0), "low camera send rate 8.0 fps (want at least 15)");
    // A new window starts at that frame: 40 frames in the next 2 s are fast enough.
    for (int i = 0; i < 40; ++i) {
        now += 2.0 / 40;
        devices->camera->frame(64, 36, 20 + i);
    }
    // The small extra step carries the clock clearly past 2 s, whatever the rounding of the forty
    // additions. The rate is then about 20 frames a second, so no second line appears.
    now += 0.01;
    devices->camera->frame(64, 36, 60);
    EXPECT_EQ(log.matching("low camera send rate").size(), 1);
    // 19 + 1 + 40 + 1 frames were fed, and a low rate is only reported: no frame is held back for
    // it.
    EXPECT_EQ(plugin->router().counters().cameraSent, 61);
}

TEST_F(CallMediaTest, TheSpeakerFollowsTheCallsDevice)
{
    // Without a call there is no audio device, so this leaves no entry and is not made up for when
    // the call starts.
    call("setSpeaker", true);
    start();
    call("setSpeaker", true);
    call("setSpeaker");
    // The first entry comes from the call's start and is skipped. A setSpeaker without an argument
    // turns the speaker off.
    EXPECT_EQ(devices->journal.entries().mid(1), QStringList({"speaker on", "speaker off"}));
}

TEST_F(CallMediaTest, TheFirstCameraFrameIsWrittenOnlyWhenAskedForAndOnlyOnce)
{
    // Off unless the setting asks for it.
    qunsetenv("VESK_CALL_MEDIA_DUMP_FRAME");
    EXPECT_TRUE(CallMediaRouter::configuredFirstFrameFolder().isEmpty());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    plugin->router().setFirstFrameFolder(folder.path());
    // Even without a call the first frame is written; later frames and calls write nothing.
    call("setVideoEnabled", QVariantMap{{"enabled", true}});
    settle();
    devices->camera->frame(64, 36, 1);
    devices->camera->frame(32, 18, 2);
    // The frames have different sizes because the file's name contains the size: a later frame
    // written by mistake would appear as a second file.
    start({{"isVideo", true}});
    devices->camera->frame(16, 8, 3);
    const QStringList written = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(written, QStringList({"vesk_out_frame_64x36.i420"}));
    const QFileInfo file(folder.filePath(written[0]));
    // For 64x36 that is 2304 bytes of luma and 2 x 576 of chroma, 3456 in all, without any header.
    EXPECT_EQ(file.size(), i420Frame(64, 36).size());
    // Qt reports the current user's rights in addition to the owner's, so the user bits are masked
    // out. What remains must be the owner's read and write, with nothing for group or others.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
