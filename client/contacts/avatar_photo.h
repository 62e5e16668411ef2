#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The photo of a new group or channel: an image the user picks, at most 1280 pixels wide,
// edited when an image editor is there.
namespace AvatarPhoto {

constexpr int kMaxWidth = 1280;
// Larger images are refused before they are decoded.
constexpr qint64 kMaxPixels = 200'000'000;

// A copy of the image at the path, at most kMaxWidth wide, written as a JPEG into the
// app's private folder; or the string key of why it cannot be used.
struct Prepared {
    QString path;
    QString errorKey;
};
Prepared prepare(const QString &path);

// Picks one image (the desktop's file dialog unless set); "" when cancelled.
using Picker = std::function<QCoro::Task<QString>()>;
void setPicker(Picker picker);
// Edits the image in avatar mode and answers the edited copy's path, "" when cancelled;
// without one the prepared image is used as it is.
using Editor = std::function<QCoro::Task<QString>(QString path)>;
void setEditor(Editor editor);

// The whole choice: pick, prepare, edit. The new photo's path; empty when cancelled or
// when the image cannot be used, which errorKey then names.
QCoro::Task<Prepared> choose();

// A usable photo file: it exists and is not empty.
bool isUsable(const QString &path);

} // namespace AvatarPhoto
