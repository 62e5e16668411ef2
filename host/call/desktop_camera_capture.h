#pragma once

#include <QByteArray>
#include <QList>
#include <QVideoFrame>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

// The local camera during a video call: picks a camera (front or not), runs it through Qt
// Multimedia and hands each frame, scaled by nearest neighbour to 1280 × 720 I420, to one
// callback on the camera's own thread. A late frame is replaced by the newest one rather
// than queued. A start without a usable camera runs nothing and reports nothing.
class DesktopCameraCapture {
public:
    using FrameCallback = std::function<void(const QByteArray &i420, int width, int height, int rotation, int64_t ms)>;

    // Where a camera faces, as the system describes it.
    enum class Facing { Unspecified, Front, Back };

    DesktopCameraCapture();
    ~DesktopCameraCapture();
    DesktopCameraCapture(const DesktopCameraCapture &) = delete;
    DesktopCameraCapture &operator=(const DesktopCameraCapture &) = delete;

    // Set before the first start.
    void setOnFrame(FrameCallback callback);
    void startFront(bool front);
    void stop();
    void switchCamera() { startFront(!m_front); }
    bool isFront() const { return m_front; }
    bool isRunning() const;

    // The camera to use among those listed, in order: the first facing front when front is
    // wanted, the first not facing front otherwise, else the first; -1 for an empty list.
    static int chooseCamera(const QList<Facing> &cameras, bool front);

    // One camera frame in NV12, YUYV or JPEG as 1280 × 720 I420 with its time in ms (the
    // frame's start time, or wallMs when it has none); nothing for a frame in another
    // format, smaller than 2 × 2 or unreadable.
    struct Converted {
        QByteArray i420;
        int64_t ms = 0;
    };
    static std::optional<Converted> convert(const QVideoFrame &frame, int64_t wallMs);

private:
    void onVideoFrame(const QVideoFrame &frame);
    void runWorker();

    bool m_front = true;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QVideoSink> m_sink;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<QVideoFrame> m_pending;
    bool m_running = false;
    bool m_quit = false;
    FrameCallback m_onFrame;
    std::thread m_worker;
};
