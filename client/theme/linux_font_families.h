#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Stored family names of the other desktop platform that Linux does not have, mapped to
// what fontconfig matches on this machine. The stored settings keep the original names;
// only the fonts handed to the text engine use these.
namespace LinuxFontFamilies {

// The fontconfig family that stands in for a family of the other platform: the system
// interface font and the common Latin families to "sans-serif", "serif" or "monospace",
// the colour emoji font to "emoji", the Chinese and Japanese system fonts to the Noto CJK
// families; nothing for any other name.
std::optional<QString> standInFor(const QString &family);
// fontconfig's best installed family for a family name (as fc-match gives it); empty
// when fontconfig has none.
QString fontconfigMatch(const QString &family);
// The installed family for a name: the name when installed, else fontconfig's match of
// its stand-in, or of the name itself.
QString resolve(const QString &family);
// Every name resolved, in order, without repeats. Names for which runtimeFamilies gives
// a list (registered emoji fonts) become that list; a name it knows but whose list is
// empty (a font not registered yet) is dropped.
QStringList resolveAll(const QStringList &families,
                       const std::function<std::optional<QStringList>(const QString &)> &runtimeFamilies = {});

} // namespace LinuxFontFamilies
