// Replays a stream of TDLib updates through the scripted TDLib, the receive worker and
// routing to one subscriber, against bare JSON decoding of the same texts.
#include "scripted_account.h"
#include "tdlib/td_update_router.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>

namespace {

// Length of the generated stream and thus of one pass. Everything per update below is divided by
// the number of texts or objects made from it.
constexpr int kUpdates = 100000;

// Joins random words with single spaces. The bound of 15 below must equal the number of vocabulary
// entries: a larger one would read past the array, a smaller one would leave words unused. The
// non-Latin entries give the decoder multi-byte UTF-8 to work through.
QString words(QRandomGenerator &rng, int count)
{
    static const char *vocabulary[] = {"hello",   "meeting", "tomorrow", "photo",  "Привет", "今日は", "lunch", "the",
                                       "release", "notes",   "👍",        "please", "check",  "link",   "ok"};
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += u' ';
        text += QString::fromUtf8(vocabulary[rng.bounded(15)]);
    }
    return text;
}

// Builds a text message of 3 to 42 words. The bold entity of length 4 fits even the shortest text:
// three words of two UTF-16 units and two spaces make 8. Members in braces are evaluated left to
// right, so the random draws keep a fixed order.
QJsonObject message(QRandomGenerator &rng, qint64 chatId, qint64 id)
{
    const int length = 3 + rng.bounded(40);
    return {{"@type", "message"},
            {"id", id},
            {"sender_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", 100000 + rng.bounded(5000)}}},
            {"chat_id", chatId},
            {"is_outgoing", rng.bounded(4) == 0},
            {"date", 1760000000 + rng.bounded(1000000)},
            {"edit_date", 0},
            {"interaction_info", QJsonValue::Null},
            {"reply_to", QJsonValue::Null},
            {"message_thread_id", 0},
            {"content",
             QJsonObject{
                 {"@type", "messageText"},
                 {"text",
                  QJsonObject{{"@type", "formattedText"},
                              {"text", words(rng, length)},
                              {"entities",
                               QJsonArray{QJsonObject{{"@type", "textEntity"},
                                                      {"offset", 0},
                                                      {"length", 4},
                                                      {"type", QJsonObject{{"@type", "textEntityTypeBold"}}}}}}}}}}};
}

// A mix of shapes and sizes like those a signed-in account receives.
QList<QByteArray> generate(int clientId)
{
    // The fixed seed gives the same stream on each run and on each call; two calls differ only in
    // the client id written into the texts.
    QRandomGenerator rng(42);
    QList<QByteArray> texts;
    texts.reserve(kUpdates);
    qint64 nextMessageId = 1 << 20;
    for (int i = 0; i < kUpdates; ++i) {
        // Spreads the updates over 400 chats, with ids from -1000000000000 down to -1000000000399.
        const qint64 chatId = -1000000000000LL - rng.bounded(400);
        QJsonObject update;
        // Ten equally likely draws set the mix: about 10% new chats, 10% users, 40% new messages,
        // 20% last messages and, through default, 20% read marks. A new update type added here
        // must also be added to subscribeAll(), or its loop never reaches the full count.
        switch (rng.bounded(10)) {
        case 0:
            update = {
                {"@type", "updateNewChat"},
                {"chat",
                 QJsonObject{
                     {"@type", "chat"},
                     {"id", chatId},
                     {"type",
                      QJsonObject{{"@type", "chatTypeSupergroup"}, {"supergroup_id", 7}, {"is_channel", false}}},
                     {"title", words(rng, 3)},
                     {"unread_count", rng.bounded(50)},
                     {"last_read_inbox_message_id", nextMessageId},
                     {"positions", QJsonArray{}},
                     {"notification_settings", QJsonObject{{"@type", "chatNotificationSettings"}, {"mute_for", 0}}}}}};
            break;
        case 1:
            update = {{"@type", "updateUser"},
                      {"user",
                       QJsonObject{{"@type", "user"},
                                   {"id", 100000 + rng.bounded(5000)},
                                   {"first_name", words(rng, 1)},
                                   {"last_name", words(rng, 1)},
                                   {"usernames",
                                    QJsonObject{{"@type", "usernames"}, {"active_usernames", QJsonArray{"someone"}}}},
                                   {"phone_number", ""},
                                   {"status", QJsonObject{{"@type", "userStatusRecently"}}}}}};
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            // The only place where the id advances, so ids of new messages rise through the
            // stream; the first one is 2,097,152. The other cases refer to the latest id given
            // out.
            update = {{"@type", "updateNewMessage"}, {"message", message(rng, chatId, nextMessageId += 1 << 20)}};
            break;
        case 6:
        case 7:
            // Carries a whole message with freshly drawn text, so it costs about as much to decode
            // as a new message. The order is a string, the way TDLib's JSON writes 64-bit
            // integers.
            update = {{"@type", "updateChatLastMessage"},
                      {"chat_id", chatId},
                      {"last_message", message(rng, chatId, nextMessageId)},
                      {"positions",
                       QJsonArray{QJsonObject{{"@type", "chatPosition"},
                                              {"list", QJsonObject{{"@type", "chatListMain"}}},
                                              {"order", QString::number(nextMessageId)},
                                              {"is_pinned", false}}}}};
            break;
        default:
            update = {{"@type", "updateChatReadInbox"},
                      {"chat_id", chatId},
                      {"last_read_inbox_message_id", nextMessageId},
                      {"unread_count", rng.bounded(20)}};
            break;
        }
        // The client id marks which TDLib client an update is for, so the measured stream needs
        // the id of the live client.
        update.insert("@client_id", clientId);
        // Compact output keeps indentation from adding bytes that the decoder would have to skip.
        texts << QJsonDocument(update).toJson(QJsonDocument::Compact);
    }
    return texts;
}

// Reads a processor-time clock, either of the calling thread or of the whole process. Callers use
// differences of two readings. A double holds whole nanoseconds exactly up to 2^53, about 104 days
// of processor time.
double cpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// Carries the figures from the benchmark functions to the report in main(). A zero means that the
// measurement did not run, and the report tests several fields for that. A repeated benchmark
// overwrites its earlier figures.
struct Rates {
    // Updates per second of wall time, unlike the processor times below.
    double bare = 0;
    double full = 0;
    // CPU nanoseconds per update: bare decoding (one thread), the whole process from the
    // stand-in's receive to the subscriber, and the UI thread's share of it.
    double bareCpuNs = 0;
    double fullCpuNs = 0;
    double uiCpuNs = 0;
    // The stand-in's own queue (push and receive with nothing behind it), which a real TDLib
    // replaces with its own; it is counted in fullCpuNs.
    double standInCpuNs = 0;
    // Size of all texts together, that is, of one pass.
    qint64 bytes = 0;
    // Nanoseconds per update handed to 20 listeners of different types.
    double broadcastNs = 0;
    double routerNs = 0;
};
Rates g_rates;

TdClient *g_client = nullptr;
// The same stream in two forms: raw texts for decoding and receiving, and objects decoded
// beforehand so that the two routing benchmarks contain no decoding.
QList<QByteArray> g_texts;
QList<QJsonObject> g_objects;

// The types of the 20 listeners: the five that the generated stream holds and fifteen
// others that listeners of a signed-in app handle.
const QStringList kListenerTypes{"updateNewChat",
                                 "updateUser",
                                 "updateNewMessage",
                                 "updateChatLastMessage",
                                 "updateChatReadInbox",
                                 "updateChatPosition",
                                 "updateChatReadOutbox",
                                 "updateUserStatus",
                                 "updateFile",
                                 "updateConnectionState",
                                 "updateAuthorizationState",
                                 "updateOption",
                                 "updateChatFolders",
                                 "updateUnreadChatCount",
                                 "updateUnreadMessageCount",
                                 "updateMessageContent",
                                 "updateDeleteMessages",
                                 "updateChatTitle",
                                 "updateChatPhoto",
                                 "updateLanguagePackStrings"};

// Every update to every listener, each comparing "@type" itself.
class Broadcaster : public QObject {
    Q_OBJECT
signals:
    // Emitter and listeners live on one thread, so emit calls the listeners directly, one after
    // another, and returns when the last is done.
    void updateReceived(const QJsonObject &update);
};

// With 20 listeners, one pass over 100,000 objects makes 2,000,000 listener calls. as_const keeps
// the loop from detaching the shared list.
void emitAll(Broadcaster &broadcaster)
{
    for (const QJsonObject &object : std::as_const(g_objects))
        emit broadcaster.updateReceived(object);
}

// The one definition of bare decoding, used by the benchmark, the interleaved rounds and the
// fallback in main(), so their figures compare. Each document is freed within the loop, so that
// cost is included.
void decodeAll()
{
    for (const QByteArray &text : std::as_const(g_texts)) {
        QJsonDocument doc = QJsonDocument::fromJson(text);
        benchmark::DoNotOptimize(doc);
    }
}

void BareJsonDecoding(benchmark::State &state)
{
    qint64 processed = 0;
    QElapsedTimer timer;
    timer.start();
    // Decoding stays on this thread, so the thread clock covers all of it and leaves out whatever
    // other threads do meanwhile.
    const double cpu0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        decodeAll();
        processed += g_texts.size();
    }
    g_rates.bareCpuNs = (cpuNs(CLOCK_THREAD_CPUTIME_ID) - cpu0) / std::max<qint64>(1, processed);
    // elapsed() is in milliseconds, hence the factor 1000: 500,000 updates in 2,000 ms give
    // 250,000 per second. The lower bound of 1 avoids a division by zero.
    g_rates.bare = processed * 1000.0 / std::max<qint64>(1, timer.elapsed());
    state.SetItemsProcessed(processed);
    // The first division gives the number of whole passes: 500,000 processed of 100,000 texts is 5
    // times the bytes of one pass.
    state.SetBytesProcessed(processed / g_texts.size() * g_rates.bytes);
}

// One pass of every text through the stand-in, the receive worker and routing. The UI thread
// waits in its event loop, as in the app, until the last update has been routed.
void receiveAndRouteAll(QEventLoop &loop, qint64 &seen)
{
    // The count must be back at 0 before the push, since the subscriber ends the loop only when it
    // equals the number of texts exactly.
    seen = 0;
    fakeTd().pushRawBatch(g_texts);
    // Returns when the subscriber has counted the last update. If one were lost, the count would
    // fall short and this call would not return.
    loop.exec();
}

// Subscribes to the five types generate() produces, so each text adds one to the count. The
// handler keeps references to the caller's loop and counter, so the caller must unsubscribe with
// the returned id before those go out of scope.
int subscribeAll(QEventLoop &loop, qint64 &seen)
{
    return g_client->updates().subscribe(
        g_client, {"updateNewChat", "updateUser", "updateNewMessage", "updateChatLastMessage", "updateChatReadInbox"},
        [&seen, &loop](const QJsonObject &object) {
            benchmark::DoNotOptimize(object);
            if (++seen == g_texts.size())
                loop.quit();
        });
}

// CPU time is that of the whole process and of the UI thread alone.
void ReceiveAndRoute(benchmark::State &state)
{
    qint64 seen = 0;
    QEventLoop loop;
    const int subscription = subscribeAll(loop, seen);
    qint64 processed = 0;
    QElapsedTimer timer;
    timer.start();
    const double process0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const double ui0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        receiveAndRouteAll(loop, seen);
        processed += g_texts.size();
    }
    g_rates.fullCpuNs = (cpuNs(CLOCK_PROCESS_CPUTIME_ID) - process0) / std::max<qint64>(1, processed);
    g_rates.uiCpuNs = (cpuNs(CLOCK_THREAD_CPUTIME_ID) - ui0) / std::max<qint64>(1, processed);
    g_rates.full = processed * 1000.0 / std::max<qint64>(1, timer.elapsed());
    // The handler refers to loop and seen, which end with this function, so it has to be removed
    // here.
    g_client->updates().unsubscribe(subscription);
    state.SetItemsProcessed(processed);
    state.SetBytesProcessed(processed / g_texts.size() * g_rates.bytes);
}

// The middle, smallest and largest of a set of measurements.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

// Takes the list by value, so sorting leaves the caller's order alone. Of nine values the median
// is the one at index 4; for an even count it is the upper of the two middle ones. An empty list
// gives zeros.
Spread spreadOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return {};
    return {values[values.size() / 2], values.first(), values.last()};
}

// Bare decoding and the routed pass alternate, so that both see the same load; the ratio of
// each round is kept and their median printed.
struct Rounds {
    // The fastest pass of each kind, the figure least moved by other load.
    double bestBare = 0;
    double bestRouted = 0;
    Spread full;
    Spread withoutStandIn;
    Spread ui;
};

// Each round times one bare pass and then one routed pass and divides the second by the first, so
// a slow spell of the machine tends to affect both sides of a ratio. One subscription serves all
// rounds, because receiveAndRouteAll() resets the counter itself.
Rounds interleavedRounds(int rounds)
{
    qint64 seen = 0;
    QEventLoop loop;
    const int subscription = subscribeAll(loop, seen);
    QList<double> full, without, ui, bares, routeds;
    for (int round = 0; round < rounds; ++round) {
        const double bare0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        decodeAll();
        const double bare = (cpuNs(CLOCK_THREAD_CPUTIME_ID) - bare0) / g_texts.size();
        const double process0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const double ui0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        receiveAndRouteAll(loop, seen);
        const double routed = (cpuNs(CLOCK_PROCESS_CPUTIME_ID) - process0) / g_texts.size();
        bares << bare;
        routeds << routed;
        full << routed / bare;
        // The variable only has to exist; even an empty value turns on the line for each round.
        if (qEnvironmentVariableIsSet("VESK_BENCH_ROUNDS_VERBOSE"))
            std::printf("  round %d: bare %.2f us, routed %.2f us\n", round, bare / 1e3, routed / 1e3);
        without << (routed - g_rates.standInCpuNs) / bare;
        ui << (cpuNs(CLOCK_THREAD_CPUTIME_ID) - ui0) / g_texts.size() / bare;
    }
    g_client->updates().unsubscribe(subscription);
    // The low end of each list is its fastest pass; the two may come from different rounds.
    return {spreadOf(bares).low, spreadOf(routeds).low, spreadOf(full), spreadOf(without), spreadOf(ui)};
}

void RouteByBroadcast(benchmark::State &state)
{
    Broadcaster broadcaster;
    qint64 handled = 0;
    for (const QString &type : kListenerTypes) {
        // The broadcaster is also the receiver context, so the connections end with it. Each
        // lambda holds its own copy of the type and shares the counter.
        QObject::connect(&broadcaster, &Broadcaster::updateReceived, &broadcaster,
                         [type, &handled](const QJsonObject &update) {
                             // This lookup and comparison is the cost being measured: it happens
                             // 20 times per update, while only one listener goes on, since the
                             // listed types are distinct and include all the generated ones.
                             if (update.value(QLatin1StringView("@type")).toString() != type)
                                 return;
                             benchmark::DoNotOptimize(update);
                             ++handled;
                         });
    }
    qint64 processed = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        emitAll(broadcaster);
        processed += g_objects.size();
    }
    // Wall time per update, not per listener call: 4,000,000,000 ns for 2,000,000 updates would be
    // 2000 ns.
    g_rates.broadcastNs = timer.nsecsElapsed() / static_cast<double>(std::max<qint64>(1, processed));
    benchmark::DoNotOptimize(handled);
    state.SetItemsProcessed(processed);
}

void RouteByRouter(benchmark::State &state)
{
    TdUpdateRouter router;
    QObject context;
    qint64 handled = 0;
    for (const QString &type : kListenerTypes) {
        // The counterpart of the broadcast: the same 20 types, one subscription each, but the
        // handler compares nothing, because choosing the listener is the router's work.
        router.subscribe(&context, QStringList{type}, [&handled](const QJsonObject &update) {
            benchmark::DoNotOptimize(update);
            ++handled;
        });
    }
    qint64 processed = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // deliver() is called directly, so no queue, worker thread or decoding enters the figure.
        for (const QJsonObject &object : std::as_const(g_objects))
            router.deliver(object);
        processed += g_objects.size();
    }
    g_rates.routerNs = timer.nsecsElapsed() / static_cast<double>(std::max<qint64>(1, processed));
    benchmark::DoNotOptimize(handled);
    state.SetItemsProcessed(processed);
}

} // namespace

// A fixed count of 5 passes handles 500,000 updates, instead of letting the library choose how
// often to repeat.
BENCHMARK(BareJsonDecoding)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// The UI thread mostly waits while the worker runs, so wall time is the meaningful measure for
// this one.
BENCHMARK(ReceiveAndRoute)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(RouteByBroadcast)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(RouteByRouter)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A fresh scripted TDLib, no world.
    ScriptedBenchAccount account(std::nullopt, ScriptedBenchAccount::Look::None);
    {
        // The stand-in's queue alone, before any receiver runs: the same number of texts
        // pushed and taken back out through td_receive.
        void *library = dlopen(fakeTdPath().toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
        auto receive = library ? reinterpret_cast<const char *(*)(double)>(dlsym(library, "td_receive")) : nullptr;
        if (receive) {
            const QList<QByteArray> texts = generate(1);
            QList<double> perText;
            for (int pass = 0; pass < 5; ++pass) {
                const double cpu0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
                fakeTd().pushRawBatch(texts);
                qint64 taken = 0;
                // A timeout of 0 makes receive return null at once when the queue is empty, which
                // ends the count.
                while (receive(0.0))
                    ++taken;
                perText << (cpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / std::max<qint64>(1, taken);
            }
            // The median of the five passes keeps a single disturbed pass from shifting the figure
            // that is later subtracted.
            g_rates.standInCpuNs = spreadOf(perText).median;
        }
        // Gives back the reference taken by dlopen; the library stays loaded for its other users.
        if (library)
            dlclose(library);
    }
    g_client = &account.client;
    // Let the start-up answers pass before measuring.
    account.start(200);

    g_texts = generate(account.client.activeClientId());
    for (const QByteArray &t : std::as_const(g_texts))
        g_rates.bytes += t.size();
    // Decoded once here, outside all timing, for the broadcast and router benchmarks.
    g_objects.reserve(g_texts.size());
    for (const QByteArray &t : std::as_const(g_texts))
        g_objects << QJsonDocument::fromJson(t).object();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The baseline of the ratios, also when a filter left its benchmark out.
    if (g_rates.bareCpuNs == 0) {
        // Three passes on this thread stand in for the benchmark, so that bareCpuNs is above zero
        // before the ratios below divide by it.
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        for (int pass = 0; pass < 3; ++pass)
            decodeAll();
        g_rates.bareCpuNs = (cpuNs(CLOCK_THREAD_CPUTIME_ID) - cpu0) / (3.0 * g_texts.size());
        g_rates.bare = 3.0 * g_texts.size() * 1000.0 / std::max<qint64>(1, timer.elapsed());
    }

    // Read before the interleaved rounds, so the peak memory printed at the end covers the run up
    // to this point.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\n%d updates, %.1f MB of JSON\n", kUpdates, g_rates.bytes / 1e6);
    std::printf("bare QJsonDocument decoding: %.0f updates/s\n", g_rates.bare);
    std::printf("stand-in -> receive worker -> routing: %.0f updates/s\n", g_rates.full);
    std::printf("ratio full/bare: %.2f\n", g_rates.bare > 0 ? g_rates.full / g_rates.bare : 0.0);
    // Skipped when a filter left ReceiveAndRoute out, since its processor times are then still 0.
    if (g_rates.fullCpuNs > 0) {
        std::printf("CPU per update: bare decoding %.2f us; receive -> route %.2f us (UI thread %.2f us)\n",
                    g_rates.bareCpuNs / 1e3, g_rates.fullCpuNs / 1e3, g_rates.uiCpuNs / 1e3);
        std::printf("ratio CPU receive -> route / bare decoding: %.2f (UI thread alone %.2f)\n",
                    g_rates.fullCpuNs / g_rates.bareCpuNs, g_rates.uiCpuNs / g_rates.bareCpuNs);
        if (g_rates.standInCpuNs > 0) {
            const double ours = g_rates.fullCpuNs - g_rates.standInCpuNs;
            std::printf("CPU per update of the stand-in's queue alone: %.2f us; receive -> route without it: %.2f us\n",
                        g_rates.standInCpuNs / 1e3, ours / 1e3);
            std::printf("ratio CPU receive -> route without the stand-in's queue / bare decoding: %.2f\n",
                        ours / g_rates.bareCpuNs);
        }
    }
    {
        // The rounds run whatever benchmarks were selected. An odd number gives the median a true
        // middle value.
        constexpr int kRounds = 9;
        const Rounds rounds = interleavedRounds(kRounds);
        std::printf("%d interleaved rounds, CPU ratio to bare decoding, median (range):\n", kRounds);
        std::printf("  receive -> route: %.2f (%.2f-%.2f)\n", rounds.full.median, rounds.full.low, rounds.full.high);
        std::printf("  receive -> route without the stand-in's queue: %.2f (%.2f-%.2f)\n", rounds.withoutStandIn.median,
                    rounds.withoutStandIn.low, rounds.withoutStandIn.high);
        std::printf("  UI thread alone: %.2f (%.2f-%.2f)\n", rounds.ui.median, rounds.ui.low, rounds.ui.high);
        // Divides the fastest routed pass by the fastest bare one, so it can differ from the
        // median of the ratios taken round by round.
        std::printf(
            "  fastest passes: bare %.2f us, receive -> route %.2f us, ratio %.2f; without the stand-in's queue %.2f\n",
            rounds.bestBare / 1e3, rounds.bestRouted / 1e3, rounds.bestRouted / rounds.bestBare,
            (rounds.bestRouted - g_rates.standInCpuNs) / rounds.bestBare);
    }
    std::printf("routing to 20 listeners of different types, every listener gets every update: %.1f ns/update\n",
                g_rates.broadcastNs);
    std::printf("routing to 20 listeners of different types, update router: %.1f ns/update\n", g_rates.routerNs);
    // Above 1 means the router is cheaper per update. A printed 0.00 can mean that one of the two
    // benchmarks did not run.
    std::printf("ratio broadcast/router: %.2f\n", g_rates.routerNs > 0 ? g_rates.broadcastNs / g_rates.routerNs : 0.0);
    // Linux reports ru_maxrss in units of 1024 bytes, so 204,800 prints as 200.0.
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    // The client is shut down while the application object and the account still exist; both are
    // destroyed when main() returns.
    account.client.shutdown();
    return 0;
}

#include "td_receive_bench.moc"
