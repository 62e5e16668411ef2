/*
 * Turns an image the user picks into a JPEG copy of limited width. choose runs the picker that was
 * set, or the file dialog, and hands the path to prepare, which checks, scales and writes it. A
 * cancelled pick gives an empty result, an unusable image gives an error key, and success gives
 * the path of a copy that release removes.
 */
#include "avatar_photo.h"

#include "chat/composer/composer_attachments.h"
#include "chat/media/edited_image_files.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcAvatarPhoto, "vesk.contacts.photo")

using namespace Qt::StringLiterals;

namespace AvatarPhoto {

namespace {

Picker &picker()
{
    static Picker p;
    return p;
}

QCoro::Task<QString> pickWithDialog()
{
    // The dialogs object lives in the coroutine's frame, so it outlasts the wait for the user.
    DialogComposerPickers dialogs;
    auto task = dialogs.pickMedia(false);
    const QStringList files = co_await std::move(task);
    co_return files.isEmpty() ? QString() : files.first();
}

} // namespace

void setPicker(Picker p) { picker() = std::move(p); }

bool isUsable(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

Prepared prepare(const QString &path)
{
    if (!isUsable(path))
        return {QString(), u"contactsPhotoUnusable"_s};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return {QString(), u"contactsPhotoUnusable"_s};
    // Multiplied in 64 bits: 50000 by 50000 is 2.5 billion, more than an int holds.
    if (qint64(size.width()) * size.height() > kMaxPixels)
        return {QString(), u"contactsPhotoTooLarge"_s};
    // Scaling while decoding keeps the full-size image out of memory: 4000x3000 is read as
    // 1280x960. A 20000x10 strip would get height 0, so the height is at least 1.
    if (size.width() > kMaxWidth)
        reader.setScaledSize(QSize(kMaxWidth, std::max(1, int(qint64(size.height()) * kMaxWidth / size.width()))));
    QImage image = reader.read();
    if (image.isNull()) {
        qCInfo(lcAvatarPhoto) << "a picked photo cannot be read:" << reader.errorString();
        return {QString(), u"contactsPhotoUnusable"_s};
    }
    // size() is the stored size, before the auto transform. A 1000x4000 picture marked as turned
    // by 90 degrees passes the check above and is read 4000 wide, so it is scaled here to
    // 1280x320.
    if (image.width() > kMaxWidth)
        image = image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);
    const std::optional<QString> written
        = EditedImageFiles::write(image.convertToFormat(QImage::Format_RGB32), "jpg", 90);
    if (!written)
        return {QString(), u"contactsPhotoUnusable"_s};
    return {*written, QString()};
}

QCoro::Task<Prepared> choose()
{
    QString picked;
    try {
        // A copy of the picker is kept for the whole wait, so setPicker can replace the shared one
        // meanwhile.
        Picker pick = picker() ? picker() : Picker(pickWithDialog);
        auto task = pick();
        picked = co_await std::move(task);
    } catch (const std::exception &e) {
        // A picker that throws ends like a cancelled one, without an error key.
        qCInfo(lcAvatarPhoto) << "the image picker failed:" << e.what();
        co_return Prepared{};
    }
    if (picked.isEmpty())
        co_return Prepared{};
    co_return prepare(picked);
}

void release(const QString &path) { EditedImageFiles::release(path); }

} // namespace AvatarPhoto
