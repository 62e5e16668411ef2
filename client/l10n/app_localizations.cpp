#include "app_localizations.h"

#include "localization_scope.h"

namespace {

const QString kChinese = QStringLiteral("zh");
const QString kHans = QStringLiteral("Hans");
const QString kHant = QStringLiteral("Hant");

bool isTraditionalChinese(const AppLocale &locale)
{
    const QString &region = locale.region();
    return locale.script() == kHant || region == u"TW" || region == u"HK" || region == u"MO";
}

} // namespace

AppLocalizations::AppLocalizations(AppLocale locale) : m_locale(std::move(locale)) {}

QString AppLocalizations::t(const QString &key, const AppStrings::Args &args) const
{
    return AppStrings::tForLocale(localeKeyFor(m_locale), key, args);
}

QString AppLocalizations::format(const QString &count) const
{
    return t(QStringLiteral("momentsNewPostsCount"),
             {{QStringLiteral("value1"), count}, {QStringLiteral("value"), count}});
}

AppLocalizations AppLocalizations::of(const QObject *context)
{
    const LocalizationScope *scope = LocalizationScope::sharedIfCreated();
    if (context && scope && scope->isLoaded())
        return scope->localizations();
    return AppLocalizations(AppLocale(QStringLiteral("en")));
}

const QList<AppLocale> &AppLocalizations::supportedLocales()
{
    static const QList<AppLocale> locales{AppLocale(kChinese, kHans),      AppLocale(kChinese, kHant),
                                          AppLocale(QStringLiteral("ja")), AppLocale(QStringLiteral("ko")),
                                          AppLocale(QStringLiteral("en")), AppLocale(QStringLiteral("fr")),
                                          AppLocale(QStringLiteral("es")), AppLocale(QStringLiteral("de"))};
    return locales;
}

AppLocale AppLocalizations::resolve(const AppLocale &locale)
{
    if (locale.language() == kChinese)
        return AppLocale(kChinese, isTraditionalChinese(locale) ? kHant : kHans);
    for (const AppLocale &supported : supportedLocales()) {
        if (supported.language() == locale.language())
            return supported;
    }
    return AppLocale(QStringLiteral("en"));
}

QString AppLocalizations::localeKeyFor(const AppLocale &locale)
{
    if (locale.language() != kChinese)
        return locale.language();
    return isTraditionalChinese(locale) ? QStringLiteral("zhHant") : QStringLiteral("zhHans");
}

std::optional<AppLocale> AppLocalizations::localeFromTag(const std::optional<QString> &tag)
{
    if (!tag)
        return std::nullopt;
    const QString normalized = tag->trimmed().replace(u'_', u'-');
    if (normalized.isEmpty() || normalized == u"system")
        return std::nullopt;
    QStringList parts;
    for (const QString &part : normalized.split(u'-')) {
        if (!part.trimmed().isEmpty())
            parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    const QString language = parts.takeFirst().toLower();
    QString script;
    QString region;
    for (const QString &part : parts) {
        if (part.size() == 4 && script.isEmpty())
            script = part.left(1).toUpper() + part.mid(1).toLower();
        else if ((part.size() == 2 || part.size() == 3) && region.isEmpty())
            region = part.toUpper();
    }
    return AppLocale(language, script, region);
}

bool AppLocalizations::isSupportedLocale(const AppLocale &locale)
{
    for (const AppLocale &supported : supportedLocales()) {
        if (supported.language() != locale.language())
            continue;
        if (supported.script().isEmpty() || supported.script() == locale.script()
            || (supported.script() == kHans && locale.language() == kChinese && locale.script().isEmpty()))
            return true;
    }
    return false;
}
