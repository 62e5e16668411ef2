#pragma once

#include "support/test_wait.h"

#include <QDebug>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace quicktest {

// The window's objects: its object tree, and every item of its scene with the objects that
// item holds. An item made from a component (the tabs' stack views and their pages) can have
// an object parent outside the window's tree, and so do the transitions it holds.
inline QList<QObject *> windowObjects(const QQuickWindow *window)
{
    QList<QObject *> objects;
    QSet<QObject *> seen;
    QList<QObject *> pending{const_cast<QQuickWindow *>(window), window->contentItem()};
    while (!pending.isEmpty()) {
        QObject *object = pending.takeLast();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        if (object != window)
            objects << object;
        pending << object->children();
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            const QList<QQuickItem *> children = item->childItems();
            pending.append(QList<QObject *>(children.cbegin(), children.cend()));
        }
    }
    return objects;
}

// A stack view's transition, or an animation inside one.
inline bool isInStackViewTransition(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (o->inherits("QQuickTransition"))
            return o->parent() && o->parent()->inherits("QQuickStackView");
        if (!o->inherits("QQuickAbstractAnimation"))
            return false;
    }
    return false;
}

// Whether nothing in the window is on its way anywhere: no animation, transition or behaviour
// runs (endless ones aside), no popup is opening or closing, no loader is loading, no stack
// view is between pages and no view moves.
// The first object found still on its way goes to moving.
inline bool isSettled(const QQuickWindow *window, QObject **moving = nullptr)
{
    const auto stillMoving = [moving](QObject *object) {
        if (moving)
            *moving = object;
        return false;
    };
    const QList<QObject *> objects = windowObjects(window);
    for (QObject *object : objects) {
        // A stack view's transitions are done when the view is no longer busy (below): Qt 6.4
        // can leave a transition of animators marked running after the view has finished it.
        // The animations inside such a transition are skipped too, for the same reason.
        if (isInStackViewTransition(object))
            continue;
        if (object->inherits("QQuickAbstractAnimation") || object->inherits("QQuickTransition")) {
            // An endless animation (a spinner) never ends; it is no change on its way.
            if (object->property("running").toBool() && object->property("loops").toInt() >= 0)
                return stillMoving(object);
        } else if (object->inherits("QQuickBehavior")) {
            // A behaviour is done once its property has reached the value it animates to.
            const QVariant target = object->property("targetValue");
            const QQmlProperty property = object->property("targetProperty").value<QQmlProperty>();
            if (target.isValid() && property.isValid() && property.read() != target)
                return stillMoving(object);
        } else if (object->inherits("QQuickPopup")) {
            // "opened" turns true when the enter transition ends and false when the exit one starts.
            if (object->property("visible").toBool() != object->property("opened").toBool())
                return stillMoving(object);
        } else if (object->inherits("QQuickLoader")) {
            if (object->property("status").toInt() == 2) // Loader.Loading
                return stillMoving(object);
        } else if (object->inherits("QQuickStackView")) {
            if (object->property("busy").toBool())
                return stillMoving(object);
        } else if (object->inherits("QQuickFlickable")) {
            if (object->property("moving").toBool())
                return stillMoving(object);
        }
    }
    return true;
}

// Counts the window's swapped frames on this thread. A threaded render loop swaps on its own
// thread, where a signal spy would record into a list this thread reads and frees.
class FrameCounter {
public:
    explicit FrameCounter(QQuickWindow *window)
    {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &m_receiver, [this] { ++m_frames; }, Qt::QueuedConnection);
    }
    int frames() const { return m_frames; }

private:
    QObject m_receiver;
    int m_frames = 0;
};

// Asks the window for a frame and runs the event loop until it is on screen.
inline bool waitForFrame(QQuickWindow *window, int limitMs = 5000)
{
    FrameCounter counter(window);
    window->update();
    return waitUntil([&] { return counter.frames() > 0; }, limitMs);
}

// Runs the event loop until the window is settled, with what changed laid out: a frame is
// drawn (polishing every item first) and nothing is on its way after it. An exposed window
// is looked over once a frame, not in a busy loop: animations move by frames.
inline bool waitUntilSettled(QQuickWindow *window, int limitMs = 30000)
{
    QDeadlineTimer deadline(limitMs);
    QObject *moving = nullptr;
    QCoreApplication::processEvents();
    bool settled = false;
    if (window->isExposed()) {
        while (!settled && !deadline.hasExpired() && waitForFrame(window, int(deadline.remainingTime())))
            settled = isSettled(window, &moving);
    } else {
        settled = waitUntil([&] { return isSettled(window, &moving); }, limitMs);
    }
    if (!settled)
        qWarning() << "still on its way:" << moving << (moving ? moving->parent() : nullptr);
    return settled;
}

// Input as a user gives it: to the window once it stands still, so that nothing between two
// places takes it (a stack view swallows presses while it moves; a page being replaced still
// holds the items that were found on it).
inline void settledClick(QQuickWindow *window, QPoint scenePoint, Qt::MouseButton button = Qt::LeftButton,
                         Qt::KeyboardModifiers modifiers = {})
{
    waitUntilSettled(window);
    QTest::mouseClick(window, button, modifiers, scenePoint);
}

inline void settledKey(QQuickWindow *window, int key, Qt::KeyboardModifiers modifiers = {})
{
    waitUntilSettled(window);
    QTest::keyClick(window, Qt::Key(key), modifiers);
}

inline void settledType(QQuickWindow *window, const char *text)
{
    waitUntilSettled(window);
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

} // namespace quicktest
