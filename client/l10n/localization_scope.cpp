#include "localization_scope.h"

#include "app_localizations_delegate.h"

#include <QLocale>

namespace {

LocalizationScope *g_scope = nullptr;
std::function<AppLocale()> g_systemLocaleProvider;

} // namespace

LocalizationScope::LocalizationScope(QObject *parent) : QObject(parent) {}

LocalizationScope &LocalizationScope::shared()
{
    if (!g_scope)
        g_scope = new LocalizationScope;
    return *g_scope;
}

LocalizationScope *LocalizationScope::sharedIfCreated() { return g_scope; }

void LocalizationScope::setLocale(const std::optional<AppLocale> &locale)
{
    m_locale = locale;
    // The view's resolution rule: its own locale, else the system's.
    const AppLocale wanted = locale ? *locale : systemLocale();
    const AppLocalizations loaded = AppLocalizationsDelegate::load(wanted);
    const bool changed = !m_loaded || !(m_loaded->locale() == loaded.locale());
    m_loaded = loaded;
    if (changed)
        emit localizationsChanged();
}

AppLocalizations LocalizationScope::localizations() const
{
    return m_loaded.value_or(AppLocalizations(AppLocale(QStringLiteral("en"))));
}

AppLocale LocalizationScope::systemLocale()
{
    if (g_systemLocaleProvider)
        return g_systemLocaleProvider();
    return AppLocale::fromQLocale(QLocale::system());
}

void LocalizationScope::setSystemLocaleProvider(std::function<AppLocale()> provider)
{
    g_systemLocaleProvider = std::move(provider);
}
