#pragma once

#include <QString>
#include <optional>

// The files voice notes are recorded into: each created exclusively with an unpredictable
// name (mode 0600) in a folder of the user's cache that only the user may open (0700).
namespace VoiceNoteFiles {

// The private folder; created on first use.
QString directory();
// Tests point it elsewhere; an empty path goes back to the cache folder.
void setDirectoryForTests(const QString &path);

// A new empty file "voice_<random>.<extension>"; nothing when the folder cannot be made.
std::optional<QString> create(const QString &extension);
// Deletes the file when it lies in the folder; other paths are left alone.
void remove(const QString &path);
// Deletes the folder's files older than the age: sent notes whose upload is long over.
void sweep(qint64 maxAgeSeconds);

} // namespace VoiceNoteFiles
