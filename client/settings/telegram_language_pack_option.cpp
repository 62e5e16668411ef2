/*
 * Turns the JSON description of a language pack into an option and picks the label to show for it.
 * Texts that are missing or not strings become empty, and displayName passes over empty names, so
 * a pack without names is shown by its id.
 */
#include "telegram_language_pack_option.h"

#include "tdlib/json_helpers.h"

namespace {

QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

QString TelegramLanguagePackOption::displayName() const
{
    // A name made only of blanks counts as missing; the id is returned untrimmed.
    if (!nativeName.trimmed().isEmpty())
        return nativeName.trimmed();
    if (!name.trimmed().isEmpty())
        return name.trimmed();
    return id;
}

TelegramLanguagePackOption TelegramLanguagePackOption::fromJson(const QJsonObject &info)
{
    TelegramLanguagePackOption option;
    option.id = text(info, "id");
    option.baseLanguagePackId = text(info, "base_language_pack_id");
    option.name = text(info, "name");
    option.nativeName = text(info, "native_name");
    option.pluralCode = text(info, "plural_code");
    option.isOfficial = TdJson::boolean(info, QLatin1StringView("is_official")).value_or(false);
    option.isBeta = TdJson::boolean(info, QLatin1StringView("is_beta")).value_or(false);
    return option;
}
