// How the call-media plug-in meets a failing, refusing, silent or missing library.
#include "call_media_fixture.h"
#include "call_session.h"

#include <thread>

namespace {

using Names = std::vector<std::string>;

} // namespace

TEST_F(CallMediaTest, AFailedStartIsStoppedBeforeItsErrorIsAnswered)
{
    // The status matters for a refusal, where it ends up in the error text, and the message for a
    // failure that carries one. A failure without a message falls back to "ntgcalls error".
    struct Case {
        const char *function;
        FakeCallOutcome outcome;
        int status;
        const char *message;
        QString expected;
    };
    const Case cases[] = {
        {"ntg_connect_p2p", FakeCallOutcome::Refuse, -2, "", "ntgcalls call failed: -2"},
        {"ntg_connect_p2p", FakeCallOutcome::FailWithMessage, 0, "peer went away", "peer went away"},
        {"ntg_connect_p2p", FakeCallOutcome::FailWithoutMessage, 0, "", "ntgcalls error"},
        {"ntg_create_p2p", FakeCallOutcome::Refuse, 5, "", "ntgcalls call failed: 5"},
        {"ntg_set_stream_sources", FakeCallOutcome::FailWithMessage, 0, "no codec", "no codec"},
        {"ntg_skip_exchange", FakeCallOutcome::FailWithoutMessage, 0, "", "ntgcalls error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function + std::string(" ") + c.expected.toStdString());
        // Clears the previous case's script and journal. Otherwise an earlier scripted failure
        // could strike first, or an old ntg_destroy could satisfy the check below.
        fakeCallMedia().reset();
        fakeCallMedia().script(c.function, c.outcome, c.status, c.message);
        EXPECT_EQ(error("start", QVariantMap{{"config", config()}}), c.expected);
        // By the time the error is answered the instance is gone again.
        EXPECT_EQ(fakeCallMedia().liveInstances(), 0);
        EXPECT_EQ(lastCalls(2), Names({"ntg_stop", "ntg_destroy"}));
        // The unmute is the last step of a start, so it must not be reached when an earlier step
        // fails.
        EXPECT_TRUE(calls("ntg_unmute").empty());
    }
}

TEST_F(CallMediaTest, AnInitWithoutInstanceFailsTheStart)
{
    fakeCallMedia().script("ntg_init", FakeCallOutcome::Refuse);
    EXPECT_EQ(error("start", QVariantMap{{"config", config()}}), "ntg_init failed");
    // With no instance there is nothing to stop or destroy, so ntg_init stays the only control
    // call. The other failed starts end with ntg_stop and ntg_destroy.
    EXPECT_EQ(fakeCallMedia().controlCalls(), Names({"ntg_init"}));
}

TEST_F(CallMediaTest, AFailedUnmuteAtTheStartStillStartsTheCall)
{
    // The one step whose failure the start tolerates: the call stays alive and no error is
    // answered.
    fakeCallMedia().script("ntg_unmute", FakeCallOutcome::FailWithMessage, 0, "not yet");
    start();
    EXPECT_EQ(fakeCallMedia().liveInstances(), 1);
    EXPECT_TRUE(calls("ntg_stop").empty());
}

TEST_F(CallMediaTest, AMicrophoneThatCannotStartFailsTheStart)
{
    struct Case {
        bool granted;
        bool starts;
        QString expected;
    };
    // Access can be denied, or it can be granted and the device still fail to start. Each has its
    // own error text.
    for (const Case &c :
         {Case{false, true, "microphone access denied"}, Case{true, false, "microphone could not start"}}) {
        SCOPED_TRACE(c.expected.toStdString());
        fakeCallMedia().reset();
        devices->microphoneGranted = c.granted;
        devices->audioStarts = c.starts;
        EXPECT_EQ(error("start", QVariantMap{{"config", config()}}), c.expected);
        EXPECT_EQ(fakeCallMedia().liveInstances(), 0);
        // The instance already exists when the microphone fails, so the start has to take it down
        // again.
        EXPECT_EQ(lastCalls(2), Names({"ntg_stop", "ntg_destroy"}));
        // No device was kept: the far end's audio has nowhere to go.
        if (auto audio = devices->lastAudio()) {
            fakeCallMedia().sendAudioFrames({std::string(960, '\1')});
            EXPECT_TRUE(audio->played().empty());
        }
    }
}

TEST_F(CallMediaTest, WithoutALibraryCallMediaIsUnavailable)
{
    // Three ways to have no library: no path, a path to nothing, and a library of another kind
    // that lacks the call-media functions. All three must give an object that reports itself
    // unavailable, not a null pointer.
    for (const QString &path : {QString(), QStringLiteral("/nonexistent/libcallmedia.so"),
                                QStringLiteral(VESK_FAKE_TDJSON_DIR "/libvesk_fake_tdjson.so")}) {
        SCOPED_TRACE(path.toStdString());
        const std::shared_ptr<CallMediaLibrary> library = CallMediaLibrary::open(path);
        EXPECT_FALSE(library->isAvailable());
        auto bare = CallMediaPlugin::create(library, devices);
        ChannelRegistry::shared().setHostHandler(CallMediaPlugin::kName, bare->handler());
        EXPECT_EQ(error("getProtocol"), "ntg_get_protocol failed");
        EXPECT_EQ(error("start", QVariantMap{{"config", config()}}), "ntg_init failed");
        // A stop without a call succeeds even when there is no library to ask.
        EXPECT_FALSE(call("stop").isValid());
    }
    // Puts the fixture's plug-in back on the channel, since each bare one above lived for a single
    // round of the loop.
    ChannelRegistry::shared().setHostHandler(CallMediaPlugin::kName, plugin->handler());
    EXPECT_TRUE(CallMediaLibrary::open(fakeCallMediaPath())->isAvailable());
}

TEST_F(CallMediaTest, ARefusedProtocolQueryFails)
{
    fakeCallMedia().script("ntg_get_protocol", FakeCallOutcome::Refuse, 3);
    // The answer is a fixed text: the status 3 does not appear in it, unlike a refused step of a
    // start.
    EXPECT_EQ(error("getProtocol"), "ntg_get_protocol failed");
}

TEST_F(CallMediaTest, ACompletionThatNeverComesTimesOutAndStopStillEndsTheCall)
{
    start();
    // Shortened after the start, so the start itself still has the normal time. Both lost
    // completions below are waited for up to this limit.
    CallMediaBridge::setTimeout(std::chrono::milliseconds(300));
    fakeCallMedia().script("ntg_mute", FakeCallOutcome::Never);
    fakeCallMedia().script("ntg_stop", FakeCallOutcome::Never);
    EXPECT_EQ(error("setMuted", true), "ntgcalls call timed out");
    // Only the mute is held so far, as the stop has not been called yet.
    EXPECT_EQ(fakeCallMedia().heldCount(), 1);
    // The library's stop never completes either, but the plug-in's stop must still answer without
    // an error and go on to ntg_destroy.
    EXPECT_FALSE(call("stop").isValid());
    EXPECT_EQ(lastCalls(2), Names({"ntg_stop", "ntg_destroy"}));
    EXPECT_EQ(fakeCallMedia().liveInstances(), 0);
    // The contexts of the two lost completions were freed with the instance.
    EXPECT_EQ(CallMediaBridge::liveContexts(), 0);
}

TEST_F(CallMediaTest, WorkerMethodsWaitForTheStartInOrder)
{
    // Keeps the start unfinished until completeHeld(), so that the second call is made while the
    // first is still at work.
    fakeCallMedia().script("ntg_connect_p2p", FakeCallOutcome::Never);
    std::vector<std::string> answered;
    auto &registry = ChannelRegistry::shared();
    QCoro::Task<QVariant> startTask
        = registry.callHost(CallMediaPlugin::kName, MethodCall{"start", QVariantMap{{"config", config()}}});
    QCoro::Task<QVariant> unknownTask = registry.callHost(CallMediaPlugin::kName, MethodCall{"noSuchMethod", {}});
    // The lambdas are named and stay in scope to the end of the test, because a coroutine made
    // from a lambda reads its captures through the lambda object each time it resumes.
    auto awaitStart = [&]() -> QCoro::Task<> {
        co_await std::move(startTask);
        answered.push_back("start");
    };
    auto awaitUnknown = [&]() -> QCoro::Task<> {
        // The unknown method is answered with an exception. It is swallowed here because only the
        // moment of the answer counts.
        try {
            co_await std::move(unknownTask);
        } catch (const PlatformException &) {}
        answered.push_back("unknown");
    };
    auto starting = awaitStart();
    auto unknown = awaitUnknown();
    ASSERT_TRUE(waitUntil([] { return fakeCallMedia().heldCount() == 1; }));
    // Gives a wrong early answer 200 ms to show up. Running out of time is the expected result, so
    // the return value is not checked.
    waitUntil([&] { return !answered.empty(); }, 200);
    EXPECT_TRUE(answered.empty());
    fakeCallMedia().completeHeld();
    ASSERT_TRUE(waitUntil([&] { return answered.size() == 2; }));
    // Even a method that does not exist is answered only after the start, so the order of the
    // calls is the order of the answers.
    EXPECT_EQ(answered, std::vector<std::string>({"start", "unknown"}));
}

TEST_F(CallMediaTest, StopEndsEverythingWhenTheShareCannotBeTakenBack)
{
    start({{"isVideo", true}});
    ASSERT_FALSE(failure("startScreenShare", QVariantMap{{"sourceId", "window:9"}}));
    // Scripted only now, because the start and the share both use this function and have to
    // succeed first.
    fakeCallMedia().script("ntg_set_stream_sources", FakeCallOutcome::FailWithMessage, 0, "busy");
    devices->journal.clear();
    EXPECT_FALSE(call("stop").isValid());
    settle();
    EXPECT_EQ(devices->journal.entries(), QStringList({"screen stop", "camera stop", "audio stop"}));
    // The stop first tries to set the sources back from the share. Its failure must not keep the
    // instance from being stopped and destroyed.
    EXPECT_EQ(lastCalls(3), Names({"ntg_set_stream_sources", "ntg_stop", "ntg_destroy"}));
    EXPECT_EQ(fakeCallMedia().liveInstances(), 0);
}

TEST_F(CallMediaTest, NoFrameReachesTheLibraryAfterItsInstanceIsDestroyed)
{
    start({{"isVideo", true}});
    ASSERT_TRUE(devices->camera);
    std::atomic<bool> running{true};
    FakeCamera *camera = devices->camera;
    // A shared pointer, so the device stays alive for its thread while the stop lets go of it.
    std::shared_ptr<FakeAudioDevice> audio = devices->lastAudio();
    std::thread cameraThread([&] {
        while (running)
            camera->frame(64, 36, 1);
    });
    std::thread microphoneThread([&] {
        while (running)
            audio->capture(QByteArray(960, '\0'), 1);
    });
    // More than three frames of each kind show that both threads are delivering when the stop
    // begins.
    ASSERT_TRUE(waitUntil([&] { return frames(0).size() > 3 && frames(2).size() > 3; }));
    call("stop");
    // Cleared only after the stop has returned, so frames keep coming in while the instance is
    // taken down and for a moment after.
    running = false;
    cameraThread.join();
    microphoneThread.join();
    // Read after both threads have ended, so a late frame can't be missed.
    const std::vector<FakeCallRecord> journal = fakeCallMedia().journal();
    const auto destroyed = std::find_if(journal.begin(), journal.end(),
                                        [](const FakeCallRecord &r) { return r.function == "ntg_destroy"; });
    ASSERT_NE(destroyed, journal.end());
    for (auto it = destroyed; it != journal.end(); ++it)
        EXPECT_NE(it->function, "ntg_send_external_frame");
}

TEST(CallMediaCallbacks, ConnectionStatesAndLogRecords)
{
    // The values 0 to 4 have names. Others, above or below that range, give "UNKNOWN".
    const std::pair<int32_t, const char *> states[]
        = {{0, "CONNECTING"}, {1, "CONNECTED"}, {2, "TIMEOUT"}, {3, "FAILED"},
           {4, "CLOSED"},     {7, "UNKNOWN"},   {-1, "UNKNOWN"}};
    for (const auto &[state, text] : states)
        EXPECT_EQ(CallSession::stateText(state), QString::fromLatin1(text)) << state;

    struct LogCase {
        int32_t level;
        const char *file;
        const char *message;
        // Empty when the record is to be left out of the log.
        std::optional<QString> line;
    };
    // Levels 1 and 2 are logged as I, 4 as W and 8 as E. At level 2 the codec message is kept and
    // the dropped frame is not, while the two port files are left out even at levels 4 and 8. A
    // null file becomes "?" and a null message an empty text.
    const LogCase logs[] = {
        {2, "codec.cc", "VP8 encoder ready", QStringLiteral("[ntgcalls:I] codec.cc:7 VP8 encoder ready")},
        {2, "codec.cc", "frame dropped", std::nullopt},
        {2, "codec.cc", nullptr, std::nullopt},
        {4, "p2p/stun_port.cc", "binding failed", std::nullopt},
        {8, "relay/reflector_port.cc", "gone", std::nullopt},
        {8, nullptr, nullptr, QStringLiteral("[ntgcalls:E] ?:7 ")},
        {4, "call.cc", "late", QStringLiteral("[ntgcalls:W] call.cc:7 late")},
        {1, "enc.cc", "H264 Encoder", QStringLiteral("[ntgcalls:I] enc.cc:7 H264 Encoder")},
    };
    for (const LogCase &c : logs) {
        const CallMediaLogRecord record{c.level, 0, c.file, 7, c.message};
        EXPECT_EQ(CallSession::logLine(record), c.line) << c.level << " " << (c.message ? c.message : "(none)");
    }

    const uint8_t one[] = {0x7f};
    // One byte holds no whole 16-bit sample, so the result is 0 and there is no division by a
    // count of zero.
    EXPECT_EQ(CallMediaRouter::rms(one, 1), 0.0);
    const uint8_t samples[] = {0x00, 0x80, 0x00, 0x80}; // two samples of -32768
    // Both samples have the largest magnitude, so the root mean square is that magnitude. Their
    // squares are 2^30 each and add up to 2^31, which no longer fits a signed 32-bit sum.
    EXPECT_DOUBLE_EQ(CallMediaRouter::rms(samples, 4), 32768.0);
}

TEST_F(CallMediaTest, LibraryCallbacksReachTheApp)
{
    start();
    CallMediaLog log;
    fakeCallMedia().sendConnectionState(7);
    fakeCallMedia().sendSignaling(std::string());
    fakeCallMedia().sendLog(2, "codec.cc", "VP9 decoder");
    // The log line is expected as soon as sendLog() returns, while the state event below has to be
    // waited for.
    EXPECT_EQ(log.matching("[ntgcalls:I] codec.cc:7 VP9 decoder").size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !eventsOf("state").isEmpty(); }));
    // Gives an event for the empty signalling data time to arrive, so that its absence below means
    // something.
    settle();
    EXPECT_EQ(eventsOf("state").at(0).value("state"), QVariant("UNKNOWN"));
    // Empty signalling data is not passed on.
    EXPECT_TRUE(eventsOf("signaling").isEmpty());
}
