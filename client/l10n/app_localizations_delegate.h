#pragma once

#include "app_localizations.h"

// Loads the string table for the application view's locale.
namespace AppLocalizationsDelegate {

bool isSupported(const AppLocale &locale);
// Resolves the locale, makes its tag the default locale tag that AppStrings::t follows,
// and hands out its localisations.
AppLocalizations load(const AppLocale &locale);
inline bool shouldReload() { return false; }

} // namespace AppLocalizationsDelegate
