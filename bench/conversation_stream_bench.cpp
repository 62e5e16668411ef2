// A stream of incoming messages into the open conversation, in a window under Xvfb with the
// default (OpenGL) scene graph, over a scripted account of 2,000 chats. For 100 and 1,000
// messages a second (for 30 s each; VESK_STREAM_SECONDS shortens it) prints:
// - the UI thread's share of one core while the stream runs, and the whole process's;
// - the frame times while it runs, median and 95th percentile: from the UI thread's start of a
//   frame (QQuickWindow::afterAnimating, before the items are polished and synchronized) to the
//   swap of that frame (frameSwapped); and the intervals between swaps, which the display's
//   rate bounds from below (16.7 ms at 60 Hz);
// - how far the transcript was behind when the last message was sent, and when it caught up;
// - the time from the last message until the process's CPU is back at rest, from 100 ms CPU
//   samples: the second that follows averages within 5 % of a core of the share measured at
//   rest before the stream (the open screen's own idle cost); and the share in the 2 s after.
// Re-runs itself under xvfb-run when no display is set.
#include "bench_figures.h"
#include "bench_world.h"
#include "chat/conversation/chat_view_model.h"
#include "chat/conversation/transcript_model.h"
#include "chat/conversation/transcript_scroller.h"
#include "scripted_account.h"
#include "support/world/td_objects.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace {

constexpr int kChats = 2000;
constexpr int kHistory = 300;
constexpr qint64 kMe = 100001;
constexpr qint64 kPeer = 100002;
// A sample below this share of one core counts as idle.
constexpr double kIdleShare = 0.05;
constexpr int kSampleMs = 100;
constexpr int kIdleForMs = 1000;
constexpr int kAfterMs = 5000;

QJsonObject streamWorld()
{
    WorldBuilder::UserSpec me;
    me.id = kMe;
    me.firstName = QStringLiteral("Alex");
    WorldBuilder b(me);
    WorldBuilder::UserSpec peer;
    peer.id = kPeer;
    peer.firstName = QStringLiteral("Dana");
    b.addUser(peer);
    b.addPrivateChat(kPeer);
    b.addTextMessages(kPeer, kHistory, {kPeer, kMe}, QStringLiteral("Earlier talk, message"));
    for (int i = 1; i < kChats; ++i) {
        WorldBuilder::UserSpec u;
        u.id = 200000 + i;
        u.firstName = QStringLiteral("User %1").arg(i);
        b.addUser(u);
        WorldBuilder::ChatSetup s;
        s.unreadCount = i % 7 == 0 ? i % 13 : 0;
        s.muted = i % 11 == 0;
        s.archived = i % 17 == 0;
        const qint64 chat = b.addPrivateChat(u.id, s);
        b.addTextMessages(chat, 3, {u.id, kMe}, QStringLiteral("Message"));
    }
    return b.build();
}

double threadCpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double processCpuMs() { return threadCpuMs(CLOCK_PROCESS_CPUTIME_ID); }

struct Summary {
    double median = 0;
    double p95 = 0;
};

struct StreamFigures {
    int rate = 0;
    int sent = 0;
    double seconds = 0;
    double uiShare = 0;
    double processShare = 0;
    int frames = 0;
    Summary frameMs;
    Summary frameTimeMs;
    int behindAtEnd = 0;
    double caughtUpMs = -1;
    double idleAfterMs = -1;
    double shareAfterIdle = 0;
    double restShare = 0;
    int rows = 0;
};

struct Bench {
    QQuickView *view = nullptr;
    TdClient *client = nullptr;
    TranscriptModel *transcript = nullptr;
    ChatViewModel *chat = nullptr;
    clockid_t uiClock = CLOCK_THREAD_CPUTIME_ID;
    int streamSeconds = 30;
    int nextText = 0;
    StreamFigures slow;
    StreamFigures fast;
} g;

bool untilFrame(const std::function<bool()> &done, int limitMs)
{
    QEventLoop loop;
    bool reached = false;
    const auto c = QObject::connect(
        g.view, &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (done()) {
                reached = true;
                loop.quit();
            }
        },
        Qt::QueuedConnection);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    g.view->update();
    loop.exec();
    QObject::disconnect(c);
    return reached;
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 newestShownId() { return g.transcript->count() > 0 ? g.transcript->lastMessageIdAt(0) : 0; }

// The process's share of a core over this time, with the event loop running.
double restingShare(int ms)
{
    QElapsedTimer t;
    const double cpu0 = processCpuMs();
    t.start();
    idle(ms);
    return (processCpuMs() - cpu0) / double(t.elapsed());
}

StreamFigures stream(int rate)
{
    StreamFigures f;
    f.rate = rate;
    f.restShare = restingShare(2000);
    const int total = rate * g.streamSeconds;
    std::mutex lock;
    QList<double> frameTimes;
    // Each frame's start on the UI thread and its duration up to the swap.
    double frameStart = -1;
    QList<QPair<double, double>> frameDurations;
    QList<qint64> sentIds;
    sentIds.reserve(total);
    QElapsedTimer clock;
    clock.start();
    const auto c = QObject::connect(
        g.view, &QQuickWindow::frameSwapped, g.view,
        [&] {
            std::lock_guard l(lock);
            const double now = double(clock.nsecsElapsed()) / 1e6;
            frameTimes.append(now);
            if (frameStart >= 0)
                frameDurations.append({frameStart, now - frameStart});
            frameStart = -1;
        },
        Qt::DirectConnection);
    const auto started = QObject::connect(
        g.view, &QQuickWindow::afterAnimating, g.view,
        [&] {
            std::lock_guard l(lock);
            frameStart = double(clock.nsecsElapsed()) / 1e6;
        },
        Qt::DirectConnection);
    // The feeder ends this loop when it has sent the last message. (processEvents() with a time
    // limit drops WaitForMoreEvents, so calling it in a loop would spin the UI thread.)
    QEventLoop running;
    double wall0 = 0;
    double wall1 = 0;
    double ui0 = 0;
    double ui1 = 0;
    double cpu0 = 0;
    double cpu1 = 0;
    const int first = g.nextText;
    g.nextText += total;
    std::thread feeder([&] {
        FakeWorldControl &world = fakeTd().world();
        const QJsonObject sender = td::senderUser(kPeer);
        const auto start = std::chrono::steady_clock::now();
        wall0 = double(clock.nsecsElapsed()) / 1e6;
        ui0 = threadCpuMs(g.uiClock);
        cpu0 = processCpuMs();
        // A scripted server that cannot keep the pace stops at the end of the time all the same.
        const auto end = start + std::chrono::seconds(g.streamSeconds);
        for (int n = 0; n < total && std::chrono::steady_clock::now() < end; ++n) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(n) * 1000000 / rate));
            const QJsonObject content
                = td::textContent(td::formattedText(QStringLiteral("Streamed message number %1").arg(first + n)));
            const QJsonObject message = world.pushIncomingMessage(kPeer, sender, content);
            std::lock_guard l(lock);
            sentIds << message.value(QStringLiteral("id")).toInteger();
        }
        wall1 = double(clock.nsecsElapsed()) / 1e6;
        ui1 = threadCpuMs(g.uiClock);
        cpu1 = processCpuMs();
        QMetaObject::invokeMethod(&running, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The UI thread runs its loop while the feeder sends; at the end, how far behind it is.
    running.exec();
    feeder.join();
    const qint64 lastSent = sentIds.isEmpty() ? 0 : sentIds.last();
    {
        const qint64 shown = newestShownId();
        f.behindAtEnd = int(std::count_if(sentIds.cbegin(), sentIds.cend(), [&](qint64 id) { return id > shown; }));
    }
    // CPU samples after the last message: idle once a whole second of samples stays low.
    QList<QPair<double, double>> samples; // end of the sample (ms after the last message), share of a core
    double prev = processCpuMs();
    QElapsedTimer after;
    after.start();
    QEventLoop loop;
    QTimer sampler;
    sampler.setInterval(kSampleMs);
    double lastAt = 0;
    QObject::connect(&sampler, &QTimer::timeout, &loop, [&] {
        const double now = double(after.nsecsElapsed()) / 1e6;
        const double cpu = processCpuMs();
        samples.append({now, (cpu - prev) / (now - lastAt)});
        prev = cpu;
        lastAt = now;
        if (f.caughtUpMs < 0 && newestShownId() >= lastSent)
            f.caughtUpMs = now;
        if (now >= kAfterMs)
            loop.quit();
    });
    sampler.start();
    loop.exec();
    QObject::disconnect(c);
    QObject::disconnect(started);
    if (qEnvironmentVariableIsSet("VESK_STREAM_TRACE")) {
        for (const auto &[at, share] : std::as_const(samples))
            std::fprintf(stderr, "after %.0f ms: %.1f %%\n", at, share * 100);
    }
    // At rest from a sample on when the second that starts there averages within 5 % of a core
    // of the resting share (which includes whatever the screen draws at rest, e.g. a blink).
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const double from = i == 0 ? 0 : samples.at(i - 1).first;
        double sum = 0;
        int n = 0;
        qsizetype j = i;
        for (; j < samples.size() && samples.at(j).first - from <= kIdleForMs; ++j, ++n)
            sum += samples.at(j).second;
        if (j == samples.size() || n == 0 || sum / n > f.restShare + kIdleShare)
            continue;
        f.idleAfterMs = from;
        double cpu = 0;
        int m = 0;
        for (qsizetype k = i; k < samples.size() && samples.at(k).first - from <= 2000; ++k, ++m)
            cpu += samples.at(k).second;
        f.shareAfterIdle = m > 0 ? cpu / m : 0;
        break;
    }
    f.sent = int(sentIds.size());
    f.seconds = (wall1 - wall0) / 1e3;
    f.uiShare = (ui1 - ui0) / (wall1 - wall0);
    f.processShare = (cpu1 - cpu0) / (wall1 - wall0);
    QList<double> intervals;
    double previous = -1;
    for (double at : std::as_const(frameTimes)) {
        if (at < wall0 || at > wall1)
            continue;
        if (previous >= 0)
            intervals << at - previous;
        previous = at;
        ++f.frames;
    }
    f.frameMs = {percentile(intervals, 0.5), percentile(intervals, 0.95)};
    QList<double> durations;
    for (const auto &[start, ms] : std::as_const(frameDurations)) {
        if (start >= wall0 && start <= wall1)
            durations << ms;
    }
    f.frameTimeMs = {percentile(durations, 0.5), percentile(durations, 0.95)};
    f.rows = g.transcript->count();
    return f;
}

void print(const StreamFigures &f, double uiGoal);

void Stream100(benchmark::State &state)
{
    for (auto _ : state) {
        g.slow = stream(100);
        print(g.slow, 10);
        state.SetIterationTime(g.slow.seconds);
    }
}

void Stream1000(benchmark::State &state)
{
    for (auto _ : state) {
        g.fast = stream(1000);
        print(g.fast, 50);
        state.SetIterationTime(g.fast.seconds);
    }
}

void print(const StreamFigures &f, double uiGoal)
{
    std::printf("%d messages/s for %.1f s (%d of %d sent, %d rows at the end): UI thread %.1f %% of a core (goal at "
                "most %.0f %%), process %.1f %%; %d frames, frame time median %.2f ms, p95 %.2f ms (goal at most "
                "16 ms), interval median %.2f ms, p95 %.2f ms; %d messages behind at the last send, ",
                f.rate, f.seconds, f.sent, f.rate * g.streamSeconds, f.rows, f.uiShare * 100, uiGoal,
                f.processShare * 100, f.frames, f.frameTimeMs.median, f.frameTimeMs.p95, f.frameMs.median,
                f.frameMs.p95, f.behindAtEnd);
    if (f.caughtUpMs >= 0)
        std::printf("caught up within %.0f ms; ", f.caughtUpMs);
    else
        std::printf("not caught up within %d ms; ", kAfterMs);
    if (f.idleAfterMs >= 0)
        std::printf("CPU back at rest %.0f ms after the last message (goal at most 1000 ms), then %.2f %% of a core "
                    "(%.2f %% at rest before the stream)\n",
                    f.idleAfterMs, f.shareAfterIdle * 100, f.restShare * 100);
    else
        std::printf("CPU not back at rest (%.2f %% of a core) within %d ms after the last message\n", f.restShare * 100,
                    kAfterMs);
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("conversation_stream_bench", argc, argv))
        return *status;
    if (const int seconds = qEnvironmentVariableIntValue("VESK_STREAM_SECONDS"); seconds > 0)
        g.streamSeconds = seconds;
    QGuiApplication app(argc, argv);
    pthread_getcpuclockid(pthread_self(), &g.uiClock);
    ScriptedBenchAccount account(streamWorld());
    g.client = &account.client;
    account.start(0);
    idle(200);
    QQuickView view;
    setUpBenchView(view, &account.client);
    g.view = &view;
    view.resize(720, 900);
    view.show();
    QQmlComponent component(view.engine(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chat/Conversation/ConversationScreen.qml")));
    if (!componentReady(component))
        return 1;
    const QVariantMap props{{QStringLiteral("chatId"), kPeer},
                            {QStringLiteral("title"), QStringLiteral("Dana")},
                            {QStringLiteral("openAtLatest"), true}};
    auto *screen = qobject_cast<QQuickItem *>(component.createWithInitialProperties(props));
    view.setContent(QUrl(), nullptr, screen);
    g.transcript = screen->property("transcript").value<TranscriptModel *>();
    auto *scroller = screen->property("scroller").value<TranscriptScroller *>();
    if (!untilFrame([&] { return scroller->positioned(); }, 60000)) {
        std::fprintf(stderr, "the screen did not take its place\n");
        return 1;
    }
    g.chat = screen->property("chat").value<ChatViewModel *>();
    idle(1000);

    benchmark::RegisterBenchmark("IncomingStream/100PerSecond", Stream100)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("IncomingStream/1000PerSecond", Stream1000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%d chats, the open one with %d messages before the stream; renderer: %s\n", kChats, kHistory,
                view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                    ? "software"
                    : "hardware (default scene graph)");
    screen->setParentItem(nullptr);
    delete screen;
    account.client.shutdown();
    return 0;
}
