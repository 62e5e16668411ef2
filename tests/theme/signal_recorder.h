/*
 * Runs an action while a QSignalSpy listens to each signal the object's most derived class
 * declares, and returns the names of those emitted.
 */
#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QSet>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <vector>

// The names of the object's own signals that fire while the action runs.
inline QSet<QByteArray> signalsFiredBy(QObject *object, const std::function<void()> &action)
{
    const QMetaObject *meta = object->metaObject();
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> spies;
    // Starting at methodOffset() leaves out inherited signals such as destroyed(). Overloads that
    // share a name merge into one entry of the returned set.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            spies.emplace_back(method.name(), std::make_unique<QSignalSpy>(object, method));
    }
    action();
    QSet<QByteArray> fired;
    for (const auto &[name, spy] : spies) {
        if (spy->count() > 0)
            fired.insert(name);
    }
    return fired;
}
