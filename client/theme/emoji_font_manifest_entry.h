#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One downloadable font of the emoji-font manifest.
struct EmojiFontManifestEntry {
    QString key;
    QString label;
    QString license;
    // Download address of the preferred format.
    QString url;
    QString emojiVersion;
    // SHA-256 of the file in lower-case hex; empty when the manifest gives none.
    QString sha256;

    QString runtimeFamily() const;
    // After the last "." of the address's last path segment; "ttf" without a dot.
    QString extension() const;
    // The file name in the font folder: key, "." and extension.
    QString fileName() const { return key + u'.' + extension(); }

    // Reads one font object; throws FormatError for a malformed or unusable one. Plain
    // HTTP is accepted only to 127.0.0.1 and only when asked (tests' loopback stand-in).
    static EmojiFontManifestEntry fromJson(const QJsonObject &json, bool allowLoopbackHttp = false);
    // fromJson, or nothing.
    static std::optional<EmojiFontManifestEntry> tryParse(const QJsonObject &json, bool allowLoopbackHttp = false);

    // A key that can name a file in the font folder: letters, digits, "_", "-" and "."
    // (not first, never two in a row), at most 64 characters.
    static bool isSafeKey(const QString &key);
    // A file extension of 1 to 8 letters or digits, other than "tmp".
    static bool isSafeExtension(const QString &extension);
};
