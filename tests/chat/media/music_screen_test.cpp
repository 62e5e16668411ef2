// The floating music player, its queue sheet and its drags on screen, light and dark.
#include "chat/media/music_overlay_state.h"
#include "chat/media/music_player_controller.h"

#include "components/client_context.h"
#include "components/view_fixture.h"
#include "fake_downloads.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/quick_settle.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "world_builder.h"

#include <QTemporaryDir>

#include <QQuickItem>

namespace {

ChatMessagePtr track(qint64 fileId, const QString &title, const QString &performer, qint64 duration)
{
    MessageMusic music;
    music.title = title;
    if (!performer.isEmpty())
        music.performer = performer;
    music.file = TdFileRef{fileId, std::nullopt, nullptr};
    music.duration = duration;
    ChatMessageFields fields;
    fields.senderName = QStringLiteral("Kim Novak");
    fields.music = music;
    return std::make_shared<ChatMessage>(100009, 1700000000, fileId << 20, false, QString(), fields);
}

class MusicScreenTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Files that the engine cannot open: the player shows its track without sound.
        for (qint64 id : {61, 62, 63})
            files.paths.insert(id, QStringLiteral("/nonexistent/track-%1.ogg").arg(id));
        FileDownloads::setShared(&files);
        MusicPlayerController &player = MusicPlayerController::shared();
        player.clearPlaylist();
        for (const ChatMessagePtr &m :
             {track(61, QStringLiteral("Morning Trail"), QStringLiteral("The Hikers"), 214),
              track(62, QStringLiteral("A Title Written\nOn Two Lines"), {}, 3725), track(63, QString(), QString(), 0)})
            player.addToPlaylist(*m);
    }
    void TearDown() override
    {
        MusicPlayerController::shared().closePlayer();
        MusicPlayerController::shared().clearPlaylist();
        view.reset();
        FileDownloads::setShared(nullptr);
        ViewTest::TearDown();
    }
    FakeDownloads files;
};

} // namespace

TEST_F(MusicScreenTest, FullAndSmallPlayerAndTheQueueSheet)
{
    QQuickItem *root = show(R"(
import Vesk.Chat.Media
Rectangle {
    color: AppColors.background
    MusicPlayerOverlay { objectName: "overlay"; anchors.fill: parent }
})",
                            {800, 600});
    ASSERT_TRUE(root);
    QQuickItem *overlay = find("overlay");
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->isVisible());

    MusicPlayerController &player = MusicPlayerController::shared();
    player.play(player.playlist().at(1), player.playlist());
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }));
    EXPECT_EQ(overlay->property("controller").value<QObject *>(), &player);
    QQuickItem *title = quicktest::findIn(overlay, "musicPlayerTitle", true);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "A Title Written On Two Lines");
    // The engine could not open the file: the length comes from the track.
    EXPECT_EQ(quicktest::findIn(overlay, "musicPlayerDetail")->property("text").toString(), "0:00 / 1:02:05");
    EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("music-player-800"), *theme);

    // The queue sheet lists the playlist, the current row in the accent.
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      quicktest::centreOf(quicktest::findIn(overlay, "musicQueueButton", true)));
    QQuickItem *sheetRow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        sheetRow = quicktest::findIn(view->contentItem(), "music-queue-62", true);
        return sheetRow != nullptr;
    }));
    EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("music-queue-800"), *theme);
    QQuickItem *clear = quicktest::findIn(view->contentItem(), "musicQueueClear", true);
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isEnabled());
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      quicktest::centreOf(quicktest::findIn(view->contentItem(), "musicQueueClose", true)));
    // Open again, it has the keyboard: Escape closes it rather than reaching the page behind.
    QObject *sheet = overlay->property("queueSheet").value<QObject *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      quicktest::centreOf(quicktest::findIn(overlay, "musicQueueButton", true)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
    EXPECT_TRUE(sheet->property("activeFocus").toBool());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));

    // Wide window, then the small player.
    view->resize(1920, 1080);
    root->setSize({1920, 1080});
    EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("music-player-1920"), *theme);
    player.collapse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quicktest::findIn(overlay, "musicSmallPlayer", true) != nullptr; }));
    EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("music-small-player-1920"), *theme);

    // A drag of the small player to the left opens the full one.
    QQuickItem *small = quicktest::findIn(overlay, "musicSmallPlayer", true);
    const QPoint from = quicktest::centreOf(small);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(view.get(), from - QPoint(step * 10, 0), 16);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, from - QPoint(80, 0), 16);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isCollapsed(); }));
}

namespace {

// Audio search over the scripted world, on screen.
class AudioSearchScreenTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        fakeTd().world().load(standardWorld());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        ClientContext::install(*view->engine(), client.get());
    }
    void TearDown() override
    {
        view.reset();
        if (client)
            client->shutdown();
        ViewTest::TearDown();
    }
    QTemporaryDir dir;
    std::unique_ptr<TdClient> client;
};

} // namespace

TEST_F(AudioSearchScreenTest, FoundTracksWithTheirSources)
{
    QQuickItem *root = show(R"(
import Vesk.Chat.Media
AudioSearchView { initialQuery: "  The Hikers " })",
                            {800, 600});
    ASSERT_TRUE(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quicktest::findIn(root, "audioSearchRow1", true) != nullptr; }, 10000));
    EXPECT_EQ(find("audioSearchField")->property("text").toString(), "The Hikers");
    EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("audio-search-800"), *theme);
    view->resize(1920, 1080);
    root->setSize({1920, 1080});
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("audio-search-1920"), *theme);
}
