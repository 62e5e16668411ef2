/*
 * Runs a camera and turns its frames, or an image file, into lists of decoded codes. The camera
 * calls back on the UI thread; cameraFrame lets a frame through to the worker thread, which makes
 * the picture, decodes it and queues the result back to onDecoded. The status and torch state are
 * copies of what the camera last reported, and their signals are sent when the copies change. The
 * destructor ends the camera first and the thread second, because both hold a pointer to this
 * object.
 */
#include "barcode_scanner.h"

#include "platform/library_plugin.h"

#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

namespace {
// Frames are read at most this often.
constexpr qint64 kFrameIntervalMs = 150;

std::unique_ptr<BarcodeCamera> pluginCamera(BarcodeCameraListener &listener)
{
    // Looked up once for the whole process, so a failed lookup is not tried again.
    static const auto open
        = resolvePluginFunction<BarcodeCameraOpenFunction>(kQrScannerPluginName, kBarcodeCameraSymbol);
    return std::unique_ptr<BarcodeCamera>(open ? open(&listener) : nullptr);
}
} // namespace

BarcodeScanner::BarcodeScanner(QObject *parent) : QObject(parent), m_cameraFactory(&pluginCamera)
{
    qRegisterMetaType<BarcodeDetection>();
    // Made without a parent, because Qt does not move an object that has one to another thread.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("vesk-barcode"));
    m_thread.start();
}

BarcodeScanner::~BarcodeScanner()
{
    // The camera reports to this object, so it is closed and destroyed while the members its
    // callbacks use still exist.
    closeCamera();
    m_camera.reset();
    // The worker's last decode posts to this object before it goes.
    m_thread.quit();
    m_thread.wait();
}

BarcodeCamera *BarcodeScanner::camera()
{
    // Set before the factory runs and not cleared, so a failed attempt is not repeated, and a
    // factory set later has no effect.
    if (!m_cameraMade) {
        m_cameraMade = true;
        if (m_cameraFactory)
            m_camera = m_cameraFactory(*this);
        if (!m_camera)
            qCWarning(lcAuth) << "the QR scanner has no camera support";
        else if (m_videoOutput)
            m_camera->setVideoOutput(m_videoOutput);
    }
    return m_camera.get();
}

void BarcodeScanner::setVideoOutput(QObject *output)
{
    if (output == m_videoOutput)
        return;
    // Stored before camera() is called below, which hands m_videoOutput to a camera it has just
    // made.
    m_videoOutput = output;
    // A null output needs no camera yet.
    if (m_camera)
        m_camera->setVideoOutput(output);
    else if (output)
        camera();
    emit videoOutputChanged();
}

void BarcodeScanner::setStatus(CameraStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void BarcodeScanner::start()
{
    if (m_active)
        return;
    // Set before the camera opens, because its callbacks are ignored while m_active is false.
    m_active = true;
    openCamera();
    // The active property shares this signal. If the status was Failed and is Failed again,
    // setStatus stays silent and only this line reports the change.
    emit statusChanged();
}

void BarcodeScanner::stop()
{
    if (!m_active)
        return;
    // Cleared before closing, so a callback during the close cannot set the status back to
    // Starting.
    m_active = false;
    closeCamera();
    setStatus(Stopped);
    emit statusChanged();
}

void BarcodeScanner::openCamera()
{
    BarcodeCamera *const cam = camera();
    const int count = cam ? cam->cameraCount() : 0;
    if (count == 0) {
        if (cam)
            qCInfo(lcAuth) << "no camera for the QR scanner";
        setStatus(Failed);
        updateTorch();
        return;
    }
    // The list may have shrunk since the last opening: index 2 with two cameras left becomes 0. A
    // count of zero has returned above.
    m_cameraIndex %= count;
    setStatus(Starting);
    if (!cam->open(m_cameraIndex)) {
        qCInfo(lcAuth) << "the QR scanner's camera went away";
        setStatus(Failed);
    } else if (cam->isActive()) {
        // A camera that opens but is not active yet stays Starting until cameraActiveChanged.
        setStatus(Running);
    }
    updateTorch();
}

void BarcodeScanner::closeCamera()
{
    if (!m_camera)
        return;
    m_camera->close();
    updateTorch();
}

void BarcodeScanner::cameraActiveChanged()
{
    // A camera that stops after failing stays failed, not starting.
    if (m_active && m_camera && (m_camera->isActive() || m_status != Failed))
        setStatus(m_camera->isActive() ? Running : Starting);
    updateTorch();
}

void BarcodeScanner::cameraFailed(const QString &text)
{
    qCWarning(lcAuth) << "camera failed:" << text;
    setStatus(Failed);
}

void BarcodeScanner::switchCamera()
{
    BarcodeCamera *const cam = camera();
    const int count = cam ? cam->cameraCount() : 0;
    if (count < 2)
        return;
    // The index moves on even when stopped, for the next start. With two cameras, 1 becomes (1 +
    // 1) % 2 = 0.
    m_cameraIndex = (m_cameraIndex + 1) % count;
    if (m_active) {
        closeCamera();
        openCamera();
    }
}

void BarcodeScanner::updateTorch()
{
    TorchState torch = TorchUnavailable;
    if (m_camera && m_camera->isActive() && m_camera->torchSupported())
        torch = m_camera->torchOn() ? TorchOn : TorchOff;
    if (torch == m_torch)
        return;
    m_torch = torch;
    emit torchStateChanged();
}

void BarcodeScanner::toggleTorch()
{
    if (m_torch == TorchUnavailable || !m_camera)
        return;
    m_camera->setTorchOn(m_torch != TorchOn);
    // Read back from the camera, so m_torch changes only if the torch did.
    updateTorch();
}

void BarcodeScanner::cameraFrame(std::function<QImage()> image)
{
    // Frames that arrive during a decode are dropped, so they do not queue up behind a slow one.
    if (!m_active || m_decodingFrame || !image)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // After a frame taken at 1000 ms, one at 1149 is dropped and one at 1150 is read.
    if (now - m_lastFrameMs < kFrameIntervalMs)
        return;
    m_lastFrameMs = now;
    m_decodingFrame = true;
    QMetaObject::invokeMethod(m_worker, [this, image = std::move(image)] {
        const BarcodeDetection found = BarcodeDecoder::decode(image());
        QMetaObject::invokeMethod(
            this, [this, found] { onDecoded(found, false); }, Qt::QueuedConnection);
    });
}

void BarcodeScanner::scanImageFile(const QUrl &file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    QMetaObject::invokeMethod(m_worker, [this, path] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // A failed read gives a null image, which decodes to nothing and ends as imageUnreadable.
        const BarcodeDetection found = BarcodeDecoder::decode(reader.read());
        QMetaObject::invokeMethod(
            this, [this, found] { onDecoded(found, true); }, Qt::QueuedConnection);
    });
}

void BarcodeScanner::onDecoded(const BarcodeDetection &barcodes, bool fromImage)
{
    if (!fromImage) {
        // Cleared before the early return below; otherwise a frame without a code would block the
        // frames after it.
        m_decodingFrame = false;
        // A frame whose decode ends after stop is dropped. Image files are reported whether or not
        // the camera is active.
        if (!m_active || barcodes.isEmpty())
            return;
        emit detected(barcodes);
        return;
    }
    if (barcodes.isEmpty())
        emit imageUnreadable();
    else
        emit detected(barcodes);
}
