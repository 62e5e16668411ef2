/*
 * Finds the top-most open popup of a window and routes Escape to it when the key's target lies
 * outside it. An event filter on the window sees the key first and passes the focused item to
 * escapeOver(), which relies on covered() and topLayer(). Nothing is cached: each question walks
 * the overlay's current children, so there is no list of layers to keep in step.
 */
#include "key_layers.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Popup.CloseOnEscape.
constexpr int kCloseOnEscape = 0x10;

QQuickItem *overlayOf(const QQuickWindow *window)
{
    if (!window || !window->contentItem())
        return nullptr;
    for (QQuickItem *child : window->contentItem()->childItems()) {
        if (child->inherits("QQuickOverlay"))
            return child;
    }
    return nullptr;
}

// The popup item of a layer: its items live under the overlay, owned by the popup.
QQuickItem *popupItemOf(QObject *popup)
{
    if (!popup)
        return nullptr;
    // Searches the QObject children, not the visual ones, because the popup owns its item while
    // the overlay shows it.
    for (QObject *child : popup->children()) {
        if (child->inherits("QQuickPopupItem"))
            return qobject_cast<QQuickItem *>(child);
    }
    return nullptr;
}

bool closesOnEscape(const QObject *popup) { return popup->property("closePolicy").toInt() & kCloseOnEscape; }

bool isLayer(const QObject *popup)
{
    if (!popup || !popup->inherits("QQuickPopup") || popup->inherits("QQuickToolTip"))
        return false;
    if (!popup->property("visible").toBool())
        return false;
    // A popup that is neither modal nor closed by Escape is no layer and leaves the keys to the
    // views below.
    return popup->property("modal").toBool() || closesOnEscape(popup);
}

bool inside(const QQuickItem *item, const QQuickItem *ancestor)
{
    // Starts at the item itself, so an item counts as inside itself.
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

} // namespace

// The window is the filter's parent and deletes it.
void KeyLayers::install(QQuickWindow &window) { window.installEventFilter(new KeyLayers(&window)); }

QObject *KeyLayers::topLayer(const QQuickWindow *window)
{
    QQuickItem *overlay = overlayOf(window);
    if (!overlay)
        return nullptr;
    QObject *top = nullptr;
    qreal topZ = 0;
    // Later children were opened later: among equal z they lie above.
    for (QQuickItem *child : overlay->childItems()) {
        if (!child->inherits("QQuickPopupItem") || !child->isVisible())
            continue;
        QObject *popup = child->parent();
        if (!isLayer(popup))
            continue;
        // The first layer is taken whatever its z, as a negative one would lose against the
        // initial 0.
        if (!top || child->z() >= topZ) {
            top = popup;
            topZ = child->z();
        }
    }
    return top;
}

bool KeyLayers::covered(QQuickItem *item)
{
    if (!item)
        return false;
    QObject *top = topLayer(item->window());
    // An item in a lower popup is covered too once another layer opens above it.
    return top && !inside(item, popupItemOf(top));
}

bool KeyLayers::escapeOver(QQuickItem *item)
{
    if (!item || !covered(item))
        return false;
    // Cannot be null here, as covered() is true only when a layer exists.
    QObject *top = topLayer(item->window());
    // A layer that does not close on Escape still keeps it from what is below.
    if (closesOnEscape(top))
        QMetaObject::invokeMethod(top, top->inherits("QQuickDialog") ? "reject" : "close");
    return true;
}

bool KeyLayers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *window = qobject_cast<QQuickWindow *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!window || key->key() != Qt::Key_Escape)
        return false;
    // Without a focused item the content item stands in; it lies outside every popup, so any open
    // layer takes the key.
    QQuickItem *target = window->activeFocusItem() ? window->activeFocusItem() : window->contentItem();
    // When the target is inside the top layer, or no layer is open, the event goes on and is
    // handled there as usual.
    if (!escapeOver(target))
        return false;
    event->accept();
    return true;
}
