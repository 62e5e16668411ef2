// A forum's post feed over the scripted world: a forum of 100 topics and 1,000 root posts,
// under Xvfb with the default renderer. Prints the time from the last of TDLib's answers
// (the topic list and the histories of the twelve newest topics) to the first frame that
// shows the posts, and the frame times (QQuickWindow::frameSwapped intervals) while the
// list scrolls through every post of the all-topics tab. Re-runs itself under xvfb-run when
// no display is set.
#include "bench_figures.h"
#include "bench_world.h"
#include "channels/forum/topic_chat_view_model.h"
#include "forum_world.h"
#include "scripted_account.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <cstdio>

namespace {

constexpr int kTopics = 100;
constexpr int kPosts = 1000;
constexpr int kRuns = 5;
constexpr double kStep = 40; // points a frame, a quick scroll

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("forum_feed_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    ScriptedBenchAccount account(forumBenchWorld(kTopics, kPosts));
    account.start(200);

    QQuickView view;
    setUpBenchView(view, &account.client);
    view.resize(800, 1000);
    QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Channels/Forum/TopicChatView.qml")));
    if (!componentReady(component))
        return 1;
    showBenchView(view, new QQuickItem);
    spin(200);

    QList<double> afterAnswers;
    QList<double> fromOpen;
    QList<double> scrollFrames;
    // Each frame's own work while scrolling: from the frame's start to its swap (polish,
    // sync, render), without the waits between frames.
    QList<double> frameWork;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer open;
        open.start();
        auto *screen = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("chatId"), world::kBenchForumChat}, {QStringLiteral("title"), QStringLiteral("Bench")}}));
        auto *model = screen ? qvariant_cast<TopicChatViewModel *>(screen->property("model")) : nullptr;
        if (!model) {
            std::fprintf(stderr, "the feed has no model\n");
            return 1;
        }
        view.setContent(QUrl(), nullptr, screen);
        // The answers are in when loading ends; the frame after it shows the posts.
        while (model->loading())
            QCoreApplication::processEvents();
        QElapsedTimer answered;
        answered.start();
        bool framed = false;
        const auto once = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { framed = true; });
        view.update();
        while (!framed)
            QCoreApplication::processEvents();
        QObject::disconnect(once);
        afterAnswers << double(answered.nsecsElapsed()) / 1e6;
        fromOpen << double(open.nsecsElapsed()) / 1e6;
        rows = model->posts()->count();
        spin(300);

        // Down the whole list, one step a frame.
        if (run == kRuns - 1) {
            auto *list = screen->findChild<QQuickItem *>(QStringLiteral("topicPostList"));
            QElapsedTimer clock;
            clock.start();
            double last = -1;
            bool done = false;
            double frameStart = -1;
            const auto starting = QObject::connect(
                &view, &QQuickWindow::beforeFrameBegin, &view, [&] { frameStart = double(clock.nsecsElapsed()) / 1e6; },
                Qt::DirectConnection);
            const auto scrolling = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
                const double now = double(clock.nsecsElapsed()) / 1e6;
                if (frameStart >= 0 && last >= 0)
                    frameWork << now - frameStart;
                if (last >= 0)
                    scrollFrames << now - last;
                last = now;
                const double y = list->property("contentY").toDouble();
                const double end = list->property("contentHeight").toDouble() - list->height();
                if (y >= end - 1) {
                    done = true;
                    return;
                }
                list->setProperty("contentY", std::min(end, y + kStep));
            });
            view.update();
            while (!done && clock.elapsed() < 120000) {
                QCoreApplication::processEvents();
                view.update();
            }
            QObject::disconnect(scrolling);
            QObject::disconnect(starting);
        }
        // The view deletes the screen it held.
        view.setContent(QUrl(), nullptr, new QQuickItem);
        spin(200);
    }

    std::printf(
        "\nforum of %d topics and %d root posts, %d posts in the all-topics tab; renderer: %s\n", kTopics, kPosts, rows,
        view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software"
                                                                                  : "hardware (default scene graph)");
    std::printf("first frame after TDLib's answers: first open %.1f ms, median of the next %d %.1f ms (goal: at most "
                "300 ms)\n",
                afterAnswers.first(), kRuns - 1, percentile(afterAnswers.mid(1), 0.5));
    std::printf("from the screen's creation to that frame: first open %.1f ms, median %.1f ms\n", fromOpen.first(),
                percentile(fromOpen.mid(1), 0.5));
    std::printf("scrolling through the tab (%lld frames): median %.2f ms, 95th percentile %.2f ms (goal: at most "
                "16 ms)\n",
                static_cast<long long>(scrollFrames.size()), percentile(scrollFrames, 0.5),
                percentile(scrollFrames, 0.95));
    std::printf("each scrolling frame's own work (start to swap): median %.2f ms, 95th percentile %.2f ms\n",
                percentile(frameWork, 0.5), percentile(frameWork, 0.95));
    account.client.shutdown();
    return 0;
}
