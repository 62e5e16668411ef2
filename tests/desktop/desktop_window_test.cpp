/*
 * Checks the app's window calls against three hosts: none, one that works and one that throws. The
 * channel registry is shared by the process, so the test clears it before and after use.
 */
#include "desktop/desktop_window.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

// Full screen goes to the host as a bare boolean; a host that refuses or lacks the method
// changes nothing and raises nothing.
TEST(DesktopWindow, SetFullScreenAsksTheHostAndSwallowsFailures)
{
    ChannelRegistry &registry = ChannelRegistry::shared();
    registry.clear();
    awaitTask(DesktopWindow::setFullScreen(true)); // no host: swallowed

    QVariantList calls;
    bool full = false;
    registry.setHostHandler(QStringLiteral("vesk/window"), [&](MethodCall call) -> QCoro::Task<QVariant> {
        if (call.method != u"setFullScreen")
            throw PlatformException(QStringLiteral("MethodNotImplemented"));
        // Every request is recorded, even one that leaves the state as it is, so the two equal
        // calls below must both arrive.
        calls << call.arguments;
        if (call.arguments.toBool() != full)
            full = call.arguments.toBool();
        co_return QVariant();
    });
    awaitTask(DesktopWindow::setFullScreen(true));
    awaitTask(DesktopWindow::setFullScreen(true));
    EXPECT_TRUE(full);
    EXPECT_EQ(calls, (QVariantList{true, true}));
    // The type is checked as well, because toBool would also accept a number or a text.
    EXPECT_EQ(calls.at(0).typeId(), QMetaType::Bool);
    awaitTask(DesktopWindow::setFullScreen(false));
    EXPECT_FALSE(full);

    registry.setHostHandler(QStringLiteral("vesk/window"), [](MethodCall) -> QCoro::Task<QVariant> {
        throw PlatformException(QStringLiteral("failed"));
        // Never reached, but it makes the lambda a coroutine, so the exception travels through the
        // task instead of leaving the call directly.
        co_return QVariant();
    });
    awaitTask(DesktopWindow::setFullScreen(true));
    registry.clear();

    // With no handler registered, both calls answer false instead of throwing.
    EXPECT_FALSE(awaitTask(SystemPictureInPicture::isSupported()));
    EXPECT_FALSE(awaitTask(SystemPictureInPicture::start(QStringLiteral("video-1"), false, 1.5)));
}
