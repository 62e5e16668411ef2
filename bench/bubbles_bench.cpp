// Builds 1,000 bubbles of mixed kinds in a window (under Xvfb without a display), one delegate
// at a time as a list view makes them, and prints the creation time per bubble (median, 95th
// percentile, text bubbles apart) and the memory per bubble; then plays 20 animated stickers at
// once and prints the UI thread's busy time per frame and where the sticker frames were decoded.
//
// VESK_BENCH_BUBBLE_DIR names a folder holding another MessageBubble.qml (a copy of an older
// bubbles/qml folder) to build instead, so that two versions can be run in turn and compared.
#include "bench_figures.h"
#include "bubble_fixtures.h"
#include "chat/stickers/sticker_decode_pool.h"
#include "platform/preferences.h"
#include "theme/theme_controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

namespace {

struct Setup {
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> theme;
    FixtureFiles files;
    QQuickView view;
    Setup()
    {
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        BubbleFixtures::registerFiles(files);
        ImageFileSource::setShared(&files);
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.resize(720, 900);
        // No source: bubbles are parented to the window's own content item.
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            std::fprintf(stderr, "the bench window was not exposed\n");
    }
    ~Setup() { ImageFileSource::setShared(nullptr); }
};

void BM_BubbleCreation(benchmark::State &state)
{
    Setup setup;
    QQmlComponent component(setup.view.engine());
    const QString other = qEnvironmentVariable("VESK_BENCH_BUBBLE_DIR");
    const QByteArray import = other.isEmpty() ? QByteArray("import Vesk.Chat.Bubbles")
                                              : "import \"" + QUrl::fromLocalFile(other).toString().toUtf8() + '"';
    component.setData("import QtQuick\n" + import + "\nMessageBubble { width: 720 }", QUrl("qrc:/bench/B.qml"));
    if (!component.isReady()) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return;
    }
    BubbleListModel model;
    BubbleFixtures::fill(model, BubbleFixtures::mixed(1000));
    QList<double> all, text;
    double memory = 0;
    for (auto _ : state) {
        QList<QQuickItem *> items;
        const double before = residentMb();
        double y = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            MessageBubbleModel *bubble = model.bubbleAt(row);
            QElapsedTimer timer;
            timer.start();
            // The bubble is a required property: set as an initial property, not afterwards.
            QObject *object = component.createWithInitialProperties(
                {{QStringLiteral("bubble"), QVariant::fromValue<QObject *>(bubble)}}, setup.view.rootContext());
            auto *item = qobject_cast<QQuickItem *>(object);
            if (!item) {
                state.SkipWithError(component.errorString().toUtf8().constData());
                delete object;
                qDeleteAll(items);
                return;
            }
            item->setParentItem(setup.view.contentItem());
            item->setY(y);
            y += item->height();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            all.append(ms);
            if (bubble->contentKind() == BubbleContent::Text)
                text.append(ms);
            items.append(item);
        }
        QCoreApplication::processEvents();
        memory = (residentMb() - before) / double(items.size());
        qDeleteAll(items);
        QCoreApplication::processEvents();
    }
    state.counters["bubbles"] = double(all.size());
    state.counters["median_ms"] = percentile(all, 0.5);
    state.counters["p95_ms"] = percentile(all, 0.95);
    state.counters["text_median_ms"] = percentile(text, 0.5);
    state.counters["text_p95_ms"] = percentile(text, 0.95);
    state.counters["memory_kb_per_bubble"] = memory * 1000;
    std::printf("bubbles: %lld created; all kinds median %.3f ms, p95 %.3f ms; text median %.3f ms, p95 %.3f ms; "
                "%.1f kB resident per bubble\n",
                static_cast<long long>(all.size()), percentile(all, 0.5), percentile(all, 0.95), percentile(text, 0.5),
                percentile(text, 0.95), memory * 1000);
}
BENCHMARK(BM_BubbleCreation)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU time the calling thread has used so far, in ns: what it spent running, whatever woke it.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void BM_TwentyStickers(benchmark::State &state)
{
    Setup setup;
    QQmlComponent component(setup.view.engine());
    component.setData(
        "import QtQuick\nimport Vesk.Chat.Stickers\nGrid { columns: 5; spacing: 4; property var files: []\n"
        "Repeater { model: 20; AnimatedStickerView { width: 120; height: 120; fileId: Number(503) } } }",
        QUrl("qrc:/bench/S.qml"));
    QObject *grid = component.create(setup.view.rootContext());
    if (!grid) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return;
    }
    qobject_cast<QQuickItem *>(grid)->setParentItem(setup.view.contentItem());
    // Let them load and start.
    QTest::qWait(1500);
    const int onUiBefore = StickerDecodePool::decodesOnUiThread();
    const int offBefore = StickerDecodePool::decodesOffUiThread();
    // Swap times, from whichever thread renders.
    std::mutex swapsLock;
    QList<qint64> swaps;
    QElapsedTimer clock;
    clock.start();
    bool rendersOnUiThread = false;
    QObject::connect(
        &setup.view, &QQuickWindow::frameSwapped, &setup.view,
        [&] {
            const std::lock_guard<std::mutex> lock(swapsLock);
            swaps.append(clock.nsecsElapsed());
            rendersOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        },
        Qt::DirectConnection);
    qint64 busyNs = 0;
    for (auto _ : state) {
        // The event loop as the app runs it: it sleeps while there is nothing to do.
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        const qint64 before = threadCpuNs();
        loop.exec();
        busyNs = threadCpuNs() - before;
    }
    QObject::disconnect(&setup.view, &QQuickWindow::frameSwapped, &setup.view, nullptr);
    QList<double> gaps;
    {
        const std::lock_guard<std::mutex> lock(swapsLock);
        for (qsizetype i = 1; i < swaps.size(); ++i)
            gaps.append(double(swaps[i] - swaps[i - 1]) / 1e6);
    }
    const int frames = int(gaps.size()) + 1;
    const double busyMs = double(busyNs) / 1e6;
    const double perFrame = frames > 1 ? busyMs / frames : 0;
    const double longestGap = gaps.isEmpty() ? 0 : percentile(gaps, 1.0);
    const int decoded = StickerDecodePool::decodesOffUiThread() - offBefore;
    const int onUi = StickerDecodePool::decodesOnUiThread() - onUiBefore;
    state.counters["frames"] = frames;
    state.counters["ui_busy_ms"] = busyMs;
    state.counters["ui_ms_per_frame"] = perFrame;
    state.counters["frame_gap_median_ms"] = percentile(gaps, 0.5);
    state.counters["frame_gap_max_ms"] = longestGap;
    state.counters["decodes_off_ui"] = decoded;
    state.counters["decodes_on_ui"] = onUi;
    std::printf(
        "20 stickers (%s, %s render loop): %d frames in 3 s (gap median %.1f ms, longest %.1f ms); UI thread busy "
        "%.0f ms, %.2f ms per frame; %d sticker frames decoded on workers, %d on the UI thread\n",
        qPrintable(QGuiApplication::platformName()), rendersOnUiThread ? "UI-thread" : "threaded", frames,
        percentile(gaps, 0.5), longestGap, busyMs, perFrame, decoded, onUi);
    delete grid;
}
BENCHMARK(BM_TwentyStickers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("bubbles_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
