#pragma once

#include "barcode_decoder.h"

#include <QImage>
#include <QString>
#include <functional>

class QObject;

// What the camera reports to the scanner, on the UI thread.
class BarcodeCameraListener {
public:
    virtual void cameraActiveChanged() = 0;
    virtual void cameraFailed(const QString &text) = 0;
    // A new frame; its picture is made by calling image, on any thread.
    virtual void cameraFrame(std::function<QImage()> image) = 0;

protected:
    ~BarcodeCameraListener() = default;
};

// The camera side of the QR scanner. Qt Multimedia lives in a plugin loaded with the first
// scanner, so the app starts without it. Used on the UI thread only.
class BarcodeCamera {
public:
    virtual ~BarcodeCamera() = default;
    // Where the frames are shown: a VideoOutput item or a QVideoSink; may be null.
    virtual void setVideoOutput(QObject *output) = 0;
    virtual int cameraCount() const = 0;
    // Starts the camera of the system's list at the index; false when there is none there.
    virtual bool open(int index) = 0;
    virtual void close() = 0;
    virtual bool isActive() const = 0;
    virtual bool torchSupported() const = 0;
    virtual bool torchOn() const = 0;
    virtual void setTorchOn(bool on) = 0;
};

// The scanner plugin's entry points (camera and ZXing): it makes a camera that reports to
// the listener and reads QR codes. QR codes are drawn by components/qr_code_item.h.
using BarcodeCameraOpenFunction = BarcodeCamera *(*)(BarcodeCameraListener *listener);
using BarcodeReadFunction = void (*)(const QImage &image, BarcodeDetection *found);
inline constexpr char kQrScannerPluginName[] = "libVeskQrScanner.so";
inline constexpr char kBarcodeCameraSymbol[] = "vesk_barcode_camera";
inline constexpr char kBarcodeReadSymbol[] = "vesk_read_barcodes";
