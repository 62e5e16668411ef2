/*
 * Hands a key and its placeholder values, converted to text, to the AppStrings lookup.
 */
#include "string_table.h"

#include "l10n/app_strings.h"

QString StringTable::t(const QString &key, const QVariantMap &args) const
{
    AppStrings::Args list;
    for (auto it = args.begin(); it != args.end(); ++it)
        list.append({it.key(), it.value().toString()});
    return AppStrings::t(key, list);
}
