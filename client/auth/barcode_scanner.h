#pragma once

#include "barcode_camera.h"
#include "barcode_decoder.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

// The camera QR scanner: runs the camera into a video output, reads QR codes from its
// frames on a worker thread and reports each detection on the UI thread. It also reads
// QR codes from an image file. The camera comes from the scanner plugin, loaded when first
// needed; without it the scanner fails.
class BarcodeScanner : public QObject, private BarcodeCameraListener {
    Q_OBJECT
    QML_ELEMENT
    // Where the camera's frames are shown: a VideoOutput item (or a QVideoSink).
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
    // Whether the camera is wanted running (start until stop).
    Q_PROPERTY(bool active READ isActive NOTIFY statusChanged)
    // What the camera does.
    Q_PROPERTY(CameraStatus status READ status NOTIFY statusChanged)
    // The torch of the current camera.
    Q_PROPERTY(TorchState torchState READ torchState NOTIFY torchStateChanged)
public:
    enum CameraStatus { Stopped, Starting, Running, Failed };
    Q_ENUM(CameraStatus)
    enum TorchState { TorchUnavailable, TorchOff, TorchOn };
    Q_ENUM(TorchState)

    explicit BarcodeScanner(QObject *parent = nullptr);
    ~BarcodeScanner() override;

    // Test seam: makes the camera (the plugin's unless set); null when there is none.
    using CameraFactory = std::function<std::unique_ptr<BarcodeCamera>(BarcodeCameraListener &listener)>;
    void setCameraFactory(CameraFactory factory) { m_cameraFactory = std::move(factory); }

    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);
    bool isActive() const { return m_active; }
    CameraStatus status() const { return m_status; }
    TorchState torchState() const { return m_torch; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // The next camera of the system's list, when there is more than one.
    Q_INVOKABLE void switchCamera();
    Q_INVOKABLE void toggleTorch();
    // Reads the QR codes of an image file; answers with detected or imageUnreadable.
    Q_INVOKABLE void scanImageFile(const QUrl &file);

signals:
    void videoOutputChanged();
    void statusChanged();
    void torchStateChanged();
    // The codes found in one camera frame or image (never empty for a frame).
    void detected(const BarcodeDetection &barcodes);
    // An image file that could not be read or holds no QR code.
    void imageUnreadable();

private:
    void cameraActiveChanged() override;
    void cameraFailed(const QString &text) override;
    void cameraFrame(std::function<QImage()> image) override;

    // The camera, made on first use; null when it cannot be made.
    BarcodeCamera *camera();
    void openCamera();
    void closeCamera();
    void setStatus(CameraStatus status);
    void updateTorch();
    void onDecoded(const BarcodeDetection &barcodes, bool fromImage);

    CameraFactory m_cameraFactory;
    std::unique_ptr<BarcodeCamera> m_camera;
    bool m_cameraMade = false;
    QPointer<QObject> m_videoOutput;
    int m_cameraIndex = 0;
    bool m_active = false;
    CameraStatus m_status = Stopped;
    TorchState m_torch = TorchUnavailable;
    QThread m_thread;
    QObject *m_worker = nullptr;
    bool m_decodingFrame = false;
    qint64 m_lastFrameMs = 0;
};
