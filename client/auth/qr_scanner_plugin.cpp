// The QR scanner's camera (Qt Multimedia) and QR reader (ZXing), built as a plugin (see
// barcode_camera.h).
#define ZX_USE_UTF8
#include "barcode_camera.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <ZXing/ReadBarcode.h>
#include <memory>

namespace {

// Feeds frames and state changes of one Qt camera at a time to the listener. The capture session
// and its video output outlast each camera, so cameras can be switched without setting the output
// again.
class QtBarcodeCamera final : public BarcodeCamera {
public:
    explicit QtBarcodeCamera(BarcodeCameraListener &listener) : m_listener(listener) {}
    ~QtBarcodeCamera() override
    {
        // Closing can still report a state change, so the listener must outlive this object.
        close();
        QObject::disconnect(m_frames);
    }

    void setVideoOutput(QObject *output) override
    {
        m_session.setVideoOutput(output);
        // The old output's frame connection is dropped first, or frames of both outputs would
        // reach the listener.
        QObject::disconnect(m_frames);
        // The session takes the sink from the output just set. Without one, no frames are
        // delivered until another output is given.
        m_sink = m_session.videoSink();
        if (!m_sink)
            return;
        m_frames
            = QObject::connect(m_sink, &QVideoSink::videoFrameChanged, &m_context, [this](const QVideoFrame &frame) {
                  // The listener gets a function holding its own handle to the frame, so the
                  // costly conversion to an image runs only for frames it chooses to read.
                  if (frame.isValid())
                      m_listener.cameraFrame([frame] { return frame.toImage(); });
              });
    }

    int cameraCount() const override { return int(QMediaDevices::videoInputs().size()); }

    // True means that a camera was found and told to start, not that it is running: activation and
    // later errors arrive through the listener. A bad index returns false with the previous camera
    // already closed.
    bool open(int index) override
    {
        close();
        const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
        if (index < 0 || index >= cameras.size())
            return false;
        m_camera = std::make_unique<QCamera>(cameras.at(index));
        QObject::connect(m_camera.get(), &QCamera::activeChanged, &m_context,
                         [this] { m_listener.cameraActiveChanged(); });
        QObject::connect(m_camera.get(), &QCamera::errorOccurred, &m_context,
                         [this](QCamera::Error error, const QString &text) {
                             // The signal can also carry NoError, which must not be passed on as a
                             // failure.
                             if (error != QCamera::NoError)
                                 m_listener.cameraFailed(text);
                         });
        m_session.setCamera(m_camera.get());
        m_camera->start();
        return true;
    }

    void close() override
    {
        if (!m_camera)
            return;
        m_camera->stop();
        // The session only points to the camera, so it is detached before the camera is destroyed.
        m_session.setCamera(nullptr);
        m_camera.reset();
    }

    bool isActive() const override { return m_camera && m_camera->isActive(); }
    bool torchSupported() const override { return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn); }
    bool torchOn() const override { return m_camera && m_camera->torchMode() == QCamera::TorchOn; }
    void setTorchOn(bool on) override
    {
        if (m_camera)
            m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }

private:
    // Held by reference and not owned.
    BarcodeCameraListener &m_listener;
    // Context of the connections: none fires once the camera is gone.
    QObject m_context;
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
    QPointer<QVideoSink> m_sink;
    QMetaObject::Connection m_frames;
};

} // namespace

// The caller owns the returned camera and has to delete it. A null listener gives null.
extern "C" Q_DECL_EXPORT BarcodeCamera *vesk_barcode_camera(BarcodeCameraListener *listener)
{
    return listener ? new QtBarcodeCamera(*listener) : nullptr;
}

// Adds to the caller's list without clearing it; a null image leaves the list as it was.
extern "C" Q_DECL_EXPORT void vesk_read_barcodes(const QImage &image, BarcodeDetection *found)
{
    if (!found || image.isNull())
        return;
    // The view below only points into these pixels, so this image has to live until reading ends.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The row stride is passed because QImage pads rows to four bytes: a gray image 101 pixels
    // wide uses 104 bytes a row.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        // ZX_USE_UTF8, defined ahead of the include, makes text() return UTF-8, which is what
        // fromStdString expects.
        const QString text = QString::fromStdString(result.text());
        ScannedBarcode barcode;
        // A code without text is still reported, with both values unset; scannedText passes over
        // such an entry.
        if (!text.isEmpty()) {
            barcode.rawValue = text;
            barcode.displayValue = text;
        }
        *found << barcode;
    }
}
