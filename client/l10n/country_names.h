#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Country and region names in the eight locales, keyed "country" + ISO 3166 code.
namespace CountryNames {

// The name for a "country..." key in the table of the locale key, else in English; none
// for other keys and unknown codes.
std::optional<QString> countryNameForLocale(const QString &localeKey, const QString &key);

// Every country key, in the table's order.
const QStringList &keys();

} // namespace CountryNames
