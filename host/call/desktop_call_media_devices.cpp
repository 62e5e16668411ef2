/*
 * Adapts the desktop's concrete audio, camera, screen and texture classes to the interfaces the
 * call works with. Each adapter owns its device and mostly forwards; on the way Qt byte arrays
 * become pointer and length, numbers are brought into range, and screen errors become plain
 * strings in which empty means success. The exported function at the end makes the factory that
 * creates the adapters.
 */
#include "desktop_call_media_devices.h"

#include "call_video_texture.h"
#include "desktop_audio_io.h"
#include "desktop_camera_capture.h"
#include "desktop_screen_capture.h"

#include <QtGlobal>
#include <climits>

namespace {

// Points into the array without copying: valid only while the array lives unchanged, so receivers
// of the callbacks below must use or copy the bytes before they return.
const uint8_t *data(const QByteArray &bytes) { return reinterpret_cast<const uint8_t *>(bytes.constData()); }

class DesktopAudio final : public CallAudioDevice {
public:
    void setOnCapturePcm(CallPcmCallback callback) override
    {
        m_io.setOnCapturePcm([callback = std::move(callback)](const QByteArray &pcm, int64_t timestampMs) {
            if (callback)
                callback(data(pcm), size_t(pcm.size()), timestampMs);
        });
    }
    bool start(int sampleRate, int channels) override
    {
        // Remote audio comes in the channel count that the call declared for its audio.
        m_channels.store(channels == 2 ? 2 : 1);
        // Clamped before narrowing: a negative rate becomes 0, which the device reads as 48000,
        // and 256 channels become 255 instead of wrapping to 0.
        return m_io.startWithSampleRate(uint32_t(qMax(0, sampleRate)), uint8_t(qBound(0, channels, 255)));
    }
    void stop() override { m_io.stop(); }
    void setMuted(bool muted) override { m_io.setMuted(muted); }
    void setSpeakerphoneOn(bool on) override { m_io.setSpeakerphoneOn(on); }
    void enqueuePlayback(const uint8_t *bytes, size_t length) override
    {
        // The device takes an int length; a larger size_t would not survive the cast.
        if (!bytes || length < 1 || length > size_t(INT_MAX))
            return;
        m_io.enqueuePlaybackPcm(reinterpret_cast<const char *>(bytes), int(length), m_channels.load());
    }

private:
    DesktopAudioIO m_io;
    // Written by start and read by enqueuePlayback; atomic so that the two may run on different
    // threads.
    std::atomic<int> m_channels{1};
};

class DesktopCamera final : public CallCameraSource {
public:
    void setOnFrame(CallI420Callback callback) override
    {
        m_capture.setOnFrame(
            [callback = std::move(callback)](const QByteArray &i420, int width, int height, int rotation, int64_t ms) {
                if (callback)
                    callback(data(i420), size_t(i420.size()), width, height, rotation, ms);
            });
    }
    void startFront(bool front) override { m_capture.startFront(front); }
    void stop() override { m_capture.stop(); }
    void switchCamera() override { m_capture.switchCamera(); }

private:
    DesktopCameraCapture m_capture;
};

// Never empty, because an empty string tells the receiver that there was no error.
QString errorText(const DesktopScreenCaptureError &error)
{
    return error.message.isEmpty() ? QStringLiteral("screen capture failed") : error.message;
}

class DesktopScreen final : public CallScreenSource {
public:
    void setOnFrame(CallI420Callback callback) override
    {
        m_capture.setOnFrame(
            [callback = std::move(callback)](const QByteArray &i420, int width, int height, int rotation, int64_t ms) {
                if (callback)
                    callback(data(i420), size_t(i420.size()), width, height, rotation, ms);
            });
    }
    void setOnStopped(std::function<void(QString)> callback) override
    {
        m_capture.setOnStopped([callback = std::move(callback)](const DesktopScreenCaptureError &error) {
            if (callback)
                callback(errorText(error));
        });
    }
    void start(const QString &sourceId, std::function<void(QString)> done) override
    {
        m_capture.startWithSourceId(sourceId, [done = std::move(done)](std::optional<DesktopScreenCaptureError> error) {
            // done is called unchecked, unlike the frame and stop callbacks, so callers must pass
            // one.
            done(error ? errorText(*error) : QString());
        });
    }
    void stop() override { m_capture.stop(); }

private:
    DesktopScreenCapture m_capture;
};

class DesktopTexture final : public CallTextureSink {
public:
    qint64 id() const override { return m_texture.textureId(); }
    bool update(const uint8_t *bytes, size_t length, int width, int height, int rotation) override
    {
        return m_texture.updateWithI420(bytes, int64_t(length), width, height, rotation);
    }
    int width() const override { return m_texture.width(); }
    int height() const override { return m_texture.height(); }
    void dispose() override { m_texture.dispose(); }

private:
    // Made together with the adapter, so id() can be asked from the start; it stays the same even
    // after dispose.
    CallVideoTexture m_texture;
};

} // namespace

void DesktopCallMediaDevices::requestMicrophoneAccess(std::function<void(bool)> done)
{
    DesktopAudioIO::requestMicrophoneAccess(done);
}

std::shared_ptr<CallAudioDevice> DesktopCallMediaDevices::createAudioDevice()
{
    return std::make_shared<DesktopAudio>();
}

std::unique_ptr<CallCameraSource> DesktopCallMediaDevices::createCamera() { return std::make_unique<DesktopCamera>(); }

std::unique_ptr<CallScreenSource> DesktopCallMediaDevices::createScreenCapture()
{
    return std::make_unique<DesktopScreen>();
}

void DesktopCallMediaDevices::listScreenSources(std::function<void(QString, QList<CallScreenSourceInfo>)> done)
{
    DesktopScreenCapture::listSourcesWithCompletion(
        [done = std::move(done)](QList<DesktopScreenSource> sources, std::optional<DesktopScreenCaptureError> error) {
            // A failure ends with the error text and an empty list; success passes an empty error,
            // even when no source was found.
            if (error)
                return done(errorText(*error), {});
            QList<CallScreenSourceInfo> infos;
            infos.reserve(sources.size());
            for (const DesktopScreenSource &source : sources)
                infos << CallScreenSourceInfo{source.sourceId, source.name, source.isDisplay};
            done({}, infos);
        });
}

std::shared_ptr<CallTextureSink> DesktopCallMediaDevices::createTexture() { return std::make_shared<DesktopTexture>(); }

// C linkage keeps the exported name unmangled, so that it can be looked up by the string in
// kCallDevicesCreateSymbol; the two must stay equal. The object comes from plain new and nothing
// here keeps it, so the caller owns it.
extern "C" Q_DECL_EXPORT CallMediaDevices *vesk_create_call_media_devices() { return new DesktopCallMediaDevices; }
