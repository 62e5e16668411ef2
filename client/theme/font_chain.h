#pragma once

#include "appearance_options.h"

#include <QString>
#include <QStringList>
#include <optional>

// The families of one text style as the settings ask for them, in the names they are
// stored under (installed families and web fonts of the other platform included).
struct FontRequest {
    // The family that decides Latin text: installed, or the web family when webFamily is set.
    QString family;
    // Set when the family is a web font to be fetched by name.
    std::optional<QString> webFamily;
    QStringList fallback;
    std::optional<int> weight;

    // The family followed by the fallback.
    QStringList families() const;
};

// How the text-font chain, the emoji font and the code font become the families of text.
namespace FontChain {

// Trimmed, non-empty, first occurrence of each (exact, case-sensitive).
QStringList clean(const QStringList &chain);
// The first entry (the system font for an empty chain), the emoji families, the rest of
// the chain, then the fixed tail for Chinese, Japanese and Latin text; cleaned.
QStringList effective(const QStringList &storedChain, const QStringList &emojiFamilies);
// The web family a stored name stands for: a "google:" name, or a name (or blank-free
// name) of a catalogued web font.
std::optional<QString> webFamilyFor(const QString &text);
// One weight step up for bold text; no weight counts as 400.
int boldWeight(std::optional<int> weight);
// A text style with the chain applied.
FontRequest textStyle(const QStringList &storedChain, const QStringList &emojiFamilies, std::optional<int> weight,
                      bool bold, const QStringList &styleFallback = {});
// The style of inline code and code blocks.
FontRequest codeStyle(AppMonospaceFontChoice::Value choice, const QString &customFamily, std::optional<int> weight,
                      const QStringList &styleFallback = {});
// "A", "A / B", or "A / B / +n" for n further entries; notSet for an empty chain.
QString chainLabel(const QStringList &chain, const QString &notSet);

} // namespace FontChain
