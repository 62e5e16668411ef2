/*
 * Converts between pixel layouts with integer arithmetic: one function turns I420 into 32-bit
 * pixels for display, the others turn camera or screen layouts into I420 of the wanted size. Each
 * scaler first checks the target and the planes, then fills Y and after it U and V together,
 * choosing source columns through a table made by scaleIndex. JPEG pictures are decoded and handed
 * to bgraToI420. Nothing is kept between calls except a constant clamp table.
 */
#include "call_video_frames.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cstring>

namespace CallVideoFrames {

namespace {

uint8_t clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Index of the value 0 in the clamp table, whose 1024 entries thus cover -384 to 639.
constexpr int kClampOffset = 384;

// Bytes needed for rows × bytesPerRow with the last row only as long as it is used.
bool planeHolds(const Plane &p, int rows, std::size_t rowBytes)
{
    // A stride below the used bytes would make rows overlap; negative strides, as for bottom-up
    // images, are refused.
    if (!p.data || rows < 1 || p.stride < 0 || static_cast<std::size_t>(p.stride) < rowBytes)
        return false;
    // The last row may lack its padding: 3 rows of 6 used bytes at stride 8 need 2 * 8 + 6 = 22
    // bytes, not 24.
    return p.size >= static_cast<std::size_t>(rows - 1) * static_cast<std::size_t>(p.stride) + rowBytes;
}

// Even sizes make each chroma plane exactly half as wide and high, so the scalers write W × H × 3
// / 2 bytes: 1382400 for 1280 × 720.
bool targetOk(const uint8_t *dst, int w, int h) { return dst && w >= 2 && h >= 2 && w % 2 == 0 && h % 2 == 0; }

// Source column of each target column, computed once a frame.
void scaleIndex(int *out, int count, int srcCount)
{
    // The 64-bit product cannot overflow, and as i < count each result stays below srcCount: 1920
    // columns onto 1280 gives 0, 1, 3, 4 and ends at 1918.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<int>(static_cast<int64_t>(i) * srcCount / count);
}

struct Rgb {
    int r, g, b;
};

// Limited-range BT.601 scaled by 256, with 128 added to round: white gives (56100 + 128) >> 8 =
// 219, plus 16 = 235, and black gives 16.
uint8_t lumaOf(Rgb c) { return clamp8(((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16); }
// The weights sum to 0 here and in vOf, so a grey gives the neutral 128; pure blue gives 112 + 128
// = 240.
uint8_t uOf(Rgb c) { return clamp8(((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128); }
uint8_t vOf(Rgb c) { return clamp8(((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128); }

} // namespace

int chromaWidth(int width) { return (width + 1) / 2; }
int chromaHeight(int height) { return (height + 1) / 2; }

std::size_t i420Size(int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    const auto luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A 5 × 3 picture has 15 luma bytes and two chroma planes of 3 × 2, 27 bytes in all.
    return luma + 2 * static_cast<std::size_t>(chromaWidth(width)) * static_cast<std::size_t>(chromaHeight(height));
}

bool i420ToBgra(const uint8_t *src, std::size_t srcSize, int width, int height, uint8_t *dst)
{
    const std::size_t need = i420Size(width, height);
    if (!src || !dst || need == 0 || srcSize < need)
        return false;
    const int cw = chromaWidth(width);
    const uint8_t *uPlane = src + static_cast<std::size_t>(width) * height;
    const uint8_t *vPlane = uPlane + static_cast<std::size_t>(cw) * chromaHeight(height);
    // Every (c + term) >> 8 lies in [-278, 535]: one table lookup clamps it.
    static const auto clampTable = [] {
        std::array<uint8_t, 1024> t{};
        for (int i = 0; i < 1024; ++i)
            t[static_cast<std::size_t>(i)] = clamp8(i - kClampOffset);
        return t;
    }();
    // Points at the entry for 0, so negative results can index it directly.
    const uint8_t *clamp = clampTable.data() + kClampOffset;
    // One packed store a pixel: B, G, R, A in memory order.
    auto pixel = [clamp](int c, int bu, int guv, int rv) {
        return static_cast<uint32_t>(clamp[(c + bu) >> 8]) | static_cast<uint32_t>(clamp[(c + guv) >> 8]) << 8
            | static_cast<uint32_t>(clamp[(c + rv) >> 8]) << 16 | 0xff000000u;
    };
    const int pairs = width / 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t *yRow = src + static_cast<std::size_t>(y) * width;
        // Two rows share a chroma row; with an odd height the last row has its own, since
        // chromaHeight rounds up.
        const uint8_t *uRow = uPlane + static_cast<std::size_t>(y / 2) * cw;
        const uint8_t *vRow = vPlane + static_cast<std::size_t>(y / 2) * cw;
        uint8_t *out = dst + static_cast<std::size_t>(y) * width * 4;
        // Two pixels share one chroma sample; an odd last column has one of its own.
        for (int cx = 0; cx < pairs; ++cx) {
            const int d = uRow[cx] - 128;
            const int e = vRow[cx] - 128;
            const int bu = 516 * d, guv = -100 * d - 208 * e, rv = 409 * e;
            // 4640 joins the black level and the rounding, 298 * 16 - 128. With neutral chroma Y =
            // 16 gives 128 >> 8 = 0, and Y = 235 gives 65390 >> 8 = 255.
            const uint32_t two[2]
                = {pixel(298 * yRow[2 * cx] - 4640, bu, guv, rv), pixel(298 * yRow[2 * cx + 1] - 4640, bu, guv, rv)};
            // memcpy because dst need not be aligned for 32-bit stores.
            std::memcpy(out + static_cast<std::size_t>(cx) * 8, two, sizeof two);
        }
        if (width % 2 != 0) {
            const int d = uRow[pairs] - 128;
            const int e = vRow[pairs] - 128;
            const uint32_t one = pixel(298 * yRow[width - 1] - 4640, 516 * d, -100 * d - 208 * e, 409 * e);
            std::memcpy(out + static_cast<std::size_t>(width - 1) * 4, &one, sizeof one);
        }
    }
    return true;
}

bool nv12ToI420(Plane luma, Plane chroma, int srcWidth, int srcHeight, uint8_t *dst, int dstWidth, int dstHeight)
{
    if (srcWidth < 2 || srcHeight < 2 || !targetOk(dst, dstWidth, dstHeight))
        return false;
    // Halves round down, so the unpaired last chroma column or row of an odd source is neither
    // required nor read.
    const int sw2 = srcWidth / 2, sh2 = srcHeight / 2;
    if (!planeHolds(luma, srcHeight, srcWidth) || !planeHolds(chroma, sh2, static_cast<std::size_t>(sw2) * 2))
        return false;
    const int wc = dstWidth / 2, hc = dstHeight / 2;
    int cols[8192];
    // Must come before scaleIndex, which would otherwise write past the end of cols.
    if (dstWidth > 8192)
        return false;
    uint8_t *yOut = dst;
    scaleIndex(cols, dstWidth, srcWidth);
    for (int y = 0; y < dstHeight; ++y) {
        const uint8_t *row
            = luma.data + static_cast<std::size_t>(static_cast<int64_t>(y) * srcHeight / dstHeight) * luma.stride;
        for (int x = 0; x < dstWidth; ++x)
            *yOut++ = row[cols[x]];
    }
    // The Y loop wrote exactly dstWidth × dstHeight bytes, so yOut now stands at the start of U.
    uint8_t *uOut = yOut;
    uint8_t *vOut = uOut + static_cast<std::size_t>(wc) * hc;
    // The table is refilled with chroma pair numbers; the loop doubles each to reach the U byte,
    // and V follows it.
    scaleIndex(cols, wc, sw2);
    for (int cy = 0; cy < hc; ++cy) {
        const uint8_t *row
            = chroma.data + static_cast<std::size_t>(static_cast<int64_t>(cy) * sh2 / hc) * chroma.stride;
        for (int cx = 0; cx < wc; ++cx) {
            *uOut++ = row[2 * cols[cx]];
            *vOut++ = row[2 * cols[cx] + 1];
        }
    }
    return true;
}

bool yuyvToI420(Plane packed, int srcWidth, int srcHeight, uint8_t *dst, int dstWidth, int dstHeight)
{
    if (srcWidth < 2 || srcHeight < 2 || !targetOk(dst, dstWidth, dstHeight) || dstWidth > 8192)
        return false;
    if (!planeHolds(packed, srcHeight, static_cast<std::size_t>(srcWidth) * 2))
        return false;
    const int sw2 = srcWidth / 2, sh2 = srcHeight / 2;
    const int wc = dstWidth / 2, hc = dstHeight / 2;
    int cols[8192];
    uint8_t *yOut = dst;
    scaleIndex(cols, dstWidth, srcWidth);
    for (int y = 0; y < dstHeight; ++y) {
        const uint8_t *row
            = packed.data + static_cast<std::size_t>(static_cast<int64_t>(y) * srcHeight / dstHeight) * packed.stride;
        for (int x = 0; x < dstWidth; ++x)
            *yOut++ = row[2 * cols[x]];
    }
    uint8_t *uOut = yOut;
    uint8_t *vOut = uOut + static_cast<std::size_t>(wc) * hc;
    scaleIndex(cols, wc, sw2);
    for (int cy = 0; cy < hc; ++cy) {
        // Scaling the halved height and then doubling gives an even row below srcHeight: for 480
        // rows onto 720, cy = 100 reads row 2 * (100 * 240 / 360) = 132.
        const int srcRow = 2 * static_cast<int>(static_cast<int64_t>(cy) * sh2 / hc);
        const uint8_t *row = packed.data + static_cast<std::size_t>(srcRow) * packed.stride;
        // A pair of pixels takes four bytes, with U at offset 1 and V at offset 3.
        for (int cx = 0; cx < wc; ++cx) {
            *uOut++ = row[4 * cols[cx] + 1];
            *vOut++ = row[4 * cols[cx] + 3];
        }
    }
    return true;
}

bool bgraToI420(Plane pixels, int srcWidth, int srcHeight, uint8_t *dst, int dstWidth, int dstHeight)
{
    if (srcWidth < 2 || srcHeight < 2 || !targetOk(dst, dstWidth, dstHeight) || dstWidth > 8192)
        return false;
    if (!planeHolds(pixels, srcHeight, static_cast<std::size_t>(srcWidth) * 4))
        return false;
    const int sw2 = srcWidth / 2, sh2 = srcHeight / 2;
    const int wc = dstWidth / 2, hc = dstHeight / 2;
    auto at = [&](int x, int y) {
        const uint8_t *p = pixels.data + static_cast<std::size_t>(y) * pixels.stride + static_cast<std::size_t>(x) * 4;
        // Memory order is B, G, R, so red comes from offset 2.
        return Rgb{p[2], p[1], p[0]};
    };
    int cols[8192];
    uint8_t *yOut = dst;
    scaleIndex(cols, dstWidth, srcWidth);
    for (int y = 0; y < dstHeight; ++y) {
        const int sy = static_cast<int>(static_cast<int64_t>(y) * srcHeight / dstHeight);
        for (int x = 0; x < dstWidth; ++x)
            *yOut++ = lumaOf(at(cols[x], sy));
    }
    uint8_t *uOut = yOut;
    uint8_t *vOut = uOut + static_cast<std::size_t>(wc) * hc;
    scaleIndex(cols, wc, sw2);
    for (int cy = 0; cy < hc; ++cy) {
        const int sy = 2 * static_cast<int>(static_cast<int64_t>(cy) * sh2 / hc);
        for (int cx = 0; cx < wc; ++cx) {
            const Rgb c = at(2 * cols[cx], sy);
            *uOut++ = uOf(c);
            *vOut++ = vOf(c);
        }
    }
    return true;
}

bool mjpegToI420(const QByteArray &jpeg, uint8_t *dst, int dstWidth, int dstHeight)
{
    QImage image;
    if (jpeg.isEmpty() || !image.loadFromData(jpeg, "JPEG"))
        return false;
    // bgraToI420 reads four bytes a pixel, while a JPEG may decode to another layout such as 8-bit
    // grey.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    // The plane only borrows the pixels, so image has to live until the call returns.
    return bgraToI420(
        Plane{image.constBits(), static_cast<int>(image.bytesPerLine()), static_cast<std::size_t>(image.sizeInBytes())},
        image.width(), image.height(), dst, dstWidth, dstHeight);
}

} // namespace CallVideoFrames
