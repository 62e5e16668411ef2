#pragma once

#include <QList>
#include <QMetaMethod>
#include <QVariant>

// The values of the properties that one signal notifies, as they read when last asked: a
// signal standing for many properties goes out only when one of them reads otherwise, so
// that the bindings on all of them do not run again for nothing.
class NotifyDiff {
public:
    NotifyDiff(const QMetaObject &meta, const QMetaMethod &signal);

    // Reads the properties of the object; true when one moved since the last call, and on
    // the first.
    bool moved(const QObject &object);

private:
    QList<int> m_properties;
    QVariantList m_values;
    bool m_known = false;
};
