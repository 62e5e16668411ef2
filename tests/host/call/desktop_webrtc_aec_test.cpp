/*
 * Checks the echo canceller with made-up signals at 48 kHz. Far-end samples are queued and passed
 * on in whole frames of 480 (10 ms), while process works on one near-end frame in place and
 * returns its level. The first three tests cover queueing, odd input and reset; the last one
 * simulates an echo path and measures how much of the echo is removed.
 */
#include "desktop_webrtc_aec.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

// Root mean square of the samples. The block must not be empty, since the sum is divided by its
// size.
double rms(const std::vector<int16_t> &s)
{
    double sum = 0;
    for (int16_t v : s)
        sum += double(v) * v;
    return std::sqrt(sum / double(s.size()));
}

// Speech-like far end: noise shaped by a slow envelope, deterministic.
std::vector<int16_t> farSignal(std::size_t n)
{
    std::vector<int16_t> out(n);
    uint32_t seed = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps at 2^32, so the sequence is the same on every machine.
        seed = seed * 1664525u + 1013904223u;
        // Sixteen middle bits become a value from -1 up to just below 1. With the envelope running
        // from 0.2 to 1.0, samples stay within ±8000.
        const double noise = (double((seed >> 8) & 0xffff) / 32768.0) - 1.0;
        const double envelope = 0.6 + 0.4 * std::sin(double(i) / 4800.0);
        out[i] = static_cast<int16_t>(noise * envelope * 8000.0);
    }
    return out;
}

} // namespace

TEST(DesktopWebRtcAec, FarEndGoesToTheModuleInWholeFrames)
{
    DesktopWebRtcAec aec(48000);
    ASSERT_TRUE(aec.ready());
    std::vector<int16_t> block(1000, 100);
    aec.pushFarQueued(block.data(), block.size());
    // 1000 samples are two frames of 480 with 40 left over. The 440 pushed next complete the third
    // frame and empty the queue.
    EXPECT_EQ(aec.farFramesFed(), 2u);
    EXPECT_EQ(aec.farQueued(), 40u);
    EXPECT_NEAR(aec.lastFarRms(), 100.0f, 0.01f);
    aec.pushFarQueued(block.data(), 440);
    EXPECT_EQ(aec.farFramesFed(), 3u);
    EXPECT_EQ(aec.farQueued(), 0u);
    aec.pushFarQueued(nullptr, 10);
    aec.pushFarQueued(block.data(), 0);
    EXPECT_EQ(aec.farQueued(), 0u);
}

TEST(DesktopWebRtcAec, OnlyWholeFramesAreProcessed)
{
    DesktopWebRtcAec aec(0);
    EXPECT_EQ(aec.sampleRate(), 48000u);
    EXPECT_EQ(aec.frameSamples(), 480u);
    EXPECT_EQ(aec.streamDelayMs(), 160u);
    aec.setPlayPrebufferMs(80);
    EXPECT_EQ(aec.streamDelayMs(), 180u);
    // One sample short and two whole frames: process takes exactly one frame, so both come back
    // unchanged with only their level measured.
    for (std::size_t n : {479u, 960u}) {
        std::vector<int16_t> frame(n, 300);
        const auto before = frame;
        EXPECT_NEAR(aec.process(frame.data(), n), 300.0, 1e-9) << n;
        EXPECT_EQ(frame, before) << n;
    }
    EXPECT_EQ(aec.process(nullptr, 480), 0.0);

    std::vector<int16_t> silence(480, 0);
    EXPECT_EQ(aec.process(silence.data(), 480), 0.0);
    EXPECT_EQ(aec.lastErleDb(), 0.0);
}

TEST(DesktopWebRtcAec, ResetForgetsTheFarEndAndTheFigures)
{
    DesktopWebRtcAec aec(48000);
    auto far = farSignal(48000);
    for (int k = 0; k < 50; ++k) {
        aec.pushFarQueued(far.data() + k * 480, 480);
        std::vector<int16_t> near(far.begin() + k * 480, far.begin() + k * 480 + 480);
        aec.process(near.data(), near.size());
    }
    // Leaves part of a frame waiting, so that reset has something to clear from the queue.
    aec.pushFarQueued(far.data(), 100);
    EXPECT_GT(aec.lastFarRms(), 0.0f);
    aec.reset();
    EXPECT_EQ(aec.farQueued(), 0u);
    EXPECT_EQ(aec.lastFarRms(), 0.0f);
    EXPECT_EQ(aec.lastErleDb(), 0.0);
}

// The far end played back and picked up again 160 ms later at half level: once the
// canceller has converged the echo is far below what came in.
TEST(DesktopWebRtcAec, CancelsADelayedEcho)
{
    DesktopWebRtcAec aec(48000);
    // 160 ms at 48 samples each is 7680 samples, or 16 frames.
    constexpr std::size_t frames = 1000, delay = 160 * 48;
    const auto far = farSignal(frames * 480 + delay);
    double inSum = 0, outSum = 0;
    for (std::size_t k = 0; k < frames; ++k) {
        // The far end runs 7680 samples ahead of the near end, so what is picked up in frame k was
        // played in frame k - 16.
        aec.pushFarQueued(far.data() + delay + k * 480, 480);
        std::vector<int16_t> near(480);
        for (std::size_t i = 0; i < 480; ++i)
            near[i] = static_cast<int16_t>(far[k * 480 + i] / 2);
        const double in = rms(near);
        const double out = aec.process(near.data(), near.size());
        // Only the last 300 of 1000 frames count, which gives the canceller 7 s to converge.
        if (k >= frames - 300) {
            inSum += in * in;
            outSum += out * out;
        }
    }
    // Ratio of the summed powers in dB; 15 dB is a reduction of about 32 times. The lower bound
    // avoids dividing by zero if the output is silent.
    const double erle = 10.0 * std::log10(inSum / std::max(outSum, 1e-9));
    EXPECT_GT(erle, 15.0) << "echo return loss enhancement " << erle << " dB";
}
