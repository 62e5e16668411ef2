/*
 * Checks the choice of a camera, the conversion of its frames to 1280 × 720 I420, and the front or
 * back state, mostly without a device. Frames are built in memory with flat planes, so a few
 * sampled bytes show whether scaling and plane order came out right. A conversion that cannot be
 * done is expected to give an empty result. The last test runs a real camera through the event
 * loop and is skipped where there is none.
 */
#include "desktop_camera_capture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QVideoFrameFormat>
#include <atomic>
#include <gtest/gtest.h>

using Facing = DesktopCameraCapture::Facing;

namespace {

// A frame of the format whose bytes are all set by fill(plane, bytes, size).
template <typename Fill> QVideoFrame makeFrame(QSize size, QVideoFrameFormat::PixelFormat format, Fill fill)
{
    // The buffer can only be written while mapped, and it is unmapped again so that convert can
    // map it for reading. EXPECT is used because ASSERT needs a function that returns void.
    QVideoFrame frame(QVideoFrameFormat(size, format));
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (int i = 0; i < frame.planeCount(); ++i)
        fill(i, frame.bits(i), frame.mappedBytes(i), frame.bytesPerLine(i));
    frame.unmap();
    return frame;
}

} // namespace

TEST(DesktopCameraCapture, ChoosesTheCameraForTheWantedSide)
{
    struct Case {
        QList<Facing> cameras;
        bool front;
        int chosen;
    };
    // Each row gives the cameras in order, the side wanted and the index expected. In the fourth
    // row the unspecified camera at 1 is taken before the back camera at 2, because it comes first
    // among those not facing front. An empty list gives -1.
    const Case cases[] = {
        {{Facing::Front}, true, 0},
        {{Facing::Front}, false, 0}, // the only camera serves either side
        {{Facing::Back, Facing::Front}, true, 1},
        {{Facing::Front, Facing::Unspecified, Facing::Back}, false, 1},
        {{Facing::Unspecified, Facing::Back}, true, 0},
        {{}, true, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopCameraCapture::chooseCamera(c.cameras, c.front), c.chosen) << c.cameras.size() << c.front;
}

TEST(DesktopCameraCapture, ConvertsNv12AndYuyvFramesWithTheirTimes)
{
    const QVideoFrame nv12
        = makeFrame({1920, 1080}, QVideoFrameFormat::Format_NV12, [](int plane, uchar *bits, int bytes, int) {
              std::fill(bits, bits + bytes, plane == 0 ? 200 : 60);
          });
    auto out = DesktopCameraCapture::convert(nv12, 777);
    ASSERT_TRUE(out);
    // 1280 × 720 = 921600 bytes of Y, then U and V of 640 × 360 = 230400 bytes each, 1382400 in
    // all.
    ASSERT_EQ(out->i420.size(), 1280 * 720 * 3 / 2);
    EXPECT_EQ(uint8_t(out->i420[0]), 200);
    EXPECT_EQ(uint8_t(out->i420[1280 * 720]), 60);
    EXPECT_EQ(out->ms, 777) << "no start time: the wall clock";

    QVideoFrame yuyv = makeFrame({640, 480}, QVideoFrameFormat::Format_YUYV, [](int, uchar *bits, int bytes, int) {
        // YUYV repeats Y, U, Y, V, so even bytes are Y (81), i % 4 == 1 is U (90) and i % 4 == 3
        // is V (240).
        for (int i = 0; i < bytes; ++i)
            bits[i] = i % 2 ? (i % 4 == 1 ? 90 : 240) : 81;
    });
    // Start times are in microseconds: 5'000'123 becomes 5000 ms, with the remainder dropped, and
    // takes the place of the 777 passed in.
    yuyv.setStartTime(5'000'123);
    out = DesktopCameraCapture::convert(yuyv, 777);
    ASSERT_TRUE(out);
    const auto *f = reinterpret_cast<const uint8_t *>(out->i420.constData());
    // A 4:3 picture fitted whole into 16:9 would leave side bars 160 pixels wide, so 81 at column
    // 100 shows that the picture fills the width.
    EXPECT_EQ(f[100], 81);
    EXPECT_EQ(f[1280 * 720 + 5], 90);
    EXPECT_EQ(f[1280 * 720 + 640 * 360 + 5], 240);
    EXPECT_EQ(out->ms, 5000) << "the frame's start time in ms";
}

TEST(DesktopCameraCapture, ConvertsJpegFramesAndDropsOtherFormats)
{
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    QVideoFrameFormat format({320, 240}, QVideoFrameFormat::Format_Jpeg);
    QVideoFrame frame(format);
    // A JPEG frame's one plane holds the compressed picture.
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    ASSERT_GE(frame.mappedBytes(0), jpeg.size());
    // The mapped plane may be larger than the JPEG data, so the bytes after it are set to zero
    // rather than left undefined.
    std::fill(frame.bits(0), frame.bits(0) + frame.mappedBytes(0), 0);
    std::copy(jpeg.begin(), jpeg.end(), frame.bits(0));
    frame.unmap();
    const auto out = DesktopCameraCapture::convert(frame, 1);
    ASSERT_TRUE(out);
    // Index 640 * 360 is the start of row 180 in the Y plane (230400 / 1280). White is 235 in
    // video range, and 3 allows for JPEG loss.
    EXPECT_NEAR(uint8_t(out->i420[640 * 360]), 235, 3);

    const QVideoFrame rgba = makeFrame({64, 64}, QVideoFrameFormat::Format_RGBA8888,
                                       [](int, uchar *bits, int bytes, int) { std::fill(bits, bits + bytes, 1); });
    EXPECT_FALSE(DesktopCameraCapture::convert(rgba, 1)) << "another pixel format";
    const QVideoFrame tiny = makeFrame({2, 1}, QVideoFrameFormat::Format_YUYV,
                                       [](int, uchar *bits, int bytes, int) { std::fill(bits, bits + bytes, 1); });
    EXPECT_FALSE(DesktopCameraCapture::convert(tiny, 1)) << "below 2 × 2";
    EXPECT_FALSE(DesktopCameraCapture::convert(QVideoFrame(), 1));
}

TEST(DesktopCameraCapture, SwitchingTwiceReturnsToTheFirstSide)
{
    DesktopCameraCapture camera;
    EXPECT_TRUE(camera.isFront());
    // The calls return before any event loop runs, so isFront must follow the side asked for,
    // whether or not a camera opens.
    camera.startFront(false);
    camera.switchCamera();
    EXPECT_TRUE(camera.isFront());
    camera.switchCamera();
    EXPECT_FALSE(camera.isFront());
    camera.stop();
}

// Only where this machine has a camera.
TEST(DesktopCameraCapture, DeliversFramesFromARealCamera)
{
    // QDir::System is needed because device nodes are not listed as ordinary files.
    if (QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
        GTEST_SKIP() << "no camera here (/dev/video* is absent)";
    DesktopCameraCapture camera;
    std::atomic<int> frames{0};
    camera.setOnFrame([&](const QByteArray &i420, int w, int h, int rotation, int64_t ms) {
        EXPECT_EQ(i420.size(), 1280 * 720 * 3 / 2);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 720);
        EXPECT_EQ(rotation, 0);
        EXPECT_GT(ms, 0);
        ++frames;
    });
    camera.startFront(true);
    QElapsedTimer clock;
    clock.start();
    while (frames < 3 && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // The callback refers to frames, which is destroyed before camera, so delivery has to end
    // here.
    camera.stop();
    EXPECT_GE(frames, 3) << "the camera gave no frames";
}
