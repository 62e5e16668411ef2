/*
 * Turns small known pictures into I420 and back and compares the bytes with values worked out in
 * the test itself. Sources are passed with their stride and byte count and land in a vector from
 * target(), laid out as luma, then U, then V. The scaling tests repeat the nearest-neighbour
 * arithmetic pixel by pixel, so a change of rounding in the converters shows up here. Refusals are
 * provoked by a byte count one short, a narrow stride, a one-pixel side or an odd target.
 */
#include "call_video_frames.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace CallVideoFrames;

namespace {

// A buffer of exactly n bytes on the heap, so that a read past its end is caught under ASan.
struct Exact {
    explicit Exact(std::size_t n) : size(n), bytes(new uint8_t[n]) {}
    std::size_t size;
    std::unique_ptr<uint8_t[]> bytes;
    uint8_t *data() { return bytes.get(); }
};

// Deterministic bytes that differ from pixel to pixel.
uint8_t pattern(std::size_t i) { return static_cast<uint8_t>((i * 131 + 7) % 251); }

// Zero-filled I420 output; with no arguments it has the size the converters use by default.
std::vector<uint8_t> target(int w = kTargetWidth, int h = kTargetHeight)
{
    return std::vector<uint8_t>(i420Size(w, h));
}

} // namespace

TEST(CallVideoFrames, I420SizeUsesRoundedUpChroma)
{
    struct Case {
        int w, h;
        std::size_t size;
    };
    // Chroma sides round up: 3 × 3 gives 9 + 2 · (2 · 2) = 17 and 5 × 2 gives 10 + 2 · (3 · 1) =
    // 16. A zero or negative side gives 0 rather than a wrapped size.
    for (const Case c : {Case{2, 2, 6}, Case{3, 3, 17}, Case{1, 1, 3}, Case{5, 2, 16}, Case{1280, 720, 1382400},
                         Case{0, 4, 0}, Case{4, -1, 0}})
        EXPECT_EQ(i420Size(c.w, c.h), c.size) << c.w << "x" << c.h;
}

TEST(CallVideoFrames, I420ToBgraColours)
{
    struct Case {
        uint8_t y, u, v;
        uint8_t b, g, r;
    };
    // Luma 16 is black and 235 white; luma 0 lies below that range and has to clamp to black
    // instead of wrapping. The last case is green, where rounding leaves a blue of 1.
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},  {235, 128, 128, 255, 255, 255}, {0, 128, 128, 0, 0, 0},
        {81, 90, 240, 0, 0, 255}, {145, 54, 34, 1, 255, 0},
    };
    for (const Case &c : cases) {
        const uint8_t frame[6] = {c.y, c.y, c.y, c.y, c.u, c.v};
        uint8_t out[16] = {};
        ASSERT_TRUE(i420ToBgra(frame, sizeof frame, 2, 2, out));
        for (int px = 0; px < 4; ++px) {
            EXPECT_EQ(out[px * 4 + 0], c.b) << int(c.y) << "," << int(c.u) << "," << int(c.v);
            EXPECT_EQ(out[px * 4 + 1], c.g);
            EXPECT_EQ(out[px * 4 + 2], c.r);
            EXPECT_EQ(out[px * 4 + 3], 255);
        }
    }
}

TEST(CallVideoFrames, I420OddSizesReadTheirOwnLastChromaAndNothingPast)
{
    // 3 × 3: chroma planes of 2 × 2; the last column and row use the second chroma sample.
    Exact frame(17);
    for (int i = 0; i < 9; ++i)
        frame.data()[i] = 128;
    const uint8_t u[4] = {128, 128, 128, 255}; // the bottom-right block is blue
    const uint8_t v[4] = {128, 128, 128, 128};
    // Nine luma bytes come first, so U fills bytes 9 to 12 and V bytes 13 to 16.
    std::copy(u, u + 4, frame.data() + 9);
    std::copy(v, v + 4, frame.data() + 13);
    uint8_t out[36] = {};
    EXPECT_FALSE(i420ToBgra(frame.data(), 16, 3, 3, out)) << "one byte short";
    ASSERT_TRUE(i420ToBgra(frame.data(), frame.size, 3, 3, out));
    // Pixel (2, 2) reads chroma sample (1, 1), the fourth of U, which is the 255 set above.
    const uint8_t *topLeft = out, *bottomRight = out + (2 * 3 + 2) * 4;
    EXPECT_EQ(topLeft[0], topLeft[2]) << "grey";
    EXPECT_GT(bottomRight[0], bottomRight[2] + 100) << "blue from the last chroma sample";

    for (const auto &[w, h] : {std::pair{1, 1}, std::pair{5, 1}, std::pair{1, 7}, std::pair{7, 5}}) {
        Exact odd(i420Size(w, h));
        for (std::size_t i = 0; i < odd.size; ++i)
            odd.data()[i] = pattern(i);
        std::vector<uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
        EXPECT_TRUE(i420ToBgra(odd.data(), odd.size, w, h, bgra.data())) << w << "x" << h;
        EXPECT_FALSE(i420ToBgra(odd.data(), odd.size - 1, w, h, bgra.data())) << w << "x" << h;
    }
}

TEST(CallVideoFrames, Nv12ScalesByNearestNeighbour)
{
    struct Case {
        int sw, sh, stride;
    };
    for (const Case c :
         {Case{1280, 720, 1280}, Case{1920, 1080, 1920}, Case{640, 480, 640}, Case{640, 480, 704}, Case{5, 3, 5}}) {
        // Chroma is sampled over the halves rounded down: a 5 × 3 source gives 2 × 1 samples, and
        // its third chroma column is not used.
        const int sw2 = c.sw / 2, sh2 = c.sh / 2;
        // The last row ends at its last pixel, without padding: 640 × 480 at stride 704 needs 479
        // · 704 + 640 = 337856 bytes. A converter that asks for or reads full strides fails here.
        const std::size_t lumaSize = static_cast<std::size_t>(c.sh - 1) * c.stride + c.sw;
        const std::size_t chromaSize = static_cast<std::size_t>((c.sh + 1) / 2 - 1) * c.stride + 2 * ((c.sw + 1) / 2);
        Exact luma(lumaSize), chroma(chromaSize);
        for (std::size_t i = 0; i < lumaSize; ++i)
            luma.data()[i] = pattern(i);
        for (std::size_t i = 0; i < chromaSize; ++i)
            chroma.data()[i] = pattern(i + 1000);
        auto out = target();
        ASSERT_TRUE(nv12ToI420({luma.data(), c.stride, lumaSize}, {chroma.data(), c.stride, chromaSize}, c.sw, c.sh,
                               out.data()))
            << c.sw << "x" << c.sh;
        const int W = kTargetWidth, H = kTargetHeight, wc = W / 2, hc = H / 2;
        // Once false, this ends the loops and also skips the chroma loops, so a luma mismatch
        // fails both expectations.
        bool same = true;
        for (int y = 0; y < H && same; ++y)
            for (int x = 0; x < W && same; ++x)
                same = out[y * W + x] == luma.data()[(y * c.sh / H) * c.stride + x * c.sw / W];
        EXPECT_TRUE(same) << c.sw << "x" << c.sh << " luma";
        const uint8_t *u = out.data() + W * H, *v = u + wc * hc;
        for (int cy = 0; cy < hc && same; ++cy)
            for (int cx = 0; cx < wc && same; ++cx) {
                const uint8_t *at = chroma.data() + (cy * sh2 / hc) * c.stride + 2 * (cx * sw2 / wc);
                same = u[cy * wc + cx] == at[0] && v[cy * wc + cx] == at[1];
            }
        EXPECT_TRUE(same) << c.sw << "x" << c.sh << " chroma";
        // 101 · 1920 / 1280 = 151.5 is cut to 151, and row 100 maps to 150; rounding to nearest
        // would read column 152.
        if (c.sw == 1920) {
            EXPECT_EQ(out[100 * W + 101], luma.data()[150 * 1920 + 151]) << "⌊1.5 x⌋, ⌊1.5 y⌋";
        }
    }
}

TEST(CallVideoFrames, RefusesSmallSourcesShortPlanesAndOddTargets)
{
    // Just enough for 1920 × 1080: 540 chroma rows of 1920 bytes, so one byte less must be refused
    // below.
    std::vector<uint8_t> luma(1920 * 1080, 1), chroma(1920 * 540, 2);
    auto out = target();
    const Plane y{luma.data(), 1920, luma.size()}, uv{chroma.data(), 1920, chroma.size()};
    EXPECT_FALSE(nv12ToI420(y, uv, 1, 1080, out.data()));
    EXPECT_FALSE(nv12ToI420(y, uv, 1920, 1, out.data()));
    EXPECT_FALSE(nv12ToI420({luma.data(), 1920, luma.size() - 1}, uv, 1920, 1080, out.data()));
    EXPECT_FALSE(nv12ToI420(y, {chroma.data(), 1920, chroma.size() - 1}, 1920, 1080, out.data()));
    EXPECT_FALSE(nv12ToI420({luma.data(), 100, luma.size()}, uv, 1920, 1080, out.data())) << "stride below width";
    EXPECT_FALSE(nv12ToI420(y, uv, 1920, 1080, out.data(), 1279, 720));
    EXPECT_FALSE(yuyvToI420({luma.data(), 1920, luma.size()}, 1920, 1080, out.data())) << "needs two bytes a pixel";
    EXPECT_FALSE(bgraToI420({luma.data(), 1920 * 4, luma.size()}, 1920, 1080, out.data()));
}

TEST(CallVideoFrames, YuyvTakesLumaOfEachPixelAndChromaOfEvenRows)
{
    for (const auto &[sw, sh] : {std::pair{1280, 720}, std::pair{640, 480}, std::pair{7, 3}}) {
        // An odd width gets room for a whole last pair: 7 pixels take 14 bytes, the stride is 16.
        const int stride = sw * 2 + (sw % 2 ? 2 : 0);
        const std::size_t size = static_cast<std::size_t>(sh - 1) * stride + sw * 2;
        Exact packed(size);
        for (std::size_t i = 0; i < size; ++i)
            packed.data()[i] = pattern(i);
        auto out = target();
        ASSERT_TRUE(yuyvToI420({packed.data(), stride, size}, sw, sh, out.data())) << sw;
        const int W = kTargetWidth, H = kTargetHeight, wc = W / 2, hc = H / 2;
        bool same = true;
        for (int y = 0; y < H && same; ++y)
            for (int x = 0; x < W && same; ++x)
                same = out[y * W + x] == packed.data()[(y * sh / H) * stride + 2 * (x * sw / W)];
        const uint8_t *u = out.data() + W * H, *v = u + wc * hc;
        for (int cy = 0; cy < hc && same; ++cy)
            for (int cx = 0; cx < wc && same; ++cx) {
                // Two pixels share four bytes, with U at 1 and V at 3. Doubling the halved row
                // number picks even rows; for 7 × 3 that is row 0 alone, and the unpaired seventh
                // pixel lends no chroma.
                const uint8_t *at = packed.data() + 2 * (cy * (sh / 2) / hc) * stride + 4 * (cx * (sw / 2) / wc);
                same = u[cy * wc + cx] == at[1] && v[cy * wc + cx] == at[3];
            }
        EXPECT_TRUE(same) << sw << "x" << sh;
    }
}

TEST(CallVideoFrames, BgraColoursMatchTheInverseOfTheDisplayConversion)
{
    struct Case {
        uint8_t b, g, r;
        uint8_t y, u, v;
    };
    // Full red becomes luma 82 here, while I420ToBgraColours starts from 81 and reaches the same
    // red, so the two tables are not exact mirrors.
    const Case cases[] = {{0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {0, 0, 255, 82, 90, 240}};
    for (const Case &c : cases) {
        std::vector<uint8_t> pixels(4 * 4 * 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = c.b;
            pixels[i + 1] = c.g;
            pixels[i + 2] = c.r;
            pixels[i + 3] = 255;
        }
        // A 4 × 2 target has 8 luma bytes, then two U from 8 and two V from 10.
        auto out = target(4, 2);
        ASSERT_TRUE(bgraToI420({pixels.data(), 16, pixels.size()}, 4, 4, out.data(), 4, 2));
        EXPECT_EQ(out[0], c.y) << int(c.r);
        EXPECT_EQ(out[8], c.u) << int(c.r);
        EXPECT_EQ(out[10], c.v) << int(c.r);
    }
}

TEST(CallVideoFrames, MjpegDecodesAndScales)
{
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x)
            picture.setPixel(x, y, qRgb(255, 255, 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG", 95));
    auto out = target();
    // The width grows 20 times, which puts the edge at column 640; columns 100 and 1200 lie well
    // away from it, and the tolerance absorbs JPEG loss.
    ASSERT_TRUE(mjpegToI420(jpeg, out.data()));
    EXPECT_NEAR(out[360 * 1280 + 100], 16, 6) << "left half black";
    EXPECT_NEAR(out[360 * 1280 + 1200], 235, 6) << "right half white";
    EXPECT_FALSE(mjpegToI420(QByteArray("not a picture"), out.data()));
}
