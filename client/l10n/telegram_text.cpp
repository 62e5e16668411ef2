#include "telegram_text.h"

#include "telegram_language_controller.h"

QString telegramText(const QString &key, const AppStrings::Args &args)
{
    return TelegramLanguageController::shared().text(key, args);
}
