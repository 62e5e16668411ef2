/*
 * Holds the state shared by the channel, the call session and the media routing, and moves work
 * between threads: library control calls go to a serial worker, events go to the main thread as
 * queued calls on m_main. The sink, the instance, the textures and the audio device each have a
 * lock of their own, mostly taken just to copy or swap, so callers then work on their own shared
 * pointer. sendIfCurrent() and withAudio() instead keep the lock while the given function runs.
 */
#include "call_media_context.h"

#include "call_media_bridge.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>
#include <future>

Q_LOGGING_CATEGORY(lcCallMedia, "vesk.host.callmedia")

CallMediaContext::CallMediaContext(CallMediaLibraryOpener openLibrary, std::shared_ptr<CallMediaDevices> devices)
    : m_openLibrary(std::move(openLibrary)),
      m_devices(std::move(devices)),
      m_main(std::make_unique<QObject>()),
      m_worker(std::make_unique<CallMediaQueue>("dev.vesk.app.call_media"))
{}

// The worker ends while m_main and the other members still exist, since its last tasks may use
// them.
CallMediaContext::~CallMediaContext() { closeWorker(); }

CallMediaLibrary &CallMediaContext::library() const
{
    // The first caller opens the library on its own thread while others wait here; a logger set
    // after that is not registered.
    std::call_once(m_libraryOnce, [this] {
        m_library = m_openLibrary ? m_openLibrary() : nullptr;
        if (!m_library)
            m_library = CallMediaLibrary::open({});
        if (m_logger)
            m_library->registerLogger(m_logger);
    });
    return *m_library;
}

void CallMediaContext::postWorker(std::function<void()> task) const
{
    std::lock_guard lock(m_workerMutex);
    if (m_worker)
        m_worker->post(std::move(task));
}

void CallMediaContext::closeWorker()
{
    // Moved out under the lock but destroyed after it, so a last task that calls postWorker()
    // finds no worker instead of deadlocking.
    std::unique_ptr<CallMediaQueue> worker;
    {
        std::lock_guard lock(m_workerMutex);
        worker = std::move(m_worker);
    }
}

void CallMediaContext::postMain(std::function<void()> function) const
{
    QMetaObject::invokeMethod(m_main.get(), std::move(function), Qt::QueuedConnection);
}

bool CallMediaContext::onMain() const { return QThread::currentThread() == m_main->thread(); }

bool CallMediaContext::runOnMain(std::function<void()> function) const
{
    // Waiting here for a queued call would block the very event loop that has to run it.
    if (onMain()) {
        function();
        return true;
    }
    // Shared with the queued call, because after a timeout the function stays queued and may still
    // run: it must not refer to the caller's stack.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    postMain([function = std::move(function), ran] {
        function();
        ran->set_value();
    });
    if (done.wait_for(CallMediaBridge::timeout()) == std::future_status::ready)
        return true;
    qCCritical(lcCallMedia) << "the main thread did not take call-media work in time";
    return false;
}

void CallMediaContext::setEventSink(CallEventSink sink)
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = sink ? std::make_shared<const CallEventSink>(std::move(sink)) : nullptr;
}

void CallMediaContext::emitEvent(const QVariantMap &event) const
{
    std::shared_ptr<const CallEventSink> sink;
    {
        std::lock_guard lock(m_sinkMutex);
        sink = m_sink;
    }
    if (!sink)
        return;
    // The captured pointer keeps this sink alive until delivery, even if setEventSink() replaces
    // it meanwhile.
    postMain([sink, event] { (*sink)(event); });
}

void CallMediaContext::emitVideoSize(const QString &role, const CallTextureSink &texture) const
{
    const int width = texture.width();
    const int height = texture.height();
    if (width < 1 || height < 1)
        return;
    emitEvent({{QStringLiteral("type"), QStringLiteral("videoSize")},
               {QStringLiteral("role"), role},
               {QStringLiteral("width"), width},
               {QStringLiteral("height"), height}});
}

CallInstance CallMediaContext::instance() const
{
    std::shared_lock lock(m_instanceMutex);
    return m_instance;
}

void CallMediaContext::setInstance(CallInstance instance)
{
    std::unique_lock lock(m_instanceMutex);
    m_instance = instance;
}

int CallMediaContext::sendIfCurrent(CallInstance taken, const std::function<int(CallInstance)> &send) const
{
    // Held during the send, so setInstance() waits for it; the send must not call setInstance()
    // itself. With handle 7 taken and handle 9 now current, nothing is sent.
    std::shared_lock lock(m_instanceMutex);
    if (taken.handle == 0 || !(m_instance == taken))
        return CallMediaBridge::kNotSent;
    return send(taken);
}

std::shared_ptr<CallTextureSink> CallMediaContext::texture(bool local) const
{
    std::lock_guard lock(m_textureMutex);
    return local ? m_localTexture : m_remoteTexture;
}

std::shared_ptr<CallTextureSink> CallMediaContext::swapTexture(bool local, std::shared_ptr<CallTextureSink> texture)
{
    std::lock_guard lock(m_textureMutex);
    std::swap(local ? m_localTexture : m_remoteTexture, texture);
    return texture;
}

std::shared_ptr<CallTextureSink> CallMediaContext::takeTexture(qint64 id)
{
    std::lock_guard lock(m_textureMutex);
    for (auto *field : {&m_remoteTexture, &m_localTexture}) {
        if (*field && (*field)->id() == id)
            return std::exchange(*field, nullptr);
    }
    return nullptr;
}

std::shared_ptr<CallAudioDevice> CallMediaContext::audio() const
{
    std::lock_guard lock(m_audioMutex);
    return m_audio;
}

std::shared_ptr<CallAudioDevice> CallMediaContext::swapAudio(std::shared_ptr<CallAudioDevice> device)
{
    std::lock_guard lock(m_audioMutex);
    std::swap(m_audio, device);
    return device;
}

void CallMediaContext::withAudio(const std::function<void(CallAudioDevice &)> &function) const
{
    // The function must not call audio() or swapAudio(): the mutex is not recursive.
    std::lock_guard lock(m_audioMutex);
    if (m_audio)
        function(*m_audio);
}
