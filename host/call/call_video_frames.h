#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// Pixel conversions of the call's video frames. I420 here is one block: the Y plane
// (width × height), then U, then V, each chroma plane (width + 1) / 2 × (height + 1) / 2,
// so that odd sizes keep their last column and row. Every function checks the sizes it is
// given and writes nothing when they do not fit.
namespace CallVideoFrames {

// Camera and screen frames are scaled to this size.
constexpr int kTargetWidth = 1280;
constexpr int kTargetHeight = 720;

int chromaWidth(int width);
int chromaHeight(int height);
// Bytes of an I420 block of this size; 0 for a size below 1 × 1.
std::size_t i420Size(int width, int height);

// I420 to B, G, R, 255 (BT.601, limited range, integer only); dst holds width × height × 4.
// False when the block is shorter than i420Size.
bool i420ToBgra(const uint8_t *src, std::size_t srcSize, int width, int height, uint8_t *dst);

// One plane of a source image: first byte, bytes per row, bytes available from the first.
struct Plane {
    const uint8_t *data = nullptr;
    int stride = 0;
    std::size_t size = 0;
};

// The nearest-neighbour scalers below write dstWidth × dstHeight I420 into dst
// (i420Size(dstWidth, dstHeight) bytes): Y(x, y) = source(⌊x·sw/W⌋, ⌊y·sh/H⌋); each chroma
// sample comes from chroma position (⌊cx·⌊sw/2⌋/Wc⌋, ⌊cy·⌊sh/2⌋/Hc⌋). No filtering, no
// range conversion; another aspect ratio is stretched. The target size must be even.
// Each answers false, writing nothing, for a source below 2 × 2 or planes too short.

// NV12: a luma plane and one plane of interleaved U, V.
bool nv12ToI420(Plane luma, Plane chroma, int srcWidth, int srcHeight, uint8_t *dst, int dstWidth = kTargetWidth,
                int dstHeight = kTargetHeight);
// YUYV (YUY2): Y0 U Y1 V for each pair of pixels; chroma is read from the even rows.
bool yuyvToI420(Plane packed, int srcWidth, int srcHeight, uint8_t *dst, int dstWidth = kTargetWidth,
                int dstHeight = kTargetHeight);
// 32-bit B, G, R, X (X11 images, QImage's RGB32): chroma from the top-left pixel of each
// scaled 2 × 2 block.
bool bgraToI420(Plane pixels, int srcWidth, int srcHeight, uint8_t *dst, int dstWidth = kTargetWidth,
                int dstHeight = kTargetHeight);
// A JPEG picture (MJPEG camera frames), decoded and scaled as bgraToI420.
bool mjpegToI420(const QByteArray &jpeg, uint8_t *dst, int dstWidth = kTargetWidth, int dstHeight = kTargetHeight);

} // namespace CallVideoFrames
