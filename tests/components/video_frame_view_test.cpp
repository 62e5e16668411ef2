// The frame view that stands in for Qt Multimedia's output under the software scene graph:
// how frames are fitted, what the window shows, and frames that keep coming while the view goes.
#include "components/video_frame_view.h"

#include "support/test_wait.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Set before the application exists: the scene graph this view is made for.
const bool kSoftwareScene = [] {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}();

// A frame of one colour, as a decoder would hand it over.
QVideoFrame solidFrame(QSize size, QColor colour)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(frame.bits(0) + y * frame.bytesPerLine(0));
        std::fill(row, row + size.width(), colour.rgba());
    }
    frame.unmap();
    return frame;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
        && std::abs(a.blue() - b.blue()) < 24;
}

} // namespace

TEST(VideoFrameView, FramesAreFittedCroppedOrStretchedToTheArea)
{
    const struct {
        QSize frame;
        QSize area;
        Qt::AspectRatioMode mode;
        QSize image;
        QRectF placed;
    } cases[] = {
        // A wide frame in a square: letterboxed when fitted, its middle when cropped.
        {{1920, 1080}, {400, 400}, Qt::KeepAspectRatio, {400, 225}, {0, 87.5, 400, 225}},
        {{1920, 1080}, {400, 400}, Qt::KeepAspectRatioByExpanding, {400, 400}, {0, 0, 400, 400}},
        {{1920, 1080}, {400, 400}, Qt::IgnoreAspectRatio, {400, 400}, {0, 0, 400, 400}},
        // A tall frame in a wide area.
        {{360, 640}, {800, 450}, Qt::KeepAspectRatio, {253, 450}, {273.5, 0, 253, 450}},
        // Smaller than the area: enlarged.
        {{320, 240}, {640, 480}, Qt::KeepAspectRatio, {640, 480}, {0, 0, 640, 480}},
        // No area yet: the frame as it came.
        {{320, 240}, {0, 0}, Qt::KeepAspectRatio, {320, 240}, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        QImage frame(c.frame, QImage::Format_RGB32);
        frame.fill(Qt::red);
        const QImage image = VideoFrameView::fitted(frame, c.area, c.mode);
        EXPECT_EQ(image.size(), c.image) << c.frame.width() << "x" << c.frame.height() << " mode " << c.mode;
        const QRectF placed = VideoFrameView::placement(image.size(), c.area, c.mode);
        EXPECT_NEAR(placed.x(), c.placed.x(), 0.5);
        EXPECT_NEAR(placed.y(), c.placed.y(), 0.5);
        EXPECT_NEAR(placed.width(), c.placed.width(), 0.5);
        EXPECT_NEAR(placed.height(), c.placed.height(), 0.5);
    }
    EXPECT_TRUE(VideoFrameView::fitted(QImage(), {100, 100}, Qt::KeepAspectRatio).isNull());
}

TEST(VideoFrameView, TheSurfaceDrawsFramesThroughTheFrameViewUnderTheSoftwareSceneGraph)
{
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setColor(Qt::black);
    view.resize(400, 300);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport QtMultimedia\nimport Vesk.Components\n"
                      "Rectangle { color: 'black'; width: 400; height: 300\n"
                      "  VideoSurface { objectName: 'surface'; anchors.fill: parent;"
                      " fillMode: VideoOutput.PreserveAspectFit } }",
                      QUrl(QStringLiteral("qrc:/test/Surface.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, root);
    view.show();
    ASSERT_EQ(view.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    auto *surface = root->findChild<QQuickItem *>(QStringLiteral("surface"));
    ASSERT_TRUE(surface);
    auto *frames = surface->findChild<VideoFrameView *>();
    ASSERT_TRUE(frames) << "the software scene graph gets the frame view";
    auto *sink = qobject_cast<QVideoSink *>(surface->property("videoSink").value<QObject *>());
    ASSERT_TRUE(sink) << "the frame plugin made the sink";
    ASSERT_EQ(sink, frames->videoSink());

    // A wide green frame: drawn fitted, with the black bands above and below left alone.
    sink->setVideoFrame(solidFrame({640, 240}, Qt::green));
    ASSERT_TRUE(waitUntil([&] { return frames->hasFrame(); }));
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = view.grabWindow();
        return near(shot.pixelColor(200, 150), Qt::green);
    }));
    EXPECT_TRUE(near(shot.pixelColor(200, 20), Qt::black));
    EXPECT_TRUE(near(shot.pixelColor(200, 280), Qt::black));

    // The next frame replaces it; an invalid one (the player stopped) clears the view.
    sink->setVideoFrame(solidFrame({640, 240}, Qt::blue));
    ASSERT_TRUE(waitUntil([&] { return near(view.grabWindow().pixelColor(200, 150), Qt::blue); }));
    sink->setVideoFrame(QVideoFrame());
    ASSERT_TRUE(waitUntil([&] { return !frames->hasFrame(); }));
    EXPECT_TRUE(near(view.grabWindow().pixelColor(200, 150), Qt::black));
}

TEST(VideoFrameView, AViewThatGoesWhileFramesAreConvertedTakesNoneAfterwards)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import Vesk.Components\nVideoFrameView { width: 160; height: 90 }",
                      QUrl(QStringLiteral("qrc:/test/Frames.qml")));
    const QVideoFrame frame = solidFrame({1280, 720}, Qt::red);
    for (int round = 0; round < 5; ++round) {
        std::unique_ptr<VideoFrameView> view(qobject_cast<VideoFrameView *>(component.create()));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        auto *sink = qobject_cast<QVideoSink *>(view->videoSink());
        ASSERT_TRUE(sink);
        // A decoder thread delivering as fast as it can, stopped as the player's is before
        // its sink goes; frames are still being converted when the view is deleted.
        std::atomic_bool stop = false;
        std::thread decoder([&] {
            while (!stop)
                sink->setVideoFrame(frame);
        });
        ASSERT_TRUE(waitUntil([&] { return view->hasFrame(); }));
        stop = true;
        decoder.join();
        sink->setVideoFrame(frame);
        view.reset();
        // What was posted for the gone view is not delivered.
        QCoreApplication::processEvents();
    }
}
