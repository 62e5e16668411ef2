#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files the composer makes before sending (pasted images, compressed photos, recorded voice
// notes): each made exclusively, with an unpredictable name (mode 0600), in a folder of the
// user's cache that only the user may open (0700). A file not sent is removed at once; a
// sent one stays until its upload is surely over, across restarts too, since TDLib resumes
// an unfinished send from the file.
namespace ComposerTempFiles {

// How long a sent file is kept.
inline constexpr qint64 kKeepSeconds = 24 * 3600;

// The private folder; created on first use.
QString directory();
// Tests point it elsewhere; an empty path goes back to the cache folder.
void setDirectoryForTests(const QString &path);

// A new empty file named prefix + random + "." + extension; nothing when the folder
// cannot be made.
std::optional<QString> create(const QString &prefix, const QString &extension);
// Writes the bytes, flushed, to a new file named as create() names it. Nothing is left
// behind on failure.
std::optional<QString> write(const QString &prefix, const QString &extension, const QByteArray &bytes);
// Whether the path is a file of the private folder.
bool owns(const QString &path);
// Removes the file when it is one of the folder's; other paths are left alone.
void release(const QString &path);
// Removes the folder's files older than the age.
void sweep(qint64 maxAgeSeconds = kKeepSeconds);

} // namespace ComposerTempFiles
