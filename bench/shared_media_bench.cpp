// The shared media of a chat with 5,000 photos, under Xvfb with the default renderer: the
// time from TDLib's first answer (the first page in the screen's model) to the first frame
// that shows the grid's tiles, and the frame times (QQuickWindow::frameSwapped intervals)
// while the wheel scrolls the grid down through 2,000 photos, with their thumbnails
// downloading and later pages loading as it goes. Re-runs itself under xvfb-run when no
// display is set.
#include "bench_figures.h"
#include "bench_world.h"
#include "chat/shared_media/shared_media_model.h"
#include "components/td_file_image_source.h"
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
#include <ctime>
#include <memory>
#include <numeric>

namespace {

// Shows the shared media page of a scripted chat in one real window and measures it twice over:
// opening the page several times, then scrolling it once. Each run creates its own page and drops
// it, while the window, the client and the image source stay for the whole process. The benchmark
// functions take only a State, so the window and the component reach them through globals set by
// main, and their figures go back the same way to be printed at the end.
constexpr int kPhotos = 5000;
constexpr int kScrollPhotos = 2000;
constexpr int kOpens = 6;
// The step between the timestamps of wheel events, not a real delay. Notch 3 is stamped 120 ms
// however long the frames took, so the input looks the same on a fast and a slow machine.
constexpr ulong kNotchMs = 40;
constexpr qint64 kMe = 100001;
constexpr qint64 kPeer = 100002;

QJsonObject photoChatWorld()
{
    WorldBuilder::UserSpec me;
    me.id = kMe;
    me.firstName = QStringLiteral("Alex");
    WorldBuilder b(me);
    WorldBuilder::UserSpec peer;
    peer.id = kPeer;
    peer.firstName = QStringLiteral("Dana");
    b.addUser(peer);
    // A private chat has the id of its other user in TDLib, so kPeer serves as user id here and as
    // chat id below and in show().
    b.addPrivateChat(kPeer);
    // Well over the 2,000 photos scrolled, so the run does not stop short at the end of the grid.
    for (int i = 0; i < kPhotos; ++i) {
        WorldBuilder::MessageSpec m;
        m.senderUserId = i % 2 ? kMe : kPeer;
        m.content = b.photoMessage(false);
        b.addMessage(kPeer, m);
    }
    return b.build();
}

// Borrowed pointers to locals of main, set before the benchmarks run.
QQuickView *g_view = nullptr;
QQmlComponent *g_media = nullptr;
// One entry for each open; main prints the first apart from the rest. The scroll lists below are
// replaced as a whole by ScrollGrid.
QList<double> g_afterAnswerMs;
QList<double> g_fromOpenMs;
QList<double> g_scrollMs;
// The UI thread's processor time between two frames: less bent by other work on the machine.
QList<double> g_scrollCpuMs;

// Counts the calling thread alone and leaves out time spent waiting, so two readings can be
// subtracted only when both come from the same thread.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
int g_scrolledPhotos = 0;
int g_photosRead = 0;
int g_pagesAsked = 0;
int g_thumbnailsAsked = 0;

QQuickItem *show()
{
    const QVariantMap properties{{QStringLiteral("chatId"), kPeer},
                                 {QStringLiteral("title"), QStringLiteral("Dana")},
                                 {QStringLiteral("initialTab"), 0},
                                 {QStringLiteral("hideTabs"), true}};
    // The properties are set before the component completes, so the page never starts up without
    // its chat.
    auto *item = qobject_cast<QQuickItem *>(g_media->createWithInitialProperties(properties));
    g_view->setContent(QUrl(), nullptr, item);
    return item;
}

void drop(QQuickItem *item)
{
    item->setParentItem(nullptr);
    item->deleteLater();
    // processEvents() does not carry out deferred deletions, and no exec() loop runs here, so the
    // deletion is forced. Without it the old page would live on into the next measurement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    spin(100);
}

// Runs until the first frame whose scene was taken after the condition held.
double untilFrameAfter(const QElapsedTimer &clock, const std::function<bool()> &ready)
{
    // Two steps, because a frame being swapped may show a scene older than the condition. The
    // condition is checked just before the scene is synchronized, and only a swap after that
    // counts. The flags are shared with the handlers because a queued swap can still be delivered
    // after this function has returned.
    auto armed = std::make_shared<bool>(false);
    auto framed = std::make_shared<bool>(false);
    const auto arm = QObject::connect(g_view, &QQuickWindow::afterAnimating, g_view, [armed, ready] {
        if (!*armed && ready())
            *armed = true;
    });
    const auto swap = QObject::connect(g_view, &QQuickWindow::frameSwapped, g_view, [armed, framed] {
        if (*armed)
            *framed = true;
    });
    // An unchanged scene draws no frames, so one is asked for on each turn; otherwise neither
    // handler might run. The time returned counts from the caller's start of the clock, not from
    // this call, and the wait ends after 60 s at the latest.
    while (!*framed && clock.elapsed() < 60000) {
        g_view->update();
        QCoreApplication::processEvents();
    }
    QObject::disconnect(arm);
    QObject::disconnect(swap);
    return double(clock.nsecsElapsed()) / 1e6;
}

QQuickItem *grid(QQuickItem *page) { return page->findChild<QQuickItem *>(QStringLiteral("sharedMediaGrid")); }

void OpenGrid(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QQuickItem *page = show();
        auto *model = page->property("model").value<SharedMediaModel *>();
        // Negative means no answer yet, so only the first finished page sets the time and later
        // pages leave it alone.
        double answeredMs = -1;
        const auto answered = QObject::connect(model, &SharedMediaModel::pageFinished, model, [&] {
            if (answeredMs < 0)
                answeredMs = double(clock.nsecsElapsed()) / 1e6;
        });
        // Rows in the model are not enough: the grid has to exist, be visible and have taken up
        // the rows. The lookup is repeated on each check because it gives null while the page has
        // no such item.
        const double ms = untilFrameAfter(clock, [page, model] {
            QQuickItem *g = grid(page);
            return model->rowCount() > 0 && g && g->isVisible() && g->property("count").toInt() > 0;
        });
        // The handler writes to locals of this iteration, so it goes before they do.
        QObject::disconnect(answered);
        g_fromOpenMs << ms;
        g_afterAnswerMs << ms - answeredMs;
        // The library expects seconds. With the answer at 30 ms and the frame at 75 ms, the
        // iteration counts as 0.045 s.
        state.SetIterationTime((ms - answeredMs) / 1000);
        drop(page);
    }
}

// One wheel notch down each frame until 2,000 photos scrolled past the top.
void ScrollGrid(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        // The scripted TDLib also holds the requests of earlier opens, so the counts before the
        // page opens are subtracted at the end.
        const qsizetype downloadsBefore = fakeTd().requestsOf(QStringLiteral("downloadFile")).size();
        const qsizetype pagesBefore = fakeTd().requestsOf(QStringLiteral("searchChatMessages")).size();
        QQuickItem *page = show();
        auto *model = page->property("model").value<SharedMediaModel *>();
        untilFrameAfter(opening, [model] { return model->rowCount() > 0; });
        // Lets the opening settle, so that its work does not weigh on the first scroll frames.
        spin(200);
        QQuickItem *list = grid(page);
        const double rowHeight = list->property("cellHeight").toDouble();
        const int columns = list->property("columns").toInt();
        QList<double> frames;
        QList<double> cpu;
        QElapsedTimer clock;
        clock.start();
        // Negative until the first swap, which only sets the starting point: 100 swaps give 99
        // intervals.
        double last = -1;
        double lastCpu = -1;
        bool done = false;
        ulong notches = 0;
        // Frames swapped on the render thread arrive queued: a late one after the loop is
        // dropped with this context, not run over the page's deleted items.
        auto context = std::make_unique<QObject>();
        // Each swap drives the next: it records the interval, sends one notch and asks for another
        // frame. The context object lives on the UI thread, so the handler runs there and the
        // processor time it reads is that thread's.
        QObject::connect(g_view, &QQuickWindow::frameSwapped, context.get(), [&] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (last >= 0)
                frames << now - last;
            last = now;
            const double nowCpu = threadCpuMs();
            if (lastCpu >= 0)
                cpu << nowCpu - lastCpu;
            lastCpu = nowCpu;
            // Rows scrolled past times photos in a row: with cells 200 high in 4 columns, the end
            // comes at a contentY of 100,000.
            if (list->property("contentY").toDouble() / rowHeight * columns >= kScrollPhotos) {
                done = true;
                return;
            }
            const QPointF at(list->width() / 2, list->height() / 2);
            // An angle of 120 is one notch of an ordinary wheel, and negative scrolls down. The
            // pixel delta stays empty, as for a mouse without fine scrolling.
            QWheelEvent wheel(list->mapToScene(at), list->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            wheel.setTimestamp(ulong(++notches) * kNotchMs);
            QCoreApplication::sendEvent(g_view, &wheel);
            g_view->update();
        });
        g_view->update();
        // The handler ends the run; the 300 s limit is for a grid that stops moving before the
        // target.
        while (!done && clock.elapsed() < 300000) {
            QCoreApplication::processEvents();
            g_view->update();
        }
        context.reset();
        g_scrollMs = frames;
        g_scrollCpuMs = cpu;
        // Cut down to whole rows before the multiplication, so the figure can be just under the
        // target: with 3 columns the run stops in row 667 and 666 * 3 = 1998 is printed.
        g_scrolledPhotos = int(list->property("contentY").toDouble() / rowHeight) * columns;
        g_photosRead = model->rowCount();
        g_pagesAsked = int(fakeTd().requestsOf(QStringLiteral("searchChatMessages")).size() - pagesBefore);
        g_thumbnailsAsked = int(fakeTd().requestsOf(QStringLiteral("downloadFile")).size() - downloadsBefore);
        // The sum of the frame intervals, so the opening and the settling time are left out.
        state.SetIterationTime(std::accumulate(frames.cbegin(), frames.cend(), 0.0) / 1000);
        drop(page);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the application object, which needs a display. A status means the run took
    // place in another process, and this one only passes it on.
    if (const std::optional<int> status = rerunUnderXvfb("shared_media_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    // Declared before the view, so it is destroyed after it; the image source below sits between
    // the two for the same reason.
    ScriptedBenchAccount account(photoChatWorld());
    account.start(200);
    // Thumbnails come through TDLib's downloads, as in the app.
    TdFileImageSource images(account.client);
    ImageFileSource::setShared(&images);
    QQuickView view;
    setUpBenchView(view, &account.client);
    g_view = &view;
    view.resize(800, 900);
    view.show();
    QQmlComponent media(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chat/SharedMedia/SharedMediaView.qml")));
    if (!componentReady(media))
        return 1;
    g_media = &media;
    spin(200);

    // Runs first, so its first open is also the first in the process, with nothing of the page
    // loaded yet. The fixed iteration count keeps the library from adding trial runs, whose opens
    // would land in the same lists.
    benchmark::RegisterBenchmark("OpenGrid", OpenGrid)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kOpens)
        ->UseManualTime();
    // A single iteration, since one scroll already yields a whole list of frame times.
    benchmark::RegisterBenchmark("ScrollGrid2000", ScrollGrid)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nchat of %d photos; renderer: %s\n", kPhotos,
                view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                    ? "software"
                    : "hardware (default scene graph)");
    // The list is empty when a filter left this benchmark out, and first() needs an entry.
    if (!g_afterAnswerMs.isEmpty())
        std::printf("grid, TDLib's first answer to the first frame with tiles: %.1f ms the first time, median %.1f ms "
                    "of the %lld opens after it (goal: at most 200 ms); from the page's creation: %.1f ms, median %.1f "
                    "ms\n",
                    g_afterAnswerMs.first(), percentile(g_afterAnswerMs.mid(1), 0.5),
                    static_cast<long long>(g_afterAnswerMs.size() - 1), g_fromOpenMs.first(),
                    percentile(g_fromOpenMs.mid(1), 0.5));
    std::printf(
        "scrolling the grid down %d photos with thumbnails loading (%lld frames, %d photos read in %d pages, %d "
        "thumbnails asked): median %.2f ms, 95th percentile %.2f ms (goal: at most 16 ms)\n",
        g_scrolledPhotos, static_cast<long long>(g_scrollMs.size()), g_photosRead, g_pagesAsked, g_thumbnailsAsked,
        percentile(g_scrollMs, 0.5), percentile(g_scrollMs, 0.95));
    std::printf("  the UI thread's processor time per frame while scrolling: median %.2f ms, 95th percentile %.2f ms\n",
                percentile(g_scrollCpuMs, 0.5), percentile(g_scrollCpuMs, 0.95));
    g_view = nullptr;
    // The shared pointer refers to a local of main, so it is cleared before that object goes, and
    // before the client behind it shuts down.
    ImageFileSource::setShared(nullptr);
    account.client.shutdown();
    return 0;
}
