#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The app icons the user can choose from, in list order.
namespace AppIconVariant {
Q_NAMESPACE
QML_ELEMENT
enum Value { DefaultIcon, White, Blue, Purple, Pixel };
Q_ENUM_NS(Value)
constexpr int kCount = Pixel + 1;

// The key sent to the host and stored.
QString key(Value value);
// String-table key of the icon's name.
QString labelKey(Value value);
// The picture shown in the lists.
QString assetPath(Value value);
// The variant with that key; DefaultIcon for any other.
Value fromKey(const QString &key);
} // namespace AppIconVariant
