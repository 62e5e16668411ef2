#include "app_strings.h"

#include "app_localizations.h"
#include "country_names.h"
#include "l10n_tables.h"

#include <optional>

namespace AppStrings {

namespace {

std::optional<QString> g_defaultLocaleTag;
std::optional<QString> g_cachedLocaleTag;
QString g_cachedLocaleKey;

const QString *find(const L10nTable *table, const QString &key)
{
    if (!table)
        return nullptr;
    const auto it = table->texts.constFind(key);
    return it == table->texts.constEnd() ? nullptr : &*it;
}

} // namespace

QString interpolate(QString text, const Args &args)
{
    for (const auto &[name, value] : args)
        text.replace(u'{' + name + u'}', value);
    return text;
}

QString tForLocale(const QString &localeKey, const QString &key, const Args &args)
{
    const L10nTable *english = L10nTables::strings(QStringLiteral("en"));
    const L10nTable *table = L10nTables::strings(localeKey);
    if (!table)
        table = english;
    QString text;
    if (const QString *found = find(table, key))
        text = *found;
    else if (const std::optional<QString> country = CountryNames::countryNameForLocale(localeKey, key))
        text = *country;
    else if (const QString *fallback = find(english, key))
        text = *fallback;
    else
        text = key;
    return args.isEmpty() ? text : interpolate(std::move(text), args);
}

QString defaultLocaleTag()
{
    if (!g_defaultLocaleTag)
        g_defaultLocaleTag = QStringLiteral("en_US");
    return *g_defaultLocaleTag;
}

void setDefaultLocaleTag(const QString &tag) { g_defaultLocaleTag = tag; }

QString t(const QString &key, const Args &args)
{
    const QString tag = defaultLocaleTag();
    if (tag != g_cachedLocaleTag) {
        const AppLocale locale = AppLocalizations::localeFromTag(tag).value_or(AppLocale(QStringLiteral("en")));
        g_cachedLocaleKey = AppLocalizations::localeKeyFor(AppLocalizations::resolve(locale));
        g_cachedLocaleTag = tag;
    }
    return tForLocale(g_cachedLocaleKey, key, args);
}

} // namespace AppStrings
