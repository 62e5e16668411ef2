/*
 * Checks that calls, errors and events pass between the app and the host by channel name, with the
 * test playing both ends. Handlers and events go through the one shared ChannelRegistry, so a
 * channel object and the registry meet through the name string alone. The fixture empties that
 * registry after each test, so a handler set in one test cannot answer in the next.
 */
#include "platform/event_channel.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"
#include "support/await_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

class Channels : public testing::Test {
protected:
    void TearDown() override { ChannelRegistry::shared().clear(); }
};

TEST_F(Channels, HostHandlerAnswersCalls)
{
    ChannelRegistry::shared().setHostHandler("vesk/test", [](MethodCall call) -> QCoro::Task<QVariant> {
        if (call.method == "echo")
            co_return call.arguments;
        if (call.method == "fail")
            throw PlatformException("invalid_arguments", "bad");
        throw MethodNotImplemented("vesk/test", call.method);
    });
    MethodChannel channel("vesk/test");
    EXPECT_EQ(awaitTask(channel.invokeMethod("echo", QVariantMap{{"a", 1}})), QVariant(QVariantMap{{"a", 1}}));
    try {
        awaitTask(channel.invokeMethod("fail"));
        FAIL() << "no exception";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), "invalid_arguments");
        EXPECT_EQ(e.message(), "bad");
    }
    EXPECT_THROW(awaitTask(channel.invokeMethod("other")), MethodNotImplemented);
}

TEST_F(Channels, UnregisteredChannelIsNotImplemented)
{
    MethodChannel channel("vesk/nobody");
    try {
        awaitTask(channel.invokeMethod("anything"));
        FAIL() << "no exception";
    } catch (const PlatformException &e) {
        // With no host handler under this name, the call ends in an exception instead of an empty
        // result, and its code is spelled with a space.
        EXPECT_EQ(e.code(), "not implemented");
    }
}

TEST_F(Channels, HostCallsReachTheAppHandler)
{
    MethodChannel channel("vesk/tray");
    QString seen;
    channel.setMethodCallHandler([&](MethodCall call) -> QCoro::Task<QVariant> {
        seen = call.method;
        co_return true;
    });
    EXPECT_EQ(awaitTask(ChannelRegistry::shared().callApp("vesk/tray", {"showApp", {}})), QVariant(true));
    EXPECT_EQ(seen, "showApp");
    // An empty function takes the handler away, so the same call that just returned true must now
    // end in MethodNotImplemented.
    channel.setMethodCallHandler({});
    EXPECT_THROW(awaitTask(ChannelRegistry::shared().callApp("vesk/tray", {"showApp", {}})), MethodNotImplemented);
}

TEST_F(Channels, EventChannelGetsOnlyItsEvents)
{
    EventChannel events("vesk/call_media/events");
    // Both spies have to be in place before anything is published, since a QSignalSpy records just
    // what is emitted after it is made.
    QSignalSpy got(&events, &EventChannel::event);
    QSignalSpy errors(&events, &EventChannel::error);
    ChannelRegistry::shared().publishEvent("vesk/other", 1);
    ChannelRegistry::shared().publishEvent("vesk/call_media/events", QVariantMap{{"event", "state"}});
    ChannelRegistry::shared().publishError("vesk/call_media/events", "call_media", "boom");
    ASSERT_EQ(got.count(), 1);
    EXPECT_EQ(got.at(0).at(0).toMap().value("event"), "state");
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "call_media");
}
