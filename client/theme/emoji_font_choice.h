#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The emoji font that the settings hold: the system one, or a font of the emoji-font
// manifest once its file is registered under its runtime family.
struct EmojiFontChoice {
    QString key = systemKey();
    QString label = systemLabelKey();
    std::optional<QString> license;
    // Absent until the font file is registered with the text engine.
    std::optional<QString> runtimeFamily;

    bool isSystem() const { return key == systemKey(); }
    // The runtime family (when set) ahead of the system emoji family.
    QStringList fontFamilies() const;

    static EmojiFontChoice system() { return {}; }
    // "VeskEmoji_" and the key with every character outside [A-Za-z0-9_] made "_".
    static QString runtimeFamilyForKey(const QString &key);

    static QString systemKey() { return QStringLiteral("system"); }
    static QString systemLabelKey() { return QStringLiteral("emojiFontCatalogSystemDefault"); }
    static QString systemEmojiFamily() { return QStringLiteral("Apple Color Emoji"); }
};
