// The music player and audio search over the scripted world: tracks downloaded through
// TDLib, a playlist that outlives the player, and the search's requests.
#include "chat/media/audio_search_model.h"
#include "chat/media/file_downloads.h"
#include "chat/media/music_player_controller.h"
#include "chat/media/music_playlist_codec.h"

#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_gate.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "tdlib/td_image_loader.h"
#include "tdlib/td_parse.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "fake_media_engine.h"

namespace {

// Runs the music player and the audio search model against a real TdClient whose TDLib side is
// scripted, so the requests they send can be counted and compared. The fixture signs the client
// in, puts the file downloads on top of it and reads Kim's three music messages, which the player
// test then plays and stores. Preferences and the fake engine belong to the fixture and not to the
// controller, so a test can replace the controller and see what the next one reads back. The tests
// drive the event loop through bounded waits, because answers arrive asynchronously.
class MusicWorldTest : public testing::Test {
protected:
    // The order matters: the world is loaded before the client starts, and the chat folders update
    // must have arrived before any history is asked for. A fatal failure here skips the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        fake.world().load(standardWorld());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        center = std::make_unique<TdFileCenter>(*client);
        downloads = std::make_unique<TdFileDownloads>(*center);
        // Only a raw pointer is handed over. The fixture keeps ownership, so TearDown has to clear
        // it before the downloads go.
        FileDownloads::setShared(downloads.get());
        const QJsonObject history = awaitTask(client->query({{"@type", "getChatHistory"},
                                                             {"chat_id", world::kKim},
                                                             {"from_message_id", 0},
                                                             {"offset", 0},
                                                             {"limit", 50},
                                                             {"only_local", false}}));
        for (const QJsonValue &m : history["messages"].toArray()) {
            // Messages that do not parse or carry no music are skipped. TDLib answers history
            // newest first, so prepending leaves the tracks oldest first, and tracks[0] is the
            // earliest.
            if (ChatMessagePtr message = TDParse::message(m.toObject()); message && message->music)
                tracks.prepend(message);
        }
        ASSERT_EQ(tracks.size(), 3);
    }
    // Takes things down in the reverse of the order they were built, so that nothing outlives what
    // it points to.
    void TearDown() override
    {
        controller.reset();
        // Objects handed to deleteLater would otherwise wait for an event loop turn, and be
        // destroyed after the downloads and the client they may still use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FileDownloads::setShared(nullptr);
        downloads.reset();
        center.reset();
        if (client)
            client->shutdown();
    }
    // Stands for a restart of the app's player. The old controller is destroyed before the new one
    // exists, and both get the same preferences and engine, so a playlist can pass from one to the
    // other only through what was stored.
    void startPlayer()
    {
        controller.reset();
        MusicPlayerController::Seams seams;
        seams.engine = engine;
        controller = std::make_unique<MusicPlayerController>(seams);
        controller->initialize(prefs, client.get());
        // The controller is also the context object, so the connection ends with it, while the
        // collected toasts stay in the fixture across a restart.
        QObject::connect(controller.get(), &MusicPlayerController::toastRequested, controller.get(),
                         [this](const QString &key) { toasts << key; });
    }
    // Both conditions are needed: during a change of track the player may still be playing the
    // previous file, or already hold the new id without sound.
    bool playing(qint64 id)
    {
        return waitUntil(
            [&] { return controller->player()->isPlaying() && controller->player()->currentFileId() == id; });
    }
    // Gives 0 for a message without a music file id.
    static qint64 fileOf(const ChatMessagePtr &m) { return MusicPlaylistCodec::musicFileId(*m).value_or(0); }
    // Reads the raw stored texts past the controller, so a test sees what was really saved. A
    // missing key gives an empty list.
    QStringList stored() const { return prefs->getStringList("vesk.musicPlaylist.v1.0").value_or(QStringList()); }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    std::unique_ptr<TdFileCenter> center;
    std::unique_ptr<TdFileDownloads> downloads;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::unique_ptr<MusicPlayerController> controller;
    QList<ChatMessagePtr> tracks;
    QStringList toasts;
};

} // namespace

// Goes through one life of the playlist: play from a chat, store three entries, age the stored
// texts by hand, then start a new player that has to cope with them.
TEST_F(MusicWorldTest, AMusicRowPlaysAndThePlaylistOutlivesThePlayer)
{
    startPlayer();
    controller->play(tracks[0], tracks);
    ASSERT_TRUE(playing(fileOf(tracks[0])));
    EXPECT_FALSE(fake.requestsOf("downloadFile").isEmpty());
    EXPECT_EQ(controller->title(), "Morning Trail");
    EXPECT_NE(controller->coverFileId(), 0);
    FakeEnginePlayer *heard = engine->playingPlayer();
    ASSERT_TRUE(heard);
    // Puts the fake at its full length and no longer playing, which is how a track's end looks to
    // the player. The next track of the given list has to start by itself.
    heard->move(heard->duration, false);
    ASSERT_TRUE(playing(fileOf(tracks[1])));

    for (const ChatMessagePtr &m : tracks)
        EXPECT_TRUE(controller->addToPlaylist(*m));
    // Moves the third entry to the front, so texts[0] below is the entry of tracks[2], the one
    // whose file id gets replaced.
    controller->reorderPlaylist(2, 0);
    ASSERT_EQ(stored().size(), 3);

    // An earlier run's file id, and an entry whose message was deleted since.
    QStringList texts = stored();
    const qint64 nightId = fileOf(tracks[2]);
    texts[0].replace(QStringLiteral("\"file_id\":%1").arg(nightId), QStringLiteral("\"file_id\":777777"));
    QString gone = texts[1];
    // The copy gets both a message id and a file id that the world does not have, so neither the
    // file nor a fresh lookup can bring the track back. Appended to the three real entries, it
    // becomes index 3.
    gone.replace(QRegularExpression("\"message_id\":\\d+"), "\"message_id\":123");
    gone.replace(QRegularExpression("\"file_id\":\\d+"), "\"file_id\":888888");
    texts << gone;
    prefs->setStringList("vesk.musicPlaylist.v1.0", texts);

    // The next start of the player reads the playlist back and looks its tracks up again.
    startPlayer();
    ASSERT_EQ(controller->playlist().size(), 4);
    EXPECT_EQ(controller->mode(), MusicPlayerController::Sequence);
    // The stored id 777777 leads nowhere, so the track can play only after its message is fetched
    // again. The fresh id must then replace the old one in the playlist and in the preferences, or
    // each later start would repeat the lookup.
    controller->playPlaylistEntry(0);
    ASSERT_TRUE(playing(nightId));
    EXPECT_EQ(fileOf(controller->playlist().first()), nightId);
    EXPECT_TRUE(stored().first().contains(QStringLiteral("\"file_id\":%1").arg(nightId)));
    const QList<FakeTdRequest> lookups = fake.requestsOf("getMessage");
    ASSERT_FALSE(lookups.isEmpty());
    EXPECT_EQ(lookups.last().request["chat_id"].toInteger(), world::kKim);

    controller->playPlaylistEntry(3);
    EXPECT_TRUE(waitUntil([&] { return toasts.contains("musicPlayerTrackUnavailable"); }));
    EXPECT_EQ(controller->playlist().size(), 4); // nothing is lost
}

// Uses one search model throughout, so each part starts from the state the part before it left
// behind.
TEST_F(MusicWorldTest, SearchDebouncesDropsStaleAnswersAndPicksIntoThePlaylist)
{
    startPlayer();
    AudioSearchModel search(client.get());
    search.setPlayer(controller.get());
    QSignalSpy finished(&search, &AudioSearchModel::searchFinished);
    // Both edits happen without a turn of the event loop between them, so the debounce has to fold
    // them into one request, for the trimmed text of the second.
    search.setQuery("M");
    search.setQuery("Morning ");
    ASSERT_TRUE(finished.wait(10000));
    QList<FakeTdRequest> asked = fake.requestsOf("searchMessages");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].request["query"].toString(), "Morning");
    EXPECT_EQ(asked[0].request["filter"].toObject()["@type"].toString(), "searchMessagesFilterAudio");
    EXPECT_EQ(asked[0].request["chat_list"].toObject()["@type"].toString(), "chatListMain");
    ASSERT_EQ(search.rowCount(), 1);
    EXPECT_EQ(search.bodyState(), "results");
    EXPECT_EQ(search.data(search.index(0), AudioSearchModel::TitleRole).toString(), "Morning Trail");
    EXPECT_EQ(search.data(search.index(0), AudioSearchModel::SecondLineRole).toString(), "The Hikers");
    // The row appears before its chat's title is known; the title is filled in later, hence the
    // wait.
    ASSERT_TRUE(waitUntil([&] { return search.data(search.index(0), AudioSearchModel::SourceKnownRole).toBool(); }));
    EXPECT_EQ(search.data(search.index(0), AudioSearchModel::SourceTitleRole).toString(), "Kim Novak");

    // An answer for a query the field has left is not shown under the new one.
    QStringList shown;
    bool summitAnswered = false;
    // Records the titles at every reset of the model. A stale answer that showed briefly and was
    // then replaced would not be seen by looking at the final rows alone.
    QObject::connect(&search, &QAbstractItemModel::modelReset, &search, [&] {
        for (int row = 0; row < search.rowCount(); ++row)
            shown << search.data(search.index(row), AudioSearchModel::TitleRole).toString();
    });
    QObject::connect(&search, &AudioSearchModel::searchFinished, &search,
                     [&](const QString &q) { summitAnswered = summitAnswered || q == "Summit"; });
    // The delay keeps the Summit request open while Night is asked. Submitting after each edit
    // gets both searches asked, where the debounce would drop the first.
    fake.delay("searchMessages", 200);
    search.setQuery("Summit");
    search.submitQuery();
    search.setQuery("Night");
    search.submitQuery();
    // Waiting for Summit to finish makes sure its late answer really came in before its absence
    // from the rows is checked.
    ASSERT_TRUE(waitUntil([&] { return summitAnswered; }));
    ASSERT_TRUE(waitUntil([&] { return search.data(search.index(0), AudioSearchModel::TitleRole) == "Night Drive"; }));
    EXPECT_FALSE(shown.contains("Summit Song")) << shown.join(", ").toStdString();

    // Erasing shows the placeholder at once and asks nothing.
    const qsizetype before = fake.requestsOf("searchMessages").size();
    search.clear();
    EXPECT_EQ(search.bodyState(), "placeholder");
    EXPECT_EQ(search.rowCount(), 0);
    QTest::qWait(0);
    EXPECT_EQ(fake.requestsOf("searchMessages").size(), before);

    // Pick-only into the playlist: the pair goes back and never to a sender.
    fake.delay("searchMessages", 0);
    bool sent = false;
    // Only records that it was called, so the flag staying false proves that picking bypasses the
    // sender.
    search.setSender([&](qint64, ChatMessagePtr) -> QCoro::Task<> {
        sent = true;
        co_return;
    });
    search.setPickOnly(true);
    search.setAddsToPlaylist(true);
    QStringList searchToasts;
    QObject::connect(&search, &AudioSearchModel::toastRequested, &search,
                     [&](const QString &key) { searchToasts << key; });
    QSignalSpy picked(&search, &AudioSearchModel::picked);
    QSignalSpy closed(&search, &AudioSearchModel::closeRequested);
    search.setQuery("Night");
    search.submitQuery();
    // Clearing left no rows, so a single row here can come only from the new answer.
    ASSERT_TRUE(waitUntil([&] { return search.rowCount() == 1; }));
    search.activate(0);
    // The second tap on the same row is still picked and still asks to close, but the playlist
    // refuses the duplicate: two signals, two different toasts, one entry.
    search.activate(0);
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0][0].toLongLong(), world::kKim);
    EXPECT_EQ(closed.size(), 2);
    EXPECT_FALSE(sent);
    EXPECT_EQ(searchToasts, (QStringList{"musicPlayerAddedToPlaylist", "musicPlayerAlreadyInPlaylist"}));
    ASSERT_EQ(controller->playlist().size(), 1);
    EXPECT_EQ(controller->playlist().first()->chatId, world::kKim);
}

// The hits are made from one real answer, fetched before the scripted one takes over the same
// request, so they keep the full shape of a message.
TEST_F(MusicWorldTest, SearchReadsOddHitsResolvesTwelveSourcesAndSendsOneAtATime)
{
    // Thirty hits from thirty chats, one with its chat id as text, one without music.
    const QJsonObject real = awaitTask(client->query({{"@type", "searchMessages"},
                                                      {"chat_list", QJsonObject{{"@type", "chatListMain"}}},
                                                      {"query", "Morning"},
                                                      {"offset", ""},
                                                      {"limit", 5},
                                                      {"filter", QJsonObject{{"@type", "searchMessagesFilterAudio"}}},
                                                      {"min_date", 0},
                                                      {"max_date", 0}}));
    const QJsonObject hit = real["messages"].toArray().first().toObject();
    QJsonArray messages;
    for (int i = 0; i < 30; ++i) {
        QJsonObject m = hit;
        m["chat_id"] = 500000 + i;
        // Message ids are multiples of 1 << 20, as TDLib numbers messages from the server: 1048576
        // for the first hit, 31457280 for the thirtieth.
        m["id"] = (i + 1) << 20;
        messages.append(m);
    }
    QJsonObject text = hit;
    text["content"]
        = QJsonObject{{"@type", "messageText"},
                      {"text", QJsonObject{{"@type", "formattedText"}, {"text", "hi"}, {"entities", QJsonArray()}}}};
    messages.insert(1, text);
    QJsonObject named = hit;
    named["chat_id"] = "-100777";
    // Inserted last, so the order is the text id, chat 500000, the message without music, then
    // 500001 to 500029. Of these 32 messages the one without music is dropped, which leaves 31
    // rows, with chat 500001 at row 2.
    messages.insert(0, named);
    fake.answer(
        "searchMessages",
        QJsonObject{
            {"@type", "foundMessages"}, {"total_count", messages.size()}, {"messages", messages}, {"next_offset", ""}});
    // The client may have asked for chats before, so only the growth from here is counted.
    const qsizetype chatsBefore = fake.requestsOf("getChat").size();
    AudioSearchModel search(client.get());
    QSignalSpy finished(&search, &AudioSearchModel::searchFinished);
    search.start("  Morning  ");
    EXPECT_EQ(search.query(), "Morning");
    EXPECT_FALSE(search.focusField() && search.pickOnly());
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(search.rowCount(), 31);
    EXPECT_EQ(search.data(search.index(0), AudioSearchModel::ChatIdRole).toLongLong(), -100777);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("getChat").size() - chatsBefore >= 12; }));
    // Reaching twelve is not enough; the extra wait gives a thirteenth request time to show up.
    // Row 20 lies beyond the first twelve and so still shows the fetching text.
    QTest::qWait(50);
    EXPECT_EQ(fake.requestsOf("getChat").size() - chatsBefore, 12);
    EXPECT_EQ(search.data(search.index(20), AudioSearchModel::SourceTitleRole).toString(),
              AppStrings::t("audioSearchFetchingSource"));

    // One send at a time; a failure toasts and lets the row be tapped again.
    Gate gate;
    QList<qint64> sends;
    bool fail = true;
    // The chat is noted before the wait, so the list counts sends that were started, while the
    // gate holds each one open. The outcome is decided only after the gate lets it go on.
    search.setSender([&](qint64 chatId, ChatMessagePtr) -> QCoro::Task<> {
        sends << chatId;
        co_await gate.wait();
        if (fail)
            throw std::runtime_error("both ways failed");
    });
    QStringList searchToasts;
    QObject::connect(&search, &AudioSearchModel::toastRequested, &search,
                     [&](const QString &key) { searchToasts << key; });
    QSignalSpy closed(&search, &AudioSearchModel::closeRequested);
    search.activate(2);
    EXPECT_TRUE(search.data(search.index(2), AudioSearchModel::SendingRole).toBool());
    // Row 2 is still being sent, so this tap must be ignored and not queued.
    search.activate(3);
    EXPECT_EQ(sends.size(), 1);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !searchToasts.isEmpty(); }));
    EXPECT_EQ(searchToasts, QStringList{"audioSearchSendAudioFailed"});
    // A failed send leaves the search open, so the user can try again.
    EXPECT_EQ(closed.size(), 0);
    fail = false;
    // The same row that was refused during the first send is accepted now, which shows that the
    // failure released the lock. This send succeeds, and only then does the search ask to close.
    search.activate(3);
    gate.release();
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_EQ(sends.size(), 2);
}
