/*
 * Puts a row's own families ahead of the base font's, without repeating any, so the base families
 * remain as fallbacks.
 */
#include "font_chain_style.h"

QFont FontChainStyle::withFamilies(const QFont &base, const QStringList &families, int weight)
{
    QFont font = base;
    if (!families.isEmpty()) {
        QStringList all = families;
        for (const QString &family : base.families()) {
            if (!all.contains(family))
                all.append(family);
        }
        font.setFamilies(all);
    }
    // Zero or less keeps the base weight.
    if (weight > 0)
        font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}
