#pragma once

#include "app_localizations.h"

// A text that is a string-table key, looked up for a view's localisation scope.
namespace LocalizedString {

inline QString l10n(const QString &key, const QObject *context) { return AppLocalizations::of(context).t(key); }

} // namespace LocalizedString
