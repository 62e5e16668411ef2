#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

// The string table for QML: a key's text in the current locale; a text that is no key
// comes back unchanged.
class StringTable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Strings)
    QML_SINGLETON

public:
    explicit StringTable(QObject *parent = nullptr) : QObject(parent) {}

    // Placeholders are given as a map of name to value ({"name": "Ann"} fills "{name}").
    Q_INVOKABLE QString t(const QString &key, const QVariantMap &args = {}) const;
};
