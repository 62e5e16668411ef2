// The story viewer: the media a story gives, and watching a chat's stories over the scripted
// world with keys, swipes and taps, late answers dropped.
#include "chat/conversation/conversation_fixture.h"
#include "moments/story_viewer_model.h"

namespace {

using namespace world;

QJsonObject photoSize(int width, int fileId)
{
    return {{"@type", "photoSize"},
            {"type", "x"},
            {"width", width},
            {"height", width / 2},
            {"photo", QJsonObject{{"@type", "file"}, {"id", fileId}}}};
}

QJsonObject story(const QJsonObject &content, const QString &caption = {})
{
    return {{"@type", "story"},
            {"id", 1},
            {"content", content},
            {"caption", QJsonObject{{"@type", "formattedText"}, {"text", caption}}}};
}

// Adds a viewer and a spy on its close requests. The viewer only asks to be closed and keeps
// working after closeRequested, so a test can go on with the same object.
class StoryViewerTest : public ConversationTest {
protected:
    void TearDown() override
    {
        viewer.reset();
        ConversationTest::TearDown();
    }
    // Calling start() is left to the test. Each call here replaces the viewer and the spy, so the
    // close count begins at zero again and earlier references are dead.
    StoryViewerModel &make(QList<qint64> ids, qint64 chatId = kDanaChat)
    {
        viewer = std::make_unique<StoryViewerModel>(client.get());
        viewer->setChatId(chatId);
        viewer->setStoryIds(ids);
        closes = std::make_unique<QSignalSpy>(viewer.get(), &StoryViewerModel::closeRequested);
        return *viewer;
    }
    bool shows(StoryViewerModel::MediaState state)
    {
        return waitUntil([&] { return viewer->state() == state; });
    }

    std::unique_ptr<StoryViewerModel> viewer;
    std::unique_ptr<QSignalSpy> closes;
};

} // namespace

TEST(StoryMediaOfAStory, PicksTheWidestPhotoAndTheVideosFiles)
{
    // Of the widths 320, 800 and 800 the first 800 wins: a tie keeps the earlier size, so file 2
    // is picked and not 3.
    const QJsonObject photo{{"@type", "photo"},
                            {"sizes", QJsonArray{photoSize(320, 1), photoSize(800, 2), photoSize(800, 3)}}};
    const StoryMedia picked = StoryMedia::fromStory(story({{"@type", "storyContentPhoto"}, {"photo", photo}}, "Hi"));
    ASSERT_TRUE(picked.image);
    EXPECT_EQ(picked.image->id, 2);
    EXPECT_EQ(picked.caption, "Hi");
    EXPECT_FALSE(picked.isVideo);

    const QJsonObject file{{"@type", "file"}, {"id", 9}};
    const QJsonObject thumb{{"@type", "thumbnail"}, {"file", QJsonObject{{"@type", "file"}, {"id", 8}}}};
    // The thumbnail's file, 8, becomes the image, and file 9 stays the video.
    const StoryMedia video = StoryMedia::fromStory(
        story({{"@type", "storyContentVideo"},
               {"video", QJsonObject{{"@type", "storyVideo"}, {"thumbnail", thumb}, {"video", file}}}}));
    EXPECT_TRUE(video.isVideo);
    EXPECT_EQ(video.image->id, 8);
    EXPECT_EQ(video.video->id, 9);

    // A video without a thumbnail and content of another kind have no image: unsupported.
    EXPECT_FALSE(StoryMedia::fromStory(story({{"@type", "storyContentVideo"},
                                              {"video", QJsonObject{{"@type", "storyVideo"}, {"video", file}}}}))
                     .image);
    EXPECT_FALSE(StoryMedia::fromStory(story({{"@type", "storyContentUnsupported"}})).image);
    EXPECT_THROW(StoryMedia::fromStory({{"@type", "error"}}), std::exception);
}

TEST_F(StoryViewerTest, WatchesEachStoryWithTheArrowsAndReportsItOpened)
{
    StoryViewerModel &v = make({5, 7});
    EXPECT_EQ(v.title(), "Moments");
    v.start();
    ASSERT_TRUE(shows(StoryViewerModel::Ready));
    ASSERT_TRUE(waitUntil([&] { return v.title() == fake.world().chat(kDanaChat).value("title").toString(); }));
    EXPECT_EQ(v.caption(), "Morning at the lake");
    EXPECT_FALSE(v.isVideo());
    // One fill per story: 1.0 before the current one, 0.7 for the current one, 0.0 after it.
    EXPECT_EQ(v.segmentFills(), (QVariantList{0.7, 0.0}));
    const QJsonObject opened = sent("openStory").last().request;
    EXPECT_EQ(opened.value("story_poster_chat_id").toInteger(), kDanaChat);
    EXPECT_EQ(opened.value("story_id").toInteger(), 5);
    // The default of true makes a request without the field fail too.
    EXPECT_FALSE(sent("getStory").last().request.value("only_local").toBool(true));

    EXPECT_FALSE(v.handleKey(Qt::Key_Up));
    EXPECT_TRUE(v.handleKey(Qt::Key_Right));
    EXPECT_EQ(v.index(), 1);
    // The state leaves Ready at once, so the wait below cannot pass on the first story's state.
    EXPECT_EQ(v.state(), StoryViewerModel::Loading);
    ASSERT_TRUE(shows(StoryViewerModel::Ready));
    EXPECT_TRUE(v.isVideo());
    EXPECT_TRUE(v.showPlayBadge());
    EXPECT_EQ(v.segmentFills(), (QVariantList{1.0, 0.7}));

    // Right on the last story closes; back on the first again (reported opened again), and
    // left there closes.
    EXPECT_TRUE(v.handleKey(Qt::Key_Right));
    EXPECT_EQ(closes->count(), 1);
    EXPECT_TRUE(v.handleKey(Qt::Key_Left));
    ASSERT_TRUE(shows(StoryViewerModel::Ready));
    // Opened for 5, then 7, then 5 again.
    EXPECT_EQ(sent("openStory").size(), 3);
    v.handleKey(Qt::Key_Left);
    EXPECT_EQ(closes->count(), 2);

    // One story: both arrows close.
    StoryViewerModel &one = make({3}, kNewsChat);
    // The spy is new with this viewer, so the two closes below are counted from zero.
    one.start();
    one.handleKey(Qt::Key_Left);
    one.handleKey(Qt::Key_Right);
    EXPECT_EQ(closes->count(), 2);
}

TEST_F(StoryViewerTest, SwipesMoveOnlyWhenFastEnough)
{
    StoryViewerModel &v = make({5, 7});
    v.start();
    // A negative speed moves forward and a positive one back. Neither 100 nor 120 is enough; 200
    // and 151 are. A move back from the first story would have asked to close, so the zero closes
    // at the end show that 120 was ignored.
    v.swipeEnded(-100);
    v.swipeEnded(120);
    EXPECT_EQ(v.index(), 0);
    v.swipeEnded(-200);
    EXPECT_EQ(v.index(), 1);
    v.swipeEnded(151);
    EXPECT_EQ(v.index(), 0);
    EXPECT_EQ(closes->count(), 0);
}

TEST_F(StoryViewerTest, AnAnswerForAStoryLeftIsDroppedAndAFailedStoryNeverStallsTheViewer)
{
    // Story 8 is not Dana's: its look-up fails, and that answer arrives after the user moved on.
    fake.delay("getStory", 120);
    StoryViewerModel &v = make({5, 8, 7});
    // Both keys come before any answer, so the look-ups of 5, 8 and 7 overlap and only the one for
    // 7 may change what is shown.
    v.start();
    v.handleKey(Qt::Key_Right);
    v.handleKey(Qt::Key_Right);
    ASSERT_TRUE(shows(StoryViewerModel::Ready));
    settle();
    // The condition never holds: this only lets time pass beyond the delay of 120, so that late
    // answers are in before the state is checked again.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(v.state(), StoryViewerModel::Ready);
    EXPECT_TRUE(v.isVideo());

    // Back on the failing story: its error shows, and the arrows still move.
    v.handleKey(Qt::Key_Left);
    ASSERT_TRUE(shows(StoryViewerModel::Failed));
    v.handleKey(Qt::Key_Left);
    ASSERT_TRUE(shows(StoryViewerModel::Ready));
    EXPECT_EQ(v.index(), 0);
}

TEST_F(StoryViewerTest, ALookUpThatTakesTooLongFails)
{
    // Set before the viewer is made, so that the load limit runs on a clock the test moves with
    // advance().
    Clock::setShared(&ManualClock::instance());
    fake.neverAnswer("getStory");
    StoryViewerModel &v = make({5, 7});
    v.start();
    settle();
    // No time has passed on the manual clock, so the look-up is still open; reaching the limit
    // exactly is enough to fail it.
    EXPECT_EQ(v.state(), StoryViewerModel::Loading);
    ManualClock::instance().advance(StoryViewerModel::kLoadLimit);
    ASSERT_TRUE(shows(StoryViewerModel::Failed));
}

TEST_F(StoryViewerTest, TapsStartOneVideoPlayerThenPauseAndResumeIt)
{
    StoryViewerModel &v = make({5, 7});
    QSignalSpy toggles(&v, &StoryViewerModel::togglePlayRequested);
    v.start();
    ASSERT_TRUE(shows(StoryViewerModel::Ready));
    v.tapMedia(); // a photo ignores taps
    EXPECT_FALSE(v.videoActive());
    v.handleKey(Qt::Key_Right);
    ASSERT_TRUE(shows(StoryViewerModel::Ready));
    // The first tap makes the player active. The second comes before the player has reported
    // anything, so it does not ask for a toggle.
    v.tapMedia();
    v.tapMedia(); // while it starts
    EXPECT_TRUE(v.videoActive());
    EXPECT_EQ(toggles.count(), 0);
    v.setPlayerState(true, true);
    EXPECT_FALSE(v.showPlayBadge());
    // Once the player has reported, a tap asks it to toggle; its report that it paused then brings
    // the badge back.
    v.tapMedia();
    EXPECT_EQ(toggles.count(), 1);
    v.setPlayerState(true, false);
    EXPECT_TRUE(v.showPlayBadge());
    // A player that fails goes, and the next tap starts another.
    v.setPlayerState(false, false, true);
    EXPECT_FALSE(v.videoActive());
    EXPECT_TRUE(v.showPlayBadge());
    v.tapMedia();
    EXPECT_TRUE(v.videoActive());
    // Leaving the story ends its player.
    v.handleKey(Qt::Key_Left);
    EXPECT_FALSE(v.videoActive());
}
