// Typing in the composer of the conversation screen with a chat of 20,000 messages of the
// scripted account open, under Xvfb: the UI-thread time of each keystroke, from the key
// press sent to the window until the posted events it caused are handled (the field's
// document, the composer's model, the draft and every QML binding they wake), with a frame
// shown between keystrokes as when a person types. Letters are typed, then half of them
// erased with Backspace. Prints the median, the 95th percentile and the worst keystroke,
// and how many times the chat model signalled a change per keystroke. Re-runs itself under
// xvfb-run when no display is set. Also the time from each key's arrival at the window to the
// swap of the first frame drawn after it (the frame that shows the keystroke), as the
// render loop reports it.
#include "bench_figures.h"
#include "bench_world.h"
#include "chat/conversation/chat_view_model.h"
#include "chat/conversation/transcript_scroller.h"
#include "scripted_account.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kMessages = 20000;
constexpr qint64 kMe = 100001;
constexpr qint64 kPeer = 100002;
const QString kTyped
    = QStringLiteral("See you at the station at half past nine, and bring the map we talked about yesterday evening");

QJsonObject longChatWorld()
{
    return longPrivateChatWorld(kMe, kPeer, kMessages, {kPeer, kMe, kPeer},
                                QStringLiteral("A long talk that goes on and on, message"));
}

QQuickView *g_view = nullptr;
QQmlComponent *g_component = nullptr;
QList<double> g_typingMs;
QList<double> g_erasingMs;
QList<double> g_keyToFrameMs;
int g_framesMissing = 0;
// Nanoseconds on g_clock of the latest frame swap (set on the render thread).
QElapsedTimer g_clock;
std::atomic<qint64> g_swapNs{0};
int g_chatChanges = 0;
int g_keystrokes = 0;
bool g_fieldFocused = false;
QString g_fieldText;

// Runs until the window showed one more frame (or a while passed).
void nextFrame()
{
    bool swapped = false;
    const auto connection
        = QObject::connect(g_view, &QQuickWindow::frameSwapped, g_view, [&swapped] { swapped = true; });
    g_view->update();
    QElapsedTimer t;
    t.start();
    while (!swapped && t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
}

// Runs until a frame swapped after the time (ns on g_clock); its delay in ms, or nothing when
// no frame came within 500 ms.
std::optional<double> frameAfter(qint64 sinceNs)
{
    QElapsedTimer t;
    t.start();
    while (g_swapNs.load() <= sinceNs && t.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const qint64 swapped = g_swapNs.load();
    if (swapped <= sinceNs)
        return std::nullopt;
    return double(swapped - sinceNs) / 1e6;
}

qint64 g_keyArrivedNs = 0;

// One key press and release into the window, as the window system delivers them; the time
// until the events they posted are handled.
double keystroke(int key, const QString &text)
{
    QElapsedTimer clock;
    clock.start();
    g_keyArrivedNs = g_clock.nsecsElapsed();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(g_view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(g_view, &release);
    QCoreApplication::sendPostedEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

void TypeInComposer(benchmark::State &state)
{
    for (auto _ : state) {
        QVariantMap props{{QStringLiteral("chatId"), kPeer},
                          {QStringLiteral("title"), QStringLiteral("Dana")},
                          {QStringLiteral("openAtLatest"), true}};
        auto *item = qobject_cast<QQuickItem *>(g_component->createWithInitialProperties(props));
        g_view->setContent(QUrl(), nullptr, item);
        auto *scroller = item->property("scroller").value<TranscriptScroller *>();
        QElapsedTimer opening;
        opening.start();
        while (!(scroller && scroller->positioned()) && opening.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        spin(500);
        auto *chat = item->property("chat").value<ChatViewModel *>();
        auto *field = item->findChild<QQuickItem *>(QStringLiteral("composerField"));
        if (!chat || !field) {
            state.SkipWithError("no chat model or composer field");
            return;
        }
        g_view->requestActivate();
        field->forceActiveFocus();
        spin(100);
        g_fieldFocused = field->hasActiveFocus();
        int changes = 0;
        const auto counting = QObject::connect(chat, &ChatViewModel::changed, chat, [&changes] { ++changes; });
        double total = 0;
        for (const QChar c : kTyped) {
            const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : c.unicode();
            const double ms = keystroke(key, QString(c));
            g_typingMs << ms;
            total += ms;
            if (const std::optional<double> shown = frameAfter(g_keyArrivedNs))
                g_keyToFrameMs << *shown;
            else
                ++g_framesMissing;
            nextFrame();
        }
        for (qsizetype i = 0; i < kTyped.size() / 2; ++i) {
            const double ms = keystroke(Qt::Key_Backspace, QString());
            g_erasingMs << ms;
            total += ms;
            nextFrame();
        }
        QObject::disconnect(counting);
        g_chatChanges = changes;
        g_keystrokes = int(g_typingMs.size() + g_erasingMs.size());
        g_fieldText = field->property("text").toString();
        state.SetIterationTime(total / 1000);
        item->setParentItem(nullptr);
        item->deleteLater();
        // Outside an event loop deferred deletes wait for the next one: the screen goes now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spin(100);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("composer_typing_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    ScriptedBenchAccount account(longChatWorld());
    account.start(200);
    QQuickView view;
    setUpBenchView(view, &account.client);
    g_view = &view;
    g_clock.start();
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [] { g_swapNs.store(g_clock.nsecsElapsed()); },
        Qt::DirectConnection);
    view.resize(720, 900);
    view.show();
    QQmlComponent component(view.engine(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chat/Conversation/ConversationScreen.qml")));
    if (!componentReady(component))
        return 1;
    g_component = &component;
    spin(200);

    benchmark::RegisterBenchmark("TypeInComposer", TypeInComposer)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nchat of %d messages open; the field %s keyboard focus; it holds %lld characters at the end\n",
                kMessages, g_fieldFocused ? "had" : "did NOT have", static_cast<long long>(g_fieldText.size()));
    std::printf("typing %lld letters: median %.3f ms, 95th percentile %.3f ms, worst %.3f ms a keystroke (goal: at "
                "most 0.5 ms)\n",
                static_cast<long long>(g_typingMs.size()), percentile(g_typingMs, 0.5), percentile(g_typingMs, 0.95),
                percentile(g_typingMs, 1.0));
    std::printf("erasing %lld letters: median %.3f ms, 95th percentile %.3f ms, worst %.3f ms a keystroke\n",
                static_cast<long long>(g_erasingMs.size()), percentile(g_erasingMs, 0.5), percentile(g_erasingMs, 0.95),
                percentile(g_erasingMs, 1.0));
    std::printf("key to drawn frame (arrival at the window to the swap of the frame that shows it): median %.2f ms, "
                "95th percentile %.2f ms, worst %.2f ms; %d keys drew no frame within 500 ms (goal: median at most "
                "16 ms)\n",
                percentile(g_keyToFrameMs, 0.5), percentile(g_keyToFrameMs, 0.95), percentile(g_keyToFrameMs, 1.0),
                g_framesMissing);
    std::printf("the chat model signalled a change %d times in %d keystrokes\n", g_chatChanges, g_keystrokes);
    account.client.shutdown();
    return 0;
}
