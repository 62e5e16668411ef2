#pragma once

#include <QObject>
#include <QQmlEngine>

class QQuickItem;

// Gives a view the keyboard when it appears. While a sheet or dialog of the window holds
// the keyboard, a view outside it waits: it gets the keyboard once the popup lets go, so a
// page loading behind a modal sheet never steals its keys. The last such view also gets
// the keyboard back after any later popup closes.
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static void take(QQuickItem *item);
    // Whether the item lies in a popup of its window (a sheet, dialog or picker).
    static bool inPopup(const QQuickItem *item);
};
