// The streaming PNG decoder that scales while it reads. Whatever the file, the picture is
// exactly the size asked for or none, and never one larger than the file's own; a small
// picture made from the bytes and written as PNG reads back at its own size pixel for pixel
// (premultiplied), and as one pixel of its average colour when it has one colour.
#include "components/scaled_png_reader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The reader opens a path: the bytes go to a file in memory.
QString writeToMemoryFile(const QByteArray &bytes)
{
    static const int fd = memfd_create("fuzz-png", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size())
        __builtin_trap();
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    return path;
}

QImage readBack(const QImage &image, QSize target)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        __builtin_trap();
    return ScaledPngReader::read(writeToMemoryFile(png), target);
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1
        && std::abs(qBlue(a) - qBlue(b)) <= 1 && qAlpha(a) == qAlpha(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = writeToMemoryFile(bytes);
    QSize source;
    {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader header(&buffer, "png");
        source = header.size();
    }
    for (const QSize target : {QSize(1, 1), QSize(3, 2), QSize(16, 16)}) {
        const QImage image = ScaledPngReader::read(path, target);
        if (image.isNull())
            continue;
        if (image.size() != target || image.format() != QImage::Format_ARGB32_Premultiplied)
            __builtin_trap();
        if (source.isValid() && (target.width() > source.width() || target.height() > source.height()))
            __builtin_trap();
    }

    // Two bytes of size, then RGBA pixels.
    if (size < 2)
        return 0;
    const int width = 1 + data[0] % 8;
    const int height = 1 + data[1] % 8;
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int i = 0; i < width * height; ++i) {
        const std::size_t at = 2 + std::size_t(i) * 4;
        const auto byte = [&](std::size_t k) { return at + k < size ? data[at + k] : std::uint8_t(0xff); };
        picture.setPixel(i % width, i / width, qRgba(byte(0), byte(1), byte(2), byte(3)));
    }
    const QImage full = readBack(picture, picture.size());
    const QImage expected = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (full.size() != picture.size())
        __builtin_trap();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!near(full.pixel(x, y), expected.pixel(x, y)))
                __builtin_trap();
        }
    }
    QImage flat(width, height, QImage::Format_ARGB32);
    flat.fill(picture.pixel(0, 0));
    const QImage one = readBack(flat, QSize(1, 1));
    if (one.size() != QSize(1, 1)
        || !near(one.pixel(0, 0), flat.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(0, 0)))
        __builtin_trap();
    return 0;
}
