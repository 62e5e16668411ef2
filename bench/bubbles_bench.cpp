// Builds 1,000 bubbles of mixed kinds offscreen, one delegate at a time as a list view makes
// them, and prints the creation time per bubble (median, 95th percentile, text bubbles
// apart) and the memory per bubble; then plays 20 animated stickers at once and prints the
// UI thread's busy time per frame and where the sticker frames were decoded.
#include "bubble_fixtures.h"
#include "chat/stickers/sticker_decode_pool.h"
#include "platform/preferences.h"
#include "theme/theme_controller.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>

namespace {

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5))];
}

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
    component.setData("import QtQuick\nimport Vesk.Chat.Bubbles\nMessageBubble { width: 720 }", QUrl("qrc:/bench/B.qml"));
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
            if (bubble->kind() == u"text")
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

// Busy time of the UI thread: from each wake-up of its event loop to the next wait.
class BusyMeter : public QObject {
public:
    explicit BusyMeter(QAbstractEventDispatcher *dispatcher)
    {
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
            if (!m_running)
                m_clock.start(), m_running = true;
        });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_running)
                m_busyNs += m_clock.nsecsElapsed(), m_running = false;
        });
    }
    qint64 busyNs() const { return m_busyNs; }

private:
    QElapsedTimer m_clock;
    bool m_running = false;
    qint64 m_busyNs = 0;
};

void BM_TwentyStickers(benchmark::State &state)
{
    Setup setup;
    QQmlComponent component(setup.view.engine());
    component.setData("import QtQuick\nimport Vesk.Chat.Stickers\nGrid { columns: 5; spacing: 4; property var files: []\n"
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
    int frames = 0;
    QObject::connect(&setup.view, &QQuickWindow::frameSwapped, &setup.view, [&] { ++frames; });
    BusyMeter meter(QAbstractEventDispatcher::instance());
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double busyMs = double(meter.busyNs()) / 1e6;
    const int decoded = StickerDecodePool::decodesOffUiThread() - offBefore;
    state.counters["frames"] = frames;
    state.counters["ui_ms_per_frame"] = frames ? busyMs / frames : 0;
    state.counters["decodes_off_ui"] = decoded;
    state.counters["decodes_on_ui"] = StickerDecodePool::decodesOnUiThread() - onUiBefore;
    std::printf("20 stickers: %d frames in 3 s, UI thread busy %.2f ms per frame, %d sticker frames decoded on workers, "
                "%d on the UI thread\n",
                frames, frames ? busyMs / frames : 0.0, decoded, StickerDecodePool::decodesOnUiThread() - onUiBefore);
    delete grid;
}
BENCHMARK(BM_TwentyStickers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
