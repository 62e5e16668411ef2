/*
 * Shrinks a PNG while reading it, holding one source row and one row of sums instead of the whole
 * picture. Each target pixel is the average of a block of source pixels, added up row by row and
 * written out when the block's last row has been read. A null image is returned for whatever it
 * does not handle, such as interlaced files or enlargement.
 */
#include "scaled_png_reader.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

namespace ScaledPngReader {

namespace {

// Frees libpng's structures and then the file on every return, including the one taken after a
// jump.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE *file = nullptr;
    ~Reader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

void quietWarning(png_structp, png_const_charp) {}

} // namespace

QImage read(const QString &path, QSize target)
{
    Reader r;
    r.file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!r.file)
        return {};
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return {};
    // With no error function given, libpng's default handler jumps to the setjmp point below.
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    if (!r.png)
        return {};
    r.info = png_create_info_struct(r.png);
    if (!r.info)
        return {};
    // Everything below that can fail inside libpng lands here; only the buffers declared
    // before it live across the jump.
    std::vector<png_byte> row;
    std::vector<quint64> sums;
    std::vector<png_uint_32> columnStart;
    QImage out;
    if (setjmp(png_jmpbuf(r.png)))
        return {};
    png_init_io(r.png, r.file);
    // The eight signature bytes were already read above, so libpng must not look for them again.
    png_set_sig_bytes(r.png, 8);
    // A header claiming more than this is not read at all.
    png_set_user_limits(r.png, 1'000'000, 1'000'000);
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    // Interlaced rows do not arrive in final order. A target larger than the source would leave
    // blocks without pixels and make the count below zero.
    if (png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE || target.width() < 1 || target.height() < 1
        || png_uint_32(target.width()) > width || png_uint_32(target.height()) > height)
        return {};
    // Every layout becomes 8-bit RGBA.
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != png_size_t(width) * 4)
        return {};

    const int tw = target.width();
    const int th = target.height();
    out = QImage(target, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    row.resize(png_size_t(width) * 4);
    sums.assign(size_t(tw) * 4, 0);
    // Source columns of each target column.
    columnStart.resize(size_t(tw) + 1);
    // Ten source columns for four target ones give the starts 0, 2, 5, 7, 10, so the blocks differ
    // by at most one column and leave none out.
    for (int x = 0; x <= tw; ++x)
        columnStart[size_t(x)] = png_uint_32(quint64(x) * width / quint64(tw));
    int outRow = 0;
    png_uint_32 rowsIn = 0;
    png_uint_32 rowEnd = png_uint_32(quint64(1) * height / quint64(th));
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(r.png, row.data(), nullptr);
        for (int x = 0; x < tw; ++x) {
            quint64 *sum = &sums[size_t(x) * 4];
            for (png_uint_32 sx = columnStart[size_t(x)]; sx < columnStart[size_t(x) + 1]; ++sx) {
                const png_byte *p = &row[size_t(sx) * 4];
                const quint64 a = p[3];
                // Premultiplied sums, so that transparent pixels add no colour.
                sum[0] += p[0] * a;
                sum[1] += p[1] * a;
                sum[2] += p[2] * a;
                sum[3] += a;
            }
        }
        ++rowsIn;
        if (y + 1 < rowEnd)
            continue;
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(outRow));
        for (int x = 0; x < tw; ++x) {
            quint64 *sum = &sums[size_t(x) * 4];
            // Pixels in this block; rowsIn varies in the same way as the column widths.
            const quint64 count = quint64(rowsIn) * (columnStart[size_t(x) + 1] - columnStart[size_t(x)]);
            const quint64 half = count / 2;
            const int a = int((sum[3] + half) / count);
            const quint64 div = count * 255;
            // The results are premultiplied, as the image format requires. One opaque pixel of red
            // 200 beside a transparent one gives alpha 128 and red 100.
            line[x]
                = qRgba(int((sum[0] + div / 2) / div), int((sum[1] + div / 2) / div), int((sum[2] + div / 2) / div), a);
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
        }
        rowsIn = 0;
        ++outRow;
        if (outRow >= th)
            break;
        rowEnd = png_uint_32(quint64(outRow + 1) * height / quint64(th));
    }
    return outRow == th ? out : QImage();
}

} // namespace ScaledPngReader
