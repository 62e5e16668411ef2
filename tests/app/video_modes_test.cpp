// A video's presentations: full screen, the floating window over the whole window, the split
// pane and the full-screen dialog; every switch keeps the one player and its position.
// Offscreen over the scripted TDLib and a test-driven engine. Also the split pane's layout.
#include "app/shell/video_split_pane_state.h"
#include "chat/conversation/conversation_video_modes.h"
#include "chat/media/floating_video_geometry.h"

#include "components/view_fixture.h"
#include "components/window_scene.h"

#include "chat/media/fake_downloads.h"
#include "chat/media/fake_video_engine.h"
#include "chat/media/streamed_file.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 kFileId = 9030;
constexpr qint64 kOtherFileId = 9031;

// processEvents() alone does not deliver deferred deletions, so they are sent explicitly. Several
// rounds are run because a deletion can post further events or deletions that need another pass.
void turnEventLoop()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class VideoModesTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Both videos are on disk; getFile answers each.
        for (StreamedFile *file : {&first, &second})
            file->download(0, file->size());
        // kFileId gets the first file, any other id the second.
        world.fake.respond("getFile", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            return (r["file_id"].toInteger() == kFileId ? first : second).object();
        });
        // Each player made by a session uses the one fake engine, so the engine's log covers all
        // players of a test and engine->last is the one to drive.
        VideoSession::setPlayerFactory([this](VideoSession &session, QObject *) {
            return new VideoPlayer(VideoPlayer::Services{world.client.get(), &downloads, engine, world.prefs},
                                   &session);
        });
        // The pane state follows the root's size, here 1280 by 800. The two functions create a
        // full-screen page or a bare item that serves as a conversation; both are children of
        // root, and the tests delete them to imitate a screen that closes.
        root = show(QStringLiteral(R"(
import Vesk.App.Shell
import Vesk.Chat.Media
import Vesk.Chat.Conversation
Item {
    id: root
    readonly property VideoSplitPaneState pane: paneState
    VideoSplitPaneState { id: paneState; totalWidth: root.width; totalHeight: root.height }
    VideoSplitPane { anchors.fill: parent; state: paneState }
    Component {
        id: page
        VideoPlayerView { anchors.fill: parent; presentation: "fullscreen"; hasModeChange: true }
    }
    // The conversation's full-screen player of a tapped video.
    function openFullscreen(session) { return page.createObject(root, {session: session}) }
    // A conversation screen, closed by the test.
    function makeConversation() { return Qt.createQmlObject("import QtQuick; Item {}", root) }
}
)"),
                    {1280, 800});
        ASSERT_TRUE(root);
        pane = root->property("pane").value<VideoSplitPaneState *>();
    }
    void TearDown() override
    {
        // The order matters: the sessions are let go while the floating window still exists, the
        // loop turns so that their deletions run, and then the window itself is deleted. It needs
        // its own delete because endAccount() can leave it hidden, and deleting null does nothing
        // when there is none.
        modes().endAccount();
        turnEventLoop();
        delete modes().floatingWindow();
        turnEventLoop();
        // The factory captures this fixture and is set statically, so it must be removed before
        // the fixture is destroyed.
        VideoSession::setPlayerFactory(nullptr);
        ViewTest::TearDown();
    }
    // This object is shared by the whole process, so anything a test leaves in it would reach the
    // next one; TearDown clears it.
    static ConversationVideoModes &modes() { return ConversationVideoModes::shared(); }
    // The caller does not own the session. Tests hold it in a QPointer, which turns null once no
    // presentation keeps the video and it is deleted.
    static VideoSession *session(qint64 fileId = kFileId, int width = 1280, int height = 720)
    {
        return modes().makeSession(5, fileId, {{"fileId", fileId}, {"width", width}, {"height", height}}, false);
    }
    QQuickItem *openFullscreen(VideoSession *session)
    {
        QVariant page;
        QMetaObject::invokeMethod(root, "openFullscreen", Q_RETURN_ARG(QVariant, page),
                                  Q_ARG(QVariant, QVariant::fromValue(session)));
        return page.value<QQuickItem *>();
    }
    // The player view shown in the floating window, the split pane or the dialog.
    QQuickItem *windowView() const
    {
        // Null both when there is no window and when the window is only hidden, as after
        // endAccount().
        QQuickItem *window = modes().floatingWindow();
        return window && window->isVisible() ? quicktest::findIn(window, "videoPlayerView") : nullptr;
    }
    QQuickItem *paneView() const { return quicktest::findIn(view->contentItem(), "videoSplitPlayer", true); }
    QQuickItem *dialogView() const
    {
        auto *dialog = modes().dialog();
        auto *content = dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
        return content;
    }
    // Counts the log entries that contain "create ", one for each engine player made since the log
    // was last cleared.
    int created() const { return int(engine->log.filter(QStringLiteral("create ")).size()); }

    WorldClient world{fakeTd()};
    // Must stay above the two files: members are initialised in the order of declaration, and both
    // files take their path from this directory.
    QTemporaryDir dir;
    StreamedFile first{kFileId, patternBytes(200000), dir.filePath("first.mp4")};
    StreamedFile second{kOtherFileId, patternBytes(200000), dir.filePath("second.mp4")};
    FakeDownloads downloads;
    // Shared with the players, so the log can still be read after a player has been destroyed.
    std::shared_ptr<FakeVideoEngine> engine = std::make_shared<FakeVideoEngine>();
    QQuickItem *root = nullptr;
    VideoSplitPaneState *pane = nullptr;
};

} // namespace

TEST_F(VideoModesTest, EverySwitchKeepsTheOnePlayerAndItsPosition)
{
    QPointer<VideoSession> s = session();
    EXPECT_EQ(modes().play(s), VideoPlayer::Fullscreen) << "nothing up: the full-screen player opens";
    QQuickItem *page = openFullscreen(s);
    ASSERT_TRUE(page);
    // Held weakly, like the session, so a player destroyed by a switch shows up as null and not as
    // a dangling pointer.
    QPointer<VideoPlayer> player = s->player();
    ASSERT_TRUE(player && waitUntil([&] { return player->isReady(); }));
    // The position to recognise the player by: one that was made anew or reopened on the way would
    // not report 30000.
    engine->last->move(30000, true);
    // Run after each switch. The argument is looked up by the caller before the loop turns, so the
    // new view must exist as soon as the switch returns, and it must still have the frames after
    // the old view's deletions have run. The null guards let a lost session or player fail the
    // checks without crashing the test.
    const auto kept = [&](QQuickItem *shownIn) {
        turnEventLoop();
        EXPECT_TRUE(s);
        EXPECT_EQ(s ? s->player() : nullptr, player);
        EXPECT_EQ(player ? player->positionMs() : -1, 30000);
        EXPECT_EQ(created(), 1) << "one engine player for the whole journey";
        EXPECT_TRUE(shownIn);
        EXPECT_EQ(player ? player->view() : nullptr, shownIn) << "the frames follow the screen on top";
    };

    // Full screen -> floating: the player leaves, the window shows in the lower right corner.
    ASSERT_TRUE(modes().switchVideoMode(page, s, VideoPlayer::PictureInPicture));
    // Removing the page must not end the video, since the floating controller holds the session by
    // now.
    delete page;
    EXPECT_EQ(VideoPiPController::instance().session(), s);
    kept(windowView());
    auto *geometry = modes().floatingWindow()->property("geometry").value<FloatingVideoGeometry *>();
    // The right edge sits 16 inside the 1280 wide window, at 1264.
    EXPECT_DOUBLE_EQ(geometry->x() + geometry->width(), 1280 - 16);
    quicktest::shotBoth(view.get(), QStringLiteral("app"), QStringLiteral("video-floating-1280"), *theme);

    // Floating -> split: the window goes, the pane opens with the same video.
    modes().switchFloatingMode(windowView(), VideoPlayer::Split);
    // Checked without turning the event loop, so the window must be gone when the switch returns.
    EXPECT_FALSE(modes().floatingWindow());
    EXPECT_EQ(VideoPiPController::instance().session(), nullptr);
    EXPECT_EQ(VideoSplitController::instance().session(), s);
    kept(paneView());
    quicktest::shotBoth(view.get(), QStringLiteral("app"), QStringLiteral("video-split-1280"), *theme);

    // Split -> full screen: the pane stays open under the dialog, and gets the frames back.
    pane->switchMode(paneView(), VideoPlayer::Fullscreen);
    // The controller keeps its session under the dialog; without it the pane would have nothing to
    // take the frames back for.
    EXPECT_EQ(VideoSplitController::instance().session(), s);
    kept(dialogView());
    QMetaObject::invokeMethod(modes().dialog(), "close");
    // The dialog does not have to be gone when close() returns, so the pane is checked once
    // modes() has dropped it.
    ASSERT_TRUE(waitUntil([] { return !modes().dialog(); }));
    kept(paneView());

    // Split -> floating.
    pane->switchMode(paneView(), VideoPlayer::PictureInPicture);
    EXPECT_EQ(VideoSplitController::instance().session(), nullptr);
    kept(windowView());

    // Floating -> full screen -> floating again.
    modes().switchFloatingMode(windowView(), VideoPlayer::Fullscreen);
    EXPECT_FALSE(modes().floatingWindow());
    kept(dialogView());
    // This switch only moves the video and reports success. Closing the dialog is left to the
    // caller, just as the full-screen page was deleted by hand above.
    ASSERT_TRUE(modes().switchDialogMode(dialogView(), s, VideoPlayer::PictureInPicture));
    QMetaObject::invokeMethod(modes().dialog(), "close");
    ASSERT_TRUE(waitUntil([] { return !modes().dialog(); }));
    kept(windowView());
    EXPECT_EQ(modes().play(session(kOtherFileId)), VideoPlayer::PictureInPicture)
        << "with a floating video up, the next tap goes there";
}

TEST_F(VideoModesTest, ClosingFromEachModeEndsTheVideoAndItsPlayer)
{
    // Each entry puts the session into one presentation, waits for a ready player and closes the
    // video through that player, not through the controllers. The checks common to all of them
    // follow in the loop.
    const std::vector<std::pair<const char *, std::function<void(VideoSession *)>>> cases{
        {"full screen",
         [&](VideoSession *s) {
             QQuickItem *page = openFullscreen(s);
             ASSERT_TRUE(waitUntil([&] { return s->player() && s->player()->isReady(); }));
             QMetaObject::invokeMethod(s->player(), "close");
             // The page was created by the test, so here the test also has to remove it; in the
             // other modes closing the player takes the presentation down.
             delete page;
         }},
        {"floating",
         [&](VideoSession *s) {
             modes().showPictureInPicture(root, s);
             ASSERT_TRUE(windowView());
             ASSERT_TRUE(waitUntil([&] { return s->player() && s->player()->isReady(); }));
             s->player()->close();
             EXPECT_FALSE(modes().floatingWindow());
             EXPECT_EQ(VideoPiPController::instance().session(), nullptr);
         }},
        {"split",
         [&](VideoSession *s) {
             VideoSplitController::instance().setSession(s);
             turnEventLoop();
             ASSERT_TRUE(paneView());
             ASSERT_TRUE(waitUntil([&] { return s->player() && s->player()->isReady(); }));
             s->player()->close();
             EXPECT_EQ(VideoSplitController::instance().session(), nullptr);
             EXPECT_FALSE(pane->isOpen());
         }},
        {"dialog",
         [&](VideoSession *s) {
             modes().openFullscreen(root, s, true);
             ASSERT_TRUE(dialogView());
             ASSERT_TRUE(waitUntil([&] { return s->player() && s->player()->isReady(); }));
             s->player()->close();
             ASSERT_TRUE(waitUntil([] { return !modes().dialog(); }));
         }},
    };
    for (const auto &[name, close] : cases) {
        SCOPED_TRACE(name);
        // The engine is shared by the cases, so an earlier "release" left in the log would satisfy
        // the check at the end.
        engine->log.clear();
        QPointer<VideoSession> s = session();
        close(s);
        // The session is deleted through the event loop, so the weak pointer may turn null only
        // after this.
        turnEventLoop();
        EXPECT_TRUE(s.isNull()) << "nobody holds the video any more";
        EXPECT_TRUE(engine->log.contains("release"));
    }
}

TEST_F(VideoModesTest, AnotherChatsVideoSwapsTheFloatingWindow)
{
    QPointer<VideoSession> s = session();
    {
        // Opened from a conversation that then closes.
        QVariant made;
        QMetaObject::invokeMethod(root, "makeConversation", Q_RETURN_ARG(QVariant, made));
        // Deletes the conversation at the end of the block. The window was opened from that item,
        // so this shows that it does not depend on the item's lifetime.
        std::unique_ptr<QQuickItem> conversation(made.value<QQuickItem *>());
        ASSERT_TRUE(conversation);
        modes().showPictureInPicture(conversation.get(), s);
    }
    turnEventLoop();
    QPointer<QQuickItem> window = modes().floatingWindow();
    ASSERT_TRUE(window && windowView()) << "the window outlives the conversation";
    auto *geometry = window->property("geometry").value<FloatingVideoGeometry *>();
    const double width = geometry->width();

    // The first video is 1280 by 720, this one 640 by 480. The window keeps its width, so its
    // height has to be worked out anew: a width of 320 would need a height of 240.
    QPointer<VideoSession> other = session(kOtherFileId, 640, 480);
    EXPECT_EQ(modes().play(other), VideoPlayer::PictureInPicture);
    turnEventLoop();
    EXPECT_EQ(modes().floatingWindow(), window) << "the same window";
    EXPECT_EQ(geometry->fittedFileId(), kOtherFileId);
    EXPECT_DOUBLE_EQ(geometry->width(), width);
    EXPECT_DOUBLE_EQ(geometry->height(), width * 3 / 4) << "re-fitted to 4:3";
    EXPECT_TRUE(s.isNull()) << "the first video ended";
    ASSERT_TRUE(other && other->player());
    EXPECT_EQ(other->player()->view(), windowView());
}

TEST_F(VideoModesTest, AnAccountSwitchEndsEveryVideo)
{
    QPointer<VideoSession> split = session();
    QPointer<VideoSession> floating = session(kOtherFileId);
    // Two sessions cover three presentations: the first is in the split pane and in the dialog at
    // once, the second floats.
    VideoSplitController::instance().setSession(split);
    modes().showPictureInPicture(root, floating);
    modes().openFullscreen(root, split, false);
    turnEventLoop();
    ASSERT_TRUE(split->player() && floating->player());

    modes().endAccount();
    ASSERT_TRUE(waitUntil([] { return !modes().dialog(); }));
    turnEventLoop();
    EXPECT_EQ(VideoSplitController::instance().session(), nullptr);
    EXPECT_EQ(VideoPiPController::instance().session(), nullptr);
    EXPECT_TRUE(split.isNull());
    EXPECT_TRUE(floating.isNull());
    // Closing a floating player removes the window, but ending the account empties and hides it,
    // ready for the next video.
    QQuickItem *window = modes().floatingWindow();
    ASSERT_TRUE(window) << "the empty window stays, showing nothing";
    EXPECT_FALSE(window->isVisible());

    // The next floating video reuses it.
    modes().showPictureInPicture(root, session());
    EXPECT_EQ(modes().floatingWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

// The floating player takes its box's rounded corners where the scene draws layers; under a
// software rasterizer, which draws none, it is clipped square.
TEST_F(VideoModesTest, TheFloatingPlayerIsRoundedLikeItsBox)
{
    // The loading view, square and opaque, fills the box while the engine opens.
    engine->hanging = true;
    modes().showPictureInPicture(root, session());
    QQuickItem *window = modes().floatingWindow();
    ASSERT_TRUE(window);
    QQuickItem *box = quicktest::findIn(window, "floatingVideoBox");
    QQuickItem *picture = quicktest::findIn(window, "floatingVideoPicture");
    ASSERT_TRUE(box && picture);
    const bool openGl = view->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
    if (openGl) {
        ASSERT_TRUE(waitUntil([] { return !WindowSceneState::glRenderer().isEmpty(); }));
    }
    // The renderer name is state shared by the process. The real one is kept here and put back
    // after the loop, so later tests see the true renderer.
    const QString real = WindowSceneState::glRenderer();
    // The hardware name expects round corners only if this run really draws with OpenGL, while the
    // llvmpipe name expects a square clip in either case. Without OpenGL both rows are therefore
    // square.
    for (const auto &rendererCase :
         {std::pair{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", openGl}, {"llvmpipe (LLVM 15.0.6, 256 bits)", false}}) {
        // Named copies: clang 14 does not let a lambda capture a structured binding.
        const char *const renderer = rendererCase.first;
        const bool rounded = rendererCase.second;
        SCOPED_TRACE(renderer);
        WindowSceneState::noteGlRenderer(QString::fromLatin1(renderer));
        // The property follows the renderer name, so the picture is grabbed only once it has the
        // expected value.
        ASSERT_TRUE(waitUntil([&] { return picture->property("rounded").toBool() == rounded; }));
        EXPECT_EQ(picture->clip(), !rounded);
        const QImage shot = view->grabWindow();
        // One unit in from the corner lies outside a rounded outline but inside a square one, so
        // this point tells the two apart. The second point, 30 below the middle of the top edge,
        // is covered by the picture in both.
        const QPoint corner = box->mapToScene({1, 1}).toPoint();
        const QPoint inside = box->mapToScene({box->width() / 2, 30}).toPoint();
        EXPECT_NE(shot.pixelColor(inside), QColor(Qt::white)) << "the picture is there";
        EXPECT_EQ(shot.pixelColor(corner) == QColor(Qt::white), rounded) << "the corner shows what lies behind";
    }
    if (openGl)
        WindowSceneState::noteGlRenderer(real);
}

TEST(VideoSplitPaneLayoutTest, ExtentKeepsItsBounds)
{
    struct Case {
        double m, f, p, r, total, extent;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The share of the total is bounded from both sides: 0.1 * 1280 = 128 is raised to 280, and
    // 0.9 * 1280 = 1152 is cut to 1280 - 320 = 960. With a total of 300, taking off 260 leaves 40,
    // so the result is 96, the lowest extent given. A total that is zero, negative, infinite or
    // NaN also gives the lowest extent, 180.
    for (const Case &c :
         {Case{180, 0.42, 280, 320, 1280, 537.6}, Case{96, 0.42, 220, 260, 900, 378}, Case{96, 0.42, 220, 260, 300, 96},
          Case{96, 0.72, 220, 260, 300, 96}, Case{180, 0.1, 280, 320, 1280, 280}, Case{180, 0.9, 280, 320, 1280, 960},
          Case{180, 0.42, 280, 320, 0, 180}, Case{180, 0.42, 280, 320, -5, 180}, Case{180, 0.42, 280, 320, inf, 180},
          Case{180, 0.42, 280, 320, std::nan(""), 180}}) {
        SCOPED_TRACE(c.total);
        EXPECT_NEAR(VideoSplitPaneState::clampSplitExtent(c.m, c.f, c.p, c.r, c.total), c.extent, 1e-9);
    }
}

TEST(VideoSplitPaneLayoutTest, PaneBesideOrAboveAndTheDividerDrag)
{
    VideoSession *s = VideoSession::make({5, 6, kFileId, 0, 0, 0, false});
    VideoSplitPaneState pane;
    pane.setTotalWidth(1280);
    pane.setTotalHeight(800);
    EXPECT_EQ(pane.mainRect(), QRectF(0, 0, 1280, 800)) << "no session: the main view alone";
    VideoSplitController::instance().setSession(s);
    EXPECT_TRUE(pane.sideBySide());
    EXPECT_NEAR(pane.paneRect().width(), 537.6, 1e-9);
    EXPECT_NEAR(pane.paneRect().right(), 1280, 1e-9);
    // A gap of 14 separates the two areas, which leaves 728.4 for the main view.
    EXPECT_NEAR(pane.mainRect().width(), 1280 - 537.6 - 14, 1e-9);
    pane.dragBy(-5000, 0);
    // 0.72 * 1280 = 921.6 is below the 960 that a reserve of 320 would allow, so here the share is
    // the limit that applies.
    EXPECT_NEAR(pane.extent(), 0.72 * 1280, 1e-9) << "dragging left widens the pane up to 72 %";
    pane.dragBy(5000, 0);
    // The lower limit of a drag is a share too: 0.25 * 1280 = 320, which is above the 280 of the
    // table in the previous test.
    EXPECT_NEAR(pane.extent(), 0.25 * 1280, 1e-9);

    // Both states follow the same shared controller, so this one shows a pane without a session
    // being set again.
    VideoSplitPaneState stacked;
    stacked.setTotalWidth(700);
    stacked.setTotalHeight(900);
    stacked.setTopPadding(20);
    EXPECT_FALSE(stacked.sideBySide());
    // The extent is 0.42 * 900 = 378, and the top padding of 20 is added to it. The pane is thus
    // 398 high, and the main view starts at 412, after the gap.
    EXPECT_NEAR(stacked.paneRect().height(), 378 + 20, 1e-9);
    EXPECT_NEAR(stacked.mainRect().top(), 378 + 20 + 14, 1e-9);
    EXPECT_NEAR(stacked.mainRect().bottom(), 900, 1e-9);
    stacked.dragBy(0, 5000);
    EXPECT_NEAR(stacked.extent(), 640, 1e-9) << "72 % would be 648: the main view's reserve of 260 stops it";
    // The dragged size is bounded again for the new height: 300 - 260 leaves 40, so the minimum of
    // 96 wins.
    stacked.setTotalHeight(300);
    EXPECT_NEAR(stacked.extent(), 96, 1e-9);
    // The controller outlives the test, so it has to let go of the session here; the loop then
    // runs what the closing posted.
    VideoSplitController::instance().close();
    QCoreApplication::processEvents();
}
