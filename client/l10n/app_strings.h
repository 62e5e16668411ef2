#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The built-in string table.
namespace AppStrings {

// Placeholder arguments in replacement order: {"value1", "3"} replaces "{value1}".
using Args = QList<QPair<QString, QString>>;

// The key's text for the current default locale, placeholders replaced.
QString t(const QString &key, const Args &args = {});

// The key's text in the table of a locale key ("en", "zhHans", ...), with fallbacks.
QString tForLocale(const QString &localeKey, const QString &key, const Args &args = {});

// The process-wide default locale tag that t() follows; "en_US" until something sets it.
QString defaultLocaleTag();
void setDefaultLocaleTag(const QString &tag);

// Replaces each "{name}" by its value, one argument after another.
QString interpolate(QString text, const Args &args);

} // namespace AppStrings
