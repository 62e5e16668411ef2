// Loads 2,000 chats into a chat list model through the scripted TDLib and the receive
// worker, then replays 100,000 live updates (new messages, last messages with positions,
// pins, read states) through the same path twice: once to a bare subscriber, once into
// the model. Prints the rates, the model's share, its re-sorts and row signals, and the
// resident memory before and after loading.
#include "bench_figures.h"

#include "chats/chat_list_view_model.h"
#include "keyword_rule_set.h"
#include "scripted_account.h"
#include "settings/keyword_blocker.h"
#include "world_builder.h"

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

// Each benchmark replays kUpdates texts per iteration, so three iterations push 300,000 updates.
constexpr int kChats = 2000;
constexpr int kUpdates = 100000;

QList<qint64> g_chatIds;
// Wraps the index around the list, so g_chatIds must be filled first: with an empty list the
// modulo would divide by zero.
qint64 chatIdOf(int i) { return g_chatIds.at(i % g_chatIds.size()); }

// Draws twice from rng, the sender first (ids 500000 to 500049) and then the outgoing flag (one in
// five). Braced lists evaluate left to right, so adding or reordering a draw changes every update
// generated after it.
QJsonObject message(QRandomGenerator &rng, qint64 chatId, qint64 id, qint64 date)
{
    return {{"@type", "message"},
            {"id", id},
            {"sender_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", 500000 + rng.bounded(50)}}},
            {"chat_id", chatId},
            {"is_outgoing", rng.bounded(5) == 0},
            {"date", date},
            {"content",
             QJsonObject{{"@type", "messageText"},
                         {"text",
                          QJsonObject{{"@type", "formattedText"},
                                      {"text", QStringLiteral("message %1 in %2").arg(id).arg(chatId)},
                                      {"entities", QJsonArray{}}}}}}};
}

QJsonObject mainPosition(qint64 order, bool pinned = false)
{
    // 64-bit orders travel as decimal texts.
    return {{"@type", "chatPosition"},
            {"list", QJsonObject{{"@type", "chatListMain"}}},
            {"order", QString::number(order)},
            {"is_pinned", pinned}};
}

// The fixed seed gives the same updates in every run, which keeps the rates comparable. Of ten
// kinds, 0-2 are new messages, 3-5 last messages with a position, 6-7 bare positions and 8-9 read
// states: about 30, 30, 20 and 20 percent. g_chatIds must be filled before the call.
QList<QByteArray> generateUpdates(int clientId)
{
    QRandomGenerator rng(7);
    QList<QByteArray> texts;
    texts.reserve(kUpdates);
    // Above every order of the account: each change lifts its chat to the top.
    qint64 nextOrder = 9000000000000000000LL;
    // Shared by all chats and raised before use, so the first message gets 2097153 and no two
    // generated messages have the same id.
    qint64 nextMessage = 2 << 20;
    for (int n = 0; n < kUpdates; ++n) {
        const qint64 chatId = chatIdOf(rng.bounded(int(g_chatIds.size())));
        QJsonObject update;
        const int kind = rng.bounded(10);
        if (kind < 3) {
            update = {{"@type", "updateNewMessage"}, {"message", message(rng, chatId, ++nextMessage, 1710000000 + n)}};
        } else if (kind < 6) {
            update = {{"@type", "updateChatLastMessage"},
                      {"chat_id", chatId},
                      {"last_message", message(rng, chatId, ++nextMessage, 1710000000 + n)},
                      {"positions", QJsonArray{mainPosition(++nextOrder)}}};
        } else if (kind < 8) {
            // About one in twenty of these positions is pinned. The positions sent with last
            // messages are unpinned, so a later update of that kind for the same chat takes the
            // pin back.
            update = {{"@type", "updateChatPosition"},
                      {"chat_id", chatId},
                      {"position", mainPosition(++nextOrder, rng.bounded(20) == 0)}};
        } else {
            // The read mark is the newest id generated so far in any chat, not one that belongs to
            // this chat.
            update = {{"@type", "updateChatReadInbox"},
                      {"chat_id", chatId},
                      {"last_read_inbox_message_id", nextMessage},
                      {"unread_count", rng.bounded(20)}};
        }
        update.insert("@client_id", clientId);
        // Serialized here, ahead of the replays, so building the JSON does not count in the
        // measured time.
        texts << QJsonDocument(update).toJson(QJsonDocument::Compact);
    }
    return texts;
}

// The benchmark functions receive nothing but their State, so main hands them the client, the
// model and the texts through these globals. They point to locals of main and are valid while the
// benchmarks run inside it.
TdClient *g_client = nullptr;
ChatListViewModel *g_model = nullptr;
QList<QByteArray> g_texts;
// Rates in updates per second. A value of 0 means that the benchmark did not run, and main then
// leaves out the ratios that need it.
struct Figures {
    double bare = 0;
    double model = 0;
    double blocked = 0;
} g_rates;
struct ModelFigures {
    qint64 resorts = 0;
    ChatRowsModel::SignalCounts counts;
} g_modelFigures;

// Pushes the updates and a marker behind them, and runs the loop until the marker has
// arrived and the model has no resort pending.
qint64 replay()
{
    bool done = false;
    // Subscribed before the push, so the marker cannot slip past. The handler writes to a local by
    // reference and therefore has to be unsubscribed before this function returns.
    const int id
        = g_client->updates().subscribe(nullptr, {"updateBenchMarker"}, [&](const QJsonObject &) { done = true; });
    // Appending detaches the copy, so g_texts stays without the marker and its size is the exact
    // number of updates to count.
    QList<QByteArray> batch = g_texts;
    batch << QJsonDocument(QJsonObject{{"@type", "updateBenchMarker"}, {"@client_id", g_client->activeClientId()}})
                 .toJson(QJsonDocument::Compact);
    QElapsedTimer timer;
    timer.start();
    fakeTd().pushRawBatch(batch);
    // Waiting for the marker alone would leave a re-sort that is still pending out of the measured
    // time. During the baseline g_model is null and the marker decides alone. The loop polls
    // without sleeping, so no wake-up delay enters the figure.
    while (!done || (g_model && g_model->hasPendingResort()))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 elapsed = timer.nsecsElapsed();
    g_client->updates().unsubscribe(id);
    return elapsed;
}

void ReceiveToBareSubscriber(benchmark::State &state)
{
    qint64 seen = 0;
    // Takes the same four update types that generateUpdates() produces, so each replayed update
    // reaches a handler that does almost nothing.
    const int id = g_client->updates().subscribe(
        nullptr, {"updateNewMessage", "updateChatLastMessage", "updateChatPosition", "updateChatReadInbox"},
        [&seen](const QJsonObject &u) {
            benchmark::DoNotOptimize(u);
            ++seen;
        });
    // The loaded model listens to nothing during the baseline; it runs last.
    ChatListViewModel *model = std::exchange(g_model, nullptr);
    // The counters are read before dispose(), while the model is still in use. They hold totals
    // since the model was created, which is why main subtracts the values it took after loading.
    const ChatRowsModel::SignalCounts counts = model->signalCounts();
    g_modelFigures = {model->resortCount(), counts};
    model->dispose();
    qint64 ns = 0, processed = 0;
    for (auto _ : state) {
        ns += replay();
        processed += g_texts.size();
    }
    g_client->updates().unsubscribe(id);
    // Puts the pointer back although the model is disposed by now, so no benchmark that needs a
    // live model may follow this one.
    g_model = model;
    // For example, 300,000 updates in 1,500,000,000 ns give 200,000 updates/s. The lower bound of
    // 1 ns keeps the division defined.
    g_rates.bare = processed * 1e9 / std::max<qint64>(1, ns);
    state.SetItemsProcessed(processed);
}

// Adds no subscriber of its own: the model made in main takes the updates, so this rate covers the
// receive path and the model's work together.
void ReceiveIntoChatListModel(benchmark::State &state)
{
    qint64 ns = 0, processed = 0;
    for (auto _ : state) {
        ns += replay();
        processed += g_texts.size();
    }
    g_rates.model = processed * 1e9 / std::max<qint64>(1, ns);
    state.SetItemsProcessed(processed);
}

// The same, with the keyword blocker holding 1,000 rules (200 expressions): every preview is
// tested against them.
void ReceiveIntoChatListModelWithKeywordBlocker(benchmark::State &state)
{
    // The rules are built and loaded before the loop starts, so preparing them is not part of the
    // measured time.
    auto rules = std::make_shared<MemoryPreferences>();
    rules->setStringList(QStringLiteral("spamBlockKeywords"), benchKeywordRules(1000, 200));
    KeywordBlocker::shared().initialize(rules);
    qint64 ns = 0, processed = 0;
    for (auto _ : state) {
        ns += replay();
        processed += g_texts.size();
    }
    // The blocker is shared by the whole process, so the rules would otherwise stay in place for
    // the benchmark that runs next.
    KeywordBlocker::shared().initialize(std::make_shared<MemoryPreferences>());
    g_rates.blocked = processed * 1e9 / std::max<qint64>(1, ns);
    state.SetItemsProcessed(processed);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The scripted account with 2,000 chats, signed in.
    ScriptedBenchAccount account(generatedWorld(kChats), ScriptedBenchAccount::Look::None);
    g_client = &account.client;
    account.start(200);

    const int clientId = account.client.activeClientId();
    // The main list of the scripted account, best first; the updates below name its chats.
    g_chatIds = account.fake.world().chatIds(QJsonObject{{"@type", "chatListMain"}});
    // Read with the account already running, so the growth printed later leaves out what the
    // account itself took to set up.
    const double rssBefore = residentMb();

    ChatListViewModel model(&account.client);
    g_model = &model;
    QElapsedTimer loading;
    loading.start();
    model.onAppear();
    QElapsedTimer sinceMore;
    sinceMore.start();
    // Asks for another page at most about every 50 ms and handles events in between. After 120
    // seconds it goes on with the rows it has; the row count printed at the end shows whether the
    // load was complete.
    while (model.count() < g_chatIds.size() && loading.elapsed() < 120000) {
        if (sinceMore.elapsed() > 50) {
            model.loadMore();
            sinceMore.restart();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 loadMs = loading.elapsed();
    // Let the lookups of the load end.
    spin(300);
    const double rssLoaded = residentMb();
    // Loading has already caused re-sorts and row signals. These values are the starting point
    // that the final counts are measured from.
    const qint64 resortsBefore = model.resortCount();
    const ChatRowsModel::SignalCounts before = model.signalCounts();

    g_texts = generateUpdates(clientId);
    // Benchmarks run in the order of registration. The fixed iteration count makes every run
    // replay the same number of updates, and real time is used because part of the work happens on
    // the receive worker.
    benchmark::RegisterBenchmark("ReceiveIntoChatListModel", ReceiveIntoChatListModel)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ReceiveIntoChatListModelWithKeywordBlocker",
                                 ReceiveIntoChatListModelWithKeywordBlocker)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    // Has to stay last, because it disposes of the model that the two benchmarks above feed.
    benchmark::RegisterBenchmark("ReceiveToBareSubscriber", ReceiveToBareSubscriber)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const ChatRowsModel::SignalCounts after = g_modelFigures.counts;
    const qint64 resorts = g_modelFigures.resorts - resortsBefore;
    const int iterations = 3;
    std::printf("\n%d chats of the scripted account loaded in %lld ms (%d rows shown)\n", int(g_chatIds.size()),
                static_cast<long long>(loadMs), model.count());
    std::printf("resident memory: %.1f MB before loading, %.1f MB with the chats loaded (+%.1f MB)\n", rssBefore,
                rssLoaded, rssLoaded - rssBefore);
    std::printf("%d updates a pass, %d passes each\n", kUpdates, iterations);
    std::printf("receive path to a bare subscriber: %.0f updates/s\n", g_rates.bare);
    std::printf("receive path into the chat list model: %.0f updates/s\n", g_rates.model);
    // Time per update is the inverse of the rate, so the time ratio is the unblocked rate over the
    // blocked one: 120,000 against 100,000 updates/s gives 1.20.
    if (g_rates.blocked > 0 && g_rates.model > 0)
        std::printf("with the keyword blocker on (1,000 rules, 200 expressions): %.0f updates/s, time ratio to "
                    "blocker off %.2f (goal: at most 1.2)\n",
                    g_rates.blocked, g_rates.model / g_rates.blocked);
    if (g_rates.bare > 0 && g_rates.model > 0) {
        // Turns the rates into seconds per update so that they can be subtracted. With 300,000
        // updates/s bare and 200,000 into the model, the path costs 3.33 µs and the model 5.00 -
        // 3.33 = 1.67 µs, a ratio of 0.50.
        const double pathCost = 1.0 / g_rates.bare;
        const double modelCost = 1.0 / g_rates.model - pathCost;
        std::printf("model cost / receive path cost: %.2f (goal: at most 0.5)\n", modelCost / pathCost);
    }
    std::printf("per pass: %.1f re-sorts, %.1f dataChanged, %.1f row moves, %.1f inserts, %.1f removals\n",
                double(resorts) / iterations, double(after.dataChanged - before.dataChanged) / iterations,
                double(after.moves - before.moves) / iterations, double(after.inserts - before.inserts) / iterations,
                double(after.removals - before.removals) / iterations);
    // The model works on the client, so it is disposed of before the client shuts down. After the
    // baseline this is a second dispose() on the same model, which has to remain allowed.
    model.dispose();
    account.client.shutdown();
    return 0;
}
