#include "keyboard_focus.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {
// Per window, the view waiting for a popup to let the keyboard go.
QHash<QQuickWindow *, QPointer<QQuickItem>> &pending()
{
    static QHash<QQuickWindow *, QPointer<QQuickItem>> map;
    return map;
}

void handOver(QQuickWindow *window)
{
    const QPointer<QQuickItem> item = pending().value(window);
    if (!item) {
        pending().remove(window);
        return;
    }
    const QQuickItem *holder = window->activeFocusItem();
    if (holder && KeyboardFocus::inPopup(holder))
        return;
    pending().remove(window);
    if (item->window() == window && item->isVisible())
        item->forceActiveFocus(Qt::OtherFocusReason);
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
    const QQuickItem *holder = window ? window->activeFocusItem() : nullptr;
    if (!window || inPopup(item) || !holder || !inPopup(holder)) {
        if (window)
            pending().remove(window);
        item->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    // A sheet or dialog has the keyboard: the view gets it once the popup lets it go.
    static QSet<QQuickWindow *> watched;
    if (!watched.contains(window)) {
        watched.insert(window);
        QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, [window] { handOver(window); });
        QObject::connect(window, &QObject::destroyed, [window] {
            watched.remove(window);
            pending().remove(window);
        });
    }
    pending().insert(window, item);
}
