#pragma once

#include "platform/channel_registry.h"

#include <QStringList>
#include <QVariant>

// "vesk/fonts": the installed font families.
namespace FontsChannel {

inline const QString kName = QStringLiteral("vesk/fonts");

MethodHandler handler();

// The families, sorted by a stable, locale-aware, case-insensitive comparison.
QStringList sortedFamilies(QStringList families);
// One family name for each font name, in order; an empty list unless the argument is a
// list of texts.
QVariantList normalizeFontFamilies(const QVariant &argument);
// The family of an installed font given by family, full or PostScript name; the name
// itself when no font has it.
QString familyOfFontName(const QString &name);

} // namespace FontsChannel
