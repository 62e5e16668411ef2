#include "l10n_tables.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>

#include <map>
#include <memory>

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
        // The order shares the table's own keys.
        const auto found = table.texts.constFind(QString::fromUtf8(bytes.mid(pos, end - pos)));
        if (found != table.texts.cend())
            table.order.append(found.key());
        pos = end;
    }
    return table;
}

// Each table is read on its first use, so a start parses only the active language's
// tables and the fallback. Tables stay in place once read.
class LazyTables {
public:
    explicit LazyTables(QString folder) : m_folder(std::move(folder)) {}

    const L10nTable *get(const QString &localeKey)
    {
        if (!L10nTables::localeKeys().contains(localeKey))
            return nullptr;
        QMutexLocker lock(&m_mutex);
        std::unique_ptr<L10nTable> &slot = m_tables[localeKey];
        if (!slot)
            slot = std::make_unique<L10nTable>(readTable(QStringLiteral(":/l10n/%1/%2.json").arg(m_folder, localeKey)));
        return slot.get();
    }

private:
    const QString m_folder;
    QMutex m_mutex;
    std::map<QString, std::unique_ptr<L10nTable>> m_tables;
};

LazyTables &stringTables()
{
    static LazyTables tables(QStringLiteral("strings"));
    return tables;
}

LazyTables &countryTables()
{
    static LazyTables tables(QStringLiteral("countries"));
    return tables;
}

} // namespace

namespace L10nTables {

const QStringList &localeKeys()
{
    static const QStringList keys{QStringLiteral("zhHans"), QStringLiteral("zhHant"), QStringLiteral("ja"),
                                  QStringLiteral("ko"),     QStringLiteral("en"),     QStringLiteral("fr"),
                                  QStringLiteral("es"),     QStringLiteral("de")};
    return keys;
}

const L10nTable *strings(const QString &localeKey) { return stringTables().get(localeKey); }

const L10nTable *countries(const QString &localeKey) { return countryTables().get(localeKey); }

} // namespace L10nTables
