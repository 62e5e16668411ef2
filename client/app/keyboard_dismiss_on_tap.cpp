/*
 * Clears a window's focused item when a mouse press or the start of a touch lands outside it. The
 * filter gets the window's events before the window does and tests the press position, in scene
 * coordinates, against the item's own shape.
 */
#include "keyboard_dismiss_on_tap.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTouchEvent>

KeyboardDismissOnTap::KeyboardDismissOnTap(QQuickWindow &window) : QObject(&window), m_window(window) {}

void KeyboardDismissOnTap::install(QQuickWindow &window)
{
    window.installEventFilter(new KeyboardDismissOnTap(window));
}

bool KeyboardDismissOnTap::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        if (event->type() == QEvent::MouseButtonPress)
            pressedAt(static_cast<QMouseEvent *>(event)->scenePosition());
        else if (event->type() == QEvent::TouchBegin) {
            const auto *touch = static_cast<QTouchEvent *>(event);
            if (!touch->points().isEmpty())
                pressedAt(touch->points().first().scenePosition());
        }
    }
    // Returning true would stop the event here, and no item would get the press.
    return false;
}

void KeyboardDismissOnTap::pressedAt(const QPointF &scenePosition)
{
    QQuickItem *focused = m_window.activeFocusItem();
    // The content item stands for "no item focused", so there is nothing to clear.
    if (!focused || focused == m_window.contentItem())
        return;
    // A focused item that is gone from the scene counts as outside.
    const bool inside = focused->window() == &m_window && focused->isVisible()
        && focused->contains(focused->mapFromScene(scenePosition));
    if (!inside)
        focused->setFocus(false);
}
