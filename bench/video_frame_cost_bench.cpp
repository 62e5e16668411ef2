// UI-thread time per frame while a 1080p video plays in the conversation's floating window,
// under Xvfb with the threaded render loop: the UI thread's processor time between two
// consecutive frames, over five seconds of playback. Prints the median and the 95th
// percentile beside the goal (median at most 2 ms). Re-runs itself under xvfb-run when no
// display is set.
#include "bench_figures.h"
#include "video_media_clip.h"

#include "chat/conversation/conversation_video_modes.h"
#include "chat/media/streamed_file.h"
#include "components/client_context.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("video_frame_cost_bench", argc, argv))
        return *status;
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "threaded");
    QGuiApplication app(argc, argv);
    // The scripted TDLib, never the real one.
    qputenv("VESK_TDJSON", fakeTdPath().toUtf8());
    QTemporaryDir dir;
    const std::optional<QByteArray> bytes
        = makeClip(dir.filePath(QStringLiteral("clip.mp4")), QStringLiteral("1920x1080"), 15);
    if (!bytes) {
        std::printf("the clip could not be made (ffmpeg: scripts/setup.sh installs it)\n");
        return 1;
    }
    WorldClient world(fakeTd());
    StreamedFile file(9400, *bytes, dir.filePath(QStringLiteral("local.mp4")));
    file.install(world.fake);
    file.download(0, file.size());
    NoDownloads downloads;
    VideoSession::setPlayerFactory([&](VideoSession &session, QObject *) {
        return new VideoPlayer(
            VideoPlayer::Services{world.client.get(), &downloads, std::make_shared<PlatformVideoEngine>(), world.prefs},
            &session);
    });

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    ClientContext::install(*view.engine(), world.client.get());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::white);
    // A page behind the floating window, as the conversation stands behind it.
    QQmlComponent page(view.engine());
    page.setData("import QtQuick\nRectangle { color: \"#f2f2f7\" }", QUrl(QStringLiteral("qrc:/bench/Page.qml")));
    auto *root = qobject_cast<QQuickItem *>(page.create());
    if (!root) {
        std::printf("the page did not load: %s\n", qPrintable(page.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &page, root);
    view.resize(1280, 800);
    view.show();

    VideoSession *session = ConversationVideoModes::shared().makeSession(
        5, 6, {{"fileId", file.id}, {"width", 1920}, {"height", 1080}}, false);
    ConversationVideoModes::shared().showPictureInPicture(root, session);
    if (!session || !waitUntil([&] { return session->player() && session->player()->isReady(); }, 60000)) {
        std::printf("the video did not play\n");
        return 1;
    }
    // Past the first second.
    waitUntil([&] { return session->player()->positionMs() > 1000; }, 30000);

    // The UI thread's processor time between two frames: everything it did for that frame.
    const auto threadCpuNs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
    QList<double> perFrame;
    qint64 lastFrame = -1;
    QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [&] {
        const qint64 now = threadCpuNs();
        if (lastFrame >= 0)
            perFrame << double(now - lastFrame) / 1e6;
        lastFrame = now;
    });
    const qint64 start = session->player()->positionMs();
    waitIdly([&] { return session->player()->positionMs() >= start + 5000; }, 30000);
    QObject::disconnect(&view, &QQuickWindow::afterAnimating, &view, nullptr);

    std::printf("\n1920x1080 H.264 in the floating window of a 1280x800 window, %lld frames\n",
                static_cast<long long>(perFrame.size()));
    std::printf("UI-thread time per frame: median %.2f ms, 95th percentile %.2f ms (goal: median at most 2)\n",
                percentile(perFrame, 0.5), percentile(perFrame, 0.95));
    ConversationVideoModes::shared().endAccount();
    QCoreApplication::processEvents();
    VideoSession::setPlayerFactory(nullptr);
    return 0;
}
