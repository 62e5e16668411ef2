/*
 * Keeps temporary files in one folder, under the cache location or at a path set by tests. path()
 * picks the folder under the lock, and directory() also creates it, while owns, release and sweep
 * only work with what is there. release deletes by ownership, sweep by age.
 */
#include "private_temp_folder.h"

#include "private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcPrivateTemp, "vesk.platform.temp")

PrivateTempFolder::PrivateTempFolder(QString name) : m_name(std::move(name)) {}

QString PrivateTempFolder::path() const
{
    // The mutex is not recursive, so a caller of path() must not hold it.
    QMutexLocker guard(&m_lock);
    if (!m_testPath.isEmpty())
        return m_testPath;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u'/' + m_name;
}

QString PrivateTempFolder::directory() const
{
    const QString folder = path();
    if (!PrivateFiles::ensureFolder(folder))
        qCWarning(lcPrivateTemp) << "the folder" << m_name << "cannot be made private";
    return folder;
}

void PrivateTempFolder::setDirectoryForTests(const QString &path)
{
    QMutexLocker guard(&m_lock);
    m_testPath = path;
}

bool PrivateTempFolder::owns(const QString &file) const
{
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    // isFile follows links, hence the separate link check. Only files directly in the folder
    // match: "sub/a" below it and "../a" do not.
    return info.isFile() && !info.isSymLink()
        && QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QFileInfo(path()).absoluteFilePath());
}

void PrivateTempFolder::release(const QString &file) const
{
    if (owns(file))
        QFile::remove(file);
}

void PrivateTempFolder::sweep(qint64 maxAgeSeconds) const
{
    const QDir folder(path());
    if (!folder.exists())
        return;
    // With 3600, a file last changed 61 minutes ago goes and one changed 59 minutes ago stays.
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-maxAgeSeconds);
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!info.isSymLink() && info.lastModified().toUTC() < limit)
            QFile::remove(info.absoluteFilePath());
    }
}
