#include "chat/stickers/custom_emoji_center.h"
#include "tdlib/sticker_set_store.h"
#include "tdlib/td_error.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

namespace {

// A TDLib stand-in whose answers the test hands out one by one.
struct ScriptedQuery {
    QList<QJsonObject> sent;
    // Requests whose answer has gone back to the center. Shared: a request still waiting
    // when the test ends resumes after this stand-in is gone.
    std::shared_ptr<int> returned = std::make_shared<int>(0);
    // Oldest first. answer() and fail() take the front, which must exist, so a test waits with
    // waitForSent() before calling either.
    std::deque<std::shared_ptr<QPromise<QJsonObject>>> waiting;

    CustomEmojiCenter::Query query()
    {
        return [this](QJsonObject request) -> QCoro::Task<QJsonObject> {
            sent.append(request);
            auto promise = std::make_shared<QPromise<QJsonObject>>();
            promise->start();
            waiting.push_back(promise);
            return answerOf(promise->future(), returned);
        };
    }
    // Takes only its own arguments: it runs on after the query and its stand-in are gone.
    static QCoro::Task<QJsonObject> answerOf(QFuture<QJsonObject> future, std::shared_ptr<int> returned)
    {
        QJsonObject answer;
        try {
            answer = co_await future;
        } catch (...) {
            // A failure counts as returned too, and is rethrown so that the center sees the
            // TdError.
            ++*returned;
            throw;
        }
        ++*returned;
        co_return answer;
    }
    static QStringList ids(const QJsonObject &request)
    {
        // Ids travel as JSON strings. One sent as a number would come out as an empty string here
        // and fail the comparisons.
        QStringList list;
        for (const auto &id : request.value("custom_emoji_ids").toArray())
            list.append(id.toString());
        return list;
    }
    bool waitForSent(qsizetype count)
    {
        // Runs the event loop while waiting, which lets the batch timer fire; gives false when the
        // time runs out.
        return QTest::qWaitFor([&] { return sent.size() >= count; });
    }
    void answer(const QJsonObject &answer)
    {
        auto promise = waiting.front();
        waiting.pop_front();
        promise->addResult(answer);
        promise->finish();
    }
    void fail()
    {
        auto promise = waiting.front();
        waiting.pop_front();
        // Set before finish(), since a finished future takes no exception; the co_await in
        // answerOf() then throws it.
        promise->setException(std::make_exception_ptr(TdError(400, "bad request")));
        promise->finish();
    }
};

// File ids are derived from the emoji id: sticker 5 has file 1005 and thumbnail file 2005. The
// repaint flag is a raw JSON value, so a test can also pass numbers or strings.
QJsonObject sticker(qint64 id, const char *format, QJsonValue repaint = false, bool thumbnail = true)
{
    QJsonObject s{{"@type", "sticker"},
                  {"format", QJsonObject{{"@type", format}}},
                  {"sticker", QJsonObject{{"@type", "file"}, {"id", int(id + 1000)}}},
                  {"full_type",
                   QJsonObject{{"@type", "stickerFullTypeCustomEmoji"},
                               {"custom_emoji_id", QString::number(id)},
                               {"needs_repainting", repaint}}}};
    if (thumbnail)
        s.insert("thumbnail", QJsonObject{{"@type", "thumbnail"}, {"file", QJsonObject{{"id", int(id + 2000)}}}});
    return s;
}

QJsonObject stickers(const QJsonArray &list) { return {{"@type", "stickers"}, {"stickers", list}}; }

} // namespace

TEST(CustomEmojiCenter, BatchesWithinTheTimer)
{
    ScriptedQuery td;
    CustomEmojiCenter center(td.query());
    // Zero is not looked up and the repeats of 5 collapse, so these four calls end in a request
    // for one id.
    center.request(0);
    center.request(5);
    center.request(5);
    center.request(5);
    EXPECT_TRUE(center.isBatchScheduled());
    ASSERT_TRUE(td.waitForSent(1));
    EXPECT_EQ(ScriptedQuery::ids(td.sent[0]), QStringList{"5"});
    EXPECT_EQ(td.sent[0].keys(), (QStringList{"@type", "custom_emoji_ids"}));
    QSignalSpy resolved(&center, &CustomEmojiCenter::resolved);
    td.answer(stickers({sticker(5, "stickerFormatTgs", 1)}));
    // The event comes after the record is stored.
    ASSERT_TRUE(resolved.wait());
    EXPECT_EQ(resolved.at(0).at(0).toLongLong(), 5);
    const auto emoji = center.get(5);
    ASSERT_TRUE(emoji);
    EXPECT_TRUE(emoji->isTgs);
    EXPECT_TRUE(emoji->needsRepainting);
    EXPECT_EQ(emoji->sticker->id, 1005);
    EXPECT_EQ(emoji->thumbnail->id, 2005);
    // Known ids send nothing more.
    center.request(5);
    EXPECT_FALSE(center.isBatchScheduled());
}

TEST(CustomEmojiCenter, ChunksOf200SentOneAfterTheOther)
{
    ScriptedQuery td;
    CustomEmojiCenter center(td.query());
    // 450 ids make three chunks: 1 to 200, 201 to 400 and 401 to 450.
    for (qint64 id = 1; id <= 450; ++id)
        center.request(id);
    ASSERT_TRUE(td.waitForSent(1));
    // Nothing more is on its way until the first chunk is answered.
    QCoreApplication::processEvents();
    EXPECT_FALSE(center.isBatchScheduled());
    ASSERT_EQ(td.sent.size(), 1);
    EXPECT_EQ(ScriptedQuery::ids(td.sent[0]).size(), 200);
    // A failed chunk is dropped; the next one still goes.
    td.fail();
    ASSERT_TRUE(td.waitForSent(2));
    EXPECT_EQ(ScriptedQuery::ids(td.sent[1]).size(), 200);
    EXPECT_EQ(ScriptedQuery::ids(td.sent[1]).first(), "201");
    td.answer(stickers({}));
    ASSERT_TRUE(td.waitForSent(3));
    EXPECT_EQ(ScriptedQuery::ids(td.sent[2]).size(), 50);
    td.answer(stickers({}));
    // An id of the failed chunk is sent again when asked for.
    center.request(7);
    ASSERT_TRUE(td.waitForSent(4));
    EXPECT_EQ(ScriptedQuery::ids(td.sent[3]), QStringList{"7"});
    td.answer(stickers({}));
}

TEST(CustomEmojiCenter, ResetDropsAnswersInFlight)
{
    ScriptedQuery td;
    CustomEmojiCenter center(td.query());
    // 250 ids would take two chunks, so a flush that ignored the reset would show up as a second
    // request.
    for (qint64 id = 1; id <= 250; ++id)
        center.request(id);
    ASSERT_TRUE(td.waitForSent(1));
    QSignalSpy resolved(&center, &CustomEmojiCenter::resolved);
    center.reset();
    EXPECT_TRUE(center.pendingIds().isEmpty());
    td.answer(stickers({sticker(1, "stickerFormatWebp")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return *td.returned == 1; }));
    EXPECT_FALSE(center.get(1));
    EXPECT_EQ(resolved.count(), 0);
    // The rest of that flush is never sent.
    EXPECT_EQ(td.sent.size(), 1);
}

TEST(CustomEmojiCenter, MalformedAnswersStoreWhatIsValid)
{
    ScriptedQuery td;
    CustomEmojiCenter center(td.query());
    center.request(1);
    center.request(2);
    center.request(3);
    ASSERT_TRUE(td.waitForSent(1));
    QJsonObject noId = sticker(2, "stickerFormatWebp");
    noId.remove("full_type");
    td.answer(stickers({sticker(1, "stickerFormatWebm", 0, false), noId, 42, sticker(3, "stickerFormatWebp", "yes")}));
    // Id 3 is last in the list, so its arrival shows that the bad entries before it did not stop
    // the parsing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.get(3).has_value(); }));
    EXPECT_TRUE(center.get(1)->isWebm);
    EXPECT_FALSE(center.get(1)->thumbnail);
    EXPECT_FALSE(center.get(2));
    // Text such as "yes" does not count as true, unlike the number 1 in the batching test.
    EXPECT_FALSE(center.get(3)->needsRepainting);
}

TEST(CustomEmojiCenter, PlayerChoice)
{
    auto emoji = [](bool tgs, bool webm, qint64 file, qint64 thumb) {
        CustomEmojiSticker s;
        s.isTgs = tgs;
        s.isWebm = webm;
        if (file)
            s.sticker = TdFileRef{file, std::nullopt, nullptr};
        if (thumb)
            s.thumbnail = TdFileRef{thumb, std::nullopt, nullptr};
        return std::optional<CustomEmojiSticker>(s);
    };
    struct Case {
        const char *name;
        std::optional<CustomEmojiSticker> sticker;
        double size;
        CustomEmojiPlayer player;
        qint64 file;
    };
    // Below 28 a tgs gives way to its thumbnail: at 27.9 file 2 is shown still, at 28 file 1 is
    // animated. Without a thumbnail the tgs is animated even at 14, and a webm plays as video at
    // that size although it has one.
    const QList<Case> cases = {
        {"unresolved", std::nullopt, 20, CustomEmojiPlayer::Nothing, 0},
        {"tgs small with thumbnail", emoji(true, false, 1, 2), 27.9, CustomEmojiPlayer::Still, 2},
        {"tgs at 28", emoji(true, false, 1, 2), 28, CustomEmojiPlayer::Animated, 1},
        {"tgs small without thumbnail", emoji(true, false, 1, 0), 14, CustomEmojiPlayer::Animated, 1},
        {"webm", emoji(false, true, 1, 2), 14, CustomEmojiPlayer::Video, 1},
        {"still", emoji(false, false, 1, 2), 14, CustomEmojiPlayer::Still, 1},
        {"still, thumbnail only", emoji(false, false, 0, 2), 14, CustomEmojiPlayer::Still, 2},
        {"nothing to show", emoji(false, false, 0, 0), 14, CustomEmojiPlayer::Nothing, 0},
    };
    for (const auto &c : cases) {
        const auto choice = chooseCustomEmojiPlayer(c.sticker, c.size);
        EXPECT_EQ(choice.player, c.player) << c.name;
        EXPECT_EQ(choice.fileId, c.file) << c.name;
    }
}

// Stickers of every list are read by one parser.
TEST(CustomEmojiCenter, ParseStickers)
{
    // The first two entries give the file id as text and as a number, and both are accepted. The
    // third has no file and the fourth an id that is not numeric, so two items remain.
    const QList<QJsonObject> list = {
        QJsonObject{{"sticker", QJsonObject{{"id", "123"}, {"remote", QJsonObject{{"id", "AbC"}}}}},
                    {"format", QJsonObject{{"@type", "stickerFormatWebp"}}},
                    {"height", 256}},
        QJsonObject{{"sticker", QJsonObject{{"id", 7}}},
                    {"format", QJsonObject{{"@type", "stickerFormatTgs"}}},
                    {"emoji", "🙂"},
                    {"full_type", QJsonObject{{"custom_emoji_id", "99"}}}},
        QJsonObject{{"format", QJsonObject{{"@type", "stickerFormatWebp"}}}},
        QJsonObject{{"sticker", QJsonObject{{"id", "x"}}}},
    };
    const auto items = TdSticker::listFrom(list);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].fileId, 123);
    EXPECT_EQ(items[0].remoteId, "AbC");
    // No width was given, so it falls back to 512; the given height of 256 is kept.
    EXPECT_EQ(items[0].width, 512);
    EXPECT_EQ(items[0].height, 256);
    EXPECT_EQ(items[0].emoji, "");
    EXPECT_FALSE(items[0].thumbnail);
    // A still sticker without a thumbnail shows itself.
    EXPECT_EQ(items[0].previewFileId(), 123);
    EXPECT_EQ(items[0].customEmojiId, 0);
    EXPECT_TRUE(items[1].isTgs);
    EXPECT_FALSE(items[1].thumbnail);
    // A tgs is not used as its own preview, so without a thumbnail the answer is 0.
    EXPECT_EQ(items[1].previewFileId(), 0);
    EXPECT_EQ(items[1].customEmojiId, 99);
    EXPECT_TRUE(TdSticker::listFrom(std::nullopt).isEmpty());
    // A field of the wrong kind reads as nothing; the sticker stays.
    const auto odd
        = TdSticker::listFrom(QList<QJsonObject>{QJsonObject{{"sticker", QJsonObject{{"id", 1}}}, {"emoji", 5}}});
    ASSERT_EQ(odd.size(), 1);
    EXPECT_EQ(odd[0].emoji, "");
}
