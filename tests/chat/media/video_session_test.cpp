// Video sessions (one player across presentations), the two session slots, and the
// floating window's geometry.
#include "chat/media/floating_video_geometry.h"
#include "chat/media/video_session.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "fake_downloads.h"
#include "fake_video_engine.h"
#include "streamed_file.h"

namespace {

constexpr qint64 kFileId = 9020;

// Outside a running event loop, processEvents leaves deleteLater deletions pending. Sending the
// DeferredDelete events by hand makes them happen now, so the tests can check their QPointers
// right after.
void turnEventLoop()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sessions made here get players built from this fixture's fake client, downloads, engine and
// preferences. The slots are singletons that outlive a test, so TearDown has to empty them.
class VideoSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        file.install(world.fake);
        // The player becomes a child of its session, which is why it goes when the session does.
        VideoSession::setPlayerFactory([this](VideoSession &session, QObject *) {
            return new VideoPlayer(VideoPlayer::Services{world.client.get(), &downloads, engine, world.prefs},
                                   &session);
        });
    }
    // The order matters. Closing the slots lets go of the sessions, the factory is removed because
    // it captures this fixture, and the event loop then deletes sessions and players while the
    // members they use still exist.
    void TearDown() override
    {
        VideoSplitController::instance().close();
        VideoPiPController::instance().close();
        VideoSession::setPlayerFactory(nullptr);
        turnEventLoop();
    }
    // The returned session has no holder yet. A test must put it in a slot before the event loop
    // turns, or the session ends. The 5 and 6 are the same pair that the resume key is built from
    // below.
    static VideoSession *make(qint64 fileId = kFileId, int width = 1280, int height = 720)
    {
        return VideoSession::make({5, 6, fileId, 0, width, height, false});
    }

    WorldClient world{fakeTd()};
    QTemporaryDir dir;
    // Declared after dir, whose path it needs while it is constructed.
    StreamedFile file{kFileId, patternBytes(200000), dir.filePath("clip.mp4")};
    FakeDownloads downloads;
    std::shared_ptr<FakeVideoEngine> engine = std::make_shared<FakeVideoEngine>();
};

} // namespace

TEST_F(VideoSessionTest, LivesWhileHeldAndSurvivesAHandOverInOneTurn)
{
    // Made and never held: it ends once the event loop turns.
    QPointer<VideoSession> unheld = make();
    // Nothing took the session in this turn, so this is where it is deleted.
    turnEventLoop();
    EXPECT_TRUE(unheld.isNull());

    QPointer<VideoSession> session = make();
    // Has to come before the wait for the player below, which lets events run.
    VideoSplitController::instance().setSession(session);
    QObject context;
    QPointer<VideoPlayer> player = session->playerFor(&context);
    ASSERT_TRUE(player);
    EXPECT_EQ(session->playerFor(&context), player) << "one player a session";
    ASSERT_TRUE(waitUntil([&] { return player->isReady(); }));
    engine->last->move(30000, true);

    // The split pane lets go before the floating window takes it, in the same turn.
    VideoSplitController::instance().close();
    // Ending a session is put off to the next turn of the event loop, so the second slot can still
    // pick up the one that the first has just dropped. If closing deleted it at once, this pointer
    // would be null.
    VideoPiPController::instance().setSession(session);
    turnEventLoop();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->player(), player);
    EXPECT_EQ(player->positionMs(), 30000);
    // One engine was created in total, by address or by file. A second would mean that the
    // handover had restarted the video.
    EXPECT_EQ(engine->log.count("create http") + engine->log.count("create file"), 1);

    // The last holder going ends the session and releases its player.
    VideoPiPController::instance().close();
    turnEventLoop();
    EXPECT_TRUE(session.isNull());
    EXPECT_TRUE(player.isNull());
    EXPECT_TRUE(engine->log.contains("release"));
}

// The raw session pointer is fine here because no events are processed between making the session
// and its last use.
TEST_F(VideoSessionTest, SlotsAlwaysNotifyAndCloseOnlyTheirVideo)
{
    VideoPiPController &slot = VideoPiPController::instance();
    QSignalSpy changed(&slot, &VideoSessionSlot::changed);
    VideoSession *first = make();
    slot.setSession(first);
    slot.setSession(first);
    EXPECT_EQ(changed.count(), 2) << "the same session again notifies too";
    // A window that fitted another video leaves this session alone.
    slot.closeIfShowing(kFileId + 1);
    EXPECT_EQ(slot.session(), first);
    slot.closeIfShowing(kFileId);
    EXPECT_EQ(slot.session(), nullptr);
    // Counted after the slot is already empty, so that just the effect of the extra close is
    // measured.
    const int before = changed.count();
    slot.close();
    EXPECT_EQ(changed.count(), before) << "closing nothing does nothing";
}

// The return value tells the key handler whether there was a video to close. On true, the position
// is already in the preferences when the call returns, before the session is deleted.
TEST_F(VideoSessionTest, EscapeClosesTheSlotsVideoKeepingItsPosition)
{
    VideoSplitController &slot = VideoSplitController::instance();
    EXPECT_FALSE(slot.closeKeepingPosition()) << "no pane up: the key goes on to the page";
    QPointer<VideoSession> session = make();
    slot.setSession(session);
    QObject context;
    QPointer<VideoPlayer> player = session->playerFor(&context);
    // The null check comes first, so the wait never dereferences a missing player.
    ASSERT_TRUE(player && waitUntil([&] { return player->isReady(); }));
    engine->last->move(30000, true);
    EXPECT_TRUE(slot.closeKeepingPosition());
    EXPECT_EQ(slot.session(), nullptr);
    // The entry is stored under the pair 5 and 6 that make() gives its sessions, in milliseconds.
    EXPECT_EQ(world.prefs->getInt(VideoPlayer::resumeKey(5, 6)), 30000);
    turnEventLoop();
    EXPECT_TRUE(session.isNull()) << "the pane's session ends with it";
    EXPECT_FALSE(slot.closeKeepingPosition());
}

// Attached views behave like a stack: the latest one gets the frames together with its own sink,
// and detaching it hands them back to the one below.
TEST_F(VideoSessionTest, FramesGoToTheTopScreenAndBackWhenItGoes)
{
    VideoPlayer player(VideoPlayer::Services{world.client.get(), &downloads, engine, world.prefs});
    QQuickItem pane;
    QQuickItem dialog;
    QObject paneSink;
    QObject dialogSink;
    player.attachView(&pane, &paneSink);
    player.attachView(&dialog, &dialogSink);
    EXPECT_EQ(player.view(), &dialog);
    EXPECT_EQ(player.videoSink(), &dialogSink);
    player.detachView(&dialog);
    EXPECT_EQ(player.view(), &pane);
    EXPECT_EQ(player.videoSink(), &paneSink);
    {
        // A screen that is destroyed without detaching is dropped at the next change.
        auto gone = std::make_unique<QQuickItem>();
        player.attachView(gone.get(), &dialogSink);
    }
    // Detaching null names no view, yet it counts as a change and clears out the destroyed one.
    // The pane is on top again, not the dialog, which was detached before.
    player.detachView(nullptr);
    EXPECT_EQ(player.view(), &pane);
    player.detachView(&pane);
    EXPECT_EQ(player.view(), nullptr);
    EXPECT_EQ(player.videoSink(), nullptr);
}

TEST(VideoSessionRulesTest, AspectRatioFallsBackTo16By9)
{
    EXPECT_DOUBLE_EQ(VideoSession::aspectRatioOf(1280, 720), 1280.0 / 720.0);
    // Zero and negative sizes would give a ratio of zero, infinity or below zero, and the geometry
    // divides by it.
    for (auto [w, h] : {std::pair{0, 720}, std::pair{1280, 0}, std::pair{-4, 3}, std::pair{0, 0}})
        EXPECT_DOUBLE_EQ(VideoSession::aspectRatioOf(w, h), 16.0 / 9.0) << w << "x" << h;
}

// 360 wide at 16:9 is 202.5 high. The gaps to the window's edge are 16 on the right and 110 at the
// bottom, which puts the corner at 624, 487.5.
TEST(FloatingVideoGeometryTest, OpensInTheLowerRightCorner)
{
    FloatingVideoGeometry geometry;
    geometry.setWindowWidth(1000);
    geometry.setWindowHeight(800);
    geometry.open(1, 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(geometry.width(), 360);
    EXPECT_DOUBLE_EQ(geometry.height(), 202.5);
    EXPECT_DOUBLE_EQ(geometry.x(), 1000 - 360 - 16);
    EXPECT_DOUBLE_EQ(geometry.y(), 800 - 202.5 - 110);
    // A tall video in a narrow window: at least 220 wide before the height limits.
    geometry.setWindowWidth(400);
    geometry.open(2, 9.0 / 16.0);
    // At 9:16 even a width of 220 would need a height of about 391. The limit of 260 for opening
    // wins and brings the width down to 146.25, below that minimum.
    EXPECT_DOUBLE_EQ(geometry.height(), 260);
    EXPECT_DOUBLE_EQ(geometry.width(), 260 * 9.0 / 16.0);
}

// The signs name the dragged corner: h is -1 for left and 1 for right, v is -1 for top and 1 for
// bottom. Every case drags outwards, so the window must grow. With (1, 1, 50, 20) the vertical
// motion is worth 20 * 16 / 9, about 35.6 of width, so the 50 wins and the width becomes 410.
TEST(FloatingVideoGeometryTest, CornersResizeWithTheOppositeCornerFixed)
{
    struct Case {
        int h;
        int v;
        double dx;
        double dy;
    };
    for (const Case &c : {Case{-1, -1, -80, -10}, Case{1, -1, 80, 0}, Case{-1, 1, 0, 40}, Case{1, 1, 50, 20}}) {
        SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
        FloatingVideoGeometry geometry;
        geometry.setWindowWidth(1400);
        geometry.setWindowHeight(900);
        geometry.open(1, 16.0 / 9.0);
        // Moves the window from its opening corner to 424, 287.5, which leaves room to grow on all
        // sides. Otherwise keeping it inside the window could shift the edge that should stay
        // fixed.
        geometry.move(-600, -300);
        const double right = geometry.x() + geometry.width();
        const double bottom = geometry.y() + geometry.height();
        const double left = geometry.x();
        const double top = geometry.y();
        geometry.resizeFromCorner(c.dx, c.dy, c.h, c.v);
        EXPECT_GT(geometry.width(), 360);
        EXPECT_NEAR(geometry.width() / geometry.height(), 16.0 / 9.0, 1e-9);
        EXPECT_NEAR(c.h < 0 ? geometry.x() + geometry.width() : geometry.x(), c.h < 0 ? right : left, 1e-9);
        EXPECT_NEAR(c.v < 0 ? geometry.y() + geometry.height() : geometry.y(), c.v < 0 ? bottom : top, 1e-9);
    }
}

TEST(FloatingVideoGeometryTest, ResizeKeepsTheHeightLimitsAndPrefersVerticalOnATie)
{
    FloatingVideoGeometry geometry;
    geometry.setWindowWidth(1400);
    geometry.setWindowHeight(900);
    geometry.open(1, 2.0);
    geometry.move(-400, -300);
    // Dragging the lower right corner far inwards would make the size negative; the lower limit of
    // the height holds, and the width follows from the ratio of 2.
    geometry.resizeFromCorner(-2000, -2000, 1, 1);
    EXPECT_DOUBLE_EQ(geometry.height(), 110) << "never shorter than 110";
    EXPECT_DOUBLE_EQ(geometry.width(), 220);
    geometry.resizeFromCorner(5000, 5000, 1, 1);
    EXPECT_DOUBLE_EQ(geometry.height(), 0.72 * 900) << "never taller than 72 % of the window";
    EXPECT_DOUBLE_EQ(geometry.width(), 0.72 * 900 * 2);

    // Equal changes from both motions: the vertical one (dy times the aspect ratio) wins.
    geometry.open(2, 2.0);
    const double w0 = geometry.width();
    geometry.resizeFromCorner(20, 10, 1, 1);
    EXPECT_DOUBLE_EQ(geometry.width(), w0 + 20);
    // Otherwise the larger change wins: 30 px narrower beats 20 px wider.
    geometry.resizeFromCorner(-30, 10, 1, 1);
    // Each call starts from the current size: 360 became 380 with the call before, and 30 less is
    // 350.
    EXPECT_DOUBLE_EQ(geometry.width(), w0 - 10);
}

// syncSession compares the file id with the one last fitted. For a new id it keeps the width and
// derives the height: 360 at 4:3 is 270. At 9:16 it would be 640, above the limit of 576, so the
// width shrinks to 324.
TEST(FloatingVideoGeometryTest, AnotherVideoRefitsTheHeightAndStaysInside)
{
    FloatingVideoGeometry geometry;
    geometry.setWindowWidth(1000);
    geometry.setWindowHeight(800);
    geometry.open(1, 16.0 / 9.0);
    geometry.syncSession(1, 1.0);
    EXPECT_DOUBLE_EQ(geometry.height(), 202.5) << "the same video is not re-fitted";
    geometry.syncSession(2, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(geometry.width(), 360) << "the width stays";
    EXPECT_DOUBLE_EQ(geometry.height(), 270);
    EXPECT_EQ(geometry.fittedFileId(), 2);
    EXPECT_LE(geometry.y() + geometry.height(), 800 - 16);
    // A tall video hits the 72 % limit and gets narrower.
    geometry.syncSession(3, 9.0 / 16.0);
    EXPECT_DOUBLE_EQ(geometry.height(), 0.72 * 800);
    EXPECT_DOUBLE_EQ(geometry.width(), 0.72 * 800 * 9.0 / 16.0);
}

// With a height of at least 110, the lowest place that keeps the bottom margin would be 120 - 110
// - 16 = -6, above the top margin. When both margins can't be kept, the left and top ones win.
TEST(FloatingVideoGeometryTest, AWindowTooSmallForTheMarginsPinsTheTopLeft)
{
    FloatingVideoGeometry geometry;
    geometry.setWindowWidth(200);
    geometry.setWindowHeight(120);
    geometry.open(1, 16.0 / 9.0);
    geometry.move(50, 50);
    EXPECT_DOUBLE_EQ(geometry.x(), 16);
    EXPECT_DOUBLE_EQ(geometry.y(), 16);
    geometry.syncSession(2, 0);
    // 72 % of 120 is 86.4, less than the minimum of 110, so the minimum has to be applied last.
    EXPECT_DOUBLE_EQ(geometry.height(), 110) << "a bad aspect ratio falls back, the height bound wins";
    EXPECT_TRUE(std::isfinite(geometry.width()));
}
