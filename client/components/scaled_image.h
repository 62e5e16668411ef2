#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// Decodes pictures from disk at a smaller size without ever holding the full pixels of a
// large one: a PNG row by row, formats that scale while decoding (JPEG) at the target size,
// anything else only when it is small enough to decode whole.
namespace ScaledImage {

// A pixel count past which a format that cannot decode scaled is not decoded at all.
constexpr qint64 kFullDecodePixelsMax = 50'000'000;

// Decodes the image at the size targetFor gives for its stored size, applying its EXIF
// orientation. A null image on failure.
QImage decode(const QString &path, const std::function<QSize(QSize)> &targetFor);

// The largest size of the source's aspect that fits bounds whole, never above the source;
// each side at least 1. Nothing for an invalid size.
QSize fitWithin(QSize source, QSize bounds);

} // namespace ScaledImage
