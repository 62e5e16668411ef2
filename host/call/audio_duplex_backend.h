#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Receives the sound device's buffers on the device's own threads. Both calls must return
// quickly without waiting on a lock or allocating; at most kMaxFrames frames come at once.
class AudioDuplexSink {
public:
    static constexpr std::size_t kMaxFrames = 4096;
    virtual ~AudioDuplexSink() = default;
    // Captured samples, float in [-1, 1], interleaved over channels.
    virtual void renderCapture(const float *samples, std::size_t frames, int channels) = 0;
    // Fills frames × channels interleaved float samples to be played.
    virtual void renderPlayback(float *samples, std::size_t frames, int channels) = 0;
};

// A sound system that records and plays mono float at one rate at the same time.
class AudioDuplexBackend {
public:
    virtual ~AudioDuplexBackend() = default;
    virtual QString name() const = 0;
    // Opens capture and playback on the default devices (or the backend's own choice) and
    // starts calling the sink; false, with a logged reason, when either cannot run.
    virtual bool start(uint32_t sampleRate, AudioDuplexSink *sink) = 0;
    // Stops both streams; no sink call is made after it returns. Harmless when stopped.
    virtual void stop() = 0;
    // Moves playback to the built-in speaker (true) or to the default output (false).
    virtual void setSpeakerphone(bool on) = 0;
};

// Runs a function every 10 ms, the first time at once, on one thread of its own.
class AudioTick {
public:
    virtual ~AudioTick() = default;
    virtual void start(std::function<void()> tick) = 0;
    // Returns once the function no longer runs.
    virtual void stop() = 0;
};

// A thread that sleeps to the next 10 ms boundary of the steady clock.
std::unique_ptr<AudioTick> makeThreadAudioTick();
