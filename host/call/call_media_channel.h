#pragma once

#include "call_media_context.h"
#include "platform/channel_registry.h"

#include <QObject>
#include <memory>

class CallMediaRouter;
class CallSession;

// "vesk/call_media" and its event stream "vesk/call_media/events": one private call's media
// over the call-media library, driven by the app. Calls arrive on the main thread; the ones
// that reach the library run in order on the serial worker; every answer and event is
// delivered on the main thread.
class CallMediaPlugin : public std::enable_shared_from_this<CallMediaPlugin> {
public:
    static inline const QString kName = QStringLiteral("vesk/call_media");
    static inline const QString kEvents = QStringLiteral("vesk/call_media/events");

    // The library opens at its first use, not with the plug-in.
    static std::shared_ptr<CallMediaPlugin> create(CallMediaLibraryOpener openLibrary,
                                                   std::shared_ptr<CallMediaDevices> devices);
    static std::shared_ptr<CallMediaPlugin> create(std::shared_ptr<CallMediaLibrary> library,
                                                   std::shared_ptr<CallMediaDevices> devices);
    ~CallMediaPlugin();

    // Makes the host's one plug-in over the configured library and the devices, installs its
    // handler and event stream, and keeps it for the process.
    static void registerChannel(std::shared_ptr<CallMediaDevices> devices);

    // The channel's handler; it holds the plug-in weakly.
    MethodHandler handler();
    // The event stream: events go to the sink while one listens, and are dropped otherwise.
    void onListen(CallEventSink sink);
    void onCancel();

    CallMediaRouter &router() { return *m_router; }

private:
    CallMediaPlugin(CallMediaLibraryOpener openLibrary, std::shared_ptr<CallMediaDevices> devices);
    QCoro::Task<QVariant> handleMethod(MethodCall call);
    void dispatch(const QString &method, const QVariant &arguments, CallReply reply);
    void dispatchOnWorker(const QString &method, const QVariant &arguments, CallReply reply);
    void createTexture(bool local, CallReply reply);
    void disposeTexture(qint64 id, CallReply reply);
    void listScreenSources(CallReply reply);

    std::unique_ptr<CallMediaContext> m_context;
    std::shared_ptr<CallMediaRouter> m_router;
    std::unique_ptr<CallSession> m_session;
};

// The devices where none are connected: no microphone, camera or screen capture, and
// textures that only keep their frame size.
std::shared_ptr<CallMediaDevices> unconnectedCallMediaDevices();

// Waits on the main thread for one answer of the channel.
class CallReplyState : public QObject {
    Q_OBJECT
public:
    CallAnswer answer;
    std::atomic<bool> answered{false};

signals:
    void finished();
};
