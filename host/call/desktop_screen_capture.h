#pragma once

#include "desktop_screen_source.h"
#include "screen_system.h"

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Shares one display or window during a call: lists what can be shared and captures the
// chosen source at up to 30 frames a second, cursor included, as 1280 × 720 I420 frames
// handed to one callback on the capture's own thread. Completions and the stop notice
// arrive on the thread that made the object (the main thread), through its event loop.
class DesktopScreenCapture {
public:
    using Error = DesktopScreenCaptureError;
    using FrameCallback = std::function<void(const QByteArray &i420, int width, int height, int rotation, int64_t ms)>;
    using Completion = std::function<void(std::optional<Error> error)>;
    using ListCompletion = std::function<void(QList<DesktopScreenSource> sources, std::optional<Error> error)>;
    using StopCallback = std::function<void(const Error &error)>;
    using SystemFactory = std::function<std::unique_ptr<ScreenSystem>()>;

    static constexpr int kStartLimitMs = 8000;
    static constexpr int kFramesPerSecond = 30;

    // Without a factory the X11 system is used; a start that has no first frame within
    // the limit fails.
    explicit DesktopScreenCapture(SystemFactory factory = {}, int startLimitMs = kStartLimitMs);
    ~DesktopScreenCapture();
    DesktopScreenCapture(const DesktopScreenCapture &) = delete;
    DesktopScreenCapture &operator=(const DesktopScreenCapture &) = delete;

    // Displays first, then windows; the completion runs on the caller's thread from its
    // event loop.
    static void listSourcesWithCompletion(ListCompletion completion, SystemFactory factory = {});

    // Stops what ran and starts the source; the completion comes once, with no error when
    // the first frame was grabbed. On a desktop where sharing cannot work it comes at once.
    void startWithSourceId(const QString &sourceId, Completion completion);
    void stop();
    bool isRunning() const;

    // Set before the start.
    void setOnFrame(FrameCallback callback);
    // Told when the shared source ends by itself (its window closed, the display gone):
    // the call then leaves sharing.
    void setOnStopped(StopCallback callback);

    struct Callbacks;
    struct Session;

private:
    // Ends the session; waits for its thread unless that is stuck in the system (a start
    // past its limit), in which case the thread finishes on its own later.
    void endSession(bool wait);

    SystemFactory m_factory;
    int m_startLimitMs;
    std::unique_ptr<QObject> m_context;
    // Sessions outlive the object while a stuck thread finishes; they reach it only
    // through posts that check this token on the object's thread.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::shared_ptr<Callbacks> m_callbacks;
    std::shared_ptr<Session> m_session;
};
