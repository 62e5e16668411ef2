// A forum's post feed over the scripted world: a forum of 100 topics and 1,000 root posts,
// under Xvfb with the default renderer. Prints the time from the last of TDLib's answers
// (the topic list and the histories of the twelve newest topics) to the first frame that
// shows the posts, and the frame times (QQuickWindow::frameSwapped intervals) while the
// list scrolls through every post of the all-topics tab. Re-runs itself under xvfb-run when
// no display is set.
#include "app/td_client_providers.h"
#include "auth/api_credentials_config.h"
#include "bench_figures.h"
#include "bench_world.h"
#include "channels/forum/topic_chat_view_model.h"
#include "components/client_context.h"
#include "forum_world.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "tdlib/td_client.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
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
    qputenv("VESK_TDJSON", fakeTdPath().toUtf8());
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    auto prefs = std::make_shared<MemoryPreferences>();
    ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
    prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
    ThemeController theme(prefs);
    DisplaySettings display(prefs);
    FakeTdControl &fake = fakeTd();
    fake.reset();
    fake.setSchemaCheck(false);
    TdClient client(TdClientProviders::options(prefs, dir.path()));
    fake.world().load(forumBenchWorld(kTopics, kPosts));
    bool started = false;
    auto starting = [&]() -> QCoro::Task<> {
        co_await client.start();
        started = true;
    }();
    while (!started)
        QCoreApplication::processEvents();
    spin(200);

    QQuickView view;
    ClientContext::install(*view.engine(), &client);
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(800, 1000);
    QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Channels/Forum/TopicChatView.qml")));
    if (!component.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto *blank = new QQuickItem;
    view.setContent(QUrl(), nullptr, blank);
    bool shown = false;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [&] { shown = true; }, Qt::SingleShotConnection);
    view.show();
    while (!shown)
        QCoreApplication::processEvents();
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
    client.shutdown();
    return 0;
}
