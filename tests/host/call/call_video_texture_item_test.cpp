/*
 * Pushes one I420 frame into a texture, lets an item draw it in a window and checks pixels of the
 * grabbed picture. The item finds the frame through the registry set on its class and the texture
 * id it is given, so the test sets the registry before it makes the item. Grabs are repeated while
 * events are processed, until the expected picture appears or 30 seconds have passed.
 */
#include "call_video_frames.h"
#include "call_video_texture.h"
#include "call_video_texture_item.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A 2 × 2 I420 frame: red on the left column, blue on the right (one chroma sample each
// would mix them, so the frame is 4 × 2 with two chroma columns).
std::vector<uint8_t> redBlueFrame()
{
    std::vector<uint8_t> f(CallVideoFrames::i420Size(4, 2));
    // Rows of four: two pixels of red luma, then two of blue.
    const uint8_t y[8] = {82, 82, 41, 41, 82, 82, 41, 41};
    std::copy(y, y + 8, f.begin());
    f[8] = 90, f[9] = 240; // U: red, blue
    f[10] = 240, f[11] = 110; // V: red, blue
    return f;
}

// On timeout the last grab is returned as it is, perhaps null, and the caller's checks then fail.
// Pixel (50, 50) lies in the first row below the upper bar, on the red side.
QImage grabWhenDrawn(QQuickWindow &window)
{
    QElapsedTimer clock;
    clock.start();
    QImage shot;
    while (clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        shot = window.grabWindow();
        if (!shot.isNull() && qRed(shot.pixel(50, 50)) > 200)
            break;
    }
    return shot;
}

} // namespace

TEST(CallVideoTextureItem, DrawsTheRegisteredFrameFitted)
{
    auto registry = std::make_shared<CallTextureRegistry>();
    CallVideoTextureItem::setRegistry(registry);
    CallVideoTexture texture(registry);
    const auto frame = redBlueFrame();
    ASSERT_TRUE(texture.updateWithI420(frame.data(), static_cast<int64_t>(frame.size()), 4, 2, 0));

    QQuickWindow window;
    window.resize(400, 300);
    window.setColor(Qt::black);
    CallVideoTextureItem item(window.contentItem());
    item.setSize(QSizeF(400, 300));
    QSignalSpy sized(&item, &CallVideoTextureItem::frameSizeChanged);
    item.setTextureId(texture.textureId());
    window.show();
    const QImage shot = grabWhenDrawn(window);
    ASSERT_FALSE(shot.isNull());
    // 4 × 2 fitted into 400 × 300: 400 × 200, centred with bars of 50 above and below.
    EXPECT_GT(qRed(shot.pixel(50, 150)), 200) << "red on the left";
    EXPECT_GT(qBlue(shot.pixel(350, 150)), 200) << "blue on the right";
    EXPECT_EQ(shot.pixelColor(200, 20), QColor(Qt::black)) << "the bar above the frame";
    QCoreApplication::processEvents();
    EXPECT_EQ(item.frameSize(), QSize(4, 2));
    EXPECT_GE(sized.count(), 1);

    texture.dispose();
    QElapsedTimer clock;
    clock.start();
    QImage after;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        after = window.grabWindow();
    } while (qRed(after.pixel(50, 150)) > 200 && clock.elapsed() < 30000);
    EXPECT_EQ(after.pixelColor(50, 150), QColor(Qt::black)) << "nothing once the texture is gone";
    // The registry is set on the class and would otherwise carry over into later tests.
    CallVideoTextureItem::setRegistry(nullptr);
}
