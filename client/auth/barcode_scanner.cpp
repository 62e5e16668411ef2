#include "barcode_scanner.h"

#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QVideoSink>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

namespace {
// Frames are read at most this often.
constexpr qint64 kFrameIntervalMs = 150;
} // namespace

BarcodeScanner::BarcodeScanner(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<BarcodeDetection>();
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("vesk-barcode"));
    m_thread.start();
}

BarcodeScanner::~BarcodeScanner()
{
    closeCamera();
    // The worker's last decode posts to this object before it goes.
    m_thread.quit();
    m_thread.wait();
}

void BarcodeScanner::setVideoOutput(QObject *output)
{
    if (output == m_videoOutput)
        return;
    m_videoOutput = output;
    m_session.setVideoOutput(output);
    connectSink();
    emit videoOutputChanged();
}

void BarcodeScanner::connectSink()
{
    QObject::disconnect(m_frameConnection);
    m_sink = m_session.videoSink();
    if (m_sink)
        m_frameConnection = connect(m_sink, &QVideoSink::videoFrameChanged, this, &BarcodeScanner::onFrame);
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
    m_active = true;
    openCamera();
    emit statusChanged();
}

void BarcodeScanner::stop()
{
    if (!m_active)
        return;
    m_active = false;
    closeCamera();
    setStatus(Stopped);
    emit statusChanged();
}

void BarcodeScanner::openCamera()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        qCInfo(lcAuth) << "no camera for the QR scanner";
        setStatus(Failed);
        updateTorch();
        return;
    }
    m_cameraIndex %= cameras.size();
    m_camera = std::make_unique<QCamera>(cameras.at(m_cameraIndex));
    connect(m_camera.get(), &QCamera::activeChanged, this, [this](bool active) {
        if (m_active)
            setStatus(active ? Running : Starting);
        updateTorch();
    });
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
        if (error == QCamera::NoError)
            return;
        qCWarning(lcAuth) << "camera failed:" << text;
        setStatus(Failed);
    });
    m_session.setCamera(m_camera.get());
    setStatus(Starting);
    m_camera->start();
    updateTorch();
}

void BarcodeScanner::closeCamera()
{
    if (!m_camera)
        return;
    m_camera->stop();
    m_session.setCamera(nullptr);
    m_camera.reset();
    updateTorch();
}

void BarcodeScanner::switchCamera()
{
    const qsizetype count = QMediaDevices::videoInputs().size();
    if (count < 2)
        return;
    m_cameraIndex = (m_cameraIndex + 1) % count;
    if (m_active) {
        closeCamera();
        openCamera();
    }
}

void BarcodeScanner::updateTorch()
{
    TorchState torch = TorchUnavailable;
    if (m_camera && m_camera->isActive() && m_camera->isTorchModeSupported(QCamera::TorchOn))
        torch = m_camera->torchMode() == QCamera::TorchOn ? TorchOn : TorchOff;
    if (torch == m_torch)
        return;
    m_torch = torch;
    emit torchStateChanged();
}

void BarcodeScanner::toggleTorch()
{
    if (m_torch == TorchUnavailable || !m_camera)
        return;
    m_camera->setTorchMode(m_torch == TorchOn ? QCamera::TorchOff : QCamera::TorchOn);
    updateTorch();
}

void BarcodeScanner::onFrame(const QVideoFrame &frame)
{
    if (!m_active || m_decodingFrame || !frame.isValid())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastFrameMs < kFrameIntervalMs)
        return;
    m_lastFrameMs = now;
    m_decodingFrame = true;
    QMetaObject::invokeMethod(m_worker, [this, frame] {
        const BarcodeDetection found = BarcodeDecoder::decode(frame.toImage());
        QMetaObject::invokeMethod(this, [this, found] { onDecoded(found, false); }, Qt::QueuedConnection);
    });
}

void BarcodeScanner::scanImageFile(const QUrl &file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    QMetaObject::invokeMethod(m_worker, [this, path] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const BarcodeDetection found = BarcodeDecoder::decode(reader.read());
        QMetaObject::invokeMethod(this, [this, found] { onDecoded(found, true); }, Qt::QueuedConnection);
    });
}

void BarcodeScanner::onDecoded(const BarcodeDetection &barcodes, bool fromImage)
{
    if (!fromImage) {
        m_decodingFrame = false;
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
