// Opens a chat of 20,000 messages in the scripted account through the scripted TDLib and
// the receive worker, pages through all of it, then replays 10,000 live updates (new
// messages, edits, reactions, read states) to the open chat. Prints the time to the first
// window, the messages merged per second, the updates per second and the resident memory
// before opening and with the whole chat loaded.
#include "bench_figures.h"

#include "bench_world.h"
#include "chat/conversation/chat_view_model.h"
#include "scripted_account.h"
#include "settings/keyword_blocker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kMessages = 20000;
constexpr int kUpdates = 10000;
constexpr qint64 kMe = 100001;
// Serves as both user id and chat id, since a private chat in TDLib has the id of the other user.
constexpr qint64 kPeer = 100002;
// Distance between neighbouring message ids; TDLib keeps server message ids at multiples of 2^20.
// generateUpdates() relies on the history occupying 1 * kStep to kMessages * kStep.
constexpr qint64 kStep = 1 << 20;

QJsonObject longChatWorld()
{
    return longPrivateChatWorld(kMe, kPeer, kMessages, {kPeer, kMe}, QStringLiteral("Long talk, message"));
}

// Checks the condition first, so one that already holds returns without handling an event. It
// polls without sleeping and has no time limit: a condition that never comes true keeps the
// benchmark here.
void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A fixed seed repeats the same mix in every run: about 30 percent new messages, 20 percent edits,
// 30 percent reactions, and 10 percent each of inbox and outbox read states. The returned list has
// one text more than kUpdates, the marker at its end.
QList<QByteArray> generateUpdates(int clientId)
{
    QRandomGenerator rng(11);
    QList<QByteArray> texts;
    texts.reserve(kUpdates + 1);
    // The first id behind the history, 20001 * 1048576 = 20972568576, so live messages sort after
    // all loaded ones.
    qint64 next = qint64(kMessages + 1) * kStep;
    for (int n = 0; n < kUpdates; ++n) {
        // Picks one of the messages 1 to 20000 of the history, so edits and reactions hit old
        // messages and not the live ones. It is drawn for every kind, even where it goes unused;
        // moving it into the branches would change the whole sequence.
        const qint64 someId = qint64(1 + rng.bounded(kMessages)) * kStep;
        QJsonObject update;
        const int kind = rng.bounded(10);
        if (kind < 3) {
            update = {{"@type", "updateNewMessage"},
                      {"message",
                       QJsonObject{{"@type", "message"},
                                   {"id", next},
                                   {"chat_id", kPeer},
                                   {"sender_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", kPeer}}},
                                   {"is_outgoing", false},
                                   {"date", 1710000000 + n},
                                   {"content",
                                    QJsonObject{{"@type", "messageText"},
                                                {"text",
                                                 QJsonObject{{"@type", "formattedText"},
                                                             {"text", QStringLiteral("live %1").arg(n)},
                                                             {"entities", QJsonArray{}}}}}}}}};
            // Moves on only when a message was made, so next - kStep is the newest message at any
            // time. Before the first live one, that is the last message of the history.
            next += kStep;
        } else if (kind < 5) {
            update = {{"@type", "updateMessageEdited"}, {"chat_id", kPeer}, {"message_id", someId}, {"edit_date", n}};
        } else if (kind < 8) {
            // Carries the complete reaction state with a count from 1 to 9, not a difference from
            // the previous count.
            update
                = {{"@type", "updateMessageInteractionInfo"},
                   {"chat_id", kPeer},
                   {"message_id", someId},
                   {"interaction_info",
                    QJsonObject{{"@type", "messageInteractionInfo"},
                                {"reactions",
                                 QJsonObject{{"@type", "messageReactions"},
                                             {"reactions",
                                              QJsonArray{QJsonObject{
                                                  {"@type", "messageReaction"},
                                                  {"type", QJsonObject{{"@type", "reactionTypeEmoji"}, {"emoji", "👍"}}},
                                                  {"total_count", 1 + rng.bounded(9)},
                                                  {"is_chosen", false}}}}}}}}};
        } else {
            // Kind 8 is the inbox and kind 9 the outbox. The type and the name of the id field are
            // chosen separately and must switch together.
            update = {{"@type", kind == 8 ? "updateChatReadInbox" : "updateChatReadOutbox"},
                      {"chat_id", kPeer},
                      {kind == 8 ? "last_read_inbox_message_id" : "last_read_outbox_message_id", next - kStep},
                      {"unread_count", 0}};
        }
        update.insert("@client_id", clientId);
        texts << QJsonDocument(update).toJson(QJsonDocument::Compact);
    }
    // Comes after all the updates, so its arrival tells LiveUpdates() that the ones before it were
    // delivered.
    texts << QJsonDocument(QJsonObject{{"@type", "updateBenchMarker"}, {"@client_id", clientId}})
                 .toJson(QJsonDocument::Compact);
    return texts;
}

TdClient *g_client = nullptr;
KeywordBlocker *g_keywords = nullptr;
// Filled by OpenAndPageThrough() and kept for LiveUpdates(). As a global it would outlive the
// client and the keyword blocker, which are locals of main, so main resets it before they go.
std::unique_ptr<ChatViewModel> g_model;
struct Figures {
    double firstWindowMs = 0;
    double pagingMs = 0;
    qint64 merged = 0;
    double rssBefore = 0;
    double rssLoaded = 0;
    double updatesPerSecond = 0;
    int shown = 0;
    MessageListModel::SignalCounts updateSignals;
} g_figures;

void OpenAndPageThrough(benchmark::State &state)
{
    for (auto _ : state) {
        // Drops any earlier model first, so the memory read next does not include a loaded chat.
        g_model.reset();
        g_figures.rssBefore = residentMb();
        ChatViewModel::Options options;
        options.client = g_client;
        options.keywords = g_keywords;
        options.suppressReadReceipts = [] { return true; };
        g_model = std::make_unique<ChatViewModel>(
            ChatViewModel::Setup{kPeer, {}, true, nullptr, QStringLiteral("Dana")}, options);
        ChatViewModel &m = *g_model;
        QElapsedTimer timer;
        timer.start();
        m.open();
        // The end of the initial load is not enough: the window counts as shown once the list also
        // has at least 40 rows.
        runUntil([&] { return m.initialLoadDone() && m.messages()->count() >= 40; });
        g_figures.firstWindowMs = double(timer.nsecsElapsed()) / 1e6;
        // The opening has already loaded some messages, and these are left out of the paging
        // figure. If it brought 50, paging through all 20,000 merges 19,950.
        const qint64 before = m.loadedMessages().size();
        timer.restart();
        while (m.hasMoreOlder()) {
            bool done = false;
            // A coroutine lambda reads its captures from the closure object, not from its own
            // frame. The closure therefore needs a name and must live until the page is done,
            // which the wait below ensures before the scope ends.
            auto page = [&]() -> QCoro::Task<> {
                co_await m.loadOlder();
                done = true;
            };
            auto running = page();
            runUntil([&] { return done; });
        }
        g_figures.pagingMs = double(timer.nsecsElapsed()) / 1e6;
        g_figures.merged = m.loadedMessages().size() - before;
        g_figures.shown = m.messages()->count();
        // Read while the model still holds every page, so the difference from rssBefore is the
        // cost of the loaded chat.
        g_figures.rssLoaded = residentMb();
    }
    state.SetItemsProcessed(g_figures.merged);
}

// Needs the model that OpenAndPageThrough() leaves in g_model, so that benchmark has to run first.
void LiveUpdates(benchmark::State &state)
{
    const QList<QByteArray> texts = generateUpdates(g_client->activeClientId());
    for (auto _ : state) {
        // The counters run on from the paging. Taking them before and after the replay leaves just
        // the signals that the updates caused.
        const MessageListModel::SignalCounts start = g_model->messages()->signalCounts();
        bool done = false;
        const int id
            = g_client->updates().subscribe(nullptr, {"updateBenchMarker"}, [&](const QJsonObject &) { done = true; });
        QElapsedTimer timer;
        timer.start();
        fakeTd().pushRawBatch(texts);
        runUntil([&] { return done; });
        const qint64 ns = timer.nsecsElapsed();
        g_client->updates().unsubscribe(id);
        // Divides by kUpdates and not by the size of the list, so the marker is not counted:
        // 10,000 updates in 50,000,000 ns are 200,000 updates/s.
        g_figures.updatesPerSecond = kUpdates * 1e9 / double(std::max<qint64>(1, ns));
        const MessageListModel::SignalCounts end = g_model->messages()->signalCounts();
        // Filled by position, so the order here must follow the field order of SignalCounts.
        g_figures.updateSignals
            = {end.dataChanged - start.dataChanged, end.inserts - start.inserts, end.removals - start.removals};
    }
    state.SetItemsProcessed(kUpdates);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ScriptedBenchAccount account(longChatWorld(), ScriptedBenchAccount::Look::None);
    g_client = &account.client;
    KeywordBlocker keywords;
    keywords.initialize(account.prefs);
    g_keywords = &keywords;
    account.start(0);
    // Lets the client receive its chat folders first, so that the timed opening does not start
    // before this part of the sign-in has come through.
    runUntil([&] { return account.client.latestChatFoldersUpdate().has_value(); });

    // Registered before LiveUpdates because registration order is run order. A single iteration is
    // enough, as each one pages through the whole chat.
    benchmark::RegisterBenchmark("OpenAndPageThrough", OpenAndPageThrough)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("LiveUpdates", LiveUpdates)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nchat of %d messages: first window in %.1f ms\n", kMessages, g_figures.firstWindowMs);
    // The rate covers the paging time alone, without the first window: 19,950 messages in 399 ms
    // give 50,000 a second.
    std::printf("paged through %lld messages in %.0f ms: %.0f messages merged/s (%d rows shown)\n",
                static_cast<long long>(g_figures.merged), g_figures.pagingMs,
                g_figures.merged * 1000.0 / std::max(1.0, g_figures.pagingMs), g_figures.shown);
    std::printf(
        "resident memory: %.1f MB before opening, %.1f MB with the whole chat loaded (+%.1f MB; goal at most 40)\n",
        g_figures.rssBefore, g_figures.rssLoaded, g_figures.rssLoaded - g_figures.rssBefore);
    std::printf("%d live updates: %.0f updates/s (%lld dataChanged, %lld inserts, %lld removals)\n", kUpdates,
                g_figures.updatesPerSecond, static_cast<long long>(g_figures.updateSignals.dataChanged),
                static_cast<long long>(g_figures.updateSignals.inserts),
                static_cast<long long>(g_figures.updateSignals.removals));
    // The model holds pointers to the client and the keyword blocker, so it is destroyed while
    // both still exist and before the client shuts down.
    g_model.reset();
    account.client.shutdown();
    return 0;
}
