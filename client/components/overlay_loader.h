#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class QQuickItem;

// Opens a popup of this module over the window of an item.
namespace OverlayLoader {
// Creates the view of the type name with its "state" and opens it; nullptr when the item
// has no window or engine, or the view fails to load. The popup is a child of the
// window's content item.
QObject *open(QQuickItem *context, const QString &typeName, QObject *state, const QVariantMap &properties = {});
} // namespace OverlayLoader
