// Throughput of turning TDLib message objects into ChatMessage records, next to bare JSON
// decoding of the same texts.
#include "ratio_reporter.h"
#include "tdlib/td_parse.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one fixed corpus of synthetic messages, then times decoding it, turning it into records,
// and both together, with a second pair of benchmarks over a single markdown text. The first three
// benchmarks share the corpus, so their seconds per pass cover the same messages and can be
// divided by each other. RatioReporter collects those times by benchmark name while the benchmarks
// run; main reads them back for rates and ratios, then measures the heap that parsed records keep.
constexpr int kMessageCount = 50000;

QJsonObject file(qint64 id, qint64 size)
{
    return {{"@type", "file"},
            {"id", id},
            {"size", size},
            {"expected_size", size},
            {"local", QJsonObject{{"@type", "localFile"}, {"path", ""}, {"is_downloading_completed", false}}},
            {"remote", QJsonObject{{"@type", "remoteFile"}, {"id", QStringLiteral("AgACAgIAAxkBAAI%1").arg(id)}}}};
}

QJsonObject formatted(const QString &text, QJsonArray entities = {})
{
    return {{"@type", "formattedText"}, {"text", text}, {"entities", entities}};
}

QJsonObject entity(int offset, int length, const char *type)
{
    return {{"@type", "textEntity"}, {"offset", offset}, {"length", length}, {"type", QJsonObject{{"@type", type}}}};
}

// The last digit of i picks the kind: 0 to 2 plain text, so 15,000 of the 50,000 messages, and
// 5,000 for each other digit. File ids do not collide between kinds, as photo ids end in 0,
// document ids in 6 and sticker ids in 4 or 5.
QJsonObject content(int i)
{
    const QString words = QStringLiteral("Message %1 about the plan for tomorrow, see the notes").arg(i);
    switch (i % 10) {
    case 0:
    case 1:
    case 2:
        return {{"@type", "messageText"}, {"text", formatted(words)}};
    case 3:
        // The offsets fit the fixed start of the text: "Message" fills 0 to 6 and the number
        // starts at 8. The code entity is three long whatever the number, so i = 123 marks "123"
        // and i = 3 marks "3 a".
        return {{"@type", "messageText"},
                {"text", formatted(words, {entity(0, 7, "textEntityTypeBold"), entity(8, 3, "textEntityTypeCode")})}};
    case 4:
        return {{"@type", "messageText"}, {"text", formatted(QStringLiteral("**Note** %1 with _some_ markup").arg(i))}};
    case 5: {
        QJsonArray sizes;
        // Each size gets its own file id: i = 15 gives 240, 470, 950 and 1430. Heights are whole
        // numbers, so 90 wide becomes 67 high.
        for (int s : {90, 320, 800, 1280})
            sizes.append(QJsonObject{{"@type", "photoSize"},
                                     {"type", "x"},
                                     {"photo", file(i * 10 + s, s * 100)},
                                     {"width", s},
                                     {"height", s * 3 / 4}});
        return {{"@type", "messagePhoto"},
                {"photo",
                 QJsonObject{{"@type", "photo"},
                             {"sizes", sizes},
                             {"minithumbnail",
                              QJsonObject{{"@type", "minithumbnail"},
                                          {"width", 40},
                                          {"height", 30},
                                          {"data", "/9j/4AAQSkZJRgABAQAAAQAB"}}}}},
                {"caption", formatted(i % 2 ? words : QString())}};
    }
    case 6:
        return {{"@type", "messageDocument"},
                {"document",
                 QJsonObject{{"@type", "document"},
                             {"file_name", QStringLiteral("report-%1.pdf").arg(i)},
                             {"mime_type", "application/pdf"},
                             {"document", file(i, 250000)}}},
                {"caption", formatted(QString())}};
    case 7:
        // The thumbnail and the sticker take neighbouring ids, 14 and 15 for i = 7. TDLib writes
        // 64-bit integers as strings in its JSON, hence the quoted set_id here and media_album_id
        // in message().
        return {{"@type", "messageSticker"},
                {"sticker",
                 QJsonObject{{"@type", "sticker"},
                             {"set_id", "773947703670341676"},
                             {"width", 512},
                             {"height", 512},
                             {"emoji", "😀"},
                             {"format", QJsonObject{{"@type", "stickerFormatTgs"}}},
                             {"thumbnail", QJsonObject{{"@type", "thumbnail"}, {"file", file(i * 2, 3000)}}},
                             {"sticker", file(i * 2 + 1, 30000)}}}};
    case 8:
        return {{"@type", "messageChatAddMembers"}, {"member_user_ids", QJsonArray{5, 6, 7}}};
    default:
        // A table between two lines of ordinary text, so the parser meets block markup as well as
        // inline marks.
        return {
            {"@type", "messageText"},
            {"text",
             formatted(QStringLiteral("Prices %1:\n| Item | Cost |\n| --- | --- |\n| Tea | 3 |\n\nThanks").arg(i))}};
    }
}

QJsonObject message(int i)
{
    // The cast comes before the shift because the ids outgrow 32 bits: the last one is 50,000 <<
    // 20, about 52 billion. Counting from i + 1 keeps the first id off 0; it is 1,048,576.
    QJsonObject m{{"@type", "message"},
                  {"id", qint64(i + 1) << 20},
                  {"sender_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", 1000 + i % 50}}},
                  {"chat_id", qint64(-1001234567890)},
                  {"is_outgoing", i % 3 == 0},
                  {"date", 1718000000 + i},
                  {"edit_date", i % 7 == 0 ? 1718000100 + i : 0},
                  {"media_album_id", "0"},
                  {"content", content(i)}};
    // This adds reactions to 12,500 messages, all with an even i. Kinds with an odd last digit
    // (entities, photos, stickers, tables) therefore carry none, and a change of the divisor
    // changes that mix.
    if (i % 4 == 0) {
        const QJsonObject reaction{{"@type", "messageReaction"},
                                   {"type", QJsonObject{{"@type", "reactionTypeEmoji"}, {"emoji", "👍"}}},
                                   {"total_count", 3},
                                   {"is_chosen", false}};
        const QJsonObject reactions{{"@type", "messageReactions"}, {"reactions", QJsonArray{reaction}}};
        m.insert("interaction_info",
                 QJsonObject{{"@type", "messageInteractionInfo"}, {"view_count", i}, {"reactions", reactions}});
    }
    // Also even numbers only, and each of these messages is outgoing too, since a multiple of 6 is
    // a multiple of 3. A message has both reactions and buttons when i is a multiple of 12.
    if (i % 6 == 0) {
        m.insert("reply_markup",
                 QJsonObject{{"@type", "replyMarkupInlineKeyboard"},
                             {"rows",
                              QJsonArray{QJsonArray{QJsonObject{{"@type", "inlineKeyboardButton"},
                                                                {"text", "Open"},
                                                                {"type",
                                                                 QJsonObject{{"@type", "inlineKeyboardButtonTypeUrl"},
                                                                             {"url", "https://example.org"}}}}}}}});
    }
    return m;
}

// The same messages in the same order in two forms, with bytes the total length of the texts.
struct Corpus {
    QList<QByteArray> texts;
    QList<QJsonObject> objects;
    qint64 bytes = 0;
};

const Corpus &corpus()
{
    // Built on the first call and kept for the whole process. main asks for the size before it
    // runs the benchmarks, so the build falls outside the timed loops.
    static const Corpus c = [] {
        Corpus out;
        for (int i = 0; i < kMessageCount; ++i) {
            const QJsonObject m = message(i);
            // Compact output keeps indentation out of both the decoding time and the byte count.
            out.texts.append(QJsonDocument(m).toJson(QJsonDocument::Compact));
            out.objects.append(m);
            out.bytes += out.texts.back().size();
        }
        return out;
    }();
    return c;
}

// Called after the timing loop, when the iteration count is final. One iteration is a pass over
// the whole corpus, so the totals are passes times corpus size. The bytes are those of the JSON
// texts even for BM_ParseMessages, which reads no text.
void finish(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * kMessageCount);
    state.SetBytesProcessed(state.iterations() * corpus().bytes);
}

void BM_DecodeJson(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        for (const QByteArray &text : c.texts)
            benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
    }
    finish(state);
}

void BM_ParseMessages(benchmark::State &state)
{
    // The objects are the ones message() built in memory, so no decoding is in this time.
    const Corpus &c = corpus();
    for (auto _ : state) {
        for (const QJsonObject &object : c.objects)
            benchmark::DoNotOptimize(TDParse::message(object));
    }
    finish(state);
}

void BM_DecodeAndParseMessages(benchmark::State &state)
{
    const Corpus &c = corpus();
    // Decodes and parses one message at a time; each decoded document is released before the next,
    // so its release is timed as well.
    for (auto _ : state) {
        for (const QByteArray &text : c.texts)
            benchmark::DoNotOptimize(TDParse::message(QJsonDocument::fromJson(text).object()));
    }
    finish(state);
}

// A 64 kB text with markdown markers of every kind, some of them never closed.
const QString &markdownText()
{
    static const QString text = [] {
        QString out;
        int i = 0;
        // Only whole lines are added, so the text ends at or a little over 65,536 characters. The
        // line number keeps the lines from being identical.
        while (out.size() < 64 * 1024) {
            out += QStringLiteral("Line %1 has **bold** and _italic_ words, a `code` span, ~~old~~ text, "
                                  "a snake_case name and a lone * star.\n")
                       .arg(i++);
        }
        return out;
    }();
    return text;
}

void BM_MarkdownPass64k(benchmark::State &state)
{
    const QString &text = markdownText();
    for (auto _ : state)
        benchmark::DoNotOptimize(TDParse::_markdownText(text));
    // The text is plain ASCII, so its length in UTF-16 units is also its length in UTF-8 bytes.
    state.SetBytesProcessed(state.iterations() * text.size());
}

// What the markdown pass is measured against: decoding the same text as a message's JSON.
void BM_DecodeMarkdownJson64k(benchmark::State &state)
{
    // Encoded once, outside the timed loop. The JSON is longer than the text because of its
    // wrapper and escaped line ends, so the rate below uses the text's own size to stay comparable
    // with the markdown pass.
    const QByteArray json = QJsonDocument(QJsonObject{{"@type", "formattedText"}, {"text", markdownText()}})
                                .toJson(QJsonDocument::Compact);
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(json));
    state.SetBytesProcessed(state.iterations() * markdownText().size());
}

// The function names become the benchmark names that main looks up as strings, so a rename has to
// be made in both places. The unit changes the printed table only; RatioReporter stores seconds.
BENCHMARK(BM_DecodeJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndParseMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownPass64k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeMarkdownJson64k)->Unit(benchmark::kMicrosecond);

// Heap bytes in use, from the allocator's own count.
size_t heapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

// Heap kept by `count` parsed records of the object, per record.
double heapPerRecord(const QList<QJsonObject> &objects)
{
    std::vector<ChatMessagePtr> kept;
    // The room for the pointers is taken before the first reading, so the vector's own storage is
    // not counted as heap of the records.
    kept.reserve(objects.size());
    const size_t before = heapInUse();
    for (const QJsonObject &object : objects)
        kept.push_back(TDParse::message(object));
    const size_t after = heapInUse();
    // Both readings become doubles before the subtraction, because an unsigned difference would
    // wrap if the heap had shrunk. The list must not be empty, as its size is the divisor. The
    // records are still held by the vector at the second reading.
    return (double(after) - double(before)) / double(objects.size());
}

// A plain text message of 100 bytes as TDLib sends it.
QJsonObject hundredByteText(int i)
{
    // The number is padded to six digits, "000042 " for 42, so the texts differ but start with the
    // same length.
    QString text = QStringLiteral("%1 ").arg(i, 6, 10, QLatin1Char('0'));
    // From 7 characters, each round adds 23: four rounds reach 99, a fifth reaches 122, and the
    // cut below leaves exactly 100, which are also 100 bytes in UTF-8.
    while (text.size() < 100)
        text += QStringLiteral("see you at the station ");
    text.truncate(100);
    return {{"@type", "message"},
            {"id", qint64(i + 1) << 20},
            {"sender_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", 1000 + i % 50}}},
            {"chat_id", qint64(-1001234567890)},
            {"is_outgoing", false},
            {"date", 1718000000 + i},
            {"edit_date", 0},
            {"media_album_id", "0"},
            {"interaction_info", QJsonValue::Null},
            {"reply_to", QJsonValue::Null},
            {"content", QJsonObject{{"@type", "messageText"}, {"text", formatted(text)}}}};
}

void printMemory()
{
    QList<QJsonObject> texts;
    for (int i = 0; i < 10000; ++i)
        texts.append(hundredByteText(i));
    // The size of the first message only; later ones have longer ids and so slightly longer JSON.
    const qsizetype jsonSize = QJsonDocument(texts.front()).toJson(QJsonDocument::Compact).size();
    QList<QJsonObject> mixed;
    // Takes the first 20,000 corpus messages, so kMessageCount must not fall below that. They hold
    // the kinds in the same shares as the whole corpus.
    for (int i = 0; i < 20000; ++i)
        mixed.append(corpus().objects.at(i));
    std::printf("parsed 100-B text message: %.0f B of heap (sizeof ChatMessage %zu B; its JSON %lld B)\n",
                heapPerRecord(texts), sizeof(ChatMessage), static_cast<long long>(jsonSize));
    std::printf("20,000 mixed messages: %.1f MB of heap\n", heapPerRecord(mixed) * 20000 / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("%d messages, %lld bytes of JSON\n", kMessageCount, static_cast<long long>(corpus().bytes));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto find = [&](const char *name) { return reporter.find(name); };
    const double decode = find("BM_DecodeJson");
    const double parse = find("BM_ParseMessages");
    const double both = find("BM_DecodeAndParseMessages");
    // find() gives 0 for a benchmark that did not run, for example one left out by a filter on the
    // command line, so the rates and ratios are printed only when every divisor is a real time.
    if (decode > 0 && parse > 0 && both > 0) {
        // The times are seconds for a whole pass: 0.1 s for 50,000 messages prints as 500,000
        // messages/s.
        std::printf("parse only: %.0f messages/s, %.1f MB/s of JSON\n", kMessageCount / parse,
                    corpus().bytes / parse / 1e6);
        std::printf("decode + parse: %.0f messages/s, %.1f MB/s\n", kMessageCount / both, corpus().bytes / both / 1e6);
        std::printf("ratio parse / bare decode: %.2f; (decode + parse) / bare decode: %.2f\n", parse / decode,
                    both / decode);
    }
    const double markdown = find("BM_MarkdownPass64k");
    const double markdownDecode = find("BM_DecodeMarkdownJson64k");
    if (markdown > 0 && markdownDecode > 0) {
        // A pass of 0.00064 s is 640 us, which prints as 10.0 us per kB and 0.64 ms.
        std::printf("markdown pass: %.1f us per kB (%.2f ms for 64 kB); ratio to its decode: %.1f\n",
                    markdown * 1e6 / 64.0, markdown * 1e3, markdown / markdownDecode);
    }
    printMemory();
    benchmark::Shutdown();
    return 0;
}
