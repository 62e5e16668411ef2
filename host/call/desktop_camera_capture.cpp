/*
 * Turns camera pictures into I420 frames of one fixed size and hands them to a callback. The
 * camera's sink delivers each picture to onVideoFrame, which stores it in a single pending slot;
 * the worker thread, alive from construction to destruction, takes it out, converts it and calls
 * back. One mutex guards the slot, the callback and the running and quit flags, and is released
 * during conversion and callback.
 */
#include "desktop_camera_capture.h"

#include "call_video_frames.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <pthread.h>

Q_LOGGING_CATEGORY(lcCamera, "vesk.host.call.camera", QtInfoMsg)

namespace {

using CallVideoFrames::kTargetHeight;
using CallVideoFrames::kTargetWidth;

// Must name the same formats as the branches in convert, whose last one takes anything else as
// JPEG.
bool convertible(QVideoFrameFormat::PixelFormat format)
{
    return format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_YUYV
        || format == QVideoFrameFormat::Format_Jpeg;
}

// The camera's format closest to 1280 × 720 among those the conversion reads.
std::optional<QCameraFormat> preferredFormat(const QCameraDevice &device)
{
    std::optional<QCameraFormat> best;
    // Sum of the differences in width and height: 640 × 480 is 640 + 240 = 880 away and beats 1920
    // × 1080 at 640 + 360 = 1000. Equal distance goes to the higher frame rate.
    auto distance = [](const QCameraFormat &f) {
        return std::abs(f.resolution().width() - kTargetWidth) + std::abs(f.resolution().height() - kTargetHeight);
    };
    for (const QCameraFormat &format : device.videoFormats()) {
        if (!convertible(format.pixelFormat()))
            continue;
        if (!best || distance(format) < distance(*best)
            || (distance(format) == distance(*best) && format.maxFrameRate() > best->maxFrameRate()))
            best = format;
    }
    // Empty when the camera lists none of these formats; startFront then sets no format of its
    // own.
    return best;
}

DesktopCameraCapture::Facing facingOf(const QCameraDevice &device)
{
    switch (device.position()) {
    case QCameraDevice::FrontFace:
        return DesktopCameraCapture::Facing::Front;
    case QCameraDevice::BackFace:
        return DesktopCameraCapture::Facing::Back;
    default:
        return DesktopCameraCapture::Facing::Unspecified;
    }
}

} // namespace

DesktopCameraCapture::DesktopCameraCapture() : m_worker([this] { runWorker(); }) {}

DesktopCameraCapture::~DesktopCameraCapture()
{
    stop();
    {
        // m_quit is set under the mutex so that the worker can't miss it between testing its
        // condition and going to sleep; the join then waits for a conversion or callback under
        // way.
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void DesktopCameraCapture::setOnFrame(FrameCallback callback)
{
    std::lock_guard lock(m_mutex);
    m_onFrame = std::move(callback);
}

bool DesktopCameraCapture::isRunning() const { return m_camera && m_camera->isActive(); }

// Only front or not front counts, so an Unspecified camera matches a wish for the back one. Front
// and Unspecified with front false give 1; a lone Unspecified with front true matches nothing and
// falls back to 0. An empty list gives -1.
int DesktopCameraCapture::chooseCamera(const QList<Facing> &cameras, bool front)
{
    for (qsizetype i = 0; i < cameras.size(); ++i)
        if ((cameras[i] == Facing::Front) == front)
            return static_cast<int>(i);
    return cameras.isEmpty() ? -1 : 0;
}

void DesktopCameraCapture::startFront(bool front)
{
    stop();
    m_front = front;
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    QList<Facing> facings;
    for (const QCameraDevice &d : devices)
        facings.append(facingOf(d));
    const int chosen = chooseCamera(facings, front);
    const QCameraDevice device = chosen >= 0 ? devices.at(chosen) : QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        qCInfo(lcCamera) << "DesktopCameraCapture: no camera";
        return;
    }
    m_camera = std::make_unique<QCamera>(device);
    if (const auto format = preferredFormat(device))
        m_camera->setCameraFormat(*format);
    m_sink = std::make_unique<QVideoSink>();
    // Frames may come on the backend's own thread; only the newest one waits for the worker.
    QObject::connect(
        m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
        [this](const QVideoFrame &frame) { onVideoFrame(frame); }, Qt::DirectConnection);
    QObject::connect(m_camera.get(), &QCamera::errorOccurred, m_camera.get(), [](QCamera::Error, const QString &text) {
        qCWarning(lcCamera) << "DesktopCameraCapture:" << text;
    });
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    {
        // Set before the camera starts, since onVideoFrame refuses pictures while it is false.
        std::lock_guard lock(m_mutex);
        m_running = true;
    }
    m_camera->start();
    qCInfo(lcCamera).noquote() << "DesktopCameraCapture: started" << device.description();
}

void DesktopCameraCapture::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Cleared first, so that pictures arriving while the camera shuts down are ignored.
        m_running = false;
        m_pending.reset();
    }
    if (m_camera)
        m_camera->stop();
    // The session goes before the camera and the sink it points to.
    m_session.reset();
    m_camera.reset();
    m_sink.reset();
}

void DesktopCameraCapture::onVideoFrame(const QVideoFrame &frame)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_running || !m_onFrame)
            return;
        // Replaces a picture the worker has not taken yet, so a slow conversion skips pictures
        // instead of falling behind.
        m_pending = frame;
    }
    m_wake.notify_one();
}

void DesktopCameraCapture::runWorker()
{
    pthread_setname_np(pthread_self(), "vesk-camera");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_pending.has_value(); });
        if (m_quit)
            return;
        QVideoFrame frame = std::move(*m_pending);
        m_pending.reset();
        lock.unlock();
        const auto converted = convert(frame, QDateTime::currentMSecsSinceEpoch());
        lock.lock();
        // A frame converted across a stop is dropped.
        if (converted && m_running && m_onFrame) {
            // The copy stays valid if setOnFrame replaces the callback during the call.
            FrameCallback callback = m_onFrame;
            lock.unlock();
            callback(converted->i420, kTargetWidth, kTargetHeight, 0, converted->ms);
            lock.lock();
        }
    }
}

std::optional<DesktopCameraCapture::Converted> DesktopCameraCapture::convert(const QVideoFrame &source, int64_t wallMs)
{
    QVideoFrame frame = source;
    const auto format = frame.pixelFormat();
    if (!convertible(format) || frame.width() < 2 || frame.height() < 2)
        return std::nullopt;
    if (!frame.map(QVideoFrame::ReadOnly))
        return std::nullopt;
    Converted out;
    // Left uninitialised because it is handed out only when a conversion reports success.
    out.i420
        = QByteArray(static_cast<qsizetype>(CallVideoFrames::i420Size(kTargetWidth, kTargetHeight)), Qt::Uninitialized);
    auto *dst = reinterpret_cast<uint8_t *>(out.i420.data());
    auto plane = [&](int i) {
        return CallVideoFrames::Plane{frame.bits(i), frame.bytesPerLine(i),
                                      static_cast<std::size_t>(std::max(frame.mappedBytes(i), 0))};
    };
    bool ok = false;
    if (format == QVideoFrameFormat::Format_NV12)
        ok = frame.planeCount() >= 2
            && CallVideoFrames::nv12ToI420(plane(0), plane(1), frame.width(), frame.height(), dst);
    else if (format == QVideoFrameFormat::Format_YUYV)
        ok = CallVideoFrames::yuyvToI420(plane(0), frame.width(), frame.height(), dst);
    else
        ok = CallVideoFrames::mjpegToI420(
            QByteArray::fromRawData(reinterpret_cast<const char *>(frame.bits(0)), frame.mappedBytes(0)), dst);
    // The mapped planes are read only up to here; unmapping comes before the check so that a
    // failed conversion releases the frame too.
    frame.unmap();
    if (!ok)
        return std::nullopt;
    // The start time is in microseconds: 5000000 gives 5000 ms. A missing time, or one under 1000
    // that rounds down to 0, gives way to the wall clock.
    const qint64 startUs = source.startTime();
    out.ms = startUs > 0 ? startUs / 1000 : wallMs;
    if (out.ms <= 0)
        out.ms = wallMs;
    return out;
}
