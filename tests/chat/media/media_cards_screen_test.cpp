// The file row states and the playback cards on screen, light and dark.
#include "chat/media/document_file_row_state.h"
#include "chat/media/playback_card_state.h"

#include "components/view_fixture.h"
#include "fake_downloads.h"
#include "fake_media_engine.h"
#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The test page. It needs at least three rows, because the compact row shows rows[2] a second
// time; that makes four file rows in all. The two voice cards share one player and the two music
// cards another, so in each pair at most one card is the current one. The other then has to fall
// back to its own lengthSeconds.
const char *kCards = R"(
import QtQuick
import Vesk.Theme
import Vesk.Chat.Media

Rectangle {
    id: page
    required property var rows
    required property VoicePlayer voicePlayer
    required property VoicePlayer musicPlayer
    color: AppColors.background

    Column {
        x: 16
        y: 16
        width: page.width - 32
        spacing: 14
        Repeater {
            model: page.rows
            DocumentFileRow {
                required property var modelData
                width: 300
                rowState: modelData
            }
        }
        DocumentFileRow {
            width: 300
            compact: true
            rowState: page.rows[2]
        }
        Rectangle {
            width: 234
            height: 52
            radius: 18
            color: AppTheme.bubbleOutgoing
            VoiceNoteCard {
                objectName: "ownVoice"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 210
                player: page.voicePlayer
                fileId: 11
                lengthSeconds: 7
                waveform: Qt.atob("AAAfHx8fAAA=")
                ownSide: true
            }
        }
        Rectangle {
            width: 234
            height: 52
            radius: 18
            color: AppColors.incomingBubble
            VoiceNoteCard {
                objectName: "otherVoice"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 210
                player: page.voicePlayer
                fileId: 12
                lengthSeconds: 4500
            }
        }
        Row {
            spacing: 14
            MusicCard {
                objectName: "musicIdle"
                player: page.musicPlayer
                title: "Night Drive"
                performer: "  "
                fileId: 21
                lengthSeconds: 200
            }
            MusicCard {
                objectName: "musicCurrent"
                player: page.musicPlayer
                title: "A Very Long Song Title That Needs Two Lines Or More"
                performer: "The Players"
                fileId: 22
                lengthSeconds: 0
            }
        }
    }
}
)";

class MediaCardsScreenTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The shared downloads point at a member of this fixture, so TearDown has to clear them
        // before the fixture dies.
        FileDownloads::setShared(&files);
        const QString done = dir.filePath(QStringLiteral("report.pdf"));
        QFile f(done);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF");
        // File 3 is the only one with a local copy, which is why its row offers "Show in Folder"
        // while the others show a size or progress.
        files.paths.insert(3, done);
    }
    void TearDown() override
    {
        // The page's items use the rows and both players through plain pointers, so the view is
        // destroyed before any of them is let go.
        view.reset();
        rows.clear();
        voice.reset();
        music.reset();
        FileDownloads::setShared(nullptr);
        ViewTest::TearDown();
    }

    DocumentFileRowState *row(qint64 id, const QString &name, qint64 size)
    {
        // Both callbacks only report success, so nothing is really opened when a row is tapped.
        auto *state = new DocumentFileRowState(
            files, [](QString) -> QCoro::Task<bool> { co_return true; }, [](const QUrl &) { return true; });
        state->setDocument(id, name, size, false);
        // The order of the calls is the order on the page, and the test relies on it when it picks
        // rows, subtitles and glyphs by index.
        rows << state;
        return state;
    }

    QTemporaryDir dir;
    FakeDownloads files;
    // Both players share this engine. The test steers playback through engine->last right after
    // each toggle, so the voice note has to be set up before the music starts.
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::unique_ptr<VoicePlayer> voice;
    std::unique_ptr<VoicePlayer> music;
    QList<DocumentFileRowState *> rows;
};

} // namespace

TEST_F(MediaCardsScreenTest, FileRowStatesAndPlaybackCards)
{
    // Every id resolves at once to a made-up path, for example 22 to "/f22", the key used for the
    // engine's durations below.
    auto paths = [](qint64 id) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/f%1").arg(id); };
    voice = std::make_unique<VoicePlayer>(paths, engine);
    music = std::make_unique<VoicePlayer>(paths, engine);
    // Sizes count in steps of 1024: 1536 bytes read 1.5 KB, and 3221225472 bytes, three times 1024
    // cubed, read 3.00 GB.
    row(1, QStringLiteral("trip-plan.pdf"), 1536);
    DocumentFileRowState *downloading
        = row(2, QStringLiteral("holiday photos from the whole summer, all of them.zip"), 3221225472);
    row(3, QStringLiteral("report.pdf"), 1048576);
    // The tap starts the download, so the progress that follows meets a row that is already
    // downloading. 1288490189 bytes are 1.20 GB.
    downloading->tapRow();
    files.progress(2, 1288490189, 3221225472, true, false);

    // The own voice note plays half-way; the second music card is the music player's.
    awaitTask(voice->toggleVoice(11));
    // Times are in milliseconds. 3500 of 7000 is half-way, and the label drops the rest of the
    // second: 3.5 s reads 0:03.
    engine->last->duration = 7000;
    engine->last->move(3500, true);
    // Set before the toggle, so that the length is already unknown when file 22 starts. Its card
    // also has lengthSeconds 0, so no total can be shown and the label ends in --:--.
    engine->durations["/f22"] = 0;
    awaitTask(music->toggleAudio(22));
    engine->last->move(5000, true);

    QVariantList list;
    // Passed as plain QObject pointers in a variant list, which QML's Repeater can walk and hand
    // out as modelData.
    for (DocumentFileRowState *r : rows)
        list << QVariant::fromValue(static_cast<QObject *>(r));
    auto *component = new QQmlComponent(view->engine());
    // The source comes from the string above; the URL only gives it a base and a name for error
    // messages.
    component->setData(kCards, QUrl(QStringLiteral("qrc:/test/Cards.qml")));
    QQuickItem *root = quicktest::showIn(view.get(), component,
                                         {{"rows", list},
                                          {"voicePlayer", QVariant::fromValue(voice.get())},
                                          {"musicPlayer", QVariant::fromValue(music.get())}},
                                         {800, 600});
    ASSERT_TRUE(root);

    const QList<QQuickItem *> subtitles = quicktest::findAll(view->contentItem(), "documentSubtitle");
    // Three from the Repeater and one from the compact row. The asserted count also guards the
    // indexes used below.
    ASSERT_EQ(subtitles.size(), 4);
    EXPECT_TRUE(subtitles[0]->property("text").toString().startsWith("1.5 KB - "));
    EXPECT_EQ(subtitles[1]->property("text").toString(), "1.20 GB / 3.00 GB");
    EXPECT_TRUE(subtitles[2]->property("text").toString().contains("Show in Folder"));
    EXPECT_TRUE(quicktest::findIn(view->contentItem(), "documentRing", true));
    // The voice time reads the position; the long one its whole length in minutes.
    EXPECT_EQ(find("voiceTime")->property("text").toString(), "0:03");
    // Index 1 is the other voice card. Its file is not the player's, so it shows its whole length,
    // and minutes do not roll over into hours: 4500 s is 75:00.
    EXPECT_EQ(quicktest::findAll(view->contentItem(), "voiceTime")[1]->property("text").toString(), "75:00");
    // The idle music card shows the provider bar and no performer; the current one its progress.
    QQuickItem *idle = find("musicIdle");
    EXPECT_TRUE(quicktest::findIn(idle, "musicProviderBar", true));
    // The performer is two spaces, which counts as none.
    EXPECT_FALSE(quicktest::findIn(idle, "musicPerformer", true));
    QQuickItem *current = find("musicCurrent");
    EXPECT_TRUE(quicktest::findIn(current, "musicProgressRow", true));
    EXPECT_EQ(quicktest::findIn(current, "musicTime")->property("text").toString(), "0:05/--:--");

    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("file-rows-and-cards-800"), *theme);
    view->resize(1920, 1080);
    // The root item does not follow the window by itself here, so both get the new size before the
    // second screenshot.
    root->setSize({1920, 1080});
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("file-rows-and-cards-1920"), *theme);

    // The other voice note's button plays it in the same player, which leaves the first.
    QQuickItem *otherVoice = find("otherVoice");
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      quicktest::centreOf(quicktest::findIn(otherVoice, "voicePlayButton")));
    // Resolving the path and starting playback may take turns of the event loop, so the test waits
    // for both the new file and the playing state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice->currentFileIdOrZero() == 12 && voice->isPlaying(); }));
    // The first card is no longer the current one, so it drops the position 0:03 and goes back to
    // its full 7 seconds.
    EXPECT_EQ(find("voiceTime")->property("text").toString(), "0:07");

    // A tap on the idle row's glyph starts its download.
    QQuickItem *glyph = quicktest::findAll(view->contentItem(), "documentGlyph")[0];
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(glyph));
    EXPECT_EQ(rows[0]->phase(), DocumentFileRowState::Downloading);
    EXPECT_TRUE(files.requested.contains(1));
    // A tap on a downloading row's glyph cancels it, and the row's own tap does not start it again.
    const qsizetype requests = files.requested.size();
    glyph = quicktest::findAll(view->contentItem(), "documentGlyph")[1];
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(glyph));
    EXPECT_EQ(files.cancelled, QList<qint64>{2});
    // Lets queued events run first, so that a row tap delivered late would show up in the two
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(rows[1]->phase(), DocumentFileRowState::Idle);
    EXPECT_EQ(files.requested.size(), requests);
}
