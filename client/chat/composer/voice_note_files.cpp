/*
 * Builds and clears out the folder that recorded voice files live in. Each function asks
 * directory() for the folder anew, so a path set for tests takes effect at once. create() leaves
 * an empty file on disk and hands its path to the caller, who then owns it until remove() or
 * sweep() deletes it.
 */
#include "voice_note_files.h"

#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace VoiceNoteFiles {

namespace {
QString &overridden()
{
    static QString path;
    return path;
}
} // namespace

QString directory()
{
    if (!overridden().isEmpty())
        return overridden();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/voice_notes");
}

void setDirectoryForTests(const QString &path) { overridden() = path; }

std::optional<QString> create(const QString &extension)
{
    const QString folder = directory();
    if (!PrivateFiles::ensureFolder(folder))
        return std::nullopt;
    // QTemporaryFile opens with O_CREAT | O_EXCL and mode 0600.
    QTemporaryFile file(folder + QStringLiteral("/voice_XXXXXXXXXXXX.") + extension);
    // Otherwise the file would be deleted when the object goes out of scope at return.
    file.setAutoRemove(false);
    if (!file.open())
        return std::nullopt;
    return QFileInfo(file.fileName()).absoluteFilePath();
}

void remove(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // Compares the resolved direct parent, so links and ".." cannot disguise another folder, and
    // files in subfolders stay.
    if (info.absoluteDir().canonicalPath() != QDir(directory()).canonicalPath() || !info.isFile())
        return;
    QFile::remove(info.absoluteFilePath());
}

void sweep(qint64 maxAgeSeconds)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-maxAgeSeconds);
    const QFileInfoList files = QDir(directory()).entryInfoList({QStringLiteral("voice_*")}, QDir::Files);
    for (const QFileInfo &info : files) {
        if (info.lastModified().toUTC() < limit)
            QFile::remove(info.absoluteFilePath());
    }
}

} // namespace VoiceNoteFiles
