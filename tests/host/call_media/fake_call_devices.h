/*
 * Records device requests as short texts in one journal, so a test can compare their order across
 * audio, camera, screen and textures. FakeCallDevices makes the devices and keeps a way to reach
 * them, while its public fields set how they answer. Media flows the other way: a test calls
 * capture() or frame(), which runs the plug-in's callback on the test's own thread before
 * returning. The answers to a microphone request and to a screen start are queued to the main
 * thread, so they arrive only when its event loop runs. The devices refer to the journal of the
 * FakeCallDevices that made them, which therefore has to outlive them.
 */
#pragma once

#include "call_media_devices.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <atomic>
#include <mutex>

// Call devices that record what the plug-in asks of them and let a test feed their frames.
class FakeCallDevices;

// Locked, because a device may be called from another thread while the test reads.
class DeviceJournal {
public:
    void add(const QString &entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries << entry;
    }
    // Returns a copy, so the caller can go through it while new entries are added.
    QStringList entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_entries;
};

inline QByteArray i420Frame(int width, int height)
{
    // One full luma plane and two chroma planes of half the width and height, rounded up. For 5x3
    // that is 15 + 2 * 3 * 2 = 27 bytes.
    return QByteArray(width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2), char(0x10));
}

class FakeAudioDevice final : public CallAudioDevice {
public:
    // The result of start() is fixed here; changing audioStarts later affects only devices made
    // after that.
    FakeAudioDevice(DeviceJournal &journal, bool starts) : m_journal(journal), m_starts(starts) {}
    void setOnCapturePcm(CallPcmCallback callback) override { m_capture = std::move(callback); }
    bool start(int sampleRate, int channels) override
    {
        m_journal.add(QStringLiteral("audio start %1/%2").arg(sampleRate).arg(channels));
        return m_starts;
    }
    void stop() override { m_journal.add(QStringLiteral("audio stop")); }
    void setMuted(bool muted) override
    {
        m_journal.add(muted ? QStringLiteral("audio mute") : QStringLiteral("audio unmute"));
    }
    void setSpeakerphoneOn(bool on) override
    {
        m_journal.add(on ? QStringLiteral("speaker on") : QStringLiteral("speaker off"));
    }
    void enqueuePlayback(const uint8_t *, size_t length) override
    {
        // Only the length is kept, so played() tells how many buffers came and how large they
        // were, not what they contained.
        std::lock_guard lock(m_mutex);
        m_played.push_back(length);
    }
    // One captured frame, as the device's tick hands it out.
    void capture(const QByteArray &pcm, int64_t captureMs)
    {
        // A callback must have been set before, since calling an empty std::function throws. The
        // samples belong to the caller and are lent for the duration of the call.
        m_capture(reinterpret_cast<const uint8_t *>(pcm.constData()), size_t(pcm.size()), captureMs);
    }
    std::vector<size_t> played() const
    {
        std::lock_guard lock(m_mutex);
        return m_played;
    }

private:
    DeviceJournal &m_journal;
    const bool m_starts;
    CallPcmCallback m_capture;
    mutable std::mutex m_mutex;
    std::vector<size_t> m_played;
};

class FakeCamera final : public CallCameraSource {
public:
    explicit FakeCamera(DeviceJournal &journal) : m_journal(journal) {}
    void setOnFrame(CallI420Callback callback) override { m_onFrame = std::move(callback); }
    void startFront(bool front) override
    {
        m_journal.add(front ? QStringLiteral("camera start front") : QStringLiteral("camera start back"));
    }
    void stop() override { m_journal.add(QStringLiteral("camera stop")); }
    void switchCamera() override { m_journal.add(QStringLiteral("camera switch")); }
    void frame(int width, int height, int64_t captureMs)
    {
        // The pixels live until the callback returns, so a receiver that needs them longer has to
        // copy them. The rotation handed over is 0.
        const QByteArray pixels = i420Frame(width, height);
        m_onFrame(reinterpret_cast<const uint8_t *>(pixels.constData()), size_t(pixels.size()), width, height, 0,
                  captureMs);
    }

private:
    DeviceJournal &m_journal;
    CallI420Callback m_onFrame;
};

class FakeScreen final : public CallScreenSource {
public:
    FakeScreen(DeviceJournal &journal, const QString &error) : m_journal(journal), m_error(error) {}
    void setOnFrame(CallI420Callback callback) override { m_onFrame = std::move(callback); }
    void start(const QString &sourceId, std::function<void(QString)> done) override
    {
        m_journal.add(QStringLiteral("screen start ") + sourceId);
        // The answer is queued, so start() returns before its outcome is known. The error is
        // copied now, and a later change of the text does not alter an answer already under way.
        // An empty text means that the capture started.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, error = m_error] { done(error); }, Qt::QueuedConnection);
    }
    // The frame callback stays set, so a test can deliver a frame after the stop and check that
    // the plug-in ignores it.
    void stop() override { m_journal.add(QStringLiteral("screen stop")); }
    void setOnStopped(std::function<void(QString)> callback) override { m_onStopped = std::move(callback); }
    // The system ends the capture.
    void stoppedBySystem(const QString &error) { m_onStopped(error); }
    void frame(int width, int height, int64_t captureMs)
    {
        const QByteArray pixels = i420Frame(width, height);
        m_onFrame(reinterpret_cast<const uint8_t *>(pixels.constData()), size_t(pixels.size()), width, height, 0,
                  captureMs);
    }

private:
    DeviceJournal &m_journal;
    // Refers to FakeCallDevices::screenError, so a test can choose the outcome of the next start
    // even after this object was made.
    const QString &m_error;
    CallI420Callback m_onFrame;
    std::function<void(QString)> m_onStopped;
};

class FakeTexture final : public CallTextureSink {
public:
    FakeTexture(qint64 id, DeviceJournal &journal) : m_id(id), m_journal(journal) {}
    qint64 id() const override { return m_id; }
    bool update(const uint8_t *, size_t, int width, int height, int rotation) override
    {
        std::lock_guard lock(m_mutex);
        ++m_updates;
        m_rotation = rotation;
        // True when the size differs from the last frame's: a first 320x240 frame changes it from
        // 0x0 and gives true, a second one of that size gives false.
        const bool resized = width != m_width || height != m_height;
        m_width = width;
        m_height = height;
        return resized;
    }
    int width() const override
    {
        std::lock_guard lock(m_mutex);
        return m_width;
    }
    int height() const override
    {
        std::lock_guard lock(m_mutex);
        return m_height;
    }
    void dispose() override { m_journal.add(QStringLiteral("texture dispose %1").arg(m_id)); }
    int updates() const
    {
        std::lock_guard lock(m_mutex);
        return m_updates;
    }
    int rotation() const
    {
        std::lock_guard lock(m_mutex);
        return m_rotation;
    }

private:
    const qint64 m_id;
    DeviceJournal &m_journal;
    mutable std::mutex m_mutex;
    int m_width = 0;
    int m_height = 0;
    // -1 means that no frame has come yet, as 0 is a valid rotation.
    int m_rotation = -1;
    int m_updates = 0;
};

class FakeCallDevices final : public CallMediaDevices {
public:
    void requestMicrophoneAccess(std::function<void(bool)> done) override
    {
        // The permission is read when the request is made, not when the answer is delivered.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, granted = microphoneGranted.load()] { done(granted); },
            Qt::QueuedConnection);
    }
    std::shared_ptr<CallAudioDevice> createAudioDevice() override
    {
        auto device = std::make_shared<FakeAudioDevice>(journal, audioStarts);
        // The lock guards the pointer that lastAudio() reads, as the device may be made on another
        // thread than the test's. A new call's device replaces the earlier one here.
        std::lock_guard lock(m_mutex);
        audio = device;
        return device;
    }
    std::unique_ptr<CallCameraSource> createCamera() override
    {
        auto made = std::make_unique<FakeCamera>(journal);
        // The plug-in owns the camera and the test merely borrows it, so the pointer may be used
        // only while the plug-in keeps that object. The same goes for the screen below.
        camera = made.get();
        return made;
    }
    std::unique_ptr<CallScreenSource> createScreenCapture() override
    {
        auto made = std::make_unique<FakeScreen>(journal, screenError);
        screen = made.get();
        return made;
    }
    void listScreenSources(std::function<void(QString, QList<CallScreenSourceInfo>)> done) override
    {
        // Answers at once, on the caller's thread, and passes the sources along even when an error
        // is set.
        done(listError, sources);
    }
    std::shared_ptr<CallTextureSink> createTexture() override
    {
        auto texture = std::make_shared<FakeTexture>(++m_nextTexture, journal);
        textures.push_back(texture);
        return texture;
    }

    std::shared_ptr<FakeAudioDevice> lastAudio() const
    {
        // Gives null until a first audio device has been made.
        std::lock_guard lock(m_mutex);
        return audio;
    }
    std::shared_ptr<FakeTexture> texture(qint64 id) const
    {
        // Disposed textures are still found, because the list keeps every texture made; an unknown
        // id gives null.
        for (const auto &t : textures) {
            if (t->id() == id)
                return t;
        }
        return nullptr;
    }

    DeviceJournal journal;
    // Atomic, so that a test can change it while a request reads it from another thread.
    std::atomic<bool> microphoneGranted{true};
    bool audioStarts = true;
    QString screenError;
    QString listError;
    QList<CallScreenSourceInfo> sources;
    FakeCamera *camera = nullptr;
    FakeScreen *screen = nullptr;
    std::vector<std::shared_ptr<FakeTexture>> textures;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<FakeAudioDevice> audio;
    // Raised before use, so the first texture gets id 101.
    qint64 m_nextTexture = 100;
};
