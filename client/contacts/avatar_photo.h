#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

// The photo of a new group or channel: an image the user picks, at most 1280 pixels wide.
namespace AvatarPhoto {

constexpr int kMaxWidth = 1280;
// Larger images are refused before they are decoded.
constexpr qint64 kMaxPixels = 200'000'000;

// A copy of the image at the path, at most kMaxWidth wide, written as a JPEG into the
// edited pictures' private folder; or the string key of why it cannot be used.
struct Prepared {
    QString path;
    QString errorKey;
};
Prepared prepare(const QString &path);

// Picks one image (the desktop's file dialog unless set); "" when cancelled.
using Picker = std::function<QCoro::Task<QString>()>;
void setPicker(Picker picker);
// Picks and prepares: the prepared copy; empty when cancelled or when the image cannot be
// used, which errorKey then names.
QCoro::Task<Prepared> choose();

// A usable photo file: it exists and is not empty.
bool isUsable(const QString &path);
// Removes a prepared or edited copy; other paths are left alone.
void release(const QString &path);

} // namespace AvatarPhoto
