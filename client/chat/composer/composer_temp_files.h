#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files the composer writes before sending (pasted images, compressed photos): each made
// exclusively, with an unpredictable name, in a folder of the user's cache that only the
// user may open (0700), and removed once nothing needs it.
namespace ComposerTempFiles {

// The private folder; created on first use.
QString directory();
// Tests point it elsewhere; an empty path goes back to the cache folder.
void setDirectoryForTests(const QString &path);

// Writes the bytes, flushed, to a new file named prefix + random + "." + extension (mode
// 0600). Nothing is left behind on failure.
std::optional<QString> write(const QString &prefix, const QString &extension, const QByteArray &bytes);
// Whether the path is a file of the private folder.
bool owns(const QString &path);
// Removes the file when it is one of the folder's; other paths are left alone.
void release(const QString &path);
// Removes the folder's files that this process did not write (left by an earlier run that
// ended without its exit clean-up). The files this process wrote go when it quits.
void sweepEarlierRuns();
// Removes the files this process wrote; run when the application quits.
void removeFilesOfThisRun();

} // namespace ComposerTempFiles
