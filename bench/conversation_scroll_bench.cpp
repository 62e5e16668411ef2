// The conversation screen over a chat of 20,000 messages of the scripted account, under
// Xvfb with the default renderer: the time from creating the screen to its first frame at
// the latest messages and at a focus message in the middle (the first open, which loads the
// screen's types, and the median of the opens after it), and the frame times
// (QQuickWindow::frameSwapped intervals) while the wheel scrolls back through 2,000
// messages with older pages loading as it goes. Prints median and 95th percentile frame
// times and the resident memory with the screen open and after the scroll, both counted
// from the shown window. Re-runs itself under xvfb-run when no display is set.
#include "bench_figures.h"
#include "bench_world.h"
#include "chat/conversation/chat_view_model.h"
#include "chat/conversation/transcript_model.h"
#include "chat/conversation/transcript_scroller.h"
#include "scripted_account.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QWheelEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <numeric>
#include <unistd.h>

namespace {

constexpr int kMessages = 20000;
constexpr int kScrollBack = 2000;
constexpr int kOpens = 6;
constexpr ulong kNotchMs = 40;
constexpr qint64 kMe = 100001;
constexpr qint64 kPeer = 100002;

struct Frames {
    QList<double> ms;
    double at(double q) const
    {
        if (ms.isEmpty())
            return 0;
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(std::min<qsizetype>(sorted.size() - 1, qsizetype(q * double(sorted.size()))));
    }
};

QJsonObject longChatWorld()
{
    return longPrivateChatWorld(kMe, kPeer, kMessages, {kPeer, kMe, kPeer},
                                QStringLiteral("A long talk that goes on and on, message"));
}

QQuickView *g_view = nullptr;
QQmlComponent *g_component = nullptr;
QList<qint64> g_ids;
// The first open of each kind (its types still to load) and the ones after it.
QList<double> g_firstFrameLatestMs;
QList<double> g_firstFrameFocusMs;
Frames g_scroll;
int g_scrolledMessages = 0;
double g_rssAfter = 0;
double g_rssOpen = 0;
int g_rowsAfter = 0;
int g_delegatesAfter = 0;

struct Screen {
    QQuickItem *item = nullptr;
    TranscriptScroller *scroller = nullptr;
};

// Creates a screen and runs until the first frame after it took its position.
Screen openScreen(qint64 focus, double *elapsedMs)
{
    QElapsedTimer clock;
    clock.start();
    QVariantMap props{{QStringLiteral("chatId"), kPeer},
                      {QStringLiteral("title"), QStringLiteral("Dana")},
                      {QStringLiteral("openAtLatest"), true}};
    if (focus)
        props.insert(QStringLiteral("focusMessageId"), focus);
    auto *item = qobject_cast<QQuickItem *>(g_component->createWithInitialProperties(props));
    g_view->setContent(QUrl(), nullptr, item);
    auto *scroller = item->property("scroller").value<TranscriptScroller *>();
    // Frames are reported queued from the render thread: the handler keeps its own state.
    auto framedFlag = std::make_shared<bool>(false);
    QPointer<TranscriptScroller> watched(scroller);
    const auto connection = QObject::connect(g_view, &QQuickWindow::frameSwapped, g_view, [framedFlag, watched] {
        if (watched && watched->positioned())
            *framedFlag = true;
    });
    const bool &framed = *framedFlag;
    while (!framed && clock.elapsed() < 60000) {
        g_view->update();
        QCoreApplication::processEvents();
    }
    QObject::disconnect(connection);
    *elapsedMs = double(clock.nsecsElapsed()) / 1e6;
    return {item, scroller};
}

void OpenAtLatest(benchmark::State &state)
{
    for (auto _ : state) {
        double ms = 0;
        Screen s = openScreen(0, &ms);
        g_firstFrameLatestMs << ms;
        state.SetIterationTime(ms / 1000);
        s.item->setParentItem(nullptr);
        s.item->deleteLater();
        // Outside an event loop deferred deletes wait for the next one: the old screen goes now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spin(100);
    }
}

void OpenAtFocusMessage(benchmark::State &state)
{
    for (auto _ : state) {
        double ms = 0;
        Screen s = openScreen(g_ids.at(kMessages / 2), &ms);
        g_firstFrameFocusMs << ms;
        state.SetIterationTime(ms / 1000);
        s.item->setParentItem(nullptr);
        s.item->deleteLater();
        // Outside an event loop deferred deletes wait for the next one: the old screen goes now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spin(100);
    }
}

// One wheel notch up each frame until the top of the screen is 2,000 messages back.
void ScrollBack(benchmark::State &state)
{
    for (auto _ : state) {
        double ignored = 0;
        Screen s = openScreen(0, &ignored);
        auto *list = s.item->property("transcriptView").value<QQuickItem *>();
        spin(200);
        g_rssOpen = residentMb();
        const qint64 startTop = s.scroller->firstVisibleMessageId();
        const int startIndex = int(g_ids.indexOf(startTop));
        const qint64 goal = g_ids.at(std::max(0, startIndex - kScrollBack));
        Frames frames;
        QElapsedTimer clock;
        clock.start();
        double last = -1;
        bool done = false;
        ulong notches = 0;
        const auto connection = QObject::connect(g_view, &QQuickWindow::frameSwapped, g_view, [&] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (last >= 0)
                frames.ms << now - last;
            last = now;
            const qint64 top = s.scroller->firstVisibleMessageId();
            if (top != 0 && top <= goal) {
                done = true;
                return;
            }
            const QPointF at(list->width() / 2, list->height() / 2);
            QWheelEvent wheel(list->mapToScene(at), list->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // As from the window system: the list's flick works out the wheel's speed from
            // event times and drops an event without one. Notches 40 ms apart, a quick spin
            // of the wheel, whatever the frames take: the same speed in every run.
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
        g_scroll = frames;
        spin(300);
        g_scrolledMessages = startIndex - int(g_ids.indexOf(s.scroller->firstVisibleMessageId()));
        g_rssAfter = residentMb();
        auto *transcript = s.item->property("transcript").value<TranscriptModel *>();
        g_rowsAfter = transcript->count();
        // Row delegates alive: the children of the list's content item.
        if (auto *content = list->property("contentItem").value<QQuickItem *>())
            g_delegatesAfter = int(content->childItems().size());
        state.SetIterationTime(std::accumulate(frames.ms.cbegin(), frames.ms.cend(), 0.0) / 1000);
        s.item->setParentItem(nullptr);
        s.item->deleteLater();
        // Outside an event loop deferred deletes wait for the next one: the old screen goes now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spin(100);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("conversation_scroll_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    ScriptedBenchAccount account(longChatWorld());
    for (const QJsonObject &m : account.fake.world().history(kPeer))
        g_ids << m.value(QStringLiteral("id")).toInteger();
    account.start(200);
    QQuickView view;
    setUpBenchView(view, &account.client);
    g_view = &view;
    view.resize(720, 900);
    view.show();
    QQmlComponent component(view.engine(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chat/Conversation/ConversationScreen.qml")));
    if (!componentReady(component))
        return 1;
    g_component = &component;
    spin(200);
    // With the window and its scene graph up: what the screen adds is measured from here.
    const double rssBefore = residentMb();

    benchmark::RegisterBenchmark("OpenAtLatest", OpenAtLatest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kOpens)
        ->UseManualTime();
    benchmark::RegisterBenchmark("OpenAtFocusMessage", OpenAtFocusMessage)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kOpens)
        ->UseManualTime();
    benchmark::RegisterBenchmark("ScrollBack2000", ScrollBack)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nchat of %d messages; renderer: %s\n", kMessages,
                view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                    ? "software"
                    : "hardware (default scene graph)");
    auto opens = [](const char *where, const QList<double> &ms) {
        if (ms.isEmpty())
            return;
        std::printf("first frame at %s: %.1f ms the first time, median %.1f ms of the %lld opens after it (goal: at "
                    "most 150 ms)\n",
                    where, ms.first(), percentile(ms.mid(1), 0.5), static_cast<long long>(ms.size() - 1));
    };
    opens("the latest messages", g_firstFrameLatestMs);
    opens("a focus message in the middle", g_firstFrameFocusMs);
    std::printf("scrolling back %d messages with pages loading (%lld frames): median %.2f ms, 95th percentile %.2f ms "
                "(goal: at most 16 ms)\n",
                g_scrolledMessages, static_cast<long long>(g_scroll.ms.size()), g_scroll.at(0.5), g_scroll.at(0.95));
    std::printf("resident memory: %.1f MB before opening, %.1f MB with the screen open at the latest messages, %.1f MB "
                "after the scroll (%d transcript rows, %d row delegates alive)\n",
                rssBefore, g_rssOpen, g_rssAfter, g_rowsAfter, g_delegatesAfter);
    account.client.shutdown();
    return 0;
}
