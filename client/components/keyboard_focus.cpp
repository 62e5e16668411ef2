#include "keyboard_focus.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {
// Per window, the view that last took the keyboard outside a popup: it gets the keyboard
// back whenever a popup lets it go to nobody.
QHash<QQuickWindow *, QPointer<QQuickItem>> &home()
{
    static QHash<QQuickWindow *, QPointer<QQuickItem>> map;
    return map;
}

void handOver(QQuickWindow *window)
{
    const QPointer<QQuickItem> item = home().value(window);
    if (!item || item->window() != window || !item->isVisible())
        return;
    const QQuickItem *holder = window->activeFocusItem();
    if (holder && holder != window->contentItem())
        return;
    item->forceActiveFocus(Qt::OtherFocusReason);
}

void watch(QQuickWindow *window)
{
    static QSet<QQuickWindow *> watched;
    if (watched.contains(window))
        return;
    watched.insert(window);
    QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, [window] { handOver(window); });
    QObject::connect(window, &QObject::destroyed, [window] {
        watched.remove(window);
        home().remove(window);
    });
}
} // namespace

bool KeyboardFocus::inPopup(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

void KeyboardFocus::take(QQuickItem *item)
{
    if (!item)
        return;
    QQuickWindow *window = item->window();
    if (!window) {
        item->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    watch(window);
    if (!inPopup(item))
        home().insert(window, item);
    const QQuickItem *holder = window->activeFocusItem();
    // While a sheet or dialog has the keyboard, a view behind it waits for it to close.
    if (inPopup(item) || !holder || !inPopup(holder))
        item->forceActiveFocus(Qt::OtherFocusReason);
}
