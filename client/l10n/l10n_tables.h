#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Built-in text tables kept as resources, one file a locale key, each read on first use.
struct L10nTable {
    QHash<QString, QString> texts;
    QStringList order;
};

namespace L10nTables {

// The locale keys of the tables, in the tables' order.
const QStringList &localeKeys();

// The string table and the country table of a locale key; nullptr when it has none.
const L10nTable *strings(const QString &localeKey);
const L10nTable *countries(const QString &localeKey);

} // namespace L10nTables
