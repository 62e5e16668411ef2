// The player's screen over the scripted TDLib and Qt Multimedia: frame, controls in each
// presentation, keys, the speed menu, the loading and failed views; screenshots of each.
#include "chat/media/video_player.h"

#include "components/client_context.h"
#include "components/view_fixture.h"

#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>

#include "fake_downloads.h"
#include "null_audio_sink.h"
#include "streamed_file.h"

namespace {

// Loads VideoPlayerView into a window and works it with key and mouse events while a generated 30
// s clip streams from the scripted client. SetUp installs the client, downloads and preferences as
// the shared ones before any QML is loaded, because the player is created inside QML and the test
// cannot hand it services. showPlayer() builds the scene and keeps a pointer to its player;
// waitReady() must succeed before a test relies on frames or positions. TearDown removes the scene
// first and then the shared services.
constexpr qint64 kFileId = 9004;

class VideoPlayerScreenTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        useNullAudioSink(sinkDir);
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
        QMediaPlayer probe;
        if (!probe.isAvailable())
            GTEST_SKIP() << "no Qt Multimedia backend on this machine";
        const QString path = dir.filePath("clip.mp4");
        QProcess process;
        process.start(ffmpeg,
                      {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc=size=640x360:rate=25:duration=30", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset",
                       "ultrafast", path});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QFile clip(path);
        ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
        // The encoded clip is read into memory and handed out through a second path, partial.mp4.
        // Nothing is downloaded beforehand, so the player has to stream it.
        file = std::make_unique<StreamedFile>(kFileId, clip.readAll(), dir.filePath("partial.mp4"));
        file->install(world.fake);
        ClientContext::install(*view->engine(), world.client.get());
        FileDownloads::setShared(&downloads);
        // Read before the replacement below, so that TearDown can put the earlier preferences
        // back.
        previousPrefs = Preferences::shared();
        Preferences::setShared(world.prefs);
    }
    void TearDown() override
    {
        // The scene goes first, while the shared downloads and preferences that its player may use
        // are still installed. The player pointer must not be used after this.
        view.reset();
        FileDownloads::setShared(nullptr);
        // gtest runs TearDown after a skipped or failed SetUp too. previousPrefs is then still
        // null if SetUp ended before the swap, and there is nothing to put back.
        if (previousPrefs)
            Preferences::setShared(previousPrefs);
        ViewTest::TearDown();
    }

    // Fills the QML template with the arguments in the order %1 to %5 and shows it at the given
    // size. The root passes on the view's player, compactChrome and signals, so tests can read and
    // spy on the root alone. Returns null if nothing could be shown, and player then keeps its
    // former value.
    QQuickItem *showPlayer(const QString &presentation, bool compact, bool modes, QSize size)
    {
        const QString text
            = QStringLiteral(R"(
import QtQuick
import Vesk.Chat.Media
// The owner's frame behind a floating player.
Rectangle {
color: "#202024"
readonly property alias player: view.player
property alias compactChrome: view.compactChrome
signal closed()
signal modeChangeRequested(int mode)
VideoPlayerView {
    id: view
    anchors.fill: parent
    onClosed: parent.closed()
    onModeChangeRequested: mode => parent.modeChangeRequested(mode)
    fileId: %1
    chatId: 5
    messageId: 6
    presentation: "%2"
    compactControls: %3
    hasModeChange: %4
    displayMode: %5
}
)")
                  .arg(kFileId)
                  .arg(presentation)
                  .arg(compact ? "true" : "false")
                  .arg(modes ? "true" : "false")
                  .arg(presentation == "pictureInPicture" ? "VideoPlayer.PictureInPicture" : "VideoPlayer.Fullscreen")
            + QStringLiteral("}\n");
        auto *component = new QQmlComponent(view->engine());
        component->setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/test/Player.qml")));
        QQuickItem *root = quicktest::showIn(view.get(), component, {}, size);
        if (root)
            player = root->property("player").value<VideoPlayer *>();
        return root;
    }
    // A failed load ends the first wait early and gives false without the second one. Being ready
    // is not enough, because the frame size may become valid only later.
    bool waitReady() const
    {
        return player && waitUntil([&] { return player->isReady() || player->loadFailed(); }, 60000)
            && player->isReady() && waitUntil([&] { return player->frameSize().isValid(); }, 30000);
    }
    // Gives null when nothing is found, so tests use the pointer as a yes or no as well.
    QQuickItem *shown(const char *name) const { return quicktest::findIn(view->contentItem(), name, true); }

    WorldClient world{fakeTd()};
    QTemporaryDir dir;
    std::unique_ptr<StreamedFile> file;
    FakeDownloads downloads;
    std::shared_ptr<Preferences> previousPrefs;
    // Owned by the QML scene; showPlayer() replaces it with the player of the newest scene.
    VideoPlayer *player = nullptr;
    static inline QTemporaryDir sinkDir;
};

} // namespace

TEST_F(VideoPlayerScreenTest, FullScreenPlaysWithRegularControlsAndKeys)
{
    QQuickItem *root = showPlayer("fullscreen", false, true, {1920, 1080});
    ASSERT_TRUE(root);
    ASSERT_TRUE(waitReady()) << "the stream did not play";
    EXPECT_EQ(player->frameSize(), QSize(640, 360));
    EXPECT_TRUE(shown("videoRegularControls"));
    EXPECT_TRUE(shown("videoModeButton"));
    EXPECT_FALSE(root->property("compactChrome").toBool());
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("video-player-fullscreen-1920"),
                        *theme);

    // The keys: Space pauses, a held arrow seeks once, F is ignored in full screen, Esc closes.
    QTest::keyClick(view.get(), Qt::Key_Space);
    // Pausing first keeps playback from moving the position while the seeks below are measured.
    EXPECT_TRUE(waitUntil([&] { return !player->isPlaying(); }));
    const qint64 before = player->positionMs();
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return player->positionMs() >= before + 9000; }));
    const qint64 after = player->positionMs();
    // keyClick cannot mark a key as held, so the event is built by hand with its auto-repeat flag
    // set. The first press moved at least 9 s; a second such step from 10000 would reach 19000 or
    // more, over the limit of 15000 checked below.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(view.get(), &repeat);
    QCoreApplication::processEvents();
    EXPECT_LT(player->positionMs(), after + 5000);
    auto modes = quicktest::spyOn(root, "modeChangeRequested(int)");
    QTest::keyClick(view.get(), Qt::Key_F);
    EXPECT_EQ(modes->count(), 0);

    // The speed menu.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(shown("videoSpeedButton")));
    QQuickItem *item = nullptr;
    // The items may show up only after the click has been handled, so the search is repeated. They
    // share one object name, and the text tells them apart.
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *candidate : quicktest::findAll(view->contentItem(), "videoSpeedItem")) {
            if (candidate->isVisible() && candidate->property("text").toString() == "1.5x")
                item = candidate;
        }
        return item != nullptr;
    }));
    quicktest::shot(view.get(), QStringLiteral("chat_media"), QStringLiteral("video-player-speed-menu"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
    EXPECT_TRUE(waitUntil([&] { return player->speedText() == "1.5x"; }));

    // At 800x600 the chrome stays regular; a shorter window makes it compact.
    view->resize(800, 600);
    // The root is resized along with the window, so that the view filling it gets the new size.
    // 600 is the smallest height that keeps the regular chrome.
    root->setSize({800, 600});
    EXPECT_FALSE(root->property("compactChrome").toBool());
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("video-player-fullscreen-800"),
                        *theme);
    view->resize(800, 500);
    root->setSize({800, 500});
    EXPECT_TRUE(waitUntil([&] { return root->property("compactChrome").toBool(); }));

    auto closed = quicktest::spyOn(root, "closed()");
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(closed->count(), 1);
}

TEST_F(VideoPlayerScreenTest, TheFloatingPlayersBarFollowsItsWidth)
{
    QQuickItem *root = showPlayer("pictureInPicture", true, true, {300, 200});
    ASSERT_TRUE(root);
    ASSERT_TRUE(waitReady()) << "the stream did not play";
    EXPECT_TRUE(shown("videoCompactControls"));
    EXPECT_FALSE(shown("videoRegularControls"));
    EXPECT_TRUE(shown("videoSpeedText"));
    EXPECT_TRUE(shown("videoFullscreenButton"));
    EXPECT_TRUE(shown("videoMuteButton"));
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("video-player-floating-300"), *theme);

    auto modes = quicktest::spyOn(root, "modeChangeRequested(int)");
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(shown("videoFullscreenButton")));
    ASSERT_EQ(modes->count(), 1);
    // The view just asks for the mode and the root does no more than pass the signal on, so the
    // floating player stays as it is for the narrower check below.
    EXPECT_EQ(modes->first().at(0).toInt(), int(VideoPlayer::Fullscreen));

    view->resize(200, 140);
    root->setSize({200, 140});
    // The bar depends on the width: at 300 it had speed and mute, at 200 just the scrubber is
    // left. The wait gives the bindings time to follow.
    EXPECT_TRUE(waitUntil([&] { return !shown("videoSpeedText") && !shown("videoMuteButton"); }));
    EXPECT_TRUE(shown("videoScrubber"));
}

TEST_F(VideoPlayerScreenTest, LoadingAndFailedViews)
{
    // TDLib never delivers: the loading view waits with its close button.
    world.fake.neverAnswer("downloadFile");
    file->reportSize = true;
    QQuickItem *root = showPlayer("fullscreen", false, false, {800, 600});
    ASSERT_TRUE(root);
    EXPECT_TRUE(shown("videoLoadingView"));
    EXPECT_TRUE(shown("videoCloseButton"));
    EXPECT_FALSE(shown("videoLoadFailedText"));
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("video-player-loading-800"), *theme);

    // A file whose size cannot be learnt fails with the failure text.
    file->reportSize = false;
    // Replaces the silent handler from above: now each download request gets an error, whatever
    // its number or content.
    world.fake.respond("downloadFile", [](int, const QJsonObject &) -> std::optional<QJsonObject> {
        return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "Download failed"}};
    });
    // A second scene with a new player, which starts loading from scratch and so meets the changed
    // answers.
    root = showPlayer("embedded", false, true, {800, 600});
    ASSERT_TRUE(root);
    EXPECT_TRUE(waitUntil([&] { return shown("videoLoadFailedText") != nullptr; }));
    EXPECT_TRUE(shown("videoCloseButton"));
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("video-player-failed-800"), *theme);
}
