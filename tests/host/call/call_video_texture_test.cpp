/*
 * Feeds I420 frames to a texture and checks what the registry then shows and announces. An update
 * converts and turns the frame, makes the image available in the registry under the texture's id
 * and queues a notice, which arrives once events are processed. Its result is true when the shown
 * size has changed, not merely when the frame was accepted, so a later frame of the same size
 * yields false.
 */
#include "call_video_frames.h"
#include "call_video_texture.h"
#include "platform/video_texture_registry.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// An I420 frame whose luma is 16 (black) except white at the given pixels; grey chroma.
std::vector<uint8_t> frameWithWhite(int w, int h, std::initializer_list<std::pair<int, int>> white)
{
    std::vector<uint8_t> f(CallVideoFrames::i420Size(w, h), 128);
    std::fill(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(w) * h, uint8_t(16));
    for (auto [x, y] : white)
        f[static_cast<std::size_t>(y) * w + x] = 235;
    return f;
}

bool isWhite(const QImage &image, int x, int y) { return qRed(image.pixel(x, y)) == 255; }

// The registry comes first because the texture and the spy are built on it; members are destroyed
// in reverse, so it outlives both.
struct Fixture {
    VideoTextureRegistry registry;
    CallVideoTexture texture{registry};
    QSignalSpy notices{&registry, &VideoTextureRegistry::frameAvailable};

    bool update(const std::vector<uint8_t> &f, int w, int h, int rotation = 0)
    {
        return texture.updateWithI420(f.data(), static_cast<int64_t>(f.size()), w, h, rotation);
    }
    QImage shown() const { return registry.frame(texture.textureId()); }
    // Returns the total since the fixture was made, not the number new since the last call.
    int noticesAfterEvents()
    {
        QCoreApplication::processEvents();
        return static_cast<int>(notices.count());
    }
};

} // namespace

TEST(CallVideoTexture, FirstFrameChangesTheSizeAndEachFrameIsAnnounced)
{
    Fixture f;
    EXPECT_EQ(f.texture.textureId(), 1);
    EXPECT_TRUE(f.shown().isNull());
    const auto frame = frameWithWhite(4, 2, {{0, 0}});
    EXPECT_TRUE(f.update(frame, 4, 2));
    EXPECT_EQ(f.noticesAfterEvents(), 1);
    EXPECT_FALSE(f.update(frame, 4, 2));
    EXPECT_EQ(f.noticesAfterEvents(), 2);
    EXPECT_EQ(f.notices.first().first().toLongLong(), f.texture.textureId());
    const QImage shown = f.shown();
    ASSERT_EQ(shown.size(), QSize(4, 2));
    EXPECT_EQ(shown.pixel(0, 0), qRgba(255, 255, 255, 255));
    EXPECT_EQ(shown.pixel(1, 0), qRgba(0, 0, 0, 255));

    // Frames that a view still holds are never written over by the next ones.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(f.update(frameWithWhite(4, 2, {{1, 0}}), 4, 2));
    EXPECT_EQ(shown.pixel(0, 0), qRgba(255, 255, 255, 255));
    EXPECT_EQ(shown.pixel(1, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(f.shown().pixel(1, 0), qRgba(255, 255, 255, 255));
    // Three updates ran without events being processed between them, so the count goes from 2 to
    // 3.
    EXPECT_EQ(f.noticesAfterEvents(), 3) << "notices of a burst are folded into one";
    EXPECT_TRUE(f.update(frameWithWhite(2, 4, {}), 2, 4)) << "another size";
}

TEST(CallVideoTexture, QuarterTurnsMoveTheCorners)
{
    struct Case {
        int rotation;
        QSize shown;
        QPoint topLeftGoes, topRightGoes;
    };
    // At 90 a pixel (x, y) goes to (479 − y, x), so (639, 0) lands on (479, 639); at 270 it goes
    // to (y, 639 − x). For 180 and 45 the frame is expected unturned.
    const Case cases[] = {
        {90, {480, 640}, {479, 0}, {479, 639}},
        {270, {480, 640}, {0, 639}, {0, 0}},
        {180, {640, 480}, {0, 0}, {639, 0}},
        {45, {640, 480}, {0, 0}, {639, 0}},
    };
    for (const Case &c : cases) {
        Fixture f;
        ASSERT_TRUE(f.update(frameWithWhite(640, 480, {{0, 0}}), 640, 480, c.rotation));
        QImage shown = f.shown();
        ASSERT_EQ(shown.size(), c.shown) << c.rotation;
        EXPECT_TRUE(isWhite(shown, c.topLeftGoes.x(), c.topLeftGoes.y())) << c.rotation;
        EXPECT_EQ(f.texture.width(), c.shown.width());
        // False because the turned size is the same as before; the white pixel moves all the same.
        ASSERT_FALSE(f.update(frameWithWhite(640, 480, {{639, 0}}), 640, 480, c.rotation));
        shown = f.shown();
        EXPECT_TRUE(isWhite(shown, c.topRightGoes.x(), c.topRightGoes.y())) << c.rotation;
        EXPECT_FALSE(isWhite(shown, c.topLeftGoes.x(), c.topLeftGoes.y())) << c.rotation;
    }
    // Turning a square leaves its size alone, so the result of the second update is false and the
    // turn shows only in the pixels.
    Fixture square;
    EXPECT_TRUE(square.update(frameWithWhite(480, 480, {{0, 0}}), 480, 480, 90));
    EXPECT_FALSE(square.update(frameWithWhite(480, 480, {{0, 0}}), 480, 480, 90));
    EXPECT_TRUE(isWhite(square.shown(), 479, 0)) << "a square frame is turned too";
}

TEST(CallVideoTexture, RefusesBadFramesAndKeepsWhatItShows)
{
    Fixture f;
    // Four luma bytes and one each of U and V.
    const std::vector<uint8_t> six(6, 16);
    EXPECT_FALSE(f.texture.updateWithI420(six.data(), 5, 2, 2, 0)) << "2 × 2 needs 6 bytes";
    EXPECT_FALSE(f.texture.updateWithI420(nullptr, 6, 2, 2, 0));
    EXPECT_FALSE(f.texture.updateWithI420(six.data(), 6, 0, 2, 0));
    EXPECT_FALSE(f.texture.updateWithI420(six.data(), 6, 2, -1, 0));
    // A negative length would be huge if taken as unsigned, so it must be refused as it stands.
    EXPECT_FALSE(f.texture.updateWithI420(six.data(), -6, 2, 2, 0));
    EXPECT_EQ(f.noticesAfterEvents(), 0);
    // Width is still 0, so no refused frame left a size behind.
    EXPECT_EQ(f.texture.width(), 0);

    // Odd sizes: exactly what their rounded-up chroma needs, and not a byte less.
    for (const auto &[w, h] : {std::pair{3, 3}, std::pair{1, 1}, std::pair{641, 479}}) {
        auto exact = std::make_unique<uint8_t[]>(CallVideoFrames::i420Size(w, h));
        const auto size = static_cast<int64_t>(CallVideoFrames::i420Size(w, h));
        EXPECT_FALSE(f.texture.updateWithI420(exact.get(), size - 1, w, h, 0)) << w << "x" << h;
        // The quarter turn sends odd sides through the rotating path as well: 641 × 479 is shown
        // as 479 × 641.
        EXPECT_TRUE(f.texture.updateWithI420(exact.get(), size, w, h, 90)) << w << "x" << h;
        EXPECT_EQ(f.shown().size(), QSize(h, w));
    }
}

TEST(CallVideoTexture, DisposedTexturesRefuseFramesAndSendNoNotice)
{
    Fixture f;
    const qint64 id = f.texture.textureId();
    const auto frame = frameWithWhite(2, 2, {});
    // No events are processed before dispose, so this frame's notice is still waiting then.
    ASSERT_TRUE(f.update(frame, 2, 2));
    QSignalSpy gone(&f.registry, &VideoTextureRegistry::disposed);
    f.texture.dispose();
    f.texture.dispose();
    EXPECT_FALSE(f.update(frame, 2, 2));
    EXPECT_EQ(f.noticesAfterEvents(), 0) << "the notice queued before dispose is dropped too";
    EXPECT_EQ(gone.count(), 1);
    EXPECT_FALSE(f.registry.contains(id));
    EXPECT_TRUE(f.registry.frame(id).isNull());
    CallVideoTexture next(f.registry);
    EXPECT_EQ(next.textureId(), id + 1) << "ids are not reused";
}
