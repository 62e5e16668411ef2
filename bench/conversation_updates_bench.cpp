// Live updates into an open conversation screen over a chat of 20,000 messages of the
// scripted account, under Xvfb. Prints:
// - the UI thread's CPU time per reaction-count change of a message on screen, from the
//   update's arrival to the frame that shows it (median and 95th percentile), with the screen
//   open at the latest messages and again once the whole chat is loaded; an empty frame's
//   cost beside it;
// - while 1,000 updates a second (reaction counts and edits of recent messages) stream in
//   for a few seconds: the UI thread's share of the time, the frame intervals
//   (QQuickWindow::frameSwapped) and the UI thread's CPU time per frame (median, 95th
//   percentile), and how long after the last update the screen had caught up;
// - the resident memory before opening, with the screen open, and with all 20,000 messages
//   loaded.
// Re-runs itself under xvfb-run when no display is set.
#include "bench_figures.h"
#include "bench_world.h"
#include "chat/bubbles/message_bubble_model.h"
#include "chat/conversation/chat_view_model.h"
#include "chat/conversation/transcript_model.h"
#include "chat/conversation/transcript_scroller.h"
#include "scripted_account.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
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

constexpr int kMessages = 20000;
constexpr int kReactionUpdates = 200;
constexpr int kBurstPerSecond = 1000;
constexpr int kBurstSeconds = 4;
// The burst touches the newest messages, some on screen and some just above it.
constexpr int kBurstSpread = 60;
constexpr qint64 kMe = 100001;
constexpr qint64 kPeer = 100002;

QJsonObject longChatWorld()
{
    return longPrivateChatWorld(kMe, kPeer, kMessages, {kPeer, kMe, kPeer},
                                QStringLiteral("A long talk that goes on and on, message"));
}

// Nanoseconds on the given CPU clock, so only CPU time counts, not waiting. A difference of two
// readings is the cost of what lies between. With g.uiClock it can be read from any thread of the
// process and still gives the UI thread's time.
double cpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The update carries the whole interaction info with an absolute total rather than an increment.
// That lets a caller wait for exactly the count it sent. The single reaction in it is the one
// shownReactionCount() reads back.
QByteArray reactionUpdate(int clientId, qint64 messageId, int count)
{
    const QJsonObject reaction{{"@type", "messageReaction"},
                               {"type", QJsonObject{{"@type", "reactionTypeEmoji"}, {"emoji", QStringLiteral("👍")}}},
                               {"total_count", count},
                               {"is_chosen", false},
                               {"used_sender_id", QJsonValue()},
                               {"recent_sender_ids", QJsonArray{}}};
    const QJsonObject info{{"@type", "messageInteractionInfo"},
                           {"view_count", 0},
                           {"forward_count", 0},
                           {"reactions",
                            QJsonObject{{"@type", "messageReactions"},
                                        {"reactions", QJsonArray{reaction}},
                                        {"are_tags", false},
                                        {"paid_reactors", QJsonArray{}},
                                        {"can_get_added_reactions", false}}}};
    const QJsonObject update{{"@type", "updateMessageInteractionInfo"},
                             {"chat_id", kPeer},
                             {"message_id", messageId},
                             {"interaction_info", info},
                             {"@client_id", clientId}};
    return QJsonDocument(update).toJson(QJsonDocument::Compact);
}

// Changes the edit date alone and carries no new text. n keeps the dates of one burst apart: n = 3
// gives 1710000003.
QByteArray editUpdate(int clientId, qint64 messageId, int n)
{
    const QJsonObject update{{"@type", "updateMessageEdited"},
                             {"chat_id", kPeer},
                             {"message_id", messageId},
                             {"edit_date", 1710000000 + n},
                             {"@client_id", clientId}};
    return QJsonDocument(update).toJson(QJsonDocument::Compact);
}

struct Summary {
    double median = 0;
    double p95 = 0;
};

Summary summary(const QList<double> &values) { return {percentile(values, 0.5), percentile(values, 0.95)}; }

// CPU time in microseconds, latency in wall-clock milliseconds. The two differ by the time the UI
// thread sleeps or waits for the swap.
struct ReactionFigures {
    Summary cpuUs;
    Summary latencyMs;
    int rows = 0;
};

// uiShare is a fraction of one core (0.1 prints as 10.0 %). frameMs holds the intervals between
// swaps, frameCpuMs the UI thread's CPU time between the same swaps.
struct BurstFigures {
    int sent = 0;
    double seconds = 0;
    double uiShare = 0;
    Summary frameMs;
    Summary frameCpuMs;
    int frames = 0;
    double catchUpMs = 0;
    int rows = 0;
};

// Shared state of main() and the benchmark functions, which receive nothing but a
// benchmark::State. main() fills the pointers before the benchmarks run; the figures are printed
// after them. A benchmark left out by a filter leaves its figures at zero.
struct Bench {
    QQuickView *view = nullptr;
    TdClient *client = nullptr;
    QQuickItem *screen = nullptr;
    TranscriptModel *transcript = nullptr;
    ChatViewModel *chat = nullptr;
    QList<qint64> ids;
    // The default would mean the calling thread's own clock. main() replaces it with the UI
    // thread's clock id, so that the feeder and the render thread read the UI thread's time and
    // not their own.
    clockid_t uiClock = CLOCK_THREAD_CPUTIME_ID;
    // Rises through all reaction measurements, so that a measured change asks for a count the
    // message does not show yet. A repeated count would let the wait end at the first frame,
    // before the update was handled.
    int nextCount = 1;
    double emptyFrameUs = 0;
    double chatChangedUs = 0;
    ReactionFigures reactionWindow;
    ReactionFigures reactionWhole;
    BurstFigures burstWindow;
    BurstFigures burstWhole;
    double rssBefore = 0;
    double rssOpen = 0;
    double rssWhole = 0;
} g;

// Runs the event loop (sleeping while idle) until the condition holds at a swapped frame.
bool untilFrame(const std::function<bool()> &done, int limitMs = 5000)
{
    // The connection is queued to an object of the UI thread, so the condition runs there and may
    // read the models, even where the swap is signalled from the render thread.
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
    // The limit ends the wait with false. The loop is the timer's context, so a timer that
    // outlives an early return has nothing left to call.
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    // Asks for one frame, so that a condition that already holds is noticed on a still screen.
    // Further frames have to come from changes in the scene.
    g.view->update();
    loop.exec();
    QObject::disconnect(c);
    return reached;
}

// Waits with the event loop running, so that queued updates, timers and frames are worked off in
// the meantime; a plain sleep would hold them up.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The count on the first reaction chip of the message's bubble; -1 without one.
int shownReactionCount(qint64 messageId)
{
    const int row = g.transcript->rowOfMessage(messageId);
    if (row < 0)
        return -1;
    // The row's bubble comes out of the model as a plain QObject. The cast gives null for anything
    // that is not a message bubble, which counts as having no chip.
    auto *bubble = qobject_cast<MessageBubbleModel *>(
        g.transcript->data(g.transcript->index(row), TranscriptModel::BubbleRole).value<QObject *>());
    if (!bubble || bubble->reactions().isEmpty())
        return -1;
    return bubble->reactions().first().value<BubbleReactionItem>().count;
}

ReactionFigures measureReactions()
{
    ReactionFigures f;
    QList<double> cpu;
    QList<double> latency;
    // The ids are sorted ascending, so these are the five newest messages: of 20,000 ids, those at
    // 19995 to 19999.
    const QList<qint64> onScreen = g.ids.mid(g.ids.size() - 5);
    // The first change of each message adds its chip: not counted.
    for (qint64 id : onScreen) {
        const int count = g.nextCount++;
        fakeTd().pushRaw(reactionUpdate(g.client->activeClientId(), id, count));
        untilFrame([&] { return shownReactionCount(id) == count; });
    }
    // Lets work left over from adding the chips run out, so that it is not charged to the first
    // measured change.
    idle(200);
    for (int n = 0; n < kReactionUpdates; ++n) {
        // Takes the five messages in turn, so the 200 updates change each of them 40 times.
        const qint64 id = onScreen.at(n % onScreen.size());
        const int count = g.nextCount++;
        // The update's text is the scripted server's work, made before the clock starts.
        const QByteArray update = reactionUpdate(g.client->activeClientId(), id, count);
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuNs(g.uiClock);
        fakeTd().pushRaw(update);
        // A change that is not shown in time is reported but stays in the figures, with a latency
        // of about the 5,000 ms limit.
        if (!untilFrame([&] { return shownReactionCount(id) == count; }))
            std::fprintf(stderr, "reaction %d of message %lld was not shown\n", count, static_cast<long long>(id));
        // Includes the frame that untilFrame() requests and its own checks, not just the handling
        // of the update. printReaction() therefore sets the median against the cost of an empty
        // frame.
        cpu << (cpuNs(g.uiClock) - cpu0) / 1e3;
        latency << double(wall.nsecsElapsed()) / 1e6;
    }
    f.cpuUs = summary(cpu);
    f.latencyMs = summary(latency);
    f.rows = g.chat->messages()->count();
    return f;
}

// Feeds prepared updates from a second thread while the UI thread runs its loop, then works out
// the figures from the frames swapped during the feeding.
BurstFigures measureBurst()
{
    BurstFigures f;
    const int clientId = g.client->activeClientId();
    // The fixed seed gives every burst the same sequence of messages, kinds and counts, so the
    // latest window and the whole chat are measured under the same load.
    QRandomGenerator rng(7);
    QList<QByteArray> texts;
    const int total = kBurstPerSecond * kBurstSeconds;
    for (int n = 0; n < total; ++n) {
        // bounded(60) gives 0 to 59, which with 20,000 ids picks the indexes 19999 down to 19940.
        const qint64 id = g.ids.at(g.ids.size() - 1 - int(rng.bounded(kBurstSpread)));
        // Nine in ten are reaction counts between 1 and 500, the rest edits. All texts are built
        // before the clock starts, so the feeder only has to hand them over.
        texts << (rng.bounded(10) < 9 ? reactionUpdate(clientId, id, int(1 + rng.bounded(500)))
                                      : editUpdate(clientId, id, n));
    }
    // The time of the swap in milliseconds since the clock started, and the UI thread's total CPU
    // time so far. Only differences between two frames mean anything.
    struct Frame {
        double at;
        double cpu;
    };
    std::mutex frameLock;
    QList<Frame> frames;
    // Room for one frame per update, so that the list need not grow, under the lock, while frames
    // are being timed.
    frames.reserve(total);
    QElapsedTimer clock;
    clock.start();
    const clockid_t uiClock = g.uiClock;
    // frameSwapped comes from the render thread: note its time and the UI thread's CPU time there.
    const auto c = QObject::connect(
        g.view, &QQuickWindow::frameSwapped, g.view,
        [&] {
            std::lock_guard lock(frameLock);
            frames.append({double(clock.nsecsElapsed()) / 1e6, cpuNs(uiClock) / 1e6});
        },
        Qt::DirectConnection);
    // The feeder notes the window it fed in and the UI thread's CPU time at both ends, so
    // that a UI thread that falls behind does not stretch the window.
    double wall0 = 0;
    double wall1 = 0;
    double cpu0 = 0;
    double cpu1 = 0;
    // An update type of the bench's own, addressed to the same client as the burst so that it
    // arrives through the same subscription mechanism.
    const QByteArray marker = QJsonDocument(QJsonObject{{"@type", "updateBenchMarker"}, {"@client_id", clientId}})
                                  .toJson(QJsonDocument::Compact);
    std::thread feeder([&] {
        const auto start = std::chrono::steady_clock::now();
        wall0 = double(clock.nsecsElapsed()) / 1e6;
        cpu0 = cpuNs(uiClock) / 1e6;
        for (int n = 0; n < total; ++n) {
            // Each send is due at a fixed offset from the start: number 250 at 250 ms. A late send
            // does not delay those after it; they follow at once until the pace is regained.
            std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(n) * 1000000 / kBurstPerSecond));
            fakeTd().pushRaw(texts.at(n));
        }
        // The end of the window is noted before the marker goes out, so handling the marker is not
        // part of the measured share.
        wall1 = double(clock.nsecsElapsed()) / 1e6;
        cpu1 = cpuNs(uiClock) / 1e6;
        fakeTd().pushRaw(marker);
    });
    // Caught up: the marker queued after the last update has come through and a frame followed.
    double markedAt = 0;
    const int subscription = g.client->updates().subscribe(
        nullptr, {"updateBenchMarker"}, [&](const QJsonObject &) { markedAt = double(clock.nsecsElapsed()) / 1e6; });
    untilFrame([&] { return markedAt > 0; }, 900000);
    // The feeder writes the wall and CPU times without a lock. They may be read only after the
    // join.
    feeder.join();
    // This callback and the frame handler below capture locals of this function by reference, so
    // both must be detached before it returns.
    g.client->updates().unsubscribe(subscription);
    QObject::disconnect(c);
    // Runs from the last send to the marker's arrival at the subscriber; the frame that follows is
    // waited for but not included.
    f.catchUpMs = markedAt - wall1;
    f.sent = total;
    f.seconds = (wall1 - wall0) / 1e3;
    // Milliseconds over milliseconds: 400 ms of CPU time in a 4,000 ms window gives 0.1.
    f.uiShare = (cpu1 - cpu0) / (wall1 - wall0);
    QList<double> intervals;
    QList<double> frameCpu;
    QList<Frame> fed;
    for (const Frame &frame : std::as_const(frames)) {
        // Frames swapped before the first send or during the catching up are left out, as they
        // would distort the intervals.
        if (frame.at >= wall0 && frame.at <= wall1)
            fed << frame;
    }
    // Works on neighbouring pairs, so n frames give n - 1 intervals and fewer than two give none;
    // printBurst() then prints the frame count alone.
    for (qsizetype i = 1; i < fed.size(); ++i) {
        intervals << fed.at(i).at - fed.at(i - 1).at;
        frameCpu << fed.at(i).cpu - fed.at(i - 1).cpu;
    }
    f.frames = int(fed.size());
    f.frameMs = summary(intervals);
    f.frameCpuMs = summary(frameCpu);
    f.rows = g.chat->messages()->count();
    idle(300);
    return f;
}

void ReactionLatestWindow(benchmark::State &state)
{
    for (auto _ : state) {
        g.reactionWindow = measureReactions();
        // Manual time is given in seconds. The benchmark thus reports the median cost of one
        // update, 850 us as 0.00085, and not the length of the whole run.
        state.SetIterationTime(g.reactionWindow.cpuUs.median / 1e6);
    }
}

void BurstLatestWindow(benchmark::State &state)
{
    for (auto _ : state) {
        g.burstWindow = measureBurst();
        state.SetIterationTime(g.burstWindow.seconds);
    }
}

// Pages back until no older messages remain. This changes the open screen for good, so the
// latest-window benchmarks must run before it and the whole-chat ones after it.
void LoadWholeChat(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        while (g.chat->hasMoreOlder()) {
            bool done = false;
            // The coroutine reads its captures through the lambda object, so the lambda is kept in
            // a variable that lives until the page is done; a temporary would be gone after the
            // first suspension.
            auto page = [&]() -> QCoro::Task<> {
                co_await g.chat->loadOlder();
                done = true;
            };
            auto running = page();
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        // Memory is read only after a frame with the last page and a short rest. Both are part of
        // the time reported for the load.
        untilFrame([] { return true; });
        idle(500);
        g.rssWhole = residentMb();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void ReactionWholeChat(benchmark::State &state)
{
    for (auto _ : state) {
        g.reactionWhole = measureReactions();
        state.SetIterationTime(g.reactionWhole.cpuUs.median / 1e6);
    }
}

void BurstWholeChat(benchmark::State &state)
{
    for (auto _ : state) {
        g.burstWhole = measureBurst();
        state.SetIterationTime(g.burstWhole.seconds);
    }
}

void printReaction(const char *where, const ReactionFigures &f)
{
    // The part beyond an empty frame is cut off at zero: with an empty frame of 300 us, a median
    // of 900 gives 600 and one of 250 gives 0.
    std::printf("reaction count change, %s (%d rows): UI thread %.0f us median (%.0f us beyond an empty frame), %.0f "
                "us p95 per update; shown after %.2f ms median\n",
                where, f.rows, f.cpuUs.median, std::max(0.0, f.cpuUs.median - g.emptyFrameUs), f.cpuUs.p95,
                f.latencyMs.median);
}

void printBurst(const char *where, const BurstFigures &f)
{
    std::printf("%d updates/s for %.1f s, %s (%d rows): UI thread share %.1f %% (goal at most 10 %%); ",
                kBurstPerSecond, f.seconds, where, f.rows, f.uiShare * 100);
    if (f.frames < 2)
        std::printf("%d frames in it", f.frames);
    else
        std::printf("%d frames in it, interval median %.2f ms, p95 %.2f ms (goal at most 16 ms); UI thread per frame "
                    "median %.2f ms, p95 %.2f ms",
                    f.frames, f.frameMs.median, f.frameMs.p95, f.frameCpuMs.median, f.frameCpuMs.p95);
    std::printf("; the screen caught up %.0f ms after the last update\n", f.catchUpMs);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QGuiApplication, which needs a display to start. When a status is returned,
    // this process has nothing left to do but pass it on.
    if (const std::optional<int> status = rerunUnderXvfb("conversation_updates_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    // Must be called on this thread, which becomes the UI thread, as it takes the clock of the
    // calling thread.
    pthread_getcpuclockid(pthread_self(), &g.uiClock);
    ScriptedBenchAccount account(longChatWorld());
    g.client = &account.client;
    for (const QJsonObject &m : account.fake.world().history(kPeer))
        g.ids << m.value(QStringLiteral("id")).toInteger();
    // The measurements take the newest messages from the end of the list, which relies on ids
    // rising with age order.
    std::sort(g.ids.begin(), g.ids.end());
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
    idle(200);
    // Taken with the engine running and the component loaded but no screen created, so the
    // difference to rssOpen is the cost of the open screen.
    g.rssBefore = residentMb();
    const QVariantMap props{{QStringLiteral("chatId"), kPeer},
                            {QStringLiteral("title"), QStringLiteral("Dana")},
                            {QStringLiteral("openAtLatest"), true}};
    g.screen = qobject_cast<QQuickItem *>(component.createWithInitialProperties(props));
    view.setContent(QUrl(), nullptr, g.screen);
    g.transcript = g.screen->property("transcript").value<TranscriptModel *>();
    auto *scroller = g.screen->property("scroller").value<TranscriptScroller *>();
    // The measured messages are at the latest end, so nothing may be timed until the scroller has
    // placed the transcript there.
    if (!untilFrame([&] { return scroller->positioned(); }, 60000)) {
        std::fprintf(stderr, "the screen did not take its place\n");
        return 1;
    }
    g.chat = g.screen->property("chat").value<ChatViewModel *>();
    idle(500);
    g.rssOpen = residentMb();
    {
        // An empty frame, for scale.
        QList<double> cpu;
        for (int i = 0; i < 50; ++i) {
            const double cpu0 = cpuNs(g.uiClock);
            untilFrame([] { return true; });
            cpu << (cpuNs(g.uiClock) - cpu0) / 1e3;
        }
        g.emptyFrameUs = percentile(cpu, 0.5);
        // The chat model's catch-all change signal, as each update emits it, and a frame.
        cpu.clear();
        for (int i = 0; i < 50; ++i) {
            const double cpu0 = cpuNs(g.uiClock);
            // Emitted by hand without any change of data, which isolates the cost of whatever is
            // connected to the signal.
            emit g.chat->changed();
            untilFrame([] { return true; });
            cpu << (cpuNs(g.uiClock) - cpu0) / 1e3;
        }
        g.chatChangedUs = percentile(cpu, 0.5);
    }

    // Benchmarks run in the order they are registered, and these share one screen, so the order is
    // part of the measurement. One iteration each, because every function already gathers its own
    // samples.
    benchmark::RegisterBenchmark("ReactionUpdate/latestWindow", ReactionLatestWindow)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Burst1000PerSecond/latestWindow", BurstLatestWindow)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("LoadWholeChat", LoadWholeChat)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("ReactionUpdate/wholeChat", ReactionWholeChat)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Burst1000PerSecond/wholeChat", BurstWholeChat)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nchat of %d messages; renderer: %s; an empty frame costs the UI thread %.0f us, the chat model's "
                "changed signal and a frame %.0f us\n",
                kMessages,
                view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                    ? "software"
                    : "hardware (default scene graph)",
                g.emptyFrameUs, g.chatChangedUs);
    printReaction("latest window", g.reactionWindow);
    printReaction("whole chat loaded", g.reactionWhole);
    printBurst("latest window", g.burstWindow);
    printBurst("whole chat loaded", g.burstWhole);
    std::printf("resident memory: %.1f MB before opening, %.1f MB with the screen open at the latest messages, %.1f MB "
                "with all %d messages loaded\n",
                g.rssBefore, g.rssOpen, g.rssWhole, g.chat->messages()->count());
    // The view did not create the screen, so it is taken out of the scene and deleted here, after
    // the last use of g.chat above and before the client shuts down.
    g.screen->setParentItem(nullptr);
    delete g.screen;
    account.client.shutdown();
    return 0;
}
