#include "app_locale.h"

#include <QHash>
#include <QLocale>

namespace {

const QHash<QString, QString> &languageAliases()
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return aliases;
}

const QHash<QString, QString> &regionAliases()
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return aliases;
}

} // namespace

AppLocale::AppLocale(const QString &language, const QString &script, const QString &region)
    : m_language(canonicalLanguage(language)),
      m_script(script),
      m_region(canonicalRegion(region))
{}

AppLocale AppLocale::fromQLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return AppLocale(QStringLiteral("en"));
    const QString language = QLocale::languageToCode(locale.language());
    const QString script = locale.script() == QLocale::AnyScript ? QString() : QLocale::scriptToCode(locale.script());
    const QString region
        = locale.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(locale.territory());
    return AppLocale(language, script, region);
}

QString AppLocale::languageTag() const
{
    QString tag = m_language;
    if (!m_script.isEmpty())
        tag += u'-' + m_script;
    if (!m_region.isEmpty())
        tag += u'-' + m_region;
    return tag;
}

QString AppLocale::canonicalLanguage(const QString &code)
{
    const QString lower = code.toLower();
    return languageAliases().value(lower, lower);
}

QString AppLocale::canonicalRegion(const QString &code)
{
    const QString upper = code.toUpper();
    return regionAliases().value(upper, upper);
}
