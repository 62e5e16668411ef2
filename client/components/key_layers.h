#pragma once

#include <QObject>
#include <QQmlEngine>

class QQuickItem;
class QQuickWindow;

// The layers of a window, top-most first: an open sheet, dialog or picker that is modal or
// closes on Escape lies over everything outside it. The top-most layer takes Escape even
// when the keyboard is still on something below it, and the views below yield their keys.
class KeyLayers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Watches the window's keys: an Escape whose target lies outside the top-most layer
    // closes that layer and goes no further.
    static void install(QQuickWindow &window);
    // The top-most open layer of the window (a popup), or none.
    static QObject *topLayer(const QQuickWindow *window);
    // Whether an open layer lies over the item (the item is outside the top-most one).
    Q_INVOKABLE static bool covered(QQuickItem *item);
    // Closes the top-most layer over the item as its own Escape would; true when one lay over it.
    static bool escapeOver(QQuickItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
