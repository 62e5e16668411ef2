/*
 * Reads and changes the full-screen state of the window that targetWindow() picks anew for each
 * call. Without such a window, the state reads as false and a change does nothing.
 */
#include "window_channel.h"

#include "host_method_channel.h"
#include "main_window.h"

#include <QGuiApplication>
#include <QWindow>

namespace WindowChannel {

QWindow *targetWindow()
{
    if (QWindow *focused = QGuiApplication::focusWindow())
        return focused;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<MainWindow *>(window) && window->isVisible())
            return window;
    }
    return nullptr;
}

bool isFullScreen()
{
    const QWindow *window = targetWindow();
    return window && window->windowStates().testFlag(Qt::WindowFullScreen);
}

void setFullScreen(const QVariant &wanted)
{
    QWindow *window = targetWindow();
    if (!window)
        return;
    // The type is tested first because QVariant would also convert text or numbers to a boolean.
    const bool full = wanted.typeId() == QMetaType::Bool && wanted.toBool();
    const Qt::WindowStates states = window->windowStates();
    if (states.testFlag(Qt::WindowFullScreen) == full)
        return;
    // Changes only the full-screen flag, so a maximized window is still maximized after leaving
    // full screen.
    window->setWindowStates(full ? states | Qt::WindowFullScreen : states & ~Qt::WindowFullScreen);
}

MethodHandler handler()
{
    return syncMethodHandler(kName, [](const MethodCall &call) -> QVariant {
        if (call.method == u"isFullScreen")
            return isFullScreen();
        if (call.method == u"setFullScreen") {
            setFullScreen(call.arguments);
            return {};
        }
        throw UnknownMethod{};
    });
}

} // namespace WindowChannel
