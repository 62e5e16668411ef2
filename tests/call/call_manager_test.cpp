// The call manager over the scripted world: placing, ringing, answering and ending calls,
// the relayed signalling, the ringtones and the media commands.
#include "call_fixture.h"

#include "l10n/app_strings.h"

// The refusal has to happen inside the app: the peer must not be rung for a call that could carry
// no sound.
TEST_F(CallTest, WithoutCallMediaACallIsRefusedBeforeTdlibIsAsked)
{
    CallManager &calls = make(false);
    // The protocol query is answered asynchronously, so its failure shows up as a message some
    // time after make().
    ASSERT_TRUE(waitUntil([&] { return !calls.message().isEmpty(); }));
    EXPECT_FALSE(calls.mediaReady());
    EXPECT_EQ(calls.message(), AppStrings::t("callMediaUnavailableDesktop"));
    calls.startCall(world::kDana, false);
    EXPECT_FALSE(calls.hasCall());
    EXPECT_EQ(calls.message(), AppStrings::t("callMediaUnavailableDesktop")) << "the first message stays";
    // Gives a wrongly sent request time to arrive before its absence is checked.
    settle();
    EXPECT_TRUE(sent("createCall").isEmpty());
}

TEST_F(CallTest, AnOutgoingCallRingsIsAnsweredAndEnds)
{
    // The fixed id lets the updates pushed below name the same call.
    fake.answer("createCall", QJsonObject{{"@type", "callId"}, {"id", 41}});
    CallManager &calls = make();
    ASSERT_TRUE(waitUntil([&] { return calls.mediaReady(); }));
    EXPECT_EQ(calls.libraryVersions(), QStringList{"5.0.0"}) << "only the text versions";
    EXPECT_EQ(calls.minLayer(), 70);
    calls.startCall(world::kDana, false);
    ASSERT_TRUE(calls.hasCall());
    EXPECT_EQ(calls.phase(), CallPhase::Requesting);
    // Nothing has come back from TDLib yet, and 0 stands for an unknown id.
    EXPECT_EQ(calls.callId(), 0);
    ASSERT_TRUE(waitUntil([&] { return !sent("createCall").isEmpty() && !calls.peerName().isEmpty(); }));
    const QJsonObject create = sent("createCall").first().request;
    EXPECT_EQ(create.value("user_id").toInteger(), world::kDana);
    EXPECT_EQ(create.value("protocol").toObject().value("max_layer").toInt(), 90);
    EXPECT_TRUE(engine->commands.contains("prepareCallAudio"));

    // For an outgoing call, is_received decides the phase: false means that the peer's device has
    // not been reached, so the call stays in Requesting and silent; true makes it ring.
    pushCall(41, true, pending(false));
    settle();
    EXPECT_EQ(calls.callId(), 41) << "the first pending update binds the id";
    EXPECT_EQ(calls.phase(), CallPhase::Requesting);
    // Id 99 carries the very state that would start the ringing, so only the id check can keep the
    // phase as it is.
    pushCall(99, true, pending(true));
    settle();
    EXPECT_EQ(calls.phase(), CallPhase::Requesting) << "another call's update changes nothing";
    pushCall(41, true, pending(true));
    settle();
    EXPECT_EQ(calls.phase(), CallPhase::RingingOutgoing);
    EXPECT_EQ(calls.ringtone().playing(), "outgoing");
    pushCall(41, true, state("callStateExchangingKeys"));
    settle();
    EXPECT_EQ(calls.phase(), CallPhase::ExchangingKeys);
    EXPECT_EQ(calls.ringtone().playing(), QString());

    pushCall(41, true, ready());
    settle();
    EXPECT_EQ(calls.phase(), CallPhase::Active);
    EXPECT_EQ(calls.emojis().size(), 5);
    ASSERT_EQ(engine->starts.size(), 1);
    EXPECT_EQ(engine->starts[0].callId, 41);
    EXPECT_EQ(engine->starts[0].encryptionKey, QByteArray(256, 'k'));
    EXPECT_FALSE(engine->starts[0].p2pAllowed);
    EXPECT_TRUE(engine->starts[0].isOutgoing);
    const qint64 since = calls.activeSinceMs();
    // The clock moves between two ready updates to tell the two possible starting points apart:
    // the duration checked at the end is 75 + 2 = 77 seconds from the first update, but would be
    // only 2 from the second.
    now = now.addSecs(75);
    pushCall(41, true, ready());
    settle();
    EXPECT_EQ(engine->starts.size(), 2) << "a repeated ready update starts the media again";
    EXPECT_EQ(calls.activeSinceMs(), since) << "and keeps the first start";

    // Signalling both ways.
    engine->onSignaling(QByteArray("\x05\x06", 2));
    push(QJsonObject{{"@type", "updateNewCallSignalingData"}, {"call_id", 41}, {"data", "BwgJ"}});
    // Data that does not decode is dropped: received holds one entry below, not two, and no empty
    // packet is passed on.
    push(QJsonObject{{"@type", "updateNewCallSignalingData"}, {"call_id", 41}, {"data", "%%not base64%%"}});
    settle();
    ASSERT_TRUE(waitUntil([&] { return !sent("sendCallSignalingData").isEmpty(); }));
    EXPECT_EQ(sent("sendCallSignalingData").first().request.value("data").toString(), "BQY=");
    EXPECT_EQ(engine->received, QList<QByteArray>{QByteArray("\x07\x08\x09", 3)});

    now = now.addSecs(2);
    // The call is gone as soon as end() returns, but the discard request is sent asynchronously
    // and has to be waited for.
    calls.end();
    EXPECT_FALSE(calls.hasCall());
    ASSERT_TRUE(waitUntil([&] { return !sent("discardCall").isEmpty(); }));
    const QJsonObject discard = sent("discardCall").first().request;
    EXPECT_EQ(discard.value("call_id").toInt(), 41);
    EXPECT_EQ(discard.value("duration").toInt(), 77) << "whole seconds since the call became active";
    EXPECT_EQ(engine->commands.last(), "stop");
    EXPECT_TRUE(fake.takeSchemaViolations().isEmpty());
}

TEST_F(CallTest, EndingBeforeTheIdIsKnownSendsNoDiscard)
{
    // With no answer and no pending update, the manager never learns an id, so there is nothing it
    // could name in a discardCall.
    fake.neverAnswer("createCall");
    CallManager &calls = make();
    ASSERT_TRUE(waitUntil([&] { return calls.mediaReady(); }));
    calls.startCall(world::kDana, true);
    EXPECT_TRUE(calls.videoEnabled());
    calls.end();
    settle();
    EXPECT_FALSE(calls.hasCall());
    EXPECT_TRUE(sent("discardCall").isEmpty());
    // The engine is stopped even though it never got a start, because startCall may already have
    // prepared the audio.
    EXPECT_EQ(engine->commands.last(), "stop");
}

TEST_F(CallTest, IncomingCallsRingReplaceAndEndOnlyThemselves)
{
    CallManager &calls = make();
    ASSERT_TRUE(waitUntil([&] { return calls.mediaReady(); }));
    // An incoming call rings from its first pending update, even with is_received false, unlike an
    // outgoing one.
    pushCall(51, false, pending(false), world::kDana, true);
    settle();
    ASSERT_TRUE(calls.hasCall());
    EXPECT_EQ(calls.phase(), CallPhase::RingingIncoming);
    EXPECT_TRUE(calls.isVideo());
    EXPECT_TRUE(calls.videoEnabled());
    EXPECT_EQ(calls.ringtone().playing(), "incoming");
    // This changes only is_received. The count of starts stays at 1, which shows that the sound
    // was not restarted from the beginning.
    pushCall(51, false, pending(true), world::kDana, true);
    settle();
    EXPECT_EQ(calls.ringtone().starts(), 1) << "the same ringing phase leaves the sound playing";

    // Another call's end leaves this one alone.
    pushCall(52, false, state("callStateDiscarded"));
    pushCall(53, false, state("callStateError"));
    settle();
    ASSERT_TRUE(calls.hasCall());
    EXPECT_EQ(calls.callId(), 51);

    // A second incoming call replaces the first without ending it.
    pushCall(54, false, pending(false), world::kEli);
    settle();
    EXPECT_EQ(calls.callId(), 54);
    EXPECT_FALSE(calls.isVideo());
    EXPECT_TRUE(sent("discardCall").isEmpty());
    EXPECT_FALSE(engine->commands.contains("stop"));

    calls.accept();
    ASSERT_TRUE(waitUntil([&] { return !sent("acceptCall").isEmpty(); }));
    EXPECT_EQ(sent("acceptCall").first().request.value("call_id").toInt(), 54);
    // The empty key separates the two effects of a ready update: the phase still becomes Active,
    // but the engine gets no start and the user sees a message instead.
    pushCall(54, false, ready(QByteArray()));
    settle();
    EXPECT_EQ(calls.phase(), CallPhase::Active);
    EXPECT_TRUE(engine->starts.isEmpty()) << "media never starts without a key";
    EXPECT_EQ(calls.message(), AppStrings::t("callMediaUnavailable"));

    // Hanging up is a state of its own: the call remains, in phase Ending, until the discarded
    // state removes it.
    pushCall(54, false, state("callStateHangingUp"));
    settle();
    EXPECT_EQ(calls.phase(), CallPhase::Ending);
    pushCall(54, false, state("callStateDiscarded"));
    settle();
    EXPECT_FALSE(calls.hasCall());
    EXPECT_EQ(calls.ringtone().playing(), QString());
}

// No call state is pushed in this test, so mute, camera and sharing are shown to work on a call
// that is still being placed.
TEST_F(CallTest, CameraAndScreenSharing)
{
    fake.answer("createCall", QJsonObject{{"@type", "callId"}, {"id", 61}});
    CallManager &calls = make();
    ASSERT_TRUE(waitUntil([&] { return calls.mediaReady(); }));
    calls.startCall(world::kDana, true);
    calls.toggleMute();
    EXPECT_TRUE(calls.muted());
    calls.disableVideo();
    EXPECT_FALSE(calls.videoEnabled());

    awaitTask(calls.startScreenShare(ScreenSource{"d1", "Screen", true}));
    EXPECT_TRUE(calls.screenSharing());
    calls.enableVideo(false);
    // Turning the camera on has to stop the share first, which is asynchronous, so videoEnabled()
    // does not have to be true when enableVideo() returns.
    ASSERT_TRUE(waitUntil([&] { return calls.videoEnabled(); }));
    EXPECT_FALSE(calls.screenSharing()) << "the camera replaces the shared screen";
    // Compared from the first mute on, which leaves out the commands of placing the call. The
    // order matters: stopScreenShare comes before the camera starts, so the two never overlap. In
    // "setVideoEnabled 1 0" the 0 is the front flag passed as false.
    EXPECT_EQ(engine->commands.mid(engine->commands.indexOf("setMuted 1")),
              (QStringList{"setMuted 1", "setVideoEnabled 0 1", "startScreenShare d1", "stopScreenShare",
                           "setVideoEnabled 1 0"}));

    awaitTask(calls.startScreenShare(ScreenSource{"w2", "Editor", false}));
    EXPECT_FALSE(calls.videoEnabled()) << "sharing turns the camera off";
    // A failed share is reported twice, as an exception to the caller and as a message for the
    // user, with the same text.
    engine->shareFailure = QStringLiteral("call not started");
    EXPECT_THROW(awaitTask(calls.startScreenShare(ScreenSource{"w3", "", false})), PlatformException);
    EXPECT_EQ(calls.message(), "call not started");
}

// Nothing is scripted or pushed by hand here; the world itself answers createCall and moves the
// call from ringing to ready.
TEST_F(CallTest, TheWorldAnswersAnOutgoingCallAndTheRingtonesFollow)
{
    CallManager &calls = make();
    ASSERT_TRUE(waitUntil([&] { return calls.mediaReady(); }));
    calls.startCall(world::kDana, false);
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::RingingOutgoing; }));
    EXPECT_NE(calls.callId(), 0);
    EXPECT_EQ(calls.ringtone().playing(), "outgoing");
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::Active; }));
    EXPECT_EQ(calls.ringtone().playing(), QString());
    // One ready update leads to exactly one start, with the full 256-byte key from the world.
    ASSERT_EQ(engine->starts.size(), 1);
    EXPECT_EQ(engine->starts[0].encryptionKey.size(), 256);
    calls.end();
    // Settling first makes the count of one meaningful, since a second discard would have had time
    // to arrive.
    settle();
    EXPECT_EQ(sent("discardCall").size(), 1);
    // The first sound requested must be the outgoing one, as this call never rang as an incoming
    // call.
    ASSERT_FALSE(sounds->paths.isEmpty());
    EXPECT_TRUE(sounds->paths.first().endsWith("outgoing.mp3"));
    EXPECT_GT(QFileInfo(sounds->paths.first()).size(), 1000) << "the sound is copied out for the player";
    EXPECT_TRUE(fake.takeSchemaViolations().isEmpty());
}
