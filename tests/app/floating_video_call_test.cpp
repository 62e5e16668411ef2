// The floating video over the main view while a call screen shows: it steps aside for the
// call and comes back, with the same video, once the call ends.
#include "chat/conversation/conversation_video_modes.h"
#include "main_tab_fixture.h"
#include "support/quick_view.h"

#include "chat/media/fake_downloads.h"
#include "chat/media/fake_video_engine.h"

namespace {

// Adds fake video playback and scripted calls to the main tab view. The video modes and the player
// factory are shared by the process, so TearDown has to undo both.
class FloatingVideoCallTest : public MainTabViewTest {
protected:
    void SetUp() override
    {
        MainTabViewTest::SetUp();
        // The factory captures this fixture, whose downloads, engine and client each player uses;
        // it must be unset before the fixture goes.
        VideoSession::setPlayerFactory([this](VideoSession &session, QObject *) {
            return new VideoPlayer(VideoPlayer::Services{client.get(), &downloads, engine, prefs}, &session);
        });
    }
    void TearDown() override
    {
        ConversationVideoModes::shared().endAccount();
        // Deferred deletions normally wait for an event loop; sending them here finishes them
        // while the client and the fakes still exist. The floating window is then deleted
        // directly, which does nothing if there is none.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete ConversationVideoModes::shared().floatingWindow();
        VideoSession::setPlayerFactory(nullptr);
        MainTabViewTest::TearDown();
    }
    void pushCall(const char *state)
    {
        // The id stays 61 on every push, so a later state updates the same incoming audio call
        // instead of adding a second one.
        fakeTd().push(client->activeClientId(),
                      QJsonObject{{"@type", "updateCall"},
                                  {"call",
                                   QJsonObject{{"@type", "call"},
                                               {"id", 61},
                                               {"unique_id", 61},
                                               {"user_id", world::kDana},
                                               {"is_outgoing", false},
                                               {"is_video", false},
                                               {"state",
                                                QJsonObject{{"@type", QString::fromLatin1(state)},
                                                            {"is_created", true},
                                                            {"is_received", false}}}}}});
    }

    FakeDownloads downloads;
    std::shared_ptr<FakeVideoEngine> engine = std::make_shared<FakeVideoEngine>();
};

} // namespace

TEST_F(FloatingVideoCallTest, TheFloatingVideoStepsAsideWhileACallShowsAndComesBackAfter)
{
    QQuickItem *tabs = showTabs({1280, 800});
    ASSERT_TRUE(tabs);
    ConversationVideoModes &modes = ConversationVideoModes::shared();
    // A QPointer turns null when its object is deleted, so the later comparisons tell a window or
    // session that was merely hidden from one that was destroyed and made anew.
    QPointer<VideoSession> session
        = modes.makeSession(world::kDanaChat, 1, {{"fileId", 9030}, {"width", 1280}, {"height", 720}}, false);
    ASSERT_TRUE(session);
    modes.showPictureInPicture(tabs, session);
    QPointer<QQuickItem> floating = modes.floatingWindow();
    ASSERT_TRUE(floating);
    ASSERT_TRUE(floating->isVisible());
    // The call screen exists but is hidden before a call, and shown() skips invisible items, so
    // findIn is needed here.
    QQuickItem *callScreen = quicktest::findIn(view->contentItem(), QStringLiteral("callScreen"));
    ASSERT_TRUE(callScreen);

    pushCall("callStatePending");
    ASSERT_TRUE(waitUntil([&] { return callScreen->isVisible(); }));
    EXPECT_FALSE(floating->isVisible()) << "the call screen is not covered";
    EXPECT_EQ(VideoPiPController::instance().session(), session) << "the video is kept";

    pushCall("callStateDiscarded");
    ASSERT_TRUE(waitUntil([&] { return !callScreen->isVisible(); }));
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(modes.floatingWindow(), floating);
    EXPECT_EQ(VideoPiPController::instance().session(), session);

    // A window opened while a call shows waits for its end as well.
    modes.closeFloating();
    // Carries out any deletion that closing deferred, so the old window cannot be mistaken for the
    // one opened next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pushCall("callStatePending");
    ASSERT_TRUE(waitUntil([&] { return callScreen->isVisible(); }));
    QPointer<VideoSession> another
        = modes.makeSession(world::kDanaChat, 2, {{"fileId", 9031}, {"width", 640}, {"height", 480}}, false);
    modes.showPictureInPicture(tabs, another);
    ASSERT_TRUE(modes.floatingWindow());
    // The window is made at once but stays hidden, since the call was already showing when it was
    // requested.
    EXPECT_FALSE(modes.floatingWindow()->isVisible());
    pushCall("callStateDiscarded");
    ASSERT_TRUE(waitUntil([&] { return !callScreen->isVisible(); }));
    EXPECT_TRUE(modes.floatingWindow()->isVisible());
}
