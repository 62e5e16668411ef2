// The floating music player's drag rules.
#include "chat/media/music_overlay_state.h"
#include "chat/media/music_player_controller.h"

#include "support/test_wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "fake_media_engine.h"

namespace {

class MusicOverlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        MusicPlayerController::Seams seams;
        seams.engine = engine;
        seams.paths
            = [](qint64 id) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/f%1").arg(id); };
        controller = std::make_unique<MusicPlayerController>(seams);
        overlay.setController(controller.get());
        overlay.setWindowWidth(800);
        overlay.setWindowHeight(600);
        MessageMusic music;
        music.title = QStringLiteral("Song");
        music.file = TdFileRef{4, std::nullopt, nullptr};
        ChatMessageFields fields;
        fields.music = music;
        controller->play(std::make_shared<ChatMessage>(1, 0, 10, false, QString(), fields));
        ASSERT_TRUE(controller->isVisible());
    }
    void TearDown() override
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A drag by dx, released at the velocity.
    void fling(double dx, double velocity)
    {
        overlay.panUpdate(dx, 0);
        EXPECT_TRUE(overlay.dragging());
        overlay.panEnd(velocity);
        EXPECT_FALSE(overlay.dragging());
    }
    bool settled()
    {
        QSignalSpy spy(&overlay, &MusicOverlayState::settled);
        return spy.wait(5000);
    }

    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::unique_ptr<MusicPlayerController> controller;
    MusicOverlayState overlay;
};

} // namespace

TEST_F(MusicOverlayTest, FullPlayerSpringsBackClosesOrShrinks)
{
    // Slowly to -0.4 w: back; the red hint followed the drag.
    overlay.panUpdate(-320, 0);
    EXPECT_DOUBLE_EQ(overlay.closeHint(), 0.8);
    overlay.panEnd(-100);
    EXPECT_EQ(overlay.dragOffset(), 0);
    EXPECT_TRUE(controller->isVisible());

    // The same drag flung left closes: red, slid out, then the player stops.
    fling(-320, -1000);
    EXPECT_TRUE(overlay.closing());
    EXPECT_EQ(overlay.dragOffset(), -800);
    EXPECT_TRUE(controller->isVisible());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(overlay.closing());
    EXPECT_FALSE(controller->player()->currentFileId().has_value());
}

TEST_F(MusicOverlayTest, HalfWidthRightShrinksAndTheSmallPlayerOpensAgain)
{
    overlay.panUpdate(0, -200);
    fling(400, 0);
    EXPECT_EQ(overlay.dragOffset(), 740);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(controller->isCollapsed());
    EXPECT_EQ(overlay.dragOffset(), 0);
    EXPECT_EQ(overlay.bottomOffset(), 200);

    // The small player: only left, at most 120; 20 slowly springs back, 30 opens.
    overlay.panUpdate(50, 0);
    EXPECT_EQ(overlay.dragOffset(), 0);
    EXPECT_EQ(overlay.closeHint(), 0);
    fling(-20, -100);
    EXPECT_TRUE(controller->isCollapsed());
    fling(-300, 0);
    EXPECT_FALSE(controller->isCollapsed()); // clamped to -120, past -28
    overlay.panUpdate(0, 0);
    overlay.panEnd(0);
    controller->collapse();
    fling(-5, -300);
    EXPECT_FALSE(controller->isCollapsed());
}

TEST_F(MusicOverlayTest, BottomOffsetStaysInsideTheWindow)
{
    struct Case {
        double dy;
        double bottom;
    };
    // Up is a negative dy; the player keeps 150 pixels free at the top.
    for (const Case &c : {Case{-100, 100}, Case{-10000, 450}, Case{300, 150}, Case{10000, 0}}) {
        overlay.panUpdate(0, c.dy);
        EXPECT_EQ(overlay.bottomOffset(), c.bottom) << c.dy;
    }
    overlay.panUpdate(0, -10000);
    overlay.setWindowHeight(300);
    EXPECT_EQ(overlay.bottomOffset(), 150);
    overlay.setWindowHeight(100);
    EXPECT_EQ(overlay.bottomOffset(), 0);
    // A full drag far past the edges stays within one width.
    overlay.panUpdate(-5000, 0);
    EXPECT_EQ(overlay.dragOffset(), -800);
    overlay.panUpdate(10000, 0);
    EXPECT_EQ(overlay.dragOffset(), 800);
}
