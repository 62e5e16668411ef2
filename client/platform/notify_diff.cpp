/*
 * Collects the indices of the properties that share one notify signal, then compares their values
 * with those stored at the last call.
 */
#include "notify_diff.h"

NotifyDiff::NotifyDiff(const QMetaObject &meta, const QMetaMethod &signal)
{
    for (int i = 0; i < meta.propertyCount(); ++i) {
        if (meta.property(i).notifySignal() == signal)
            m_properties << i;
    }
    m_values.reserve(m_properties.size());
}

bool NotifyDiff::moved(const QObject &object)
{
    // The stored indices hold only for the constructor's class and classes derived from it.
    const QMetaObject &meta = *object.metaObject();
    bool moved = !m_known;
    m_values.resize(m_properties.size());
    for (qsizetype i = 0; i < m_properties.size(); ++i) {
        QVariant now = meta.property(m_properties.at(i)).read(&object);
        // A value without a comparison never equals: it counts as moved.
        if (!moved && now == m_values.at(i))
            continue;
        moved = true;
        // After the first difference the rest is stored uncompared: {1, 2, 3} read as {1, 5, 3}
        // stores 5 and 3.
        m_values[i] = std::move(now);
    }
    m_known = true;
    return moved;
}
