// The channel feed over 200 channels of 50 posts each (albums, likes and comments among
// them) of the scripted account, under Xvfb with the default renderer: the time from the
// first merged page, and from the last, to the next frame; the frame times
// (QQuickWindow::frameSwapped intervals) while the wheel scrolls down the whole timeline and
// back up with hydration running; and the resident memory before and after, with the row
// delegates alive. Re-runs itself under xvfb-run when no display is set.
#include "bench_figures.h"
#include "bench_world.h"
#include "channels/channel_feed_model.h"
#include "scripted_account.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QWheelEvent>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <numeric>

namespace {

constexpr int kChannels = 200;
constexpr int kPostsEach = 50;
constexpr ulong kNotchMs = 40;

// Benchmark functions receive only a State, so main() hands over its window and component through
// these globals, and the functions hand their figures back the same way.
QQuickView *g_view = nullptr;
QQmlComponent *g_component = nullptr;
QList<double> g_firstPageToFrameMs;
QList<double> g_lastPageToFrameMs;
QList<double> g_openToFrameMs;
QList<double> g_scrollMs;
int g_passedRows = 0;
int g_rows = 0;
int g_delegates = 0;
double g_rssOpen = 0;
double g_rssAfter = 0;

struct Feed {
    QQuickItem *item = nullptr;
    ChannelFeedModel *model = nullptr;
    QQuickItem *list = nullptr;
};

// Runs until the next frame and gives the time it came.
double nextFrame(QElapsedTimer &clock)
{
    // The result is the clock's reading in milliseconds, not the wait itself, so callers subtract
    // their own start. The 60 s limit also counts from the clock's start.
    bool framed = false;
    const auto connection = QObject::connect(g_view, &QQuickWindow::frameSwapped, g_view, [&] { framed = true; });
    g_view->update();
    while (!framed && clock.elapsed() < 60000)
        QCoreApplication::processEvents();
    QObject::disconnect(connection);
    return double(clock.nsecsElapsed()) / 1e6;
}

Feed openFeed()
{
    QElapsedTimer clock;
    clock.start();
    auto *item = qobject_cast<QQuickItem *>(g_component->create());
    g_view->setContent(QUrl(), nullptr, item);
    Feed f{item, item->property("model").value<ChannelFeedModel *>(), nullptr};
    f.list = item->findChild<QQuickItem *>(QStringLiteral("channelFeedList"));
    while (f.model->count() == 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double firstPage = double(clock.nsecsElapsed()) / 1e6;
    // If the first rows arrive at 120 ms and the frame at 135 ms, 15 ms is stored here and about
    // 135 ms as the time from the screen's creation, since the clock started before create().
    g_firstPageToFrameMs << nextFrame(clock) - firstPage;
    g_openToFrameMs << double(clock.nsecsElapsed()) / 1e6;
    while (f.model->showsSpinner() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double lastPage = double(clock.nsecsElapsed()) / 1e6;
    g_lastPageToFrameMs << nextFrame(clock) - lastPage;
    return f;
}

void closeFeed(Feed &f)
{
    f.item->setParentItem(nullptr);
    f.item->deleteLater();
    // processEvents() leaves deferred deletions waiting and main() enters no event loop, so they
    // are carried out here. The list is found beneath the item, so the Feed's pointers are not to
    // be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    spin(200);
}

void OpenFeed(benchmark::State &state)
{
    for (auto _ : state) {
        Feed f = openFeed();
        // Manual time in seconds: opening up to the first frame with rows counts, while loading
        // the remaining pages and closing do not.
        state.SetIterationTime(g_openToFrameMs.last() / 1000);
        closeFeed(f);
    }
}

// One wheel notch each frame down to the end of the timeline, then back to the top.
void ScrollDownAndBack(benchmark::State &state)
{
    for (auto _ : state) {
        Feed f = openFeed();
        spin(500);
        g_rssOpen = residentMb();
        QElapsedTimer clock;
        clock.start();
        double last = -1;
        int direction = -120;
        int lastTop = 0;
        bool done = false;
        ulong notches = 0;
        // This handler drives the scroll: a swapped frame stores the interval since the one
        // before, then sends one notch and asks for another frame. With g_view as context it runs
        // on the UI thread even when a render thread swaps, so it may touch the items.
        const auto connection = QObject::connect(g_view, &QQuickWindow::frameSwapped, g_view, [&] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (last >= 0)
                g_scrollMs << now - last;
            last = now;
            int top = 0;
            QMetaObject::invokeMethod(f.list, "indexAt", Q_RETURN_ARG(int, top), Q_ARG(qreal, 10),
                                      Q_ARG(qreal, f.list->property("contentY").toReal() + 10));
            // indexAt() gives -1 where no row lies, and that is skipped. Tops of 3, -1 and 5 add 3
            // + 2 = 5 rows; the way back up adds again.
            if (top >= 0) {
                g_passedRows += std::abs(top - lastTop);
                lastTop = top;
            }
            // A negative angle scrolls towards the end. Once the list reports its end the angle
            // turns positive, and only then does reaching the top finish the run; otherwise the
            // starting position would end it at once.
            if (direction < 0 && f.list->property("atYEnd").toBool())
                direction = 120;
            else if (direction > 0 && f.list->property("atYBeginning").toBool())
                done = true;
            const QPointF at(f.list->width() / 2, f.list->height() / 2);
            QWheelEvent wheel(f.list->mapToScene(at), f.list->mapToGlobal(at), {}, {0, direction}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(ulong(++notches) * kNotchMs);
            QCoreApplication::sendEvent(g_view, &wheel);
            g_view->update();
        });
        g_view->update();
        while (!done && clock.elapsed() < 300000) {
            QCoreApplication::processEvents();
            g_view->update();
        }
        QObject::disconnect(connection);
        spin(300);
        g_rssAfter = residentMb();
        g_rows = f.model->count();
        if (auto *content = f.list->property("contentItem").value<QQuickItem *>())
            g_delegates = int(content->childItems().size());
        // The sum of the frame intervals, turned into seconds. g_scrollMs is not cleared between
        // iterations, so this is one scroll's time only with the single iteration registered in
        // main().
        state.SetIterationTime(std::accumulate(g_scrollMs.cbegin(), g_scrollMs.cend(), 0.0) / 1000);
        closeFeed(f);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QGuiApplication, which reads the platform and display settings when it is
    // built.
    if (const std::optional<int> status = rerunUnderXvfb("channel_feed_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    // Declared before the view and so destroyed after it, as the view's setup is given a pointer
    // to the client.
    ScriptedBenchAccount account(channelFeedWorld(kChannels, kPostsEach));
    account.start(300);
    QQuickView view;
    setUpBenchView(view, &account.client);
    g_view = &view;
    view.resize(720, 900);
    view.show();
    QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Channels/ChannelFeedView.qml")));
    if (!componentReady(component))
        return 1;
    g_component = &component;
    spin(200);
    // Taken before a feed is opened. The figure with the feed open comes after the four opens and
    // closes of OpenFeed, so it also holds what those left in memory.
    const double rssBefore = residentMb();

    benchmark::RegisterBenchmark("OpenFeed", OpenFeed)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();
    benchmark::RegisterBenchmark("ScrollDownAndBack", ScrollDownAndBack)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nfeed of %d channels with %d posts each; renderer: %s\n", kChannels, kPostsEach,
                view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software"
                                                                                          : "hardware (default)");
    // Both benchmarks open feeds, so a full run counts 4 + 1 = 5 opens. If a filter leaves out the
    // scroll, percentile() gives 0 for its empty list.
    std::printf("first frame after the first merged page: median %.1f ms (goal: at most 300 ms); after the last "
                "page: median %.1f ms; from the screen's creation: median %.1f ms (%lld opens)\n",
                percentile(g_firstPageToFrameMs, 0.5), percentile(g_lastPageToFrameMs, 0.5),
                percentile(g_openToFrameMs, 0.5), static_cast<long long>(g_openToFrameMs.size()));
    std::printf("scrolling down the timeline and back, %d rows passed, hydration running (%lld frames): median "
                "%.2f ms, 95th percentile %.2f ms (goal: at most 16 ms)\n",
                g_passedRows, static_cast<long long>(g_scrollMs.size()), percentile(g_scrollMs, 0.5),
                percentile(g_scrollMs, 0.95));
    std::printf("resident memory: %.1f MB before the feed, %.1f MB with it open, %.1f MB after the scroll (%d "
                "timeline rows, %d row delegates alive)\n",
                rssBefore, g_rssOpen, g_rssAfter, g_rows, g_delegates);
    account.client.shutdown();
    return 0;
}
