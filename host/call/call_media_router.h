#pragma once

#include "call_media_context.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CallSession;

// Moves media between the devices and the library: microphone frames out, camera and shared
// screen frames to the local preview and out, remote video to the remote texture and remote
// audio to the speaker; and the verbs that switch media (mute, speaker, video, camera, screen).
// Devices are created, started and stopped on the main thread only.
class CallMediaRouter : public std::enable_shared_from_this<CallMediaRouter> {
public:
    explicit CallMediaRouter(CallMediaContext &context);
    ~CallMediaRouter();
    void setSession(CallSession *session) { m_session = session; }

    // Worker: starts the call's duplex audio on the main thread and waits for it; gives the
    // error text when the microphone cannot be used, empty when it runs.
    QString startAudio();
    // Any thread: queue the work on the main thread.
    void stopAudio();
    void startCameraCapture();
    void stopCameraCapture();

    // Worker queue.
    void setMuted(bool muted);
    void setSpeaker(bool on);
    void setVideoEnabled(bool enabled);
    void switchCamera();
    // Answers through the reply, at once or when the capture has started.
    void startScreenShare(const QString &sourceId, CallReply reply);
    // Worker or any thread but main; throws when the capture side cannot be re-declared.
    void stopScreenShare();
    // Worker: the system ended the shared screen's capture; the call leaves sharing and the
    // app hears "screenShareStopped" with the reason.
    void leaveScreenShare(const QString &error);

    // Library threads.
    void showRemoteVideo(const CallMediaFrame *frames, uint64_t count);
    void playRemoteAudio(const CallMediaFrame *frames, uint64_t count);

    // The root mean square of signed 16-bit samples; 0 below one sample.
    static double rms(const uint8_t *data, size_t length);
    // The clock of the camera's send statistics, in seconds (tests).
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }
    // A debugging aid, off unless a folder is given: the first camera frame is written there once,
    // readable by the user only. Set before the first camera frame.
    void setFirstFrameFolder(const QString &folder) { m_dumpFolder = folder; }
    // The folder of the VESK_CALL_MEDIA_DUMP_FRAME=1 setting (a private cache folder), else none.
    static QString configuredFirstFrameFolder();

    // Counters kept for the plug-in's life.
    struct Counters {
        std::atomic<long long> wrongSize{0};
        std::atomic<long long> busyDrops{0};
        std::atomic<long long> sendFailures{0};
        std::atomic<long long> sent{0};
        std::atomic<long long> playback{0};
        std::atomic<long long> cameraSent{0};
    };
    const Counters &counters() const { return m_counters; }

private:
    void startAudioOnMain(std::function<void(QString)> done);
    void onMicrophoneFrame(const std::shared_ptr<CallMediaQueue> &queue, const std::shared_ptr<std::atomic<bool>> &busy,
                           const uint8_t *data, size_t length, int64_t captureMs);
    void onCameraFrame(const uint8_t *data, size_t length, int width, int height, int64_t captureMs);
    void onScreenFrame(const uint8_t *data, size_t length, int width, int height, int64_t captureMs);
    // Previews the frame and, while video goes out, sends it.
    bool previewAndSend(const uint8_t *data, size_t length, int width, int height, int64_t captureMs);
    void countCameraSend(int width, int height, int64_t captureMs);
    void dumpFirstFrame(const uint8_t *data, size_t length, int width, int height);

    CallMediaContext &m_context;
    CallSession *m_session = nullptr;
    Counters m_counters;
    std::atomic<bool> m_firstRemoteFrame{true};
    std::atomic<bool> m_firstFrameDumped{false};
    QString m_dumpFolder;

    // Main thread only.
    std::unique_ptr<CallCameraSource> m_camera;
    std::unique_ptr<CallScreenSource> m_screen;

    // Camera queue only.
    std::function<double()> m_clock;
    double m_windowStart = 0;
    long long m_windowFrames = 0;
};
