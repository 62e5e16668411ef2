#include "l10n_tables.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcL10n, "vesk.l10n")

namespace {

// Reads a flat JSON object, keeping the file's key order.
L10nTable readTable(const QString &path)
{
    L10nTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcL10n) << "missing text table" << path;
        return table;
    }
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (!doc.isObject()) {
        qCWarning(lcL10n) << "unreadable text table" << path << error.errorString();
        return table;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.texts.insert(it.key(), it.value().toString());
    // QJsonObject sorts its keys; the file's order comes from a plain scan of the keys.
    table.order.reserve(object.size());
    qsizetype pos = 0;
    const QByteArray quote = "\n \"";
    while ((pos = bytes.indexOf(quote, pos)) >= 0) {
        pos += quote.size();
        const qsizetype end = bytes.indexOf('"', pos);
        if (end < 0)
            break;
        const QString key = QString::fromUtf8(bytes.mid(pos, end - pos));
        if (table.texts.contains(key))
            table.order.append(key);
        pos = end;
    }
    return table;
}

struct Tables {
    QHash<QString, L10nTable> strings;
    QHash<QString, L10nTable> countries;
};

const Tables &tables()
{
    static const Tables all = [] {
        Tables t;
        for (const QString &key : L10nTables::localeKeys()) {
            t.strings.insert(key, readTable(QStringLiteral(":/l10n/strings/%1.json").arg(key)));
            t.countries.insert(key, readTable(QStringLiteral(":/l10n/countries/%1.json").arg(key)));
        }
        return t;
    }();
    return all;
}

} // namespace

namespace L10nTables {

const QStringList &localeKeys()
{
    static const QStringList keys{QStringLiteral("zhHans"), QStringLiteral("zhHant"), QStringLiteral("ja"),
        QStringLiteral("ko"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("es"),
        QStringLiteral("de")};
    return keys;
}

const L10nTable *strings(const QString &localeKey)
{
    const auto &all = tables().strings;
    const auto it = all.constFind(localeKey);
    return it == all.constEnd() ? nullptr : &*it;
}

const L10nTable *countries(const QString &localeKey)
{
    const auto &all = tables().countries;
    const auto it = all.constFind(localeKey);
    return it == all.constEnd() ? nullptr : &*it;
}

} // namespace L10nTables
