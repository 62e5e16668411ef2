// The summary's two local costs: collecting the history of a 20,000-message chat (the walk
// over TDLib's answers into summary lines, and the whole fetch through the scripted TDLib for
// comparison), and drawing the 1080-wide share image of a long summary. CPU time per run.
#include "bench_world.h"
#include "scripted_account.h"
#include "summary/summary_history.h"
#include "summary/summary_share_image.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Sets the size of the scripted chat and the figure in the closing line. The benchmarks themselves
// take only the newest window from it.
constexpr int kMessages = 20000;
constexpr qint64 kMe = 100001;
constexpr qint64 kPeer = 100002;

// main() fills both globals before the benchmarks run, because a benchmark function receives
// nothing but its State. The client belongs to the account object on main()'s stack.
TdClient *g_client = nullptr;
QJsonArray g_window;

// Runs a coroutine to its end from plain code: a wrapper stores the value in result while this
// loop keeps handling events. The wrapper lambda and result are locals used by reference, so the
// function must not return before result is set. A task that never finishes keeps it here for
// good.
template <typename T> T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto wrap = [&](QCoro::Task<T> t) -> QCoro::Task<> { result = co_await std::move(t); };
    auto running = wrap(std::move(task));
    // AllEvents without waiting returns at once when nothing is pending, so this loop spins and
    // uses processor time while an answer is outstanding.
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return *result;
}

// Answers false without suspending, so collect() has no lookup to wait for and the time measured
// is that of the walk.
QCoro::Task<bool> human(const QJsonObject &) { co_return false; }

// The walk over the 160 messages TDLib answered, with every sender known.
void BM_CollectAfterTdlibAnswers(benchmark::State &state)
{
    for (auto _ : state) {
        // The window, the range and the time are the same on each pass, so each iteration repeats
        // the same work.
        const SummaryHistoryBundle bundle
            = run(SummaryHistory::collect(g_window, SummaryTimeRange::recent80, 1'800'000'000, human));
        benchmark::DoNotOptimize(bundle.lines.size());
    }
}

// The whole fetch: the history requests and the user lookups through the scripted TDLib.
void BM_FetchThroughScriptedTdlib(benchmark::State &state)
{
    for (auto _ : state) {
        const SummaryHistoryBundle bundle = run(SummaryHistory::fetch(*g_client, kPeer, SummaryTimeRange::recent80));
        benchmark::DoNotOptimize(bundle.lines.size());
    }
}

SummaryResult longSummary()
{
    // Five equal bullets mix Latin, Japanese, Arabic and an emoji, so drawing has to cope with
    // several scripts and both writing directions.
    QStringList bullets;
    for (int i = 0; i < 5; ++i) {
        bullets << QString::fromUtf8("The team agreed to move the launch to the second week of March, after the last "
                                     "review of the payment flow and the translations into Japanese (日本語の翻訳), "
                                     "Korean and Arabic (العربية), with a short retrospective 🎉 on Friday");
    }
    return SummaryResult(QStringLiteral("Launch moved to March after the payment review, translations and a long "
                                        "discussion about the schedule of the whole team"),
                         bullets, QStringLiteral("Book the meeting room for the retrospective and send the agenda"),
                         {});
}

void BM_ShareImage(benchmark::State &state)
{
    // Summary and style are built before the loop, which leaves only the making of the image in
    // the measured time.
    const SummaryResult summary = longSummary();
    const SummaryShareStyle style{QColor(0x2A, 0xAB, 0xEE), state.range(0) != 0, {}};
    qint64 bytes = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> png
            = buildSummarySharePng(style, QStringLiteral("Product team"), QStringLiteral("24 hours"), summary, "Todo");
        // An image that could not be made counts as 0 bytes, so a png_kB of 0 in the report means
        // failure.
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    // The size comes from the last iteration, in units of 1000 bytes: 250,000 bytes show as 250.
    state.counters["png_kB"] = double(bytes) / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QGuiApplication, which chooses its platform plugin when constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ScriptedBenchAccount account(
        longPrivateChatWorld(kMe, kPeer, kMessages, {kPeer, kMe}, QStringLiteral("Long talk, message")),
        ScriptedBenchAccount::Look::None);
    g_client = &account.client;
    account.start(0);
    // Start-up is awaited through the first chat folders update. There is no time limit, so the
    // program stays here if none arrives.
    while (!account.client.latestChatFoldersUpdate().has_value())
        QCoreApplication::processEvents(QEventLoop::AllEvents);

    // TDLib's answers, once: the newest 160 messages in two requests.
    for (qint64 from = 0; g_window.size() < SummaryHistory::kWindow;) {
        const QJsonObject answer = run(account.client.query(QJsonObject{{"@type", "getChatHistory"},
                                                                        {"chat_id", kPeer},
                                                                        {"from_message_id", from},
                                                                        {"offset", from ? -1 : 0},
                                                                        {"limit", 100},
                                                                        {"only_local", false}}));
        const QJsonArray messages = answer.value("messages").toArray();
        // An empty answer means there is no more history; without this exit a chat shorter than
        // the window would be requested for ever.
        if (messages.isEmpty())
            break;
        for (const QJsonValue &m : messages) {
            if (g_window.size() < SummaryHistory::kWindow)
                g_window.append(m);
        }
        // The last message of an answer is the starting point of the next request. Going through
        // QVariant also accepts an id written as a string.
        from = messages.last().toObject().value("id").toVariant().toLongLong();
    }

    benchmark::RegisterBenchmark("CollectAfterTdlibAnswers", BM_CollectAfterTdlibAnswers)
        ->Unit(benchmark::kMillisecond);
    // Wall time decides the iteration count here, since the fetch also waits for answers, which
    // the processor time of this thread need not show.
    benchmark::RegisterBenchmark("FetchThroughScriptedTdlib", BM_FetchThroughScriptedTdlib)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // The two arguments reach BM_ShareImage as state.range(0), giving one result with the style's
    // flag off and one with it on.
    benchmark::RegisterBenchmark("ShareImage", BM_ShareImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nsummary history of a %d-message chat: %lld messages walked after TDLib's answers (goal: at most "
                "100 ms); share image of a long summary: goal at most 150 ms\n",
                kMessages, static_cast<long long>(g_window.size()));
    account.client.shutdown();
    return 0;
}
