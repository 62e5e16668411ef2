#pragma once

#include "audio_duplex_backend.h"
#include "desktop_webrtc_aec.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The audio device of a running call: records the microphone and plays the remote party
// through a duplex sound backend, runs every captured frame through the echo canceller
// and hands out one 10 ms frame (480 mono samples at 48 kHz, 960 bytes) per tick with a
// millisecond timestamp. Remote audio is played once a 60 ms cushion has built up.
class DesktopAudioIO final : private AudioDuplexSink {
public:
    using CaptureCallback = std::function<void(const QByteArray &pcm, int64_t timestampMs)>;

    // What the device runs on; every member left empty takes the real one (PulseAudio,
    // a 10 ms thread, the wall clock).
    struct Environment {
        std::function<std::unique_ptr<AudioDuplexBackend>()> backend;
        std::function<std::unique_ptr<AudioTick>()> tick;
        std::function<int64_t()> wallClockMs;
    };

    static constexpr std::size_t kRingSamples = 96000;
    static constexpr std::size_t kFrameSamples = 480;
    static constexpr std::size_t kCaptureBacklogSamples = 2400;
    static constexpr std::size_t kPlayPrebufferSamples = 2880;

    explicit DesktopAudioIO(Environment environment = {});
    ~DesktopAudioIO() override;
    DesktopAudioIO(const DesktopAudioIO &) = delete;
    DesktopAudioIO &operator=(const DesktopAudioIO &) = delete;

    // There is no microphone permission to ask for on this system: granted at once.
    static void requestMicrophoneAccess(const std::function<void(bool granted)> &completion);

    // Starts capture, playback and the tick; a rate of 0 means 48000; the channel count is
    // ignored (always mono). Whatever ran before is stopped first. False when the sound
    // system cannot run both streams; nothing then stays open.
    bool startWithSampleRate(uint32_t sampleRate, uint8_t channels);
    void stop();
    bool isRunning() const { return m_running.load(); }

    void setMuted(bool muted) { m_muted.store(muted); }
    bool muted() const { return m_muted.load(); }
    void setSpeakerphoneOn(bool on);

    // Remote 16-bit audio: mono, except one block of exactly 960 samples, which is 10 ms of
    // interleaved stereo and is mixed down.
    void enqueuePlaybackPcm(const char *bytes, int length);
    // The same with the block's channel count given (1 or 2); other counts are refused.
    void enqueuePlaybackPcm(const char *bytes, int length, int channels);

    // Set before the start; called on the tick's thread.
    void setOnCapturePcm(CaptureCallback callback);

    // One tick: trims the capture backlog and emits at most one frame.
    void emitDueFrames();

    // The sound backend's side, public for the tests that drive it without hardware.
    void renderCapture(const float *samples, std::size_t frames, int channels) override;
    void renderPlayback(float *samples, std::size_t frames, int channels) override;

    std::size_t capAvailable() const;
    std::size_t playAvailable() const;
    bool playPrimed() const { return m_playPrimed.load(); }
    uint32_t sampleRate() const { return m_sampleRate; }
    QString backendName() const;
    const DesktopWebRtcAec &echoCanceller() const { return *m_aec; }

    static int16_t floatToSample(float value);

private:
    void pushCaptureSamples(const int16_t *samples, std::size_t count);
    bool popCaptureFrame(int16_t *frame);
    void pushPlaySamples(const int16_t *samples, std::size_t count);
    void popPlaySamples(int16_t *out, std::size_t count);

    Environment m_env;
    std::unique_ptr<AudioDuplexBackend> m_backend;
    std::unique_ptr<AudioTick> m_tick;
    uint32_t m_sampleRate = 48000;

    std::mutex m_capMutex;
    std::vector<int16_t> m_capRing;
    std::atomic<std::size_t> m_capWrite{0}, m_capRead{0};
    mutable std::mutex m_playMutex;
    std::vector<int16_t> m_playRing;
    std::size_t m_playWrite = 0, m_playRead = 0;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_muted{false};
    std::atomic<bool> m_playPrimed{false};
    int64_t m_nextCaptureTsMs = 0;
    int64_t m_loggedCapture = 0;
    std::unique_ptr<DesktopWebRtcAec> m_aec;
    std::mutex m_callbackMutex;
    CaptureCallback m_onCapturePcm;
};
