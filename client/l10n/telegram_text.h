#pragma once

#include "app_strings.h"

// A text in the wording of the applied TDLib language pack or built-in glossary when the
// key is one of the mapped ones, else AppStrings::t.
QString telegramText(const QString &key, const AppStrings::Args &args = {});
