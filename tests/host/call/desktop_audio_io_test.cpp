/*
 * Drives the audio object without sound hardware: most tests play the backend by calling its
 * capture and playback functions, and the timer by calling emitDueFrames. Captured floats become
 * 16-bit samples in a ring, from which a tick hands one 480-sample frame to the callback; playback
 * goes through a second queue that stays silent until 2880 samples, 60 ms, are waiting. Starting
 * comes first, since audio given while stopped is dropped. The injected clock makes timestamps
 * exact.
 */
#include "desktop_audio_io.h"

#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

// The sound system as the test drives it: the test calls the sink itself.
struct FakeBackendState {
    bool startResult = true;
    uint32_t startedRate = 0;
    AudioDuplexSink *sink = nullptr;
    int stops = 0;
    std::vector<bool> speakerphone;
};

// The audio object gets its backend from a factory and owns it, so what the test wants to read is
// kept in a state struct outside, which must outlive the backend.
class FakeBackend final : public AudioDuplexBackend {
public:
    explicit FakeBackend(FakeBackendState *state) : m_state(state) {}
    QString name() const override { return QStringLiteral("fake"); }
    bool start(uint32_t rate, AudioDuplexSink *sink) override
    {
        m_state->startedRate = rate;
        m_state->sink = sink;
        // The sink is recorded even when the start fails; a null sink afterwards therefore proves
        // that stop was called.
        return m_state->startResult;
    }
    void stop() override
    {
        m_state->sink = nullptr;
        ++m_state->stops;
    }
    void setSpeakerphone(bool on) override { m_state->speakerphone.push_back(on); }

private:
    FakeBackendState *m_state;
};

// A tick that never fires by itself: the test calls emitDueFrames.
class ManualTick final : public AudioTick {
public:
    void start(std::function<void()>) override {}
    void stop() override {}
};

struct Frame {
    std::vector<int16_t> samples;
    int64_t ts;
};

// State, clock and frames come before io, whose lambdas reach them through this; io is destroyed
// first. The constructor sets the callback, if wanted, and then starts at 48000 Hz mono.
struct Fixture {
    FakeBackendState backend;
    int64_t clockMs = 1'700'000'000'123;
    std::vector<Frame> frames;
    DesktopAudioIO io{DesktopAudioIO::Environment{[this] { return std::make_unique<FakeBackend>(&backend); },
                                                  [] { return std::make_unique<ManualTick>(); },
                                                  [this] { return clockMs; }}};

    explicit Fixture(bool withCallback = true)
    {
        if (withCallback)
            io.setOnCapturePcm([this](const QByteArray &pcm, int64_t ts) {
                Frame f{std::vector<int16_t>(static_cast<std::size_t>(pcm.size()) / 2), ts};
                std::memcpy(f.samples.data(), pcm.constData(), static_cast<std::size_t>(pcm.size()));
                EXPECT_EQ(pcm.size(), 960);
                frames.push_back(std::move(f));
            });
        EXPECT_TRUE(io.startWithSampleRate(48000, 1));
    }

    void capture(std::size_t n, float value = 0.25f)
    {
        std::vector<float> in(n, value);
        io.renderCapture(in.data(), n, 1);
    }

    // No channel count is given here, so the block's size decides whether it is taken as stereo:
    // 960 samples are mixed down to 480, while the other sizes used here are kept.
    void enqueue(const std::vector<int16_t> &s)
    {
        io.enqueuePlaybackPcm(reinterpret_cast<const char *>(s.data()), static_cast<int>(s.size() * 2));
    }

    std::vector<float> play(std::size_t n, int channels = 1)
    {
        // −9 cannot come from a 16-bit sample, so a place left unwritten stands out.
        std::vector<float> out(n * static_cast<std::size_t>(channels), -9.0f);
        io.renderPlayback(out.data(), n, channels);
        return out;
    }
};

} // namespace

TEST(DesktopAudioIO, StartsAt48kWhenNoRateIsGivenAndReportsABackendFailure)
{
    Fixture f;
    EXPECT_TRUE(f.io.startWithSampleRate(0, 2));
    EXPECT_EQ(f.backend.startedRate, 48000u);
    EXPECT_EQ(f.io.sampleRate(), 48000u);
    EXPECT_TRUE(f.io.isRunning());

    f.backend.startResult = false;
    EXPECT_FALSE(f.io.startWithSampleRate(48000, 1));
    EXPECT_FALSE(f.io.isRunning());
    EXPECT_EQ(f.backend.sink, nullptr) << "the failed backend is stopped";
    f.capture(960);
    EXPECT_EQ(f.io.capAvailable(), 0u);
}

TEST(DesktopAudioIO, ConvertsFloatSamples)
{
    struct Case {
        float in;
        int16_t out;
    };
    // The halves show the two scales: 0.5 · 32767 = 16383.5 is cut to 16383, while −0.5 · 32768 is
    // −16384 exactly. Beyond ±1 the value is clamped.
    for (const Case c : {Case{1.5f, 32767}, Case{-1.5f, -32768}, Case{0.5f, 16383}, Case{-0.5f, -16384},
                         Case{1.0f, 32767}, Case{-1.0f, -32768}, Case{0.0f, 0}})
        EXPECT_EQ(DesktopAudioIO::floatToSample(c.in), c.out) << c.in;

    // Only the first channel of interleaved input is taken.
    Fixture f;
    const float stereo[4] = {0.5f, -1.0f, 0.5f, -1.0f};
    f.io.renderCapture(stereo, 2, 2);
    EXPECT_EQ(f.io.capAvailable(), 2u);
}

TEST(DesktopAudioIO, TickTrimsTheBacklogAndEmitsOneFrame)
{
    struct Case {
        std::size_t queued;
        std::size_t framesOut;
        std::size_t left;
    };
    // 3000 → two dropped (2520, 2040), one emitted; 2400 is not yet a backlog; 479 is no frame.
    for (const Case c :
         {Case{3000, 1, 1560}, Case{2401, 1, 1441}, Case{2400, 1, 1920}, Case{480, 1, 0}, Case{479, 0, 479}}) {
        // Frames are dropped while more than 2400 samples wait: 2401 loses one to leave 1921, and
        // the emitted frame takes it to 1441. At exactly 2400 nothing is dropped, so 1920 remain.
        Fixture f;
        f.capture(c.queued);
        f.io.emitDueFrames();
        EXPECT_EQ(f.frames.size(), c.framesOut) << c.queued;
        EXPECT_EQ(f.io.capAvailable(), c.left) << c.queued;
    }
}

TEST(DesktopAudioIO, TimestampsFormA10msClockFromTheFirstFrame)
{
    Fixture f;
    f.capture(480);
    f.io.emitDueFrames();
    f.clockMs += 12345; // the wall clock moves on; the frame clock does not follow it
    f.capture(3000);
    f.io.emitDueFrames();
    f.io.emitDueFrames(); // two frames dropped, one emitted, 1560 samples left
    f.io.emitDueFrames();
    f.capture(480);
    f.io.emitDueFrames();
    // The two dropped frames use up no timestamp, so the five emitted ones stand at 0 to 40 ms
    // after the first.
    ASSERT_EQ(f.frames.size(), 5u);
    for (std::size_t i = 0; i < f.frames.size(); ++i)
        EXPECT_EQ(f.frames[i].ts, 1'700'000'000'123 + 10 * static_cast<int64_t>(i));

    // A new start anchors again.
    f.clockMs = 5000;
    ASSERT_TRUE(f.io.startWithSampleRate(48000, 1));
    f.capture(480);
    f.io.emitDueFrames();
    EXPECT_EQ(f.frames.back().ts, 5000);
}

TEST(DesktopAudioIO, MutedCaptureStillEmitsSilentFrames)
{
    Fixture f;
    f.io.setMuted(true);
    for (int i = 0; i < 3; ++i) {
        f.capture(480, 0.8f);
        f.io.emitDueFrames();
    }
    ASSERT_EQ(f.frames.size(), 3u);
    for (const Frame &frame : f.frames)
        EXPECT_EQ(frame.samples, std::vector<int16_t>(480, 0));
    f.io.setMuted(false);
    // The muted samples were all taken by the ticks above, so this frame is made of unmuted ones
    // alone.
    f.capture(480, 0.8f);
    f.io.emitDueFrames();
    EXPECT_NE(f.frames.back().samples[240], 0);
}

TEST(DesktopAudioIO, WithoutACallbackNothingIsTakenFromTheRing)
{
    Fixture f(false);
    // 3000 is above the backlog limit, yet without a callback the tick does not even trim.
    f.capture(3000);
    f.io.emitDueFrames();
    EXPECT_EQ(f.io.capAvailable(), 3000u);
}

TEST(DesktopAudioIO, FullRingKeepsTheNewestSamples)
{
    Fixture f;
    std::vector<float> ramp(4096);
    std::size_t pushed = 0;
    while (pushed < 100000) {
        for (std::size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<float>((pushed + i) % 1000) / 32767.0f;
        f.io.renderCapture(ramp.data(), ramp.size(), 1);
        pushed += ramp.size();
    }
    // 25 blocks, 102400 samples, have gone in; a full ring holds one sample less than its size.
    EXPECT_EQ(f.io.capAvailable(), DesktopAudioIO::kRingSamples - 1);
}

TEST(DesktopAudioIO, PlaybackMixesDownStereoBlocksAndKeepsOtherBlocks)
{
    Fixture f;
    std::vector<int16_t> stereo(960);
    // The pairs average 3.5 and −3.5 and are expected as 3 and −3, so halving cuts towards zero; a
    // right shift of the sum would give −4.
    for (std::size_t k = 0; k < 480; ++k) {
        stereo[2 * k] = k % 2 ? -3 : 3;
        stereo[2 * k + 1] = k % 2 ? -4 : 4;
    }
    for (int i = 0; i < 6; ++i)
        f.enqueue(stereo); // 6 × 480 = the 2880-sample cushion
    EXPECT_EQ(f.io.playAvailable(), 2880u);
    const auto out = f.play(4);
    EXPECT_FLOAT_EQ(out[0], 3.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[1], -3.0f / 32768.0f);

    Fixture g;
    g.enqueue(std::vector<int16_t>(959, 7));
    EXPECT_EQ(g.io.playAvailable(), 959u) << "a 1918-byte block is queued as it is";
    // A caller that knows its layout says so: 20 ms of mono is not mixed down.
    const std::vector<int16_t> mono(960, 5);
    g.io.enqueuePlaybackPcm(reinterpret_cast<const char *>(mono.data()), 1920, 1);
    EXPECT_EQ(g.io.playAvailable(), 959u + 960u);
    g.io.enqueuePlaybackPcm(reinterpret_cast<const char *>(mono.data()), 1920, 3);
    EXPECT_EQ(g.io.playAvailable(), 959u + 960u) << "an unknown layout is refused";
    EXPECT_GE(g.io.echoCanceller().farFramesFed(), 3u) << "queued audio is the echo canceller's far end";
}

TEST(DesktopAudioIO, PlaybackWaitsForItsCushionAndWaitsAgainAfterRunningDry)
{
    Fixture f;
    f.enqueue(std::vector<int16_t>(2879, 1000));
    EXPECT_FALSE(f.io.playPrimed());
    // A silent callback takes nothing from the queue: one more sample then completes the 2880.
    auto out = f.play(256, 2);
    EXPECT_EQ(out, std::vector<float>(512, 0.0f)) << "silent below 60 ms";
    f.enqueue(std::vector<int16_t>(1, 1000));
    EXPECT_TRUE(f.io.playPrimed());

    // Asks for 120 frames more than are queued; running dry clears the primed state, so the 1000
    // samples queued next are held back.
    out = f.play(3000, 2);
    EXPECT_FLOAT_EQ(out[0], 1000.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[1], 1000.0f / 32768.0f) << "every channel";
    EXPECT_FLOAT_EQ(out[2 * 2879], 1000.0f / 32768.0f);
    EXPECT_EQ(out[2 * 2880], 0.0f) << "the rest of the callback is silent";
    EXPECT_FALSE(f.io.playPrimed());
    f.enqueue(std::vector<int16_t>(1000, 1000));
    EXPECT_EQ(f.play(10)[0], 0.0f) << "waits for a new cushion";

    // More than the callback's most frames at once: the rest is silence.
    f.enqueue(std::vector<int16_t>(5000, 1000));
    // At least 5000 samples are waiting, so the silence from frame 4096 on comes from the limit
    // and not from a shortage.
    out = f.play(5000);
    EXPECT_NE(out[4095], 0.0f);
    EXPECT_EQ(out[4096], 0.0f);
}

TEST(DesktopAudioIO, StopEmptiesEverythingAndLeavesTheSpeakerAlone)
{
    Fixture f;
    f.io.setSpeakerphoneOn(true);
    f.capture(1000);
    f.enqueue(std::vector<int16_t>(3000, 1));
    f.io.stop();
    f.io.stop();
    EXPECT_EQ(f.io.capAvailable(), 0u);
    EXPECT_EQ(f.io.playAvailable(), 0u);
    EXPECT_FALSE(f.io.playPrimed());
    f.io.setSpeakerphoneOn(false);
    f.enqueue(std::vector<int16_t>(3000, 1));
    EXPECT_EQ(f.io.playAvailable(), 0u) << "not queued while stopped";
    EXPECT_EQ(f.backend.speakerphone, std::vector<bool>{true});
    const auto out = f.play(8);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
}

// The real tick thread: frames of 960 bytes keep coming, stamped 10 ms apart.
TEST(DesktopAudioIO, TickThreadEmitsFramesInOrder)
{
    FakeBackendState backend;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<int64_t> stamps;
    // The empty second entry leaves the tick to the default thread. The clock stands still, so the
    // stamps can advance by frame count alone. The locals above are captured by reference and have
    // to outlive io.
    DesktopAudioIO io{DesktopAudioIO::Environment{
        [&] { return std::make_unique<FakeBackend>(&backend); }, {}, [] { return int64_t(1000); }}};
    io.setOnCapturePcm([&](const QByteArray &pcm, int64_t ts) {
        EXPECT_EQ(pcm.size(), 960);
        // The callback runs on the tick thread while the test reads stamps on its own.
        std::lock_guard lock(mutex);
        stamps.push_back(ts);
        arrived.notify_all();
    });
    ASSERT_TRUE(io.startWithSampleRate(48000, 1));
    // Five frames of 480, and exactly the 2400 that still escape trimming; one more sample could
    // cost a frame.
    std::vector<float> block(2400, 0.1f);
    backend.sink->renderCapture(block.data(), block.size(), 1);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return stamps.size() >= 5; }));
    }
    // Stopping before the count keeps a late tick from adding to it.
    io.stop();
    std::lock_guard lock(mutex);
    ASSERT_EQ(stamps.size(), 5u) << "five frames were queued";
    for (std::size_t i = 0; i < stamps.size(); ++i)
        EXPECT_EQ(stamps[i], 1000 + 10 * static_cast<int64_t>(i));
}
