#pragma once

#include "call_media_abi.h"
#include "call_media_devices.h"
#include "call_media_library.h"
#include "call_media_queue.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

// The library instance of the current call and the call id it exists under; no call when
// the handle is 0.
struct CallInstance {
    CallMediaHandle handle = 0;
    int64_t call = 0;
    bool operator==(const CallInstance &) const = default;
};

// An answer to one method call of the channel.
struct CallAnswer {
    enum Kind { Value, Error, NotImplemented };
    Kind kind = Value;
    QVariant value;
    QString message;

    static CallAnswer ok(QVariant value = {}) { return {Value, std::move(value), {}}; }
    static CallAnswer error(QString message) { return {Error, {}, std::move(message)}; }
};
// Delivers the answer on the main thread; callable from any thread, once.
using CallReply = std::function<void(CallAnswer)>;

using CallEventSink = std::function<void(const QVariantMap &event)>;
// Opens the call-media library; called once, at its first use.
using CallMediaLibraryOpener = std::function<std::shared_ptr<CallMediaLibrary>()>;

// What the channel, the call session and the media routing share: the library, the devices,
// the main-thread hops, the event sink, the current instance, the textures, the audio device
// and the outgoing-video flags.
class CallMediaContext {
public:
    CallMediaContext(CallMediaLibraryOpener openLibrary, std::shared_ptr<CallMediaDevices> devices);
    ~CallMediaContext();

    // The library, opened at the first use (the protocol query or a start), with the log relay
    // registered; one that refuses everything when it cannot be opened.
    CallMediaLibrary &library() const;
    // The log relay to register with the library when it opens.
    void setLibraryLogger(CallMediaLogCallback logger) { m_logger = logger; }
    CallMediaDevices &devices() const { return *m_devices; }

    // The serial worker "dev.vesk.app.call_media": every control call of the library runs there.
    void postWorker(std::function<void()> task) const;
    // Runs what is posted to the worker, then ends it; later posts are dropped.
    void closeWorker();

    // Queues the function on the main thread.
    void postMain(std::function<void()> function) const;
    // Runs the function on the main thread and waits for it (directly when already there);
    // false when it did not run within the bridge's time limit.
    bool runOnMain(std::function<void()> function) const;
    bool onMain() const;

    // The sink of "vesk/call_media/events"; events without one are dropped.
    void setEventSink(CallEventSink sink);
    // Any thread: hands the event to the sink on the main thread.
    void emitEvent(const QVariantMap &event) const;
    // "videoSize" of the role, when the texture has a size.
    void emitVideoSize(const QString &role, const CallTextureSink &texture) const;

    CallInstance instance() const;
    void setInstance(CallInstance instance);
    // Runs the send under the instance's read lock when the taken instance is still the current
    // one; otherwise gives kNotSent (the instance was destroyed or replaced).
    int sendIfCurrent(CallInstance taken, const std::function<int(CallInstance)> &send) const;

    std::shared_ptr<CallTextureSink> texture(bool local) const;
    // Replaces the role's texture; gives the one it replaced.
    std::shared_ptr<CallTextureSink> swapTexture(bool local, std::shared_ptr<CallTextureSink> texture);
    // Takes out the texture with the id; none when neither has it.
    std::shared_ptr<CallTextureSink> takeTexture(qint64 id);

    std::shared_ptr<CallAudioDevice> audio() const;
    std::shared_ptr<CallAudioDevice> swapAudio(std::shared_ptr<CallAudioDevice> device);
    // Runs the function with the device under the audio lock; nothing without a device.
    void withAudio(const std::function<void(CallAudioDevice &)> &function) const;

    std::atomic<bool> videoEnabled{false};
    std::atomic<bool> screenSharing{false};
    std::atomic<bool> useFront{true};

private:
    CallMediaLibraryOpener m_openLibrary;
    CallMediaLogCallback m_logger = nullptr;
    mutable std::once_flag m_libraryOnce;
    mutable std::shared_ptr<CallMediaLibrary> m_library;
    std::shared_ptr<CallMediaDevices> m_devices;
    std::unique_ptr<QObject> m_main;
    mutable std::mutex m_workerMutex;
    std::unique_ptr<CallMediaQueue> m_worker;

    mutable std::mutex m_sinkMutex;
    std::shared_ptr<const CallEventSink> m_sink;

    mutable std::shared_mutex m_instanceMutex;
    CallInstance m_instance;

    mutable std::mutex m_textureMutex;
    std::shared_ptr<CallTextureSink> m_remoteTexture;
    std::shared_ptr<CallTextureSink> m_localTexture;

    mutable std::mutex m_audioMutex;
    std::shared_ptr<CallAudioDevice> m_audio;
};
