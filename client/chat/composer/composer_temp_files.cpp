#include "composer_temp_files.h"

#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

Q_LOGGING_CATEGORY(lcComposerFiles, "vesk.composer.files")

namespace ComposerTempFiles {

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QString &overridden()
{
    static QString path;
    return path;
}

QString folderPath()
{
    QMutexLocker guard(&lock());
    if (!overridden().isEmpty())
        return overridden();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/outgoing");
}

// A file name part that cannot move out of the folder.
QString safePart(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            out.append(c);
    }
    return out;
}

} // namespace

QString directory()
{
    const QString path = folderPath();
    if (!PrivateFiles::ensureFolder(path))
        qCWarning(lcComposerFiles) << "the outgoing folder cannot be made private";
    return path;
}

void setDirectoryForTests(const QString &path)
{
    QMutexLocker guard(&lock());
    overridden() = path;
}

std::optional<QString> write(const QString &prefix, const QString &extension, const QByteArray &bytes)
{
    const QString folder = directory();
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    QString name = safePart(prefix) + QStringLiteral("XXXXXXXXXXXX");
    const QString ext = safePart(extension);
    if (!ext.isEmpty())
        name += u'.' + ext;
    // QTemporaryFile creates with O_EXCL and mode 0600 and fills the X's at random.
    QTemporaryFile file(folder + u'/' + name);
    file.setAutoRemove(true);
    if (!file.open()) {
        qCWarning(lcComposerFiles) << "cannot create an outgoing file:" << file.errorString();
        return std::nullopt;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qCWarning(lcComposerFiles) << "cannot write an outgoing file:" << file.errorString();
        return std::nullopt;
    }
    file.setAutoRemove(false);
    return file.fileName();
}

std::optional<QString> create(const QString &prefix, const QString &extension) { return write(prefix, extension, {}); }

bool owns(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink()
        && QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QFileInfo(folderPath()).absoluteFilePath());
}

void release(const QString &path)
{
    if (owns(path))
        QFile::remove(path);
}

void sweep(qint64 maxAgeSeconds)
{
    const QDir folder(folderPath());
    if (!folder.exists())
        return;
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-maxAgeSeconds);
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!info.isSymLink() && info.lastModified().toUTC() < limit)
            QFile::remove(info.absoluteFilePath());
    }
}

} // namespace ComposerTempFiles
