/*
 * Writes bytes to new, randomly named files in one private folder, held in a single
 * PrivateTempFolder that is built on first use and shared by the functions below. write() does the
 * creating, and create() is write() with no bytes; owns(), release() and sweep() pass straight to
 * the folder.
 */
#include "composer_temp_files.h"

#include "platform/private_temp_folder.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

Q_LOGGING_CATEGORY(lcComposerFiles, "vesk.composer.files")

namespace ComposerTempFiles {

namespace {

PrivateTempFolder &folder()
{
    static PrivateTempFolder outgoing(QStringLiteral("outgoing"));
    return outgoing;
}

// A file name part that cannot move out of the folder.
QString safePart(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Dots, slashes and spaces are dropped, not replaced: "../my note" becomes "mynote".
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            out.append(c);
    }
    return out;
}

} // namespace

QString directory() { return folder().directory(); }

void setDirectoryForTests(const QString &path) { folder().setDirectoryForTests(path); }

std::optional<QString> write(const QString &prefix, const QString &extension, const QByteArray &bytes)
{
    const QString dir = directory();
    if (!QFileInfo(dir).isDir())
        return std::nullopt;
    QString name = safePart(prefix) + QStringLiteral("XXXXXXXXXXXX");
    const QString ext = safePart(extension);
    if (!ext.isEmpty())
        name += u'.' + ext;
    // QTemporaryFile creates with O_EXCL and mode 0600 and fills the X's at random.
    QTemporaryFile file(dir + u'/' + name);
    // Until the last step the file deletes itself with this object, so the early returns below
    // leave nothing behind.
    file.setAutoRemove(true);
    if (!file.open()) {
        qCWarning(lcComposerFiles) << "cannot create an outgoing file:" << file.errorString();
        return std::nullopt;
    }
    // A short write counts as a failure, and flush() brings out errors that buffering would hide.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qCWarning(lcComposerFiles) << "cannot write an outgoing file:" << file.errorString();
        return std::nullopt;
    }
    file.setAutoRemove(false);
    return file.fileName();
}

std::optional<QString> create(const QString &prefix, const QString &extension) { return write(prefix, extension, {}); }

bool owns(const QString &path) { return folder().owns(path); }

void release(const QString &path) { folder().release(path); }

void sweep(qint64 maxAgeSeconds) { folder().sweep(maxAgeSeconds); }

} // namespace ComposerTempFiles
