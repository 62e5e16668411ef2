#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace webrtc {
class AudioProcessing;
}

// The acoustic echo canceller of a call's audio device: webrtc-audio-processing's echo
// canceller and high-pass filter over 10 ms mono frames. The far end is fed when remote
// audio is queued for playback; the delay hint covers the playback cushion on top of a
// fixed base. Thread-safe: every module call is serialised by one mutex.
class DesktopWebRtcAec {
public:
    // A rate of 0 means 48000 Hz.
    explicit DesktopWebRtcAec(uint32_t sampleRate);
    ~DesktopWebRtcAec();
    DesktopWebRtcAec(const DesktopWebRtcAec &) = delete;
    DesktopWebRtcAec &operator=(const DesktopWebRtcAec &) = delete;

    void setPlayPrebufferMs(int ms);
    // Queues far-end samples and hands every whole frame of them to the module.
    void pushFarQueued(const int16_t *samples, std::size_t count);
    // Cancels the echo in one near-end frame in place; answers the rms afterwards. A frame of
    // another length is left as it is and its own rms answered.
    double process(int16_t *samples, std::size_t count);
    // Forgets the far end and the module's state.
    void reset();

    uint32_t sampleRate() const { return m_sampleRate; }
    std::size_t frameSamples() const { return m_frameSamples; }
    // Far-end samples waiting for a whole frame.
    std::size_t farQueued() const;
    // Far-end frames handed to the module since creation.
    uint64_t farFramesFed() const { return m_farFramesFed.load(); }
    bool ready() const { return m_apm != nullptr; }

    // Diagnostics, read without the lock.
    double lastErleDb() const { return m_lastErleDb.load(); }
    float lastFarRms() const { return m_lastFarRms.load(); }
    uint32_t streamDelayMs() const { return m_streamDelayMs.load(); }

private:
    void drainFarFramesLocked();

    const uint32_t m_sampleRate;
    const std::size_t m_frameSamples;
    uint32_t m_playPrebufferMs = 60;
    std::atomic<uint32_t> m_streamDelayMs{160};
    static constexpr uint32_t kBaseDelayMs = 100;
    std::unique_ptr<webrtc::AudioProcessing> m_apm;
    std::vector<int16_t> m_farQueue;
    mutable std::mutex m_mutex;
    std::atomic<double> m_lastErleDb{0.0};
    std::atomic<float> m_lastFarRms{0.0f};
    std::atomic<uint64_t> m_farFramesFed{0};
};
