#include "telegram_text.h"

QString telegramText(const QString &key, const AppStrings::Args &args) { return AppStrings::t(key, args); }
