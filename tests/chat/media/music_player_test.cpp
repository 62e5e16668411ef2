// The music player's queue, modes and per-account playlist over a scripted engine.
#include "chat/media/music_player_controller.h"
#include "chat/media/music_playlist_codec.h"

#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "support/test_wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "fake_media_engine.h"

namespace {

ChatMessagePtr track(qint64 fileId, const QString &title = {}, qint64 chatId = 5, qint64 messageId = 0)
{
    MessageMusic music;
    music.title = title.isEmpty() ? QStringLiteral("Track %1").arg(fileId) : title;
    music.performer = QStringLiteral("Band");
    music.file = TdFileRef{fileId, std::nullopt, nullptr};
    music.duration = 30;
    ChatMessageFields fields;
    fields.senderName = QStringLiteral("Kim");
    fields.music = music;
    return std::make_shared<ChatMessage>(chatId, 1700000000, messageId ? messageId : fileId * 10, false,
                                         QStringLiteral("caption"), fields);
}

QList<qint64> ids(const QList<ChatMessagePtr> &list)
{
    QList<qint64> out;
    for (const ChatMessagePtr &m : list)
        out << MusicPlaylistCodec::musicFileId(*m).value_or(0);
    return out;
}

// File ids play from "/f<id>"; a failing id's engine cannot open it, a missing id has no file.
class MusicPlayerTest : public testing::Test {
protected:
    void SetUp() override { make(); }
    void TearDown() override
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void make()
    {
        controller.reset();
        MusicPlayerController::Seams seams;
        seams.engine = engine;
        seams.paths = [this](qint64 id) -> QCoro::Task<std::optional<QString>> {
            fetched << id;
            if (Gate *gate = std::exchange(gated, nullptr))
                co_await gate->wait();
            if (missing.contains(id))
                co_return std::nullopt;
            co_return QStringLiteral("/f%1").arg(id);
        };
        seams.random = [this](int count) { return pick % count; };
        seams.activeSlot = [this] { return slot; };
        controller = std::make_unique<MusicPlayerController>(seams);
        controller->initialize(prefs);
        QObject::connect(controller.get(), &MusicPlayerController::toastRequested, controller.get(),
                         [this](const QString &key) { toasts << key; });
    }
    // Waits until the player plays the file.
    bool playing(qint64 id)
    {
        return waitUntil(
            [&] { return controller->player()->isPlaying() && controller->player()->currentFileId() == id; });
    }
    // The engine's current file plays to its end.
    void finish()
    {
        FakeEnginePlayer *heard = engine->playingPlayer();
        ASSERT_TRUE(heard);
        heard->move(heard->duration, false);
    }
    QStringList stored(int atSlot = 0) const
    {
        return prefs->getStringList(QStringLiteral("vesk.musicPlaylist.v1.%1").arg(atSlot)).value_or(QStringList());
    }

    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    QList<qint64> fetched;
    QSet<qint64> missing;
    Gate *gated = nullptr;
    QStringList toasts;
    int pick = 0;
    int slot = 0;
    std::unique_ptr<MusicPlayerController> controller;
};

} // namespace

TEST(MusicPlaylistCodecTest, EncodesInTheStoredKeyOrderAndReadsTolerantly)
{
    ChatMessagePtr entry = track(42, QStringLiteral("Say \"hi\""));
    entry->music->cover = TdFileRef{7, std::nullopt, nullptr};
    EXPECT_EQ(MusicPlaylistCodec::encode(*entry).value_or(QString()),
              QStringLiteral("{\"message_id\":420,\"chat_id\":5,\"date\":1700000000,\"source_title\":\"Kim\","
                             "\"file_id\":42,\"cover_id\":7,\"title\":\"Say \\\"hi\\\"\",\"performer\":\"Band\","
                             "\"duration\":30}"));
    const ChatMessagePtr back = MusicPlaylistCodec::decode(*MusicPlaylistCodec::encode(*entry), "x");
    ASSERT_TRUE(back);
    EXPECT_EQ(MusicPlaylistCodec::encode(*back), MusicPlaylistCodec::encode(*entry));

    struct Case {
        const char *text;
        bool kept;
        qint64 chatId;
        qint64 messageId;
        const char *title;
    };
    const Case cases[] = {
        {"not json", false, 0, 0, ""},
        {"[1]", false, 0, 0, ""},
        {R"({"file_id":0,"title":"a"})", false, 0, 0, ""},
        {R"({"file_id":"x"})", false, 0, 0, ""},
        {R"({"file_id":3,"title":12})", false, 0, 0, ""},
        {R"({"file_id":3,"performer":true})", false, 0, 0, ""},
        {R"({"file_id":"42","title":"  "})", true, 0, 0, "fallback"},
        {R"({"file_id":3,"chat_id":"-100","message_id":9,"title":" Song "})", true, -100, 9, "Song"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const ChatMessagePtr decoded = MusicPlaylistCodec::decode(QString::fromUtf8(c.text), "fallback");
        ASSERT_EQ(bool(decoded), c.kept);
        if (!decoded)
            continue;
        EXPECT_EQ(decoded->chatId, c.chatId);
        EXPECT_EQ(decoded->id, c.messageId);
        EXPECT_EQ(decoded->music->title, QString::fromUtf8(c.title));
        EXPECT_FALSE(decoded->music->performer);
    }
}

TEST_F(MusicPlayerTest, StoredListIsCleanedAndTheLegacyKeyIsCopiedForward)
{
    prefs->setStringList("vesk.musicPlaylist.v1.0",
                         {"not json", R"({"file_id":0})", R"({"file_id":"42"})", R"({"file_id":42,"title":"Dup"})"});
    prefs->setStringList("quisto.musicPlaylist.v1.1", {R"({"file_id":5,"title":"Old"})"});
    make();
    ASSERT_EQ(ids(controller->playlist()), QList<qint64>{42});
    EXPECT_EQ(controller->playlist().first()->music->title, AppStrings::t("profileDetailMusic"));
    EXPECT_EQ(stored().size(), 1);

    slot = 1;
    controller->onActiveSlotChanged();
    EXPECT_EQ(ids(controller->playlist()), QList<qint64>{5});
    EXPECT_EQ(stored(1), QStringList{R"({"file_id":5,"title":"Old"})"});
    EXPECT_TRUE(prefs->containsKey("quisto.musicPlaylist.v1.1"));
}

TEST_F(MusicPlayerTest, QueueWalksInEachMode)
{
    const QList<ChatMessagePtr> abc{track(1), track(2), track(3)};
    controller->play(abc[2], abc);
    ASSERT_TRUE(playing(3));
    EXPECT_EQ(ids(controller->queue()), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(controller->isVisible());

    // Sequence: the end of the last track stays on it; next wraps round.
    finish();
    EXPECT_EQ(controller->currentFileId(), 3);
    EXPECT_FALSE(controller->player()->isPlaying());
    controller->next();
    ASSERT_TRUE(playing(1));

    // Repeat one: the end plays the same track again; next still moves on.
    controller->cycleMode();
    EXPECT_EQ(controller->mode(), MusicPlayerController::RepeatOne);
    finish();
    ASSERT_TRUE(playing(1));
    controller->next();
    ASSERT_TRUE(playing(2));

    // Shuffle picks among the other tracks, also at the natural end.
    controller->cycleMode();
    pick = 1;
    finish();
    ASSERT_TRUE(playing(3)); // others of 2: [1, 3]
    EXPECT_FALSE(controller->isCollapsed());
}

TEST_F(MusicPlayerTest, ShuffleWithTwoAlternatesAndWithOneActsLikeSequence)
{
    controller->cycleMode();
    controller->cycleMode();
    const QList<ChatMessagePtr> two{track(1), track(2)};
    controller->play(two[0], two);
    ASSERT_TRUE(playing(1));
    for (qint64 expected : {2, 1, 2}) {
        finish();
        ASSERT_TRUE(playing(expected));
    }

    // One track: its end leaves it; next plays the same file, which pauses it.
    controller->play(track(9), {});
    ASSERT_TRUE(playing(9));
    EXPECT_EQ(ids(controller->queue()), QList<qint64>{9});
    finish();
    EXPECT_EQ(controller->currentFileId(), 9);
    controller->toggleCurrent();
    ASSERT_TRUE(playing(9));
    controller->next();
    EXPECT_TRUE(waitUntil([&] { return !controller->player()->isPlaying(); }));
    EXPECT_EQ(controller->player()->currentFileId(), 9);
}

TEST_F(MusicPlayerTest, TheNextTrackIsOpenedAheadAndDroppedWhenItNoLongerFollows)
{
    const auto count = [&](const QString &line) { return engine->log.count(line); };
    const QList<ChatMessagePtr> abc{track(1), track(2), track(3)};
    controller->play(abc[0], abc);
    ASSERT_TRUE(playing(1));
    ASSERT_TRUE(waitUntil([&] { return count("ready /f2") == 1; }));
    EXPECT_EQ(count("play /f2"), 0);

    // The end plays the opened player; nothing is fetched or opened again.
    const qsizetype fetchesOfTwo = fetched.count(2);
    finish();
    ASSERT_TRUE(playing(2));
    EXPECT_EQ(count("create /f2"), 1);
    EXPECT_EQ(fetched.count(2), fetchesOfTwo);
    ASSERT_TRUE(waitUntil([&] { return count("ready /f3") == 1; }));

    // Repeat one replays the same player: the opened one goes.
    controller->cycleMode();
    EXPECT_EQ(count("release /f3"), 1);
    EXPECT_FALSE(controller->player()->preparedFileId());
    controller->cycleMode();
    controller->cycleMode();
    ASSERT_TRUE(waitUntil([&] { return count("ready /f3") == 2; }));

    // The account's switch drops it with the queue.
    slot = 1;
    controller->onActiveSlotChanged();
    EXPECT_EQ(count("release /f3"), 2);
    EXPECT_FALSE(controller->player()->preparedFileId());
}

TEST_F(MusicPlayerTest, TheNextTrackStartsAheadOfTheEndAndWaitsAgainWhenThePlayerPausesOrMoves)
{
    const auto count = [&](const QString &line) { return engine->log.count(line); };
    const QList<ChatMessagePtr> abc{track(1), track(2), track(3)};
    controller->play(abc[0], abc);
    ASSERT_TRUE(playing(1));
    // Opened ahead and paused at its start, so that the engine is ready to sound.
    ASSERT_TRUE(waitUntil([&] { return count("pause /f2") == 1; }));
    ASSERT_EQ(engine->made.size(), 2);
    FakeEnginePlayer *one = engine->made.at(0);
    FakeEnginePlayer *two = engine->made.at(1);
    const qint64 lead = controller->player()->startLeadMs();
    ASSERT_GT(lead, 0);

    // Far from the end nothing starts; within the engine's start-up delay of it, the next does.
    one->move(one->duration - lead - 1000, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(count("play /f2"), 0);
    one->move(one->duration - lead / 2, true);
    ASSERT_TRUE(waitUntil([&] { return count("play /f2") == 1; }));
    EXPECT_TRUE(controller->player()->isPreparedStarted());
    EXPECT_EQ(controller->currentFileId(), 1);

    // Pausing or seeking the heard track puts the next one back at its start, paused.
    controller->toggleCurrent();
    EXPECT_FALSE(two->playing);
    EXPECT_EQ(count("seek 0"), 1);
    EXPECT_FALSE(controller->player()->isPreparedStarted());
    controller->toggleCurrent();
    ASSERT_TRUE(playing(1));
    one->move(one->duration - lead / 2, true);
    ASSERT_TRUE(waitUntil([&] { return count("play /f2") == 2; }));
    controller->player()->seek(30, 0.5);
    EXPECT_FALSE(two->playing);
    EXPECT_EQ(count("seek 0"), 2);

    // Started again, it becomes the heard track at the end without a second open.
    one->move(one->duration - lead / 2, true);
    ASSERT_TRUE(waitUntil([&] { return count("play /f2") == 3; }));
    one->move(one->duration, false);
    ASSERT_TRUE(playing(2));
    EXPECT_EQ(count("create /f2"), 1);
    EXPECT_TRUE(two->playing);

    // A mode change while the third one sounds ahead drops it; the second plays on.
    ASSERT_TRUE(waitUntil([&] { return count("pause /f3") == 1; }));
    two->move(two->duration - lead / 2, true);
    ASSERT_TRUE(waitUntil([&] { return count("play /f3") == 1; }));
    controller->cycleMode();
    EXPECT_EQ(count("release /f3"), 1);
    EXPECT_FALSE(controller->player()->isPreparedStarted());
    EXPECT_TRUE(two->playing);
    EXPECT_EQ(controller->currentFileId(), 2);
}

TEST_F(MusicPlayerTest, APlaylistTrackPlaysWithTheWholePlaylist)
{
    for (qint64 id : {1, 2, 3})
        EXPECT_TRUE(controller->addToPlaylist(*track(id)));
    controller->play(track(2), {track(7), track(8)});
    ASSERT_TRUE(playing(2));
    EXPECT_EQ(ids(controller->queue()), (QList<qint64>{1, 2, 3}));
    // The copy keeps what the playlist needs only.
    EXPECT_EQ(controller->current()->text, QString());
    EXPECT_EQ(controller->sourceTitle(), "Kim");
}

TEST_F(MusicPlayerTest, PlaylistEditsAreSavedAndKeepPlaybackRight)
{
    const ChatMessagePtr a = track(1), b = track(2), c = track(3);
    for (const ChatMessagePtr &m : {a, b, c})
        controller->addToPlaylist(*m);
    EXPECT_EQ(stored().size(), 3);

    // A duplicate is refused but the stored list is written again.
    prefs->remove("vesk.musicPlaylist.v1.0");
    EXPECT_FALSE(controller->addToPlaylist(*track(2, "Other title")));
    EXPECT_EQ(stored().size(), 3);
    EXPECT_TRUE(controller->isInPlaylist(*b));

    // Reordering moves the queue with it when the queue is the playlist.
    controller->play(a, {});
    ASSERT_TRUE(playing(1));
    controller->reorderPlaylist(0, 2);
    EXPECT_EQ(ids(controller->playlist()), (QList<qint64>{2, 3, 1}));
    EXPECT_EQ(ids(controller->queue()), (QList<qint64>{2, 3, 1}));
    EXPECT_TRUE(stored().first().contains("\"file_id\":2"));
    QSignalSpy changed(controller.get(), &MusicPlayerController::changed);
    const QStringList before = stored();
    prefs->remove("vesk.musicPlaylist.v1.0");
    controller->reorderPlaylist(5, 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(prefs->containsKey("vesk.musicPlaylist.v1.0"));
    prefs->setStringList("vesk.musicPlaylist.v1.0", before);

    // The queue sheet lists the playlist with the current row marked.
    MusicPlaylistModel *rows = controller->playlistModel();
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_TRUE(rows->data(rows->index(2), MusicPlaylistModel::CurrentRole).toBool());
    EXPECT_EQ(rows->data(rows->index(0), MusicPlaylistModel::SubtitleRole).toString(), "Band · 0:30");

    // Removing the current track stops and hides the player.
    controller->removeFromPlaylist(*a);
    EXPECT_FALSE(controller->current());
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(controller->player()->currentFileId().has_value());

    // Clearing keeps a track from outside the playlist playing, alone in its queue.
    controller->play(track(9), {track(9), track(2)});
    ASSERT_TRUE(playing(9));
    controller->clearPlaylist();
    EXPECT_TRUE(controller->playlist().isEmpty());
    EXPECT_EQ(ids(controller->queue()), QList<qint64>{9});
    EXPECT_TRUE(controller->player()->isPlaying());
    EXPECT_EQ(stored(), QStringList());
}

TEST_F(MusicPlayerTest, ABrokenTrackMidQueueIsSkippedWithAToast)
{
    engine->failing.insert("/f2");
    missing.insert(3);
    const QList<ChatMessagePtr> queue{track(1), track(2), track(3), track(4)};
    controller->play(queue[0], queue);
    ASSERT_TRUE(playing(1));
    finish();
    ASSERT_TRUE(playing(4));
    EXPECT_EQ(toasts, (QStringList{"musicPlayerTrackFailed", "musicPlayerTrackFailed"}));

    // Broken tracks at the end of the queue: the natural end stops after the last one.
    toasts.clear();
    const QList<ChatMessagePtr> tail{track(1), track(2), track(3)};
    controller->play(tail[0], tail);
    ASSERT_TRUE(playing(1));
    finish();
    EXPECT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    EXPECT_EQ(controller->currentFileId(), 3);
    EXPECT_FALSE(controller->player()->isPlaying());
}

TEST_F(MusicPlayerTest, AnAccountSwitchStopsTheOldAccountsPlayer)
{
    controller->addToPlaylist(*track(1));
    prefs->setStringList("vesk.musicPlaylist.v1.2", {R"({"file_id":8,"title":"Theirs"})"});
    controller->play(track(1), {});
    ASSERT_TRUE(playing(1));

    slot = 2;
    controller->onActiveSlotChanged();
    EXPECT_FALSE(controller->current());
    EXPECT_TRUE(controller->queue().isEmpty());
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(controller->player()->currentFileId().has_value());
    EXPECT_EQ(ids(controller->playlist()), QList<qint64>{8});

    // A file that resolves after the account changed is not played on the new account.
    Gate gate;
    gated = &gate;
    controller->play(track(8), {});
    ASSERT_TRUE(waitUntil([&] { return gate.waiting; }));
    slot = 0;
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return !controller->player()->isLoading(); }));
    EXPECT_FALSE(controller->player()->isPlaying());
    EXPECT_FALSE(controller->player()->currentFileId().has_value());
}

TEST(MusicTextsTest, DurationsAndNames)
{
    EXPECT_EQ(MusicPlayerController::durationText(59), "0:59");
    EXPECT_EQ(MusicPlayerController::durationText(3599), "59:59");
    EXPECT_EQ(MusicPlayerController::durationText(3600), "1:00:00");
    EXPECT_EQ(MusicPlayerController::durationText(3909), "1:05:09");
    MessageMusic music;
    music.title = QStringLiteral(" Two\nlines ");
    EXPECT_EQ(MusicPlayerController::musicName(music), "Two lines");
    music.title.clear();
    music.performer = QStringLiteral("Solo\nArtist");
    EXPECT_EQ(MusicPlayerController::musicName(music), "Solo Artist");
    music.performer.reset();
    EXPECT_EQ(MusicPlayerController::musicName(music), AppStrings::t("profileDetailMusic"));
}
