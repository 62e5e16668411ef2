#pragma once

#include <QImage>
#include <QString>
#include <optional>

// Pictures the image editor writes: each made exclusively with an unpredictable name and
// mode 0600 in a folder of the user's cache that only the user may open (0700). The caller
// that takes a file releases it once it is used; files left over from earlier runs are
// swept when the editor opens.
namespace EditedImageFiles {

// How long an unreleased file is kept (an upload may still read it).
inline constexpr qint64 kKeepSeconds = 24 * 3600;

// The private folder; created on first use.
QString directory();
// Tests point it elsewhere; an empty path goes back to the cache folder.
void setDirectoryForTests(const QString &path);

// Encodes the image into a new file "vesk_edit_" + random + "." + format ("png" or "jpg");
// quality -1 for the format's default. Nothing, and no file left behind, on failure.
std::optional<QString> write(const QImage &image, const char *format, int quality = -1);
// Whether the path is a file of the private folder.
bool owns(const QString &path);
// Removes the file when it is one of the folder's; other paths are left alone.
void release(const QString &path);
// Removes the folder's files older than the age.
void sweep(qint64 maxAgeSeconds = kKeepSeconds);

} // namespace EditedImageFiles
