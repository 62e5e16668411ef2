#pragma once

#include "app_localizations.h"

#include <QObject>
#include <functional>
#include <optional>

// The application view's localisation: the locale it was given (none follows the system)
// and the localisations loaded for it. Every view reads its texts through it.
class LocalizationScope : public QObject {
    Q_OBJECT
public:
    static LocalizationScope &shared();
    static LocalizationScope *sharedIfCreated();

    // Sets the view's locale and loads the table for it; notifies when the loaded
    // locale changes.
    void setLocale(const std::optional<AppLocale> &locale);
    const std::optional<AppLocale> &locale() const { return m_locale; }

    bool isLoaded() const { return m_loaded.has_value(); }
    // The loaded localisations; English before the first load.
    AppLocalizations localizations() const;

    // The system's locale as the view sees it; tests replace it.
    static AppLocale systemLocale();
    static void setSystemLocaleProvider(std::function<AppLocale()> provider);

signals:
    void localizationsChanged();

private:
    explicit LocalizationScope(QObject *parent = nullptr);

    std::optional<AppLocale> m_locale;
    std::optional<AppLocalizations> m_loaded;
};
