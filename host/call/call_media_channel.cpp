/*
 * Takes the app's call methods, moves most of them to the main or the worker thread, and turns a
 * single reply into the result of a coroutine. handleMethod() makes the reply and waits,
 * dispatch() chooses the thread, and dispatchOnWorker() runs the calls that drive the session and
 * the router. Both of those work on one context, which also holds the textures, the devices and
 * the event sink. Plugins are made through create(), which connects these parts in the order they
 * need.
 */
#include "call_media_channel.h"

#include "call_media_router.h"
#include "call_session.h"
#include "platform/platform_exception.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QMetaObject>

Q_DECLARE_LOGGING_CATEGORY(lcCallMedia)

namespace {

const QString kErrorCode = QStringLiteral("call_media");

// A texture that keeps only its frame size, for a host without the video devices.
class SizeOnlyTexture final : public CallTextureSink {
public:
    // Ids count up from 1 for the whole process, so textures of this class do not share one and 0
    // is not given out.
    SizeOnlyTexture() : m_id(++s_nextId) {}
    qint64 id() const override { return m_id; }
    // True tells that the size changed: the first 640×480 frame after the initial 0×0 gives true,
    // the next one of that size false. The pixels are ignored, and after dispose() the last size
    // stays.
    bool update(const uint8_t *, size_t, int width, int height, int) override
    {
        std::lock_guard lock(m_mutex);
        if (m_disposed || (width == m_width && height == m_height))
            return false;
        m_width = width;
        m_height = height;
        return true;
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
    void dispose() override
    {
        std::lock_guard lock(m_mutex);
        m_disposed = true;
    }

private:
    static inline std::atomic<qint64> s_nextId{0};
    const qint64 m_id;
    mutable std::mutex m_mutex;
    int m_width = 0;
    int m_height = 0;
    bool m_disposed = false;
};

// Grants microphone access at once but has no audio, camera or screen objects to give, so callers
// must cope with null. Textures still get an id and a size.
class UnconnectedDevices final : public CallMediaDevices {
public:
    void requestMicrophoneAccess(std::function<void(bool)> done) override { done(true); }
    std::shared_ptr<CallAudioDevice> createAudioDevice() override { return nullptr; }
    std::unique_ptr<CallCameraSource> createCamera() override { return nullptr; }
    std::unique_ptr<CallScreenSource> createScreenCapture() override { return nullptr; }
    void listScreenSources(std::function<void(QString, QList<CallScreenSourceInfo>)> done) override
    {
        done(QStringLiteral("screen capture is not available"), {});
    }
    std::shared_ptr<CallTextureSink> createTexture() override { return std::make_shared<SizeOnlyTexture>(); }
};

} // namespace

std::shared_ptr<CallMediaDevices> unconnectedCallMediaDevices() { return std::make_shared<UnconnectedDevices>(); }

CallMediaPlugin::CallMediaPlugin(CallMediaLibraryOpener openLibrary, std::shared_ptr<CallMediaDevices> devices)
    : m_context(std::make_unique<CallMediaContext>(std::move(openLibrary), std::move(devices)))
{}

std::shared_ptr<CallMediaPlugin> CallMediaPlugin::create(std::shared_ptr<CallMediaLibrary> library,
                                                         std::shared_ptr<CallMediaDevices> devices)
{
    return create([library] { return library; }, std::move(devices));
}

std::shared_ptr<CallMediaPlugin> CallMediaPlugin::create(CallMediaLibraryOpener openLibrary,
                                                         std::shared_ptr<CallMediaDevices> devices)
{
    // A shared_ptr must own the plugin before handler() or dispatch() is used, because
    // weak_from_this() would otherwise give an empty reference.
    std::shared_ptr<CallMediaPlugin> plugin(new CallMediaPlugin(std::move(openLibrary), std::move(devices)));
    plugin->m_router = std::make_shared<CallMediaRouter>(*plugin->m_context);
    plugin->m_router->setFirstFrameFolder(CallMediaRouter::configuredFirstFrameFolder());
    // The session needs the router at construction, so the router's pointer back to the session
    // can be set only afterwards.
    plugin->m_session = std::make_unique<CallSession>(*plugin->m_context, *plugin->m_router);
    plugin->m_router->setSession(plugin->m_session.get());
    return plugin;
}

CallMediaPlugin::~CallMediaPlugin()
{
    // The worker's last tasks still reach the session and the router.
    m_context->closeWorker();
}

void CallMediaPlugin::registerChannel(std::shared_ptr<CallMediaDevices> devices)
{
    // Kept until the process ends and never destroyed: the library's threads may still call
    // back while the process exits.
    static std::shared_ptr<CallMediaPlugin> &plugin = *new std::shared_ptr<CallMediaPlugin>;
    // On a later call the first plugin stays with its own devices and the new ones are dropped;
    // the handler and the event sink are set again.
    if (!plugin)
        plugin = create([] { return CallMediaLibrary::open(CallMediaLibrary::configuredPath()); }, std::move(devices));
    ChannelRegistry::shared().setHostHandler(kName, plugin->handler());
    plugin->onListen([](const QVariantMap &event) { ChannelRegistry::shared().publishEvent(kEvents, event); });
}

MethodHandler CallMediaPlugin::handler()
{
    // The weak reference keeps a registered handler from holding the plugin alive. This lambda is
    // a plain function, not a coroutine, so its throw reaches the caller directly and not through
    // the task.
    return [weak = weak_from_this()](MethodCall call) -> QCoro::Task<QVariant> {
        std::shared_ptr<CallMediaPlugin> self = weak.lock();
        if (!self)
            throw MethodNotImplemented(kName, call.method);
        return self->handleMethod(std::move(call));
    };
}

void CallMediaPlugin::onListen(CallEventSink sink) { m_context->setEventSink(std::move(sink)); }

void CallMediaPlugin::onCancel() { m_context->setEventSink(nullptr); }

QCoro::Task<QVariant> CallMediaPlugin::handleMethod(MethodCall call)
{
    // The coroutine and the copies of the reply share this object, and the last of them may be
    // released on the worker thread; deleteLater() leaves the deletion to the object's own thread.
    std::shared_ptr<CallReplyState> state(new CallReplyState, [](CallReplyState *s) { s->deleteLater(); });
    CallReply reply = [state](CallAnswer answer) {
        // Only the first answer counts, even when two threads answer at the same moment.
        if (state->answered.exchange(true))
            return;
        // Queued even on the same thread: prepareCallAudio, for one, answers inside dispatch(),
        // before the co_await below listens for finished(). A direct emit would be missed and the
        // coroutine would not resume.
        QMetaObject::invokeMethod(
            state.get(),
            [state, answer = std::move(answer)]() mutable {
                state->answer = std::move(answer);
                emit state->finished();
            },
            Qt::QueuedConnection);
    };
    const QString method = call.method;
    dispatch(method, call.arguments, std::move(reply));
    co_await qCoro(state.get(), &CallReplyState::finished);
    switch (state->answer.kind) {
    case CallAnswer::Value:
        co_return state->answer.value;
    case CallAnswer::Error:
        throw PlatformException(kErrorCode, state->answer.message);
    case CallAnswer::NotImplemented:
        break;
    }
    throw MethodNotImplemented(kName, method);
}

void CallMediaPlugin::dispatch(const QString &method, const QVariant &arguments, CallReply reply)
{
    CallMediaContext &context = *m_context;
    if (method == u"getProtocol") {
        context.postWorker([this, reply] {
            // The coroutine is waiting for an answer, so an exception on the worker has to become
            // one.
            try {
                reply(CallAnswer::ok(m_session->protocol()));
            } catch (const std::exception &e) {
                reply(CallAnswer::error(QString::fromUtf8(e.what())));
            }
        });
    } else if (method == u"createVideoTexture") {
        const bool local = arguments.toMap().value(QStringLiteral("role")).toString() == u"local";
        // Tasks on the main thread may outlive the plugin and so hold it weakly. Worker tasks can
        // use this, because the destructor closes the worker before the members go.
        context.postMain([weak = weak_from_this(), local, reply] {
            if (auto self = weak.lock())
                self->createTexture(local, reply);
        });
    } else if (method == u"disposeVideoTexture") {
        const qint64 id = arguments.toMap().value(QStringLiteral("textureId")).toLongLong();
        context.postMain([weak = weak_from_this(), id, reply] {
            if (auto self = weak.lock())
                self->disposeTexture(id, reply);
        });
    } else if (method == u"setSpeaker") {
        const bool on = arguments.toBool();
        context.postWorker([this, on, reply] {
            m_router->setSpeaker(on);
            reply(CallAnswer::ok());
        });
    } else if (method == u"prepareCallAudio") {
        reply(CallAnswer::ok());
    } else if (method == u"listScreenSources") {
        listScreenSources(std::move(reply));
    } else if (method == u"startScreenShare") {
        const QString sourceId = arguments.toMap().value(QStringLiteral("sourceId")).toString();
        if (sourceId.isEmpty())
            return reply(CallAnswer::error(QStringLiteral("missing sourceId")));
        context.postWorker([this, sourceId, reply] {
            try {
                // The router is given the reply to answer itself, so no ok follows here. Should it
                // answer and then throw, the second answer is dropped.
                m_router->startScreenShare(sourceId, reply);
            } catch (const std::exception &e) {
                reply(CallAnswer::error(QString::fromUtf8(e.what())));
            }
        });
    } else if (method == u"stopScreenShare") {
        context.postWorker([this, reply] {
            try {
                m_router->stopScreenShare();
                reply(CallAnswer::ok());
            } catch (const std::exception &e) {
                reply(CallAnswer::error(QString::fromUtf8(e.what())));
            }
        });
    } else {
        context.postWorker([this, method, arguments, reply] { dispatchOnWorker(method, arguments, reply); });
    }
}

// Each known method falls through to the one ok at the end; a throw or an unknown name returns
// earlier with its own answer.
void CallMediaPlugin::dispatchOnWorker(const QString &method, const QVariant &arguments, CallReply reply)
{
    try {
        if (method == u"start") {
            m_session->start(arguments.toMap().value(QStringLiteral("config")).toMap());
        } else if (method == u"stop") {
            m_session->stop();
        } else if (method == u"setMuted") {
            m_router->setMuted(arguments.toBool());
        } else if (method == u"setVideoEnabled") {
            const QVariantMap map = arguments.toMap();
            const bool enabled = map.value(QStringLiteral("enabled"), false).toBool();
            // Set even when video is being turned off, so {"enabled": false, "front": false} still
            // changes the camera side. Without the keys, video is off and the side is front.
            m_context->useFront = map.value(QStringLiteral("front"), true).toBool();
            // Camera and screen share are not to run together, so a share ends before the camera
            // is enabled.
            if (enabled)
                m_router->stopScreenShare();
            m_router->setVideoEnabled(enabled);
        } else if (method == u"switchCamera") {
            m_router->switchCamera();
        } else if (method == u"receiveSignaling") {
            // Data that comes while there is no library instance, or a call without arguments, is
            // dropped and still answered with ok.
            if (m_context->instance().handle != 0 && arguments.isValid())
                m_session->receiveSignaling(arguments.toByteArray());
        } else {
            return reply(CallAnswer{CallAnswer::NotImplemented, {}, {}});
        }
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        if (method == u"start") {
            qCWarning(lcCallMedia).noquote() << "the call's start failed:" << message;
            try {
                // Undoes a start that failed half way. A failure of this stop is swallowed, so the
                // app gets the reason the start failed.
                m_session->stop();
            } catch (const std::exception &) {}
        }
        return reply(CallAnswer::error(message));
    }
    reply(CallAnswer::ok());
}

void CallMediaPlugin::createTexture(bool local, CallReply reply)
{
    std::shared_ptr<CallTextureSink> texture = m_context->devices().createTexture();
    if (!texture)
        return reply(CallAnswer::error(QStringLiteral("texture could not be created")));
    // Read now, because the texture is moved away in the next step.
    const qint64 id = texture->id();
    // The new texture takes the slot before the old one is disposed, so the slot does not hold a
    // disposed texture in between.
    if (std::shared_ptr<CallTextureSink> replaced = m_context->swapTexture(local, std::move(texture)))
        replaced->dispose();
    reply(CallAnswer::ok(QVariant::fromValue<qint64>(id)));
}

void CallMediaPlugin::disposeTexture(qint64 id, CallReply reply)
{
    // An id for which the context has no texture is no error; a missing "textureId" arrives here
    // as 0.
    if (std::shared_ptr<CallTextureSink> texture = m_context->takeTexture(id))
        texture->dispose();
    reply(CallAnswer::ok());
}

void CallMediaPlugin::listScreenSources(CallReply reply)
{
    // The callback holds the reply and not the plugin, so it does not depend on the plugin's
    // lifetime. An error text wins over any sources that come with it, while an empty list without
    // an error is a normal answer.
    m_context->devices().listScreenSources([reply](QString error, QList<CallScreenSourceInfo> sources) {
        if (!error.isEmpty())
            return reply(CallAnswer::error(error));
        QVariantList list;
        for (const CallScreenSourceInfo &source : sources) {
            list << QVariantMap{{QStringLiteral("id"), source.id},
                                {QStringLiteral("name"), source.name},
                                {QStringLiteral("isDisplay"), source.isDisplay}};
        }
        reply(CallAnswer::ok(list));
    });
}
