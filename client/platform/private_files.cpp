/*
 * Creates folders and files with access for their owner only, or narrows the mode of existing
 * ones. ensureFolder works down from the nearest existing ancestor and ends in tightenFolder for
 * new and old folders alike, while ensureFile works on one open descriptor. A failure comes back
 * as false.
 */
#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPrivateFiles, "vesk.platform.files")

namespace PrivateFiles {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

void warn(const char *what, const QByteArray &path)
{
    qCWarning(lcPrivateFiles).noquote() << what << QString::fromLocal8Bit(path) << ":" << strerror(errno);
}

// An existing folder made private; false when the path is missing or not a folder.
bool tightenFolder(const QByteArray &native)
{
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        // stat succeeded and set no error, so one is set for warn to print.
        errno = ENOTDIR;
        warn("not a folder:", native);
        return false;
    }
    // The mask covers the setuid, setgid and sticky bits too: a folder with mode 02700 is also
    // reset to 0700.
    if ((st.st_mode & 07777) != kFolderMode && ::chmod(native.constData(), kFolderMode) != 0) {
        warn("cannot make the folder private:", native);
        return false;
    }
    return true;
}

} // namespace

bool ensureFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QByteArray native = QFile::encodeName(clean);
    if (QFileInfo::exists(clean))
        return tightenFolder(native);
    const QString parent = QFileInfo(clean).path();
    // Missing parents are made first: for /a/b/c where only /a exists, /a/b is made, then c, and
    // /a keeps its mode. The root is its own parent, which ends the recursion.
    if (parent != clean && !QFileInfo::exists(parent) && !ensureFolder(parent))
        return false;
    if (::mkdir(native.constData(), kFolderMode) != 0 && errno != EEXIST) {
        warn("cannot create the folder:", native);
        return false;
    }
    // Made by another process meanwhile, or with bits that the umask took away.
    return tightenFolder(native);
}

bool ensureFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Without O_TRUNC an existing file keeps its contents; the mode given here counts only for a
    // file created now.
    const int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        warn("cannot open the file:", native);
        return false;
    }
    // Check and change go through the descriptor, so both reach the very file that was opened.
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        warn("not a regular file:", native);
    else if ((st.st_mode & 07777) != kFileMode && ::fchmod(fd, kFileMode) != 0) {
        warn("cannot make the file private:", native);
        ok = false;
    }
    ::close(fd);
    return ok;
}

void securePrivateFolders()
{
    for (auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation})
        ensureFolder(QStandardPaths::writableLocation(location));
}

} // namespace PrivateFiles
