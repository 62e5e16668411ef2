/*
 * Turns the chosen emoji font into an ordered family list and derives, from a manifest key, the
 * family name its file is registered under.
 */
#include "emoji_font_choice.h"

QStringList EmojiFontChoice::fontFamilies() const
{
    QStringList families;
    const auto add = [&families](const QString &family) {
        const QString trimmed = family.trimmed();
        if (!trimmed.isEmpty() && !families.contains(trimmed))
            families.append(trimmed);
    };
    if (runtimeFamily)
        add(*runtimeFamily);
    add(systemEmojiFamily());
    return families;
}

// The key "noto-mono" gives "VeskEmoji_noto_mono". An empty key leaves just the prefix.
QString EmojiFontChoice::runtimeFamilyForKey(const QString &key)
{
    QString family = QStringLiteral("VeskEmoji_");
    // By code point, so that a character outside the BMP becomes one "_".
    for (const char32_t c : key.toUcs4()) {
        const bool plain
            = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_';
        family.append(plain ? QChar(char16_t(c)) : QChar(u'_'));
    }
    return family;
}
