#pragma once

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// What the call-media plug-in needs of the host's call devices. The plug-in creates, starts
// and stops them on the main thread; their frame callbacks come on their own threads.

// One captured microphone frame (signed 16-bit mono) and its capture time.
using CallPcmCallback = std::function<void(const uint8_t *data, size_t length, int64_t captureMs)>;
// One I420 frame, its size, its rotation and its capture time.
using CallI420Callback
    = std::function<void(const uint8_t *data, size_t length, int width, int height, int rotation, int64_t captureMs)>;

// Duplex audio: captures the microphone in 10 ms frames and plays the far end. Every call but
// creation and start may come from any thread.
class CallAudioDevice {
public:
    virtual ~CallAudioDevice() = default;
    virtual void setOnCapturePcm(CallPcmCallback callback) = 0;
    // False when the device cannot start.
    virtual bool start(int sampleRate, int channels) = 0;
    virtual void stop() = 0;
    virtual void setMuted(bool muted) = 0;
    virtual void setSpeakerphoneOn(bool on) = 0;
    virtual void enqueuePlayback(const uint8_t *data, size_t length) = 0;
};

class CallCameraSource {
public:
    virtual ~CallCameraSource() = default;
    virtual void setOnFrame(CallI420Callback callback) = 0;
    virtual void startFront(bool front) = 0;
    virtual void stop() = 0;
    virtual void switchCamera() = 0;
};

class CallScreenSource {
public:
    virtual ~CallScreenSource() = default;
    virtual void setOnFrame(CallI420Callback callback) = 0;
    // The completion comes on the main thread with an error text, empty on success.
    virtual void start(const QString &sourceId, std::function<void(QString error)> done) = 0;
    virtual void stop() = 0;
    // Told on the main thread, with the reason, when the system ends a running capture by
    // itself (the window closed, the display gone). Set before the start.
    virtual void setOnStopped(std::function<void(QString error)> callback) = 0;
};

// A video texture the app shows: it takes I420 frames from any thread.
class CallTextureSink {
public:
    virtual ~CallTextureSink() = default;
    virtual qint64 id() const = 0;
    // True when the shown frame changed its size, including the first frame.
    virtual bool update(const uint8_t *data, size_t length, int width, int height, int rotation) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Unregisters the texture from the app; later updates are dropped by it.
    virtual void dispose() = 0;
};

struct CallScreenSourceInfo {
    QString id;
    QString name;
    bool isDisplay = false;
};

// Makes the devices; every call on the main thread, every completion on the main thread.
class CallMediaDevices {
public:
    virtual ~CallMediaDevices() = default;
    virtual void requestMicrophoneAccess(std::function<void(bool granted)> done) = 0;
    // None when there is no audio device.
    virtual std::shared_ptr<CallAudioDevice> createAudioDevice() = 0;
    virtual std::unique_ptr<CallCameraSource> createCamera() = 0;
    virtual std::unique_ptr<CallScreenSource> createScreenCapture() = 0;
    // The completion comes with an error text (empty on success) and the sources.
    virtual void listScreenSources(std::function<void(QString error, QList<CallScreenSourceInfo>)> done) = 0;
    virtual std::shared_ptr<CallTextureSink> createTexture() = 0;
};
