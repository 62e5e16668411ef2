#pragma once

#include "support/test_wait.h"

#include <QQmlProperty>
#include <QQuickWindow>
#include <QSignalSpy>

namespace quicktest {

// Whether nothing in the window is on its way anywhere: no animation, transition or behaviour
// runs (endless ones aside), no popup is opening or closing, no loader is loading, no stack
// view is between pages and no view moves.
inline bool isSettled(const QQuickWindow *window)
{
    const QList<QObject *> objects = window->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (object->inherits("QQuickAbstractAnimation") || object->inherits("QQuickTransition")) {
            // An endless animation (a spinner) never ends; it is no change on its way.
            if (object->property("running").toBool() && object->property("loops").toInt() != -2)
                return false;
        } else if (object->inherits("QQuickBehavior")) {
            // A behaviour is done once its property has reached the value it animates to.
            const QVariant target = object->property("targetValue");
            const QQmlProperty property = object->property("targetProperty").value<QQmlProperty>();
            if (target.isValid() && property.isValid() && property.read() != target)
                return false;
        } else if (object->inherits("QQuickPopup")) {
            // "opened" turns true when the enter transition ends and false when the exit one starts.
            if (object->property("visible").toBool() != object->property("opened").toBool())
                return false;
        } else if (object->inherits("QQuickLoader")) {
            if (object->property("status").toInt() == 2) // Loader.Loading
                return false;
        } else if (object->inherits("QQuickStackView")) {
            if (object->property("busy").toBool())
                return false;
        } else if (object->inherits("QQuickFlickable")) {
            if (object->property("moving").toBool())
                return false;
        }
    }
    return true;
}

// Asks the window for a frame and runs the event loop until it is on screen.
inline bool waitForFrame(QQuickWindow *window, int limitMs = 5000)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(limitMs);
}

// Runs the event loop until the window is settled (and its pending layout has run).
inline bool waitUntilSettled(QQuickWindow *window, int limitMs = 10000)
{
    QCoreApplication::processEvents();
    return waitUntil([window] { return isSettled(window); }, limitMs);
}

} // namespace quicktest
