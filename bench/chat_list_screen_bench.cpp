// The chat list screen with 2,000 chats of the scripted account, under Xvfb with the
// default renderer: the time from the model's first page to the list's first frame, and
// the frame times (QQuickWindow::frameSwapped intervals) while the whole list scrolls at a
// steady speed, without and with 1,000 updates a second arriving. Prints median and 95th
// percentile frame times. Re-runs itself under xvfb-run when no display is set.
//   chat_list_screen_bench [--quick] [benchmark flags]
// --quick scrolls at most kQuickFrames frames a pass instead of the whole list.
#include "bench_figures.h"
#include "bench_world.h"
#include "chats/chat_list_view_model.h"
#include "scripted_account.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <unistd.h>

namespace {

constexpr int kChats = 2000;
constexpr double kStepPx = 24; // per frame: a steady ~1,400 px/s at 60 frames a second
constexpr int kQuickFrames = 600;

struct Frames {
    QList<double> ms;
    double wallMs = 0;
    double uiCpuMs = 0; // CPU time of the UI thread over the pass
    double uiShare() const { return wallMs > 0 ? 100.0 * uiCpuMs / wallMs : 0; }
    double median() const { return at(0.5); }
    double p95() const { return at(0.95); }
    double at(double q) const
    {
        if (ms.isEmpty())
            return 0;
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(std::min<qsizetype>(sorted.size() - 1, qsizetype(q * double(sorted.size()))));
    }
};

QQuickView *g_view = nullptr;
QQuickItem *g_list = nullptr;
TdClient *g_client = nullptr;
QList<qint64> g_chatIds;
Frames g_plain;
Frames g_updating;
qint64 g_updatesSent = 0;
// Frames a pass scrolls at most; 0 scrolls the whole list.
int g_frameLimit = 0;

double uiThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QByteArray updateText(QRandomGenerator &rng, qint64 &order, qint64 &messageId, int clientId)
{
    const qint64 chatId = g_chatIds.at(rng.bounded(int(g_chatIds.size())));
    QJsonObject update;
    if (rng.bounded(2) == 0) {
        const QJsonObject message{{"@type", "message"},
                                  {"id", ++messageId},
                                  {"chat_id", chatId},
                                  {"sender_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", 500001}}},
                                  {"is_outgoing", false},
                                  {"date", 1710000000 + int(messageId % 100000)},
                                  {"content",
                                   QJsonObject{{"@type", "messageText"},
                                               {"text",
                                                QJsonObject{{"@type", "formattedText"},
                                                            {"text", QStringLiteral("update %1").arg(messageId)},
                                                            {"entities", QJsonArray{}}}}}}};
        update = {{"@type", "updateChatLastMessage"},
                  {"chat_id", chatId},
                  {"last_message", message},
                  {"positions",
                   QJsonArray{QJsonObject{{"@type", "chatPosition"},
                                          {"list", QJsonObject{{"@type", "chatListMain"}}},
                                          {"order", QString::number(++order)},
                                          {"is_pinned", false}}}}};
    } else {
        update = {{"@type", "updateChatReadInbox"},
                  {"chat_id", chatId},
                  {"last_read_inbox_message_id", messageId},
                  {"unread_count", rng.bounded(30)}};
    }
    update.insert("@client_id", clientId);
    return QJsonDocument(update).toJson(QJsonDocument::Compact);
}

// Scrolls from the top to the end by a fixed step each frame and records the intervals.
Frames scrollPass(bool withUpdates)
{
    Frames frames;
    auto *flick = g_list;
    const double origin = flick->property("originY").toDouble();
    flick->setProperty("contentY", origin);
    spin(100);
    QElapsedTimer clock;
    clock.start();
    double last = -1;
    bool done = false;
    QRandomGenerator rng(11);
    qint64 order = 9000000000000000000LL;
    qint64 messageId = 3 << 20;
    double sentUntilMs = 0;
    const int clientId = g_client->activeClientId();
    // The frame handler ends this loop at the end of the list. (processEvents() with a time
    // limit drops WaitForMoreEvents, and without one it does not wait: a loop on it would spin
    // the UI thread and inflate the frame times.)
    QEventLoop running;
    auto finish = [&] {
        done = true;
        QMetaObject::invokeMethod(&running, &QEventLoop::quit, Qt::QueuedConnection);
    };
    const auto connection = QObject::connect(g_view, &QQuickWindow::frameSwapped, g_view, [&] {
        if (done)
            return;
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (last >= 0)
            frames.ms << now - last;
        last = now;
        if (withUpdates) {
            // 1,000 updates a second, sent in the frame they fall due.
            QList<QByteArray> batch;
            for (; sentUntilMs < now; sentUntilMs += 1.0)
                batch << updateText(rng, order, messageId, clientId);
            g_updatesSent += batch.size();
            fakeTd().pushRawBatch(batch);
        }
        const double y = flick->property("contentY").toDouble();
        const double end = flick->property("contentHeight").toDouble() - flick->height() + origin;
        if (y >= end - 0.5 || (g_frameLimit > 0 && frames.ms.size() >= g_frameLimit)) {
            finish();
            return;
        }
        flick->setProperty("contentY", std::min(end, y + kStepPx));
        g_view->update();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &running, finish);
    limit.start(180000);
    const double cpu0 = uiThreadCpuMs();
    const double wall0 = double(clock.nsecsElapsed()) / 1e6;
    g_view->update();
    running.exec();
    frames.uiCpuMs = uiThreadCpuMs() - cpu0;
    frames.wallMs = double(clock.nsecsElapsed()) / 1e6 - wall0;
    QObject::disconnect(connection);
    return frames;
}

void ScrollWholeList(benchmark::State &state)
{
    for (auto _ : state) {
        g_plain = scrollPass(false);
        state.SetIterationTime(std::accumulate(g_plain.ms.cbegin(), g_plain.ms.cend(), 0.0) / 1000);
    }
}

void ScrollWholeListWhileUpdating(benchmark::State &state)
{
    for (auto _ : state) {
        g_updating = scrollPass(true);
        state.SetIterationTime(std::accumulate(g_updating.ms.cbegin(), g_updating.ms.cend(), 0.0) / 1000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("chat_list_screen_bench", argc, argv))
        return *status;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--quick") == 0) {
            g_frameLimit = kQuickFrames;
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
    }
    QGuiApplication app(argc, argv);
    ScriptedBenchAccount account(generatedWorld(kChats));
    g_client = &account.client;
    account.start(0);
    g_chatIds = account.fake.world().chatIds(QJsonObject{{"@type", "chatListMain"}});
    spin(200);

    ChatListViewModel model(&account.client);
    QQuickView view;
    g_view = &view;
    setUpBenchView(view, nullptr);
    view.resize(420, 800);
    QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chats/ChatListScreen.qml")));
    if (!componentReady(component))
        return 1;

    // The first page, then the screen's first frame over it.
    model.onAppear();
    while (model.count() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer firstFrame;
    firstFrame.start();
    auto *screen = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&model)}}));
    showBenchView(view, screen);
    const double firstFrameMs = double(firstFrame.nsecsElapsed()) / 1e6;

    // The rest of the account.
    QElapsedTimer loading;
    loading.start();
    while (model.count() < g_chatIds.size() && loading.elapsed() < 120000) {
        model.loadMore();
        spin(20);
    }
    spin(300);
    g_list = screen->findChild<QQuickItem *>(QStringLiteral("chatList"));
    if (!g_list) {
        std::fprintf(stderr, "no chat list in the screen\n");
        return 1;
    }

    benchmark::RegisterBenchmark("ScrollWholeList", ScrollWholeList)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("ScrollWholeListWhileUpdating", ScrollWholeListWhileUpdating)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%d chats loaded (%d rows); renderer: %s\n", int(g_chatIds.size()), model.count(),
                view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                    ? "software"
                    : "hardware (default scene graph)");
    std::printf("first page to the list's first frame: %.1f ms\n", firstFrameMs);
    std::printf("scrolling the whole list (%lld frames, %.0f px a frame): median %.2f ms, 95th percentile %.2f ms "
                "(goal: at most 16 ms)\n",
                static_cast<long long>(g_plain.ms.size()), kStepPx, g_plain.median(), g_plain.p95());
    std::printf("scrolling while 1,000 updates a second arrive (%lld frames, %lld updates): median %.2f ms, 95th "
                "percentile %.2f ms\n",
                static_cast<long long>(g_updating.ms.size()), static_cast<long long>(g_updatesSent),
                g_updating.median(), g_updating.p95());
    std::printf("UI thread CPU: %.0f ms over %.0f ms (%.1f %%) scrolling, %.0f ms over %.0f ms (%.1f %%) while "
                "updating\n",
                g_plain.uiCpuMs, g_plain.wallMs, g_plain.uiShare(), g_updating.uiCpuMs, g_updating.wallMs,
                g_updating.uiShare());
    delete screen;
    model.dispose();
    account.client.shutdown();
    return 0;
}
