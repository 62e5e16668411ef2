#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The font of a font row for QML: a text style's font drawn in the row's own families.
class FontChainStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The base font with the families in front of its own; the base as it is for none.
    Q_INVOKABLE static QFont withFamilies(const QFont &base, const QStringList &families, int weight = 0);
};
