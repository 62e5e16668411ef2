#include "app_localizations_delegate.h"

#include <QLocale>

namespace AppLocalizationsDelegate {

bool isSupported(const AppLocale &locale) { return AppLocalizations::isSupportedLocale(locale); }

AppLocalizations load(const AppLocale &locale)
{
    const AppLocale resolved = AppLocalizations::resolve(locale);
    AppStrings::setDefaultLocaleTag(resolved.languageTag());
    QLocale::setDefault(QLocale(resolved.languageTag()));
    return AppLocalizations(resolved);
}

} // namespace AppLocalizationsDelegate
