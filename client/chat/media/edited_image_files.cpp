/*
 * Writes edited pictures as files in one private folder and hands each over by its path. write()
 * works on a temporary file that deletes itself on failure and is kept only after a complete
 * write; the other functions forward to the one folder object that they all share.
 */
#include "edited_image_files.h"

#include "platform/private_temp_folder.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QTemporaryFile>

Q_LOGGING_CATEGORY(lcEditedImages, "vesk.media.edited")

namespace EditedImageFiles {

namespace {

PrivateTempFolder &folder()
{
    static PrivateTempFolder edited(QStringLiteral("edited"));
    return edited;
}

} // namespace

QString directory() { return folder().directory(); }

void setDirectoryForTests(const QString &path) { folder().setDirectoryForTests(path); }

std::optional<QString> write(const QImage &image, const char *format, int quality)
{
    const QString dir = directory();
    if (image.isNull() || !QFileInfo(dir).isDir())
        return std::nullopt;
    // QTemporaryFile creates with O_EXCL and mode 0600 and fills the X's at random.
    QTemporaryFile file(dir + QStringLiteral("/vesk_edit_XXXXXXXXXXXX.") + QString::fromLatin1(format));
    file.setAutoRemove(true);
    if (!file.open()) {
        qCWarning(lcEditedImages) << "cannot create an edited picture:" << file.errorString();
        return std::nullopt;
    }
    QImageWriter writer(&file, format);
    // A negative quality is not passed on, so the encoder keeps its own default.
    if (quality >= 0)
        writer.setQuality(quality);
    // Flushing here makes a late write error, such as a full disk, show while the file is still
    // set to remove itself.
    if (!writer.write(image) || !file.flush()) {
        qCWarning(lcEditedImages) << "cannot write an edited picture:" << writer.errorString();
        return std::nullopt;
    }
    // From here on the file outlives this object and belongs to the caller.
    file.setAutoRemove(false);
    return file.fileName();
}

bool owns(const QString &path) { return folder().owns(path); }

void release(const QString &path) { folder().release(path); }

void sweep(qint64 maxAgeSeconds) { folder().sweep(maxAgeSeconds); }

} // namespace EditedImageFiles
