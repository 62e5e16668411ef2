#include "country_names.h"

#include "l10n_tables.h"

namespace CountryNames {

std::optional<QString> countryNameForLocale(const QString &localeKey, const QString &key)
{
    if (!key.startsWith(QLatin1String("country")))
        return std::nullopt;
    const L10nTable *table = L10nTables::countries(localeKey);
    if (!table)
        table = L10nTables::countries(QStringLiteral("en"));
    if (table) {
        const auto it = table->texts.constFind(key);
        if (it != table->texts.constEnd())
            return *it;
    }
    if (const L10nTable *english = L10nTables::countries(QStringLiteral("en"))) {
        const auto it = english->texts.constFind(key);
        if (it != english->texts.constEnd())
            return *it;
    }
    return std::nullopt;
}

const QStringList &keys()
{
    static const QStringList empty;
    const L10nTable *english = L10nTables::countries(QStringLiteral("en"));
    return english ? english->order : empty;
}

} // namespace CountryNames
