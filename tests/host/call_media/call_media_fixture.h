/*
 * Drives the call-media plug-in as the app would, through its host channel, with a scripted
 * library below it and recording devices beside it. A test sends verbs with call(), failure() or
 * start(), then reads the effects from the library's journal, the devices' journal or the received
 * events. Verbs are answered by a worker while device work and events are queued to the main
 * thread, so a test has to use settle() or waitUntil() before it looks at queued effects. The
 * scripted library and the log's storage are shared by the whole process, so SetUp, TearDown and
 * CallMediaLog put them back to a known state.
 */
#pragma once

#include "call_media_bridge.h"
#include "call_media_channel.h"
#include "call_media_router.h"
#include "fake_call_devices.h"
#include "fake_call_media_control.h"
#include "host/channel_call.h"
#include "support/test_wait.h"

#include <QLoggingCategory>
#include <QMutex>
#include <dlfcn.h>
#include <gtest/gtest.h>

inline QString fakeCallMediaPath() { return QStringLiteral(VESK_FAKE_CALL_MEDIA_PATH); }

inline FakeCallMediaControl &fakeCallMedia()
{
    // The library is loaded once and stays loaded. A later dlopen of the same file shares the
    // loaded object, so this control and the plug-in's library, opened from the same path, work on
    // the same state.
    static FakeCallMediaControl *control = [] {
        void *handle = dlopen(VESK_FAKE_CALL_MEDIA_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(std::string("cannot load the scripted call-media library: ") + dlerror());
        auto fn = reinterpret_cast<FakeCallMediaControl *(*)()>(dlsym(handle, VESK_FAKE_CALL_MEDIA_CONTROL));
        return fn();
    }();
    return *control;
}

// The plug-in's log lines while it lives.
class CallMediaLog {
public:
    // A Qt message handler is a plain function pointer, so the lines and the lock are static and
    // not members. Only one object may live at a time: a second one would clear the first one's
    // lines.
    CallMediaLog()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&record);
        // The wildcard also enables the subcategories, at every message level.
        QLoggingCategory::setFilterRules(QStringLiteral("vesk.host.callmedia*=true"));
    }
    ~CallMediaLog()
    {
        qInstallMessageHandler(previous());
        QLoggingCategory::setFilterRules({});
    }
    QStringList matching(const QString &text) const
    {
        QMutexLocker lock(&mutex());
        return lines().filter(text);
    }

private:
    static void record(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Messages of other categories are neither kept nor passed on to the previous handler.
        if (context.category && QByteArray(context.category).startsWith("vesk.host.callmedia")) {
            QMutexLocker lock(&mutex());
            lines() << message;
        }
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
};

class CallMediaTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The library is reset before the plug-in exists, so its journal holds nothing from an
        // earlier test.
        fakeCallMedia().reset();
        devices = std::make_shared<FakeCallDevices>();
        plugin = CallMediaPlugin::create(CallMediaLibrary::open(fakeCallMediaPath()), devices);
        ChannelRegistry::shared().setHostHandler(CallMediaPlugin::kName, plugin->handler());
        plugin->onListen([this](const QVariantMap &event) { events << event; });
    }

    void TearDown() override
    {
        fakeCallMedia().reset();
        // The stop travels through the registered handler, so it has to come before the plug-in is
        // released and the registry cleared.
        callHost(CallMediaPlugin::kName, QStringLiteral("stop"));
        plugin.reset();
        ChannelRegistry::shared().clear();
        // The timeout is static, so a test's own value would otherwise carry over into the next
        // test.
        CallMediaBridge::setTimeout(CallMediaBridge::kDefaultTimeout);
        // Every context of the test's library calls is freed (a microphone send's waiter lets
        // its context go on the send queue's thread, just after its completion).
        EXPECT_TRUE(waitUntil([] { return CallMediaBridge::liveContexts() == 0; }, 10000))
            << CallMediaBridge::liveContexts() << " contexts left";
        EXPECT_EQ(fakeCallMedia().liveInstances(), 0);
    }

    QVariant call(const QString &method, const QVariant &arguments = {})
    {
        return callHost(CallMediaPlugin::kName, method, arguments);
    }
    std::optional<CallFailure> failure(const QString &method, const QVariant &arguments = {})
    {
        return callFailure(CallMediaPlugin::kName, method, arguments);
    }
    // The error message of a call that must fail with code "call_media".
    QString error(const QString &method, const QVariant &arguments = {})
    {
        // A call that unexpectedly succeeds gives a marker text, so the caller's comparison fails
        // with a readable message.
        const std::optional<CallFailure> f = failure(method, arguments);
        if (!f)
            return QStringLiteral("<answered>");
        EXPECT_EQ(f->code, QStringLiteral("call_media"));
        return f->message;
    }

    static QVariantMap config(QVariantMap values = {})
    {
        QVariantMap c{{"callId", 77},
                      {"isOutgoing", true},
                      {"isVideo", false},
                      {"p2pAllowed", true},
                      {"encryptionKey", QByteArray("k3y")}};
        // Inserting replaces a default of the same key: {"isVideo", true} turns video on and
        // leaves callId at 77.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            c.insert(it.key(), it.value());
        return c;
    }
    void start(const QVariantMap &values = {})
    {
        // A failed assertion here leaves only start(); the test's body goes on.
        ASSERT_FALSE(failure(QStringLiteral("start"), QVariantMap{{"config", config(values)}}));
        // The start's device work on the main thread has run.
        QCoreApplication::processEvents();
    }

    // The last control calls that reached the library.
    static std::vector<std::string> lastCalls(size_t n)
    {
        const std::vector<std::string> all = fakeCallMedia().controlCalls();
        // With fewer than n calls all of them are returned: n = 3 and two calls give both.
        return std::vector<std::string>(all.end() - std::ptrdiff_t(std::min(n, all.size())), all.end());
    }
    std::vector<FakeCallRecord> calls(const std::string &function) const
    {
        std::vector<FakeCallRecord> found;
        for (const FakeCallRecord &r : fakeCallMedia().journal()) {
            if (r.function == function)
                found.push_back(r);
        }
        return found;
    }
    // In these tests device 0 carries the microphone, and device 2 carries outgoing video, whether
    // camera or screen.
    std::vector<FakeCallRecord> frames(int32_t device) const
    {
        std::vector<FakeCallRecord> found;
        for (const FakeCallRecord &r : calls("ntg_send_external_frame")) {
            if (r.device == device)
                found.push_back(r);
        }
        return found;
    }
    QList<QVariantMap> eventsOf(const QString &type) const
    {
        QList<QVariantMap> found;
        for (const QVariantMap &e : events) {
            if (e.value("type") == type)
                found << e;
        }
        return found;
    }
    // Lets the main thread run what the worker queued there.
    void settle()
    {
        // An unknown method is refused without touching the call, which makes it a harmless way to
        // wait. Its failure is ignored.
        failure(QStringLiteral("noSuchMethod")); // a round trip through the worker
        QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeCallDevices> devices;
    std::shared_ptr<CallMediaPlugin> plugin;
    QList<QVariantMap> events;
};
