#include "app_strings.h"

// Minimal lookup until the string table is in: the key itself, placeholders replaced.
namespace AppStrings {

QString tForLocale(const QString &, const QString &key, const Args &args)
{
    QString text = key;
    for (const auto &[name, value] : args)
        text.replace(u'{' + name + u'}', value);
    return text;
}

QString t(const QString &key, const Args &args) { return tForLocale(QStringLiteral("en"), key, args); }

} // namespace AppStrings
