#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Decodes a non-interlaced PNG straight to a smaller size, one row at a time, so that a
// picture of any size needs only its target's memory. Each target pixel is the average of
// the source pixels it covers.
namespace ScaledPngReader {

// The image at the target size (ARGB32, premultiplied), or a null image for anything that
// is not a readable non-interlaced PNG or a target larger than the source.
QImage read(const QString &path, QSize target);

} // namespace ScaledPngReader
