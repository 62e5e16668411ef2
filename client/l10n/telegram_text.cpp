/*
 * Passes a text request to the installed lookup, or to AppStrings::t once the owner is gone or
 * before anything is installed.
 */
#include "telegram_text.h"

TelegramTextSource &TelegramTextSource::shared()
{
    static TelegramTextSource *source = new TelegramTextSource;
    return *source;
}

void TelegramTextSource::install(QObject *owner, Lookup lookup)
{
    m_owner = owner;
    m_lookup = std::move(lookup);
    // Emitted last, so listeners that read again already reach the new lookup.
    emit changed();
}

QString TelegramTextSource::text(const QString &key, const AppStrings::Args &args) const
{
    if (m_owner && m_lookup)
        return m_lookup(key, args);
    return AppStrings::t(key, args);
}

QString telegramText(const QString &key, const AppStrings::Args &args)
{
    return TelegramTextSource::shared().text(key, args);
}
