#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

class ThemeController;

// The files of the web-font folder: which family each belongs to, whether the settings use
// it, and their removal. Only plain files named "<family>_<variant>_<hex digest>.ttf" right
// in the folder count; a file is removed only when its content's SHA-256 is the digest in its
// name, which every file the app downloaded has.
namespace WebFontCache {

struct Entry {
    QStringList files;
    QString name;
    qint64 bytes = 0;
    QDateTime modified;
    bool active = false;

    Entry merged(const Entry &other) const;
    // "2025-03-07 09:05", local time.
    QString modifiedLabel() const;
};

struct Snapshot {
    QList<Entry> entries;
    qint64 totalBytes() const;
    int activeCount() const;
    int unusedCount() const { return static_cast<int>(entries.size()) - activeCount(); }
};

// The stem of a cache file name (family and variant), or empty when it is none.
QString stemOf(const QString &fileName);
// Lower case with every run outside a-z and 0-9 removed.
QString normalize(const QString &text);
// The family of a stem: without its variant, "_" as blanks.
QString displayName(const QString &stem);
// "1023 B", "1.50 KB", "10.0 MB".
QString formatBytes(qint64 bytes);

// The catalogue families the settings use: the text-font chain, the code font's own web
// family, and a custom code font.
QSet<QString> activeFamilies(const ThemeController &theme, const QSet<QString> &catalog);
// The folder's entries, in use first, then by name.
Snapshot load(const QString &directory, const QSet<QString> &activeFamilies);
// The catalogue families that have at least one file in the folder; catalog in its order.
QSet<QString> cachedFamilies(const QString &directory, const QStringList &catalog);
// Removes the entry's files that the app wrote; failures are skipped.
void deleteFiles(const QString &directory, const Entry &entry);

// What the font pickers list: the installed families, the catalogue's, and the catalogue
// families already in the folder.
struct FontListSources {
    QStringList installed;
    QStringList catalog;
    QSet<QString> downloaded;
};
QCoro::Task<FontListSources> loadFontListSources();

} // namespace WebFontCache
