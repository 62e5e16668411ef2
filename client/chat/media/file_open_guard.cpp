/*
 * Decides whether a file may run code through a chain of checks, any one of which is enough: the
 * executable bit, the suffix, the first two bytes, then the MIME type. The costlier MIME lookups
 * come last and run only when the earlier checks found nothing.
 */
#include "file_open_guard.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

namespace FileOpenGuard {

namespace {

const QSet<QString> &runnableSuffixes()
{
    // Entries must be lower case and have no leading dot, because the lookup lowercases the suffix
    // first: "Setup.EXE" is looked up as "exe".
    static const QSet<QString> suffixes{
        "desktop", "sh",  "bash",       "zsh",  "csh", "ksh", "fish", "command", "run", "bin", "appimage",
        "py",      "pyw", "pyc",        "pl",   "rb",  "php", "lua",  "tcl",     "js",  "mjs", "jar",
        "exe",     "msi", "bat",        "cmd",  "com", "scr", "ps1",  "vbs",     "wsf", "reg", "deb",
        "rpm",     "apk", "flatpakref", "snap", "elf", "so",  "ko",   "x86_64",  "out"};
    return suffixes;
}

const QStringList &runnableTypes()
{
    static const QStringList types{
        "application/x-desktop",    "application/x-executable",  "application/x-pie-executable",
        "application/x-sharedlib",  "application/x-shellscript", "application/x-perl",
        "application/x-ruby",       "application/x-php",         "text/x-python",
        "text/x-python3",           "application/x-msdownload",  "application/x-ms-dos-executable",
        "application/java-archive", "application/vnd.appimage",  "application/x-executable-script",
        "text/javascript"};
    return types;
}

} // namespace

bool mayRunCode(const QString &path)
{
    const QFileInfo info(path);
    // A missing file gives false even when its name is "a.sh", so false does not tell that the
    // file exists.
    if (!info.exists())
        return false;
    if (info.isExecutable())
        return true;
    if (runnableSuffixes().contains(info.suffix().toLower())
        || runnableSuffixes().contains(info.completeSuffix().toLower()))
        return true;
    // A script that names its interpreter, whatever its name says.
    QFile file(path);
    // An empty or one-byte file yields fewer bytes and does not match; a file that cannot be
    // opened goes on to the MIME checks.
    if (file.open(QIODevice::ReadOnly) && file.peek(2) == QByteArrayLiteral("#!"))
        return true;
    static const QMimeDatabase types;
    // Content and name are looked up apart, as either may show what the other hides, such as a
    // program named "photo.png".
    const QMimeType byContent = types.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    const QMimeType byName = types.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // inherits() also accepts types derived from a listed one, so special kinds of a script or
    // program count too.
    for (const QString &type : runnableTypes())
        if (byContent.inherits(type) || byName.inherits(type))
            return true;
    return false;
}

} // namespace FileOpenGuard
