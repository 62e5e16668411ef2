/*
 * Exercises sticker playback from the bottom up: inflating and parsing gzipped vector animations,
 * caching the inflated bytes, sharing out video decoders, decoding WEBM and still images, then
 * whole views in a real window. The lower tests call these pieces directly. The view tests map
 * file ids to fixture paths, place a view and run the event loop until frames, a failure or a
 * pause shows. The cache, the clock and the decode counters are shared objects, so tests compare
 * with a reading taken first, or put back what they changed. Timing tests set up a manual clock
 * before placing players and step it forward.
 */
#include "chat/stickers/animated_sticker_view.h"
#include "chat/stickers/decoded_file_image.h"
#include "chat/stickers/sticker_decode_pool.h"
#include "chat/stickers/sticker_decoder_budget.h"
#include "chat/stickers/sticker_frame_clock.h"
#include "chat/stickers/tgs_animation.h"
#include "chat/stickers/video_sticker_view.h"
#include "chat/stickers/webm_sticker_decoder.h"
#include "components/image_file_source.h"
#include "components/memory_trimmer.h"
#include "components/window_scene.h"
#include "sticker_fixtures.h"
#include "support/fake_clock.h"
#include "support/quick_settle.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QImageWriter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace StickerFixtures;

namespace {

// Answers from a table the test fills, and on a later turn of the event loop than the request, so
// views have to cope with a file that arrives after they were placed.
class FilesByPath : public ImageFileSource {
public:
    QHash<qint64, QString> paths;
    // Lookups answered so far.
    int answered = 0;
    int activeSlot() const override { return 0; }
    // The table is read before the wait, so changing it while a request is pending does not alter
    // that answer. An id without an entry reads as an empty path and is answered with no file.
    QCoro::Task<std::optional<QString>> path(qint64 fileId) override
    {
        const QString p = paths.value(fileId);
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(1);
        co_await turn;
        // Counted for missing files too and before the answer goes out, so a test can wait for a
        // lookup that yields nothing.
        ++answered;
        if (p.isEmpty())
            co_return std::nullopt;
        co_return p;
    }
    std::unique_ptr<ImageProgressSubscription> subscribeProgress(qint64, ProgressHandler) override
    {
        // The handler is dropped, so these files report no download progress.
        return std::make_unique<ImageProgressSubscription>(nullptr);
    }
};

// Runs the event loop for up to 20 seconds until the future ends. On a timeout the failure is
// recorded and a default-made T is returned, so the outer optional holds a value either way;
// whether the work itself succeeded is told by the inner one.
template <typename T> std::optional<T> resultOf(QFuture<T> future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    return future.isFinished() ? future.result() : T();
}

} // namespace

TEST(TgsStickers, InflationAndParsing)
{
    const QByteArray json = lottieJson();
    struct Case {
        const char *name;
        QByteArray bytes;
        bool inflates;
    };
    // The cut case keeps the start of a real gzip stream but lacks its end. The last case is small
    // when compressed and inflates to kTgsInflatedCap + 1 bytes, one more than allowed.
    const QList<Case> cases = {
        {"sticker", gzip(json), true},
        {"not gzip", json, false},
        {"cut short", gzip(json).left(40), false},
        {"empty", QByteArray(), false},
        {"past the cap", gzip(QByteArray(kTgsInflatedCap + 1, ' ')), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inflateTgsSticker(c.bytes).has_value(), c.inflates) << c.name;
    // The loop looks only at whether there is a result; this checks that the bytes come back
    // unchanged.
    EXPECT_EQ(*inflateTgsSticker(gzip(json)), json);

    auto animation = TgsAnimation::parse(json);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->frameCount(), 60);
    EXPECT_DOUBLE_EQ(animation->frameRate(), 30);
    const QImage first = animation->render(0, {64, 64});
    const QImage later = animation->render(0.8, {64, 64});
    ASSERT_FALSE(first.isNull());
    // Two moments must give different pictures, or a renderer stuck on its first frame would pass.
    EXPECT_NE(first, later);
    // The rounded square leaves the corner clear and covers the centre, so this pair shows that
    // transparency survives rendering.
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(first.pixel(32, 32)), 0);

    // The last input is given with its length because it begins with a zero byte, where a plain C
    // string would end.
    for (const QByteArray &bad : {QByteArray("{"), QByteArray("{}"), QByteArray("[1,2]"), QByteArray("\x00\x01", 2)})
        EXPECT_FALSE(TgsAnimation::parse(bad)) << bad.toStdString();
    // An image asset naming a file is dropped, so nothing is opened.
    QByteArray withFile = json;
    // The fixture has to contain this empty assets list in exactly this spelling, since replace
    // leaves the text alone when nothing matches.
    withFile.replace(R"("assets":[])", R"("assets":[{"id":"i","w":10,"h":10,"u":"/etc/","p":"passwd","e":0}])");
    auto stripped = TgsAnimation::parse(withFile);
    ASSERT_TRUE(stripped);
    EXPECT_FALSE(stripped->render(0, {32, 32}).isNull());
}

// The cache holds at most its bytes: the oldest finished entries go first, and it empties
// when the window hides.
TEST(TgsStickers, CacheKeepsToItsBytesAndEmptiesOnHide)
{
    auto &cache = InflatedTgsCache::shared();
    cache.clear();
    const QString path = tgsFile();
    // The size of one inflated sticker is measured first, so that the capacity can be set in
    // stickers rather than in a fixed number of bytes.
    const qsizetype one = resultOf(cache.load("0:1", path)).value().value().size();
    ASSERT_GT(one, 0);
    // Room for two and a half stickers. If one took 1000 bytes the capacity would be 2500: a third
    // entry brings the total to 3000, the oldest goes, and 2000 remain. Each load below ends
    // before the next begins, so 4 and 5 are the two left.
    cache.setByteCapacity(one * 5 / 2);
    for (int id = 2; id <= 5; ++id)
        ASSERT_TRUE(resultOf(cache.load("0:" + QString::number(id), path)).value().has_value());
    // Each finished inflation is counted on the UI thread after its result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache.size() == 2; }, 20000));
    EXPECT_LE(cache.bytes(), one * 5 / 2);
    EXPECT_TRUE(cache.contains("0:5"));
    EXPECT_TRUE(cache.contains("0:4"));
    EXPECT_FALSE(cache.contains("0:1"));

    // Calls the trimmer directly, so no window is needed here.
    MemoryTrimmer::shared().trimCaches();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.bytes(), 0);
    // The cache outlives this test, and the small capacity would otherwise carry over to later
    // ones.
    cache.setByteCapacity(InflatedTgsCache::kByteCapacity);
}

// Covers the limit on the number of entries, which holds apart from the limit on bytes, and the
// sharing of one read between loads of the same key. Reads are compared with the count at the
// start, as the shared cache may already have served other tests.
TEST(TgsStickers, CacheSharesAndEvicts)
{
    auto &cache = InflatedTgsCache::shared();
    cache.clear();
    const int reads = cache.readsStarted();
    const QString path = tgsFile();
    auto a = cache.load("0:1", path);
    auto b = cache.load("0:1", path);
    EXPECT_EQ(cache.readsStarted(), reads + 1);
    EXPECT_TRUE(resultOf(a).value().has_value());
    EXPECT_TRUE(resultOf(b).value().has_value());

    // With 0:1 these make 81 keys, which is more than fit, so 0:1 is dropped. None of the loads is
    // waited for: the limit has to hold while inflations may still be running.
    for (int id = 2; id <= 81; ++id)
        cache.load("0:" + QString::number(id), path);
    EXPECT_EQ(cache.size(), InflatedTgsCache::kCapacity);
    EXPECT_FALSE(cache.contains("0:1"));
    // One read for the two joined loads plus 80 for ids 2 to 81. Loading the dropped 0:1 again
    // makes 82, and the same file id under slot 1 makes 83.
    EXPECT_EQ(cache.readsStarted(), reads + 81);
    cache.load("0:1", path);
    EXPECT_EQ(cache.readsStarted(), reads + 82);
    // Another account's file of the same id is another entry.
    cache.load("1:81", path);
    EXPECT_EQ(cache.readsStarted(), reads + 83);

    // A failed inflation leaves no entry.
    for (const QString &bad : {corruptTgsFile(), gzipBombFile(), QStringLiteral("/nonexistent/file.tgs")}) {
        // All three bad files use the same key, so each round depends on the entry of the round
        // before being gone; a kept failure would be handed out again without a new read.
        auto failed = cache.load("0:bad", bad);
        EXPECT_FALSE(resultOf(failed).value().has_value()) << bad.toStdString();
        // The entry goes only some time after the result is known, hence the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cache.contains("0:bad"); })) << bad.toStdString();
    }
    cache.clear();
}

namespace {
// Counts the offers it gets and does not take the slot itself, so the test can check the offer and
// the acquiring apart.
struct Waiter : StickerDecoderWaiter {
    bool shown = true;
    int offers = 0;
    bool isShownForDecoding() const override { return shown; }
    void decoderSlotAvailable() override { ++offers; }
};
} // namespace

// Uses a budget of its own, so decoders held through the shared one cannot disturb the counts. The
// vector gets its full size at once because the budget is handed pointers to its elements, which
// growing would move.
TEST(VideoStickers, DecoderBudget)
{
    StickerDecoderBudget budget;
    std::vector<Waiter> views(11);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(budget.tryAcquire(&views[size_t(i)]));
    // A refusal also puts the caller in the queue: the test registers these three nowhere else,
    // yet the release below offers the slot to one of them.
    EXPECT_FALSE(budget.tryAcquire(&views[8]));
    EXPECT_FALSE(budget.tryAcquire(&views[9]));
    EXPECT_FALSE(budget.tryAcquire(&views[10]));
    EXPECT_EQ(budget.active(), 8);
    // A waiter that went away is skipped; the next shown one is offered the slot.
    views[8].shown = false;
    budget.release();
    EXPECT_EQ(views[8].offers, 0);
    EXPECT_EQ(views[9].offers, 1);
    EXPECT_EQ(views[10].offers, 0);
    // The offered view asks again and gets the slot, so the count is 8 - 1 + 1 = 8.
    EXPECT_TRUE(budget.tryAcquire(&views[9]));
    EXPECT_EQ(budget.active(), 8);
    // A forgotten waiter gets no offers, which a view needs before it is destroyed. With no shown
    // waiter left, the slot released next stays free and 7 remain active.
    budget.forget(&views[10]);
    budget.release();
    EXPECT_EQ(views[10].offers, 0);
    EXPECT_EQ(budget.active(), 7);
}

TEST(VideoStickers, DecodesWithAlpha)
{
    const QString alpha = webmFile();
    if (alpha.isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    auto decoder = WebmStickerDecoder::open(alpha);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->videoSize(), QSize(128, 128));
    QImage frame;
    // 15 frames in the file; reading on loops back to the start.
    for (int i = 0; i < 40; ++i) {
        // The requested size is that of the returned image, not of the video, which is 128 x 128.
        // Forty reads of 15 frames go round twice and end 10 frames into the third pass.
        frame = decoder->nextFrame({64, 64});
        ASSERT_FALSE(frame.isNull()) << i;
    }
    EXPECT_EQ(frame.size(), QSize(64, 64));
    // Both 0 and 255 lie outside these bounds, so a decoder that lost the alpha channel and
    // returned opaque frames fails here. The width of the range leaves room for lossy coding.
    const int a = qAlpha(frame.pixel(32, 32));
    EXPECT_GT(a, 90);
    EXPECT_LT(a, 170);

    const QString empty = emptyWebmFile();
    auto none = WebmStickerDecoder::open(empty);
    // A video without frames may be refused on opening or give a null first frame; both are
    // accepted, and the order of the test keeps a null decoder from being used.
    EXPECT_TRUE(!none || none->nextFrame({64, 64}).isNull());
    EXPECT_FALSE(WebmStickerDecoder::open(notAnImageFile()));
    EXPECT_FALSE(WebmStickerDecoder::open(QStringLiteral("/nonexistent.webm")));
}

// The patched files are small but declare 13088 x 12916, which is 169,044,608 pixels. A single
// picture of that size at four bytes a pixel takes about 645 MiB, so growth in memory shows
// whether anything was allocated for the declared size.
TEST(VideoStickers, SourcesLargerThanAnyStickerAreRefused)
{
    for (const QString &codec : {QStringLiteral("vp8"), QStringLiteral("vp9")}) {
        const QString plain = webmSticker(codec);
        if (plain.isEmpty())
            GTEST_SKIP() << "ffmpeg is missing";
        // The true size plays.
        auto fine = WebmStickerDecoder::open(plain);
        ASSERT_TRUE(fine) << codec.toStdString();
        // Playing the normal file first also puts the ordinary cost of decoding into the memory
        // peak before the first reading.
        EXPECT_FALSE(fine->nextFrame({128, 128}).isNull()) << codec.toStdString();

        struct rusage usage {};
        for (const auto &[inContainer, inFrames] : {std::pair{true, true}, {true, false}, {false, true}}) {
            const QString path = oversizedWebmFile(codec, inContainer, inFrames);
            ASSERT_FALSE(path.isEmpty()) << codec.toStdString() << inContainer << inFrames;
            getrusage(RUSAGE_SELF, &usage);
            // This is the highest memory use of the process so far, in kilobytes on Linux. It does
            // not go down again, so it is read anew before each file and only the growth is
            // judged; 100 * 1024 is 100 MiB.
            const long peakBefore = usage.ru_maxrss;
            auto decoder = WebmStickerDecoder::open(path);
            // A size the container declares is refused at once; one that only the frames
            // declare, before the decoder is handed the frame.
            if (inContainer) {
                EXPECT_FALSE(decoder) << codec.toStdString();
            }
            // Skipped when opening was refused. Otherwise three reads are tried, so that one
            // refused frame does not let the next one through.
            for (int i = 0; decoder && i < 3; ++i)
                EXPECT_TRUE(decoder->nextFrame({128, 128}).isNull()) << codec.toStdString() << i;
            // Closed before the second reading, so the memory that closing takes is counted as
            // well.
            decoder.reset();
            getrusage(RUSAGE_SELF, &usage);
            // Decoding at the declared size would take hundreds of MB.
            EXPECT_LT(usage.ru_maxrss - peakBefore, 100 * 1024) << codec.toStdString() << inContainer << inFrames;
        }
    }
}

TEST(StillImages, DecodedAtTheBoxSizeAndTurned)
{
    // A 400 x 200 picture stored turned a quarter.
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QString path = folder() + "/turned.jpg";
    QImageWriter writer(path);
    // The turn is stored beside the pixels, which stay 400 x 200, so the picture is shown as 200 x
    // 400. A quarter of that is 50 x 100, the whole box; a reader that ignored the turn would not
    // fill it in the right proportions.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(wide));
    const QImage shown = DecodedFileImage::decodeFile(path, {50, 100});
    EXPECT_EQ(shown.size(), QSize(50, 100));
    EXPECT_TRUE(DecodedFileImage::decodeFile(notAnImageFile(), {50, 50}).isNull());
    EXPECT_TRUE(DecodedFileImage::decodeBytes(QByteArray("garbage"), {}).isNull());
}

// Shows a real window, since views draw and advance only with its frames, and publishes the file
// source for the length of each test.
class StickerViewsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ImageFileSource::setShared(&files);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The source is a member of the fixture, so the shared pointer has to be cleared before it is
    // destroyed.
    void TearDown() override { ImageFileSource::setShared(nullptr); }

    // The window's content item owns the new view, though a test may delete it earlier. The file
    // id is set last, so the view already has its size and place when it learns what to load.
    template <typename View> View *place(qint64 fileId, QPointF at = {0, 0})
    {
        auto *view = new View(window.contentItem());
        view->setSize({64, 64});
        view->setPosition(at);
        view->setFileId(fileId);
        return view;
    }

    // Declared before the window, so it is destroyed after it and outlives views a failed test
    // left behind.
    FilesByPath files;
    QQuickWindow window;
};

TEST_F(StickerViewsTest, AnimatedPlaysOffTheUiThreadAndStopsOffScreen)
{
    files.paths.insert(1, tgsFile());
    const int onUi = StickerDecodePool::decodesOnUiThread();
    auto *view = place<AnimatedStickerView>(1);
    // Attaching the spy after placing the view loses nothing, because the path arrives only on a
    // later turn of the event loop.
    QSignalSpy ready(view, &StickerFrameItem::ready);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->framesShown() >= 3; }, 20000));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(view->playing());
    EXPECT_TRUE(view->decoding());
    EXPECT_EQ(StickerDecodePool::decodesOnUiThread(), onUi);
    EXPECT_GT(StickerDecodePool::decodesOffUiThread(), 0);

    // Scrolled out of the window: no more frames.
    view->setPosition({1000, 1000});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->decoding(); }));
    const int shown = view->framesShown();
    // Several frames of the window pass without a frame of the sticker.
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(quicktest::waitForFrame(view->window()));
    // One more frame is allowed, as a job already under way at the stop may still deliver. The
    // check for resuming therefore asks for more than shown + 1.
    EXPECT_LE(view->framesShown(), shown + 1);
    view->setPosition({0, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->framesShown() > shown + 1; }, 20000));
    delete view;
}

TEST_F(StickerViewsTest, BrokenAnimationsFail)
{
    files.paths.insert(2, corruptTgsFile());
    files.paths.insert(3, gzipBombFile());
    files.paths.insert(4, notAnImageFile());
    for (qint64 id : {2, 3, 4}) {
        auto *view = place<AnimatedStickerView>(id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->failed(); }, 20000)) << id;
        EXPECT_FALSE(view->playing());
        delete view;
    }
    // A file that cannot be had leaves the view empty, not failed.
    const int answered = files.answered;
    auto *missing = place<AnimatedStickerView>(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.answered > answered; }));
    // The lookup is counted before its answer is returned. This extra turn lets the view act on
    // it, without which the two checks below could pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(missing->failed());
    EXPECT_FALSE(missing->playing());
    delete missing;
}

TEST_F(StickerViewsTest, NinthVideoWaitsForASlot)
{
    const QString path = webmFile();
    if (path.isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    auto &budget = StickerDecoderBudget::shared();
    // The counts below are absolute, so views of earlier tests must have given back their slots.
    ASSERT_EQ(budget.active(), 0);
    QList<VideoStickerView *> views;
    for (int i = 0; i < 9; ++i) {
        files.paths.insert(10 + i, path);
        // Six views of 64 make a row 384 wide and the other three go below, so all nine lie inside
        // the 400 x 300 window and want a decoder.
        views.append(place<VideoStickerView>(10 + i, QPointF((i % 6) * 64, (i / 6) * 64)));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return views[8]->waitingForSlot(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(views.begin(), views.end() - 1, [](auto *v) { return v->framesShown() > 0; }); },
        20000));
    EXPECT_EQ(budget.active(), 8);
    EXPECT_EQ(views[8]->framesShown(), 0);
    // Deleting a playing view frees its slot, and the ninth starts without a call from the test.
    // Taking it off the list keeps qDeleteAll from deleting it twice.
    delete views.takeFirst();
    ASSERT_TRUE(QTest::qWaitFor([&] { return views.last()->framesShown() > 0; }, 20000));
    EXPECT_EQ(budget.active(), 8);
    qDeleteAll(views);
    EXPECT_EQ(budget.active(), 0);
}

TEST_F(StickerViewsTest, VideoWithoutFramesFailsAndReportsReady)
{
    const QString empty = emptyWebmFile();
    if (empty.isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    files.paths.insert(30, empty);
    auto *view = place<VideoStickerView>(30);
    QSignalSpy ready(view, &StickerFrameItem::ready);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->failed(); }, 20000));
    // A failed view reports ready as well, so whoever waits for that signal is not left waiting.
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(view->holdsDecoderSlot());
    EXPECT_EQ(StickerDecoderBudget::shared().active(), 0);
    delete view;
}

namespace {

// The spinning square of the fixtures at 60 frames a second.
QString fastTgsFile()
{
    // Written once and then reused. The 60 frames now last one second instead of two, provided the
    // fixture spells its rate exactly as replaced here. The file is closed on return, so its bytes
    // are written out before a caller opens it.
    const QString path = folder() + QStringLiteral("/fast.tgs");
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(gzip(lottieJson().replace(R"("fr":30)", R"("fr":60)")));
    return path;
}

// Moves the manual clock on by the time in small steps, letting each frame job end before the
// next step, as a person watching would see it.
void play(FakeClock &clock, std::chrono::milliseconds total, const QList<StickerFrameItem *> &views)
{
    using namespace std::chrono_literals;
    // A frame at 30 a second lasts about 33 ms, so steps of 4 ms place each one closely; 1000 ms
    // takes 250 steps. A failed assertion here leaves only this function, not the calling test.
    for (auto passed = 0ms; passed < total; passed += 4ms) {
        clock.advance(4ms);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::none_of(views.begin(), views.end(), [](auto *v) { return v->frameInFlight(); }); },
            20000));
    }
}

} // namespace

// Animated stickers of 60 frames a second play at 30, and every player is driven by one clock
// whose wakes serve all of them at once.
TEST_F(StickerViewsTest, AnimatedPlayAtThirtyFramesOnOneClock)
{
    using namespace std::chrono_literals;
    FakeClock clock(FakeClock::Mode::Manual);
    files.paths.insert(40, fastTgsFile());
    QList<StickerFrameItem *> views{place<AnimatedStickerView>(40), place<AnimatedStickerView>(40, {100, 0})};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(views.begin(), views.end(), [](auto *v) { return v->framesShown() > 0; }); }, 20000));
    for (StickerFrameItem *v : views) {
        EXPECT_DOUBLE_EQ(v->frameRate(), AnimatedStickerView::kMaxFrameRate);
        EXPECT_TRUE(v->onFrameClock());
    }
    const int wakes = StickerFrameClock::shared().wakes();
    const int first = views[0]->framesShown(), second = views[1]->framesShown();
    play(clock, 1000ms, views);
    // One second at 30 frames, with one to spare for where the 4 ms steps fall. If each player
    // woke the clock by itself, the wakes below would come to about 60.
    EXPECT_NEAR(views[0]->framesShown() - first, 30, 1);
    EXPECT_NEAR(views[1]->framesShown() - second, 30, 1);
    EXPECT_NEAR(StickerFrameClock::shared().wakes() - wakes, 30, 1) << "both players' frames fall on the same wakes";
    qDeleteAll(views);
    EXPECT_EQ(StickerFrameClock::shared().playing(), 0);
}

// A player that cannot be seen (its window hidden or inactive, a sheet over it) draws nothing
// and leaves the clock; it goes on when it can be seen again.
TEST_F(StickerViewsTest, PlayersPauseWhileTheyCannotBeSeen)
{
    using namespace std::chrono_literals;
    FakeClock clock(FakeClock::Mode::Manual);
    files.paths.insert(41, fastTgsFile());
    auto *view = place<AnimatedStickerView>(41, {20, 20});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->framesShown() > 0; }, 20000));
    ASSERT_TRUE(view->decoding());

    // The sheet paints nothing: its area lies over the first player, and only setCover marks it as
    // covering.
    auto *sheet = new QQuickItem(window.contentItem());
    sheet->setSize({300, 200});
    auto *inSheet = place<AnimatedStickerView>(41, {10, 10});
    // Only the visual parent changes, which is what puts this player inside the sheet; the content
    // item still owns it.
    inSheet->setParentItem(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inSheet->framesShown() > 0; }, 20000));
    WindowSceneState *scene = WindowSceneState::of(&window);
    QQuickWindow other;
    other.resize(100, 100);

    // Each reveal has to undo its hide completely, because the next case starts from a playing
    // view.
    const struct {
        const char *name;
        std::function<void()> hide;
        std::function<void()> reveal;
    } cases[] = {
        {"window hidden", [&] { window.hide(); }, [&] { window.show(); }},
        {"window inactive",
         [&] {
             other.show();
             other.requestActivate();
         },
         [&] {
             other.hide();
             window.requestActivate();
         }},
        {"under a sheet",
         [&] {
             scene->setCover(sheet, true);
             window.update();
         },
         [&] {
             scene->setCover(sheet, false);
             window.update();
         }},
    };
    for (const auto &c : cases) {
        c.hide();
        // A playing player notices at its next frame.
        play(clock, 50ms, {view});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->decoding(); }, 5000)) << c.name;
        EXPECT_FALSE(view->onFrameClock()) << c.name;
        const int shown = view->framesShown();
        play(clock, 500ms, {view});
        // No spare frame is needed here, since play has already waited for any job in flight. A
        // running player would have drawn about 15 in the 500 ms.
        EXPECT_EQ(view->framesShown(), shown) << c.name;
        if (std::string(c.name) == "under a sheet") {
            EXPECT_TRUE(inSheet->decoding()) << "a player inside the sheet plays on";
        }
        c.reveal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->decoding(); }, 5000)) << c.name;
        play(clock, 200ms, {view, inSheet});
        EXPECT_GT(view->framesShown(), shown) << c.name;
    }
    delete inSheet;
    delete view;
    // With no views to wait for, this only moves time on, so that a last sleep can run out before
    // the sleepers are counted.
    play(clock, 100ms, {});
    EXPECT_EQ(clock.sleeping(), 0) << "no player, no clock";
}
