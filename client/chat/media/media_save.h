#pragma once

#include "file_downloads.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// Saving a TDLib image to a place the user picks, or into Downloads on a machine that has no
// save dialog. The outcome is a short word, never an exception: nothing when saved,
// "download_failed", "cancelled", or the text of the error that stopped the copy.
namespace MediaSave {

inline const QString kDownloadFailed = QStringLiteral("download_failed");
inline const QString kCancelled = QStringLiteral("cancelled");

// The text after the last slash, backslashes counted as slashes.
QString basename(const QString &path);
// The text after the last "." in lower case; empty when there is none or it is the first or
// the last character.
QString extension(const QString &name);
// The text before the last "." unless that "." is the first character; else the whole name.
QString stem(const QString &name);
// The name the dialog suggests: the name itself when it has a ".", else name + ".jpg".
QString suggestedName(const QString &name);
// The extensions the dialog offers for a file's extension.
QStringList allowedExtensions(const QString &extension);
// Copies source to target, or when a file holds that name to the first free one of
// "stem (1).ext", "stem (2).ext", ... beside it: an existing file is never replaced, and a
// failed copy leaves no part of the file. The path written, or the error's text in error.
std::optional<QString> copyWithoutReplacing(const QString &source, const QString &target, QString *error);

// What saving needs of the desktop.
class Services {
public:
    virtual ~Services() = default;
    // Whether this machine shows a save dialog at all.
    virtual bool hasSaveDialog() const = 0;
    // The path the user chose; nothing when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> askSavePath(QString title, QString suggestedName,
                                                            QStringList extensions)
        = 0;
    // The user's Downloads folder, when there is one.
    virtual std::optional<QString> downloadsFolder() const = 0;
};

// The save dialog of the widgets application (none in a plain GUI application) and the
// Downloads folder when it exists.
Services &desktopServices();

// Saves the file's image; the downloads bring the file first when it is not local yet.
QCoro::Task<std::optional<QString>> saveImageToDevice(FileDownloads &downloads, Services &services, qint64 fileId);
// The services saving uses: the installed ones, else the desktop's.
Services &services();
// Installs the process's services (not owned); nullptr goes back to the desktop's.
void setServices(Services *services);

// Over the shared downloads and the installed services.
QCoro::Task<std::optional<QString>> saveImageToDevice(qint64 fileId);

} // namespace MediaSave
