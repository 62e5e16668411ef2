#pragma once

#include <QMutex>
#include <QString>

// A folder of the user's cache that only the user may open (0700), for files the app makes
// and later removes (files to send, edited pictures). Its own files are released by path;
// paths elsewhere are never touched.
class PrivateTempFolder {
public:
    // The folder's name under the cache location.
    explicit PrivateTempFolder(QString name);

    // The folder, created private on first use.
    QString directory() const;
    // Tests point it elsewhere; an empty path goes back to the cache folder.
    void setDirectoryForTests(const QString &path);
    // Whether the path is a file of the folder (not a link).
    bool owns(const QString &path) const;
    // Removes the file when it is one of the folder's.
    void release(const QString &path) const;
    // Removes the folder's files older than the age.
    void sweep(qint64 maxAgeSeconds) const;

private:
    QString path() const;

    const QString m_name;
    mutable QMutex m_lock;
    QString m_testPath;
};
