#pragma once

#include "app_locale.h"
#include "app_strings.h"

#include <QList>
#include <optional>

class QObject;

// The texts of one supported locale, as a view's localisation scope hands them out.
class AppLocalizations {
public:
    explicit AppLocalizations(AppLocale locale);

    const AppLocale &locale() const { return m_locale; }
    // The table key of the locale ("zhHant", "en", ...).
    QString localeKey() const { return localeKeyFor(m_locale); }

    QString t(const QString &key, const AppStrings::Args &args = {}) const;
    // The new-posts count text of the channel feed.
    QString format(const QString &count) const;

    // The localisations of the scope installed for the context; English without one.
    static AppLocalizations of(const QObject *context);

    // Chinese Hans, Chinese Hant, ja, ko, en, fr, es, de.
    static const QList<AppLocale> &supportedLocales();
    static AppLocale resolve(const AppLocale &locale);
    static QString localeKeyFor(const AppLocale &locale);
    static std::optional<AppLocale> localeFromTag(const std::optional<QString> &tag);
    static bool isSupportedLocale(const AppLocale &locale);

private:
    AppLocale m_locale;
};
