// The shared media browser over the scripted world: the tabs and their requests, the
// filters, the search and its stale answers, all-chats mode with its pages, the download
// states, the link rows and the music rows.
#include "chat/media/music_player_controller.h"
#include "chat/shared_media/shared_media_model.h"

#include "chat/media/fake_media_engine.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/decoy_lock.h"
#include "support/fake_td.h"
#include "support/recording_prompts.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "world_builder.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kMe = 500001;
constexpr qint64 kAnn = 500002; // the main list's chat with everything
constexpr qint64 kBo = 500003; // an archived chat

using B = WorldBuilder;

// Sets just the sender and the content and leaves the rest of the spec at its defaults.
B::MessageSpec from(qint64 sender, const QJsonObject &content)
{
    B::MessageSpec m;
    m.senderUserId = sender;
    m.content = content;
    return m;
}

QJsonObject text(const QString &t) { return td::textContent(td::formattedText(t)); }

// Messages are added oldest first, while the tests read rows newest first. Ann's chat gives two
// photos, a video, a document, a voice note, two texts with links and two songs. Bo's archived
// chat adds a song and a video, so all-chats mode has something to find beyond the main list.
QJsonObject mediaWorld()
{
    B b({kMe, QStringLiteral("Me"), {}, {}});
    b.addUser({kAnn, QStringLiteral("Ann"), QStringLiteral("Lee")});
    b.addUser({kBo, QStringLiteral("Bo"), QStringLiteral("Archer")});
    b.addPrivateChat(kAnn);
    B::ChatSetup archived;
    archived.archived = true;
    b.addPrivateChat(kBo, archived);
    b.addMessage(kAnn, from(kAnn, b.photoMessage(true, QStringLiteral("Harbour at dawn"))));
    b.addMessage(kAnn, from(kAnn, b.videoMessage(QStringLiteral("Boat ride"))));
    b.addMessage(kAnn, from(kMe, b.photoMessage(false)));
    b.addMessage(kAnn, from(kAnn, b.documentMessage()));
    b.addMessage(kAnn, from(kMe, b.voiceMessage()));
    // The link sits between other words and ends at a space, so a row that opened the whole text,
    // or anything after the link, would be noticed.
    b.addMessage(kAnn, from(kAnn, text(QStringLiteral("Look at this\nhttps://example.org/harbour and then rm -rf"))));
    // "http-free" starts like a link but is none, so the row has to pass over it and pick the ftp
    // address.
    b.addMessage(kAnn, from(kAnn, text(QStringLiteral("http-free ftp://files.example.org/a"))));
    b.addMessage(kAnn, from(kAnn, b.musicMessage(QStringLiteral("Sea Song"), QStringLiteral("Gulls"), 30, false)));
    b.addMessage(kAnn, from(kAnn, b.musicMessage(QStringLiteral("Tide"), QStringLiteral("Gulls"), 40, false)));
    // The same song as Ann's "Sea Song" by "Gulls" with 30 as its duration, but in lower case and
    // with a trailing space. All-chats mode must still see the two as one.
    b.addMessage(kBo, from(kBo, b.musicMessage(QStringLiteral("sea song "), QStringLiteral("gulls"), 30, false)));
    b.addMessage(kBo, from(kBo, b.videoMessage(QStringLiteral("Mountain pass"))));
    return b.build();
}

// Deals the tracks out to four chats in turn, so 10000 tracks give 2500 in each. The titles all
// differ, so merging equal songs removes none of them and the row counts stay exact.
QJsonObject manyTracksWorld(int tracks)
{
    B b({kMe, QStringLiteral("Me"), {}, {}});
    for (int c = 0; c < 4; ++c) {
        b.addUser({kAnn + c, QStringLiteral("Friend %1").arg(c), {}});
        b.addPrivateChat(kAnn + c);
    }
    for (int i = 0; i < tracks; ++i)
        b.addMessage(kAnn + i % 4,
                     from(kAnn + i % 4, b.musicMessage(QStringLiteral("Track %1").arg(i), {}, 60, false)));
    return b.build();
}

class SharedMediaTest : public testing::Test {
protected:
    void start(const QJsonObject &world)
    {
        fake.world().load(world);
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        // The controller gets the fake engine through its seams, so playing music in a test opens
        // no audio device.
        MusicPlayerController::Seams seams;
        seams.engine = engine;
        player = std::make_unique<MusicPlayerController>(seams);
        player->initialize(prefs, client.get());
    }
    void TearDown() override
    {
        // Taken down from the outside in: the tester watches the model, and the model uses the
        // player and the client. Deferred deletions are delivered once the player is gone, and the
        // client is shut down last.
        tester.reset();
        model.reset();
        player.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A test that never reached start has no client.
        if (client)
            client->shutdown();
    }
    // Builds a model the way the screen does, with its chat, title and tab set before start, and
    // waits until that tab is loaded. The reference it returns is valid until the next open or the
    // end of the test. Tests that need a load still in flight, or none at all, build their model
    // by hand.
    SharedMediaModel &open(qint64 chatId, int tab)
    {
        // The tester refers to the previous model, so it has to go before that model is replaced.
        tester.reset();
        model = std::make_unique<SharedMediaModel>(client.get(), player.get(), nullptr);
        model->setPrompts(&prompts);
        model->setChatId(chatId);
        model->setTitle(QStringLiteral("Fallback"));
        model->setInitialTab(tab);
        // Attached before start, so the row changes of the first load are checked as well. In
        // Fatal mode a broken model rule aborts the run.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->start();
        EXPECT_TRUE(loaded(tab));
        return *model;
    }
    bool loaded(int tab)
    {
        return waitUntil([&] { return model->loaded(tab).has_value() && model->tab() == tab; });
    }
    // The searches sent since the last call, in order.
    QList<QJsonObject> searches()
    {
        // The request list keeps growing, so the searches are collected afresh on each call and
        // those already reported are cut off. After the first tab one is found and returned; after
        // the second tab two are found, seenSearches is 1, and only the second comes back.
        QList<QJsonObject> found;
        for (const FakeTdRequest &r : fake.requests()) {
            const QString type = r.request.value("@type").toString();
            if (type == "searchChatMessages" || type == "searchMessages")
                found << r.request;
        }
        const QList<QJsonObject> fresh = found.mid(seenSearches);
        seenSearches = int(found.size());
        return fresh;
    }
    int seenSearches = 0;
    QStringList roles(int role) const
    {
        QStringList out;
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->data(model->index(i), role).toString();
        return out;
    }
    void search(const QString &text)
    {
        // The spy exists before the text is set, so a signal sent at once is not missed. This
        // waits for the query to be applied and not for its results, which callers await
        // themselves.
        QSignalSpy applied(model.get(), &SharedMediaModel::queryChanged);
        model->setSearchText(text);
        ASSERT_TRUE(waitUntil([&] { return applied.count() > 0; }));
    }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::unique_ptr<MusicPlayerController> player;
    std::unique_ptr<SharedMediaModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    RecordingPrompts prompts;
};

} // namespace

TEST(SharedMediaTexts, SizesDurationsAndFileStates)
{
    // The unit is chosen before rounding: 1048576 bytes are 1.0 MB, but one byte less is still
    // counted in KB and rounds to 1024 KB. 1536 bytes are 1.5 KB, shown as 2 KB, since only MB
    // keep a decimal.
    const std::pair<qint64, const char *> sizes[] = {{1048576, "1.0 MB"}, {1048575, "1024 KB"}, {1023, "1023 B"},
                                                     {0, "0 B"},          {1536, "2 KB"},       {5767168, "5.5 MB"}};
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(SharedMediaModel::fileSizeText(bytes), QString::fromUtf8(text)) << bytes;
    // Minutes are padded only when hours stand before them: 605 seconds give 10:05, while 3725
    // seconds are 1 h, 2 min and 5 s and give 1:02:05.
    const std::pair<qint64, const char *> durations[]
        = {{59, "0:59"}, {3600, "1:00:00"}, {605, "10:05"}, {3725, "1:02:05"}};
    for (const auto &[seconds, text] : durations)
        EXPECT_EQ(SharedMediaModel::durationText(seconds), QString::fromUtf8(text)) << seconds;

    const auto file = [](qint64 size, qint64 expected, qint64 downloaded, qint64 prefix, bool completed, bool active) {
        return QJsonObject{{"id", 9},
                           {"size", size},
                           {"expected_size", expected},
                           {"local",
                            QJsonObject{{"downloaded_size", downloaded},
                                        {"downloaded_prefix_size", prefix},
                                        {"is_downloading_completed", completed},
                                        {"is_downloading_active", active}}}};
    };
    // A state lists the bytes downloaded, the total, completed and active. The total is the
    // expected size unless that is 0. In the third case the larger of 100 and 300 counts as
    // downloaded, out of 800 and not 500. In the last a completed file counts as 800 of 800,
    // whatever its partial size says.
    const struct {
        QJsonObject file;
        SharedFileState state;
    } states[] = {
        {file(500, 0, 0, 0, false, false), {0, 500, false, false}}, // expected 0: the size
        {file(0, 0, 0, 0, false, false), {0, 0, false, false}},
        {file(500, 800, 100, 300, false, true), {300, 800, false, true}}, // the larger part
        {file(500, 800, 100, 0, true, false), {800, 800, true, false}}, // completed: all of it
    };
    for (const auto &c : states)
        EXPECT_EQ(SharedMediaModel::stateOfFile(c.file), c.state);
}

TEST(SharedMediaTexts, ALinkRowOpensOnlyTheLinkItShows)
{
    const auto message = [](const QString &text) { return ChatMessage(1, 0, 1, false, text); };
    // Only the first link counts, so the file address later in the first text is never opened. The
    // javascript link is returned unchanged here, because the question to the user belongs to
    // activateLink and not to this function.
    const struct {
        QString text;
        std::optional<QString> opens;
    } cases[] = {
        {"Read https://example.org/a?b=1 now; then file:///etc/passwd", "https://example.org/a?b=1"},
        {"tg://resolve?domain=news", "tg://resolve?domain=news"},
        {"javascript:alert(1)", "javascript:alert(1)"}, // asks first
        {"just words", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SharedMediaModel::linkToOpen(message(c.text)), c.opens) << c.text.toStdString();
    ChatMessage previewed = message("see below");
    MessageLinkPreview preview;
    // The text "see below" holds no link, so the address comes from the preview, with its outer
    // spaces trimmed. The line break in the title becomes a space, which keeps the row on one
    // line.
    preview.url = QStringLiteral(" https://preview.example/x ");
    preview.title = QStringLiteral("A\ntitle");
    previewed.linkPreview = preview;
    EXPECT_EQ(SharedMediaModel::linkToOpen(previewed), "https://preview.example/x");
    EXPECT_EQ(SharedMediaModel::linkTitle(previewed), "A title");
    EXPECT_EQ(SharedMediaModel::linkTitle(message("")), "Links");
    // Columns grow more slowly than the width, so tiles get larger too: about 75 px each at 300,
    // 114 at 800 and 192 at 1920.
    EXPECT_EQ(SharedMediaModel::gridColumns(300), 4);
    EXPECT_EQ(SharedMediaModel::gridColumns(800), 7);
    EXPECT_EQ(SharedMediaModel::gridColumns(1920), 10);
}

TEST_F(SharedMediaTest, OneChatLoadsEachTabOnceWithItsFilter)
{
    start(mediaWorld());
    SharedMediaModel &m = open(kAnn, SharedMediaModel::PhotosAndVideos);
    QList<QJsonObject> sent = searches();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["chat_id"].toInteger(), kAnn);
    EXPECT_EQ(sent[0]["limit"].toInt(), 80);
    EXPECT_EQ(sent[0]["query"].toString(), "");
    EXPECT_EQ(sent[0]["filter"].toObject()["@type"].toString(), "searchMessagesFilterPhotoAndVideo");
    // Newest first: the second photo, the video, the first photo.
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(roles(SharedMediaModel::KindRole), QStringList({"tile", "tile", "tile"}));
    EXPECT_TRUE(m.data(m.index(1), SharedMediaModel::HasVideoRole).toBool());
    // The viewer opens on the photos only, at the tapped one.
    const QVariantList viewer = m.photoViewerArguments(2);
    // Rows 0 and 2 are photos and row 1 is the video. The viewer's list therefore has two entries,
    // and row 2 becomes index 1 in it. Asking for row 1 gives an empty list, since a video does
    // not open the photo viewer.
    ASSERT_EQ(viewer.size(), 4);
    EXPECT_EQ(viewer[0].toLongLong(), kAnn);
    EXPECT_EQ(viewer[1].toList().size(), 2);
    EXPECT_EQ(viewer[2].toInt(), 1);
    EXPECT_TRUE(m.photoViewerArguments(1).isEmpty());
    const QVariantList video = m.videoArguments(1);
    ASSERT_EQ(video.size(), 4);
    EXPECT_EQ(video[0].toLongLong(), kAnn);
    EXPECT_NE(video[3].toMap()["fileId"].toLongLong(), 0);
    EXPECT_EQ(m.sourceArguments(0)[0].toLongLong(), kAnn);

    // The first tab is missing from the table because open has already loaded it. The Videos tab
    // sends its own search even though the video was part of that first answer.
    const struct {
        int tab;
        const char *filter;
        QStringList kinds;
    } tabs[] = {
        {SharedMediaModel::Files, "searchMessagesFilterDocument", {"document"}},
        {SharedMediaModel::Links, "searchMessagesFilterUrl", {"link", "link"}},
        {SharedMediaModel::Voice, "searchMessagesFilterVoiceNote", {"voice"}},
        {SharedMediaModel::Videos, "searchMessagesFilterVideo", {"video"}},
        {SharedMediaModel::Music, "searchMessagesFilterAudio", {"music", "music"}},
    };
    for (const auto &t : tabs) {
        m.select(t.tab);
        ASSERT_TRUE(loaded(t.tab)) << t.tab;
        // Reading the searches here also marks them as seen, so each round of the loop counts only
        // its own request.
        sent = searches();
        ASSERT_EQ(sent.size(), 1) << t.tab;
        EXPECT_EQ(sent[0]["filter"].toObject()["@type"].toString(), t.filter);
        EXPECT_EQ(roles(SharedMediaModel::KindRole), t.kinds) << t.tab;
    }
    // A loaded tab shows again without a request.
    m.select(SharedMediaModel::PhotosAndVideos);
    // Checked without waiting: the rows of a loaded tab are there as soon as it is selected.
    EXPECT_EQ(m.rowCount(), 3);
    m.select(SharedMediaModel::Voice);
    EXPECT_EQ(roles(SharedMediaModel::TitleRole), QStringList{"Me"});
    // Lets a request that was merely queued go out before the list is found empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(searches().isEmpty());

    // A video's state arrives with getFile: not downloaded, with the file's size.
    m.select(SharedMediaModel::Videos);
    // Until getFile answers, the size is unknown and the label reads 0 B. The wait ends when the
    // real size replaces it.
    ASSERT_TRUE(waitUntil(
        [&] { return m.data(m.index(0), SharedMediaModel::DownloadLabelRole).toString() != "Not downloaded · 0 B"; }));
    EXPECT_TRUE(m.data(m.index(0), SharedMediaModel::DownloadLabelRole).toString().startsWith("Not downloaded · "));
    EXPECT_EQ(m.data(m.index(0), SharedMediaModel::TitleRole).toString(), "Boat ride");
    // The title set in open stands for the chat, followed by the sender's name.
    EXPECT_EQ(m.data(m.index(0), SharedMediaModel::SourceLineRole).toString(), "From Fallback | Ann Lee");
}

TEST_F(SharedMediaTest, DownloadFilterAndLocalCopyDeletion)
{
    start(mediaWorld());
    SharedMediaModel &m = open(kAnn, SharedMediaModel::Files);
    ASSERT_EQ(m.rowCount(), 1);
    const qint64 fileId = m.data(m.index(0), SharedMediaModel::FileIdRole).toLongLong();
    // Not downloaded: the downloaded filter hides it, also before its state arrives.
    m.setFileFilter(SharedMediaModel::Downloaded);
    // A file whose state is not known yet counts as not downloaded, so the filters give a definite
    // answer straight after loading.
    EXPECT_EQ(m.bodyState(), "noMatches");
    m.setFileFilter(SharedMediaModel::NotDownloaded);
    EXPECT_EQ(m.rowCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return m.fileState(fileId).has_value(); }));
    EXPECT_FALSE(m.data(m.index(0), SharedMediaModel::CanDeleteCacheRole).toBool());

    // A download elsewhere reaches the state through updateFile.
    awaitTask(client->query({{"@type", "downloadFile"},
                             {"file_id", fileId},
                             {"priority", 1},
                             {"offset", 0},
                             {"limit", 0},
                             {"synchronous", true}}));
    // The download was requested from the client directly, so the model can learn of it only
    // through the update. That may come after the reply, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return m.fileState(fileId) && m.fileState(fileId)->completed; }));
    const qint64 total = m.fileState(fileId)->total;
    EXPECT_GT(total, 0);
    // The filter is applied again when a state changes, so the row leaves the list without a new
    // search.
    EXPECT_EQ(m.bodyState(), "noMatches"); // the not-downloaded filter now hides it
    m.setFileFilter(SharedMediaModel::Downloaded);
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_TRUE(m.data(m.index(0), SharedMediaModel::CanDeleteCacheRole).toBool());
    EXPECT_EQ(m.downloadLabel(*m.shown()[0]), "Downloaded " + SharedMediaModel::fileSizeText(total));

    // With the Downloaded filter still on, the row would vanish as soon as its local copy was
    // deleted. Showing all files keeps row 0 in place for the checks that follow.
    m.setFileFilter(SharedMediaModel::All);
    m.deleteLocalCache(0);
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.contains("sharedMediaCacheDeleted"); }));
    EXPECT_FALSE(m.fileState(fileId)->completed);
    EXPECT_EQ(m.fileState(fileId)->downloaded, 0);
    // Deletion resets what was downloaded but keeps the total, which the label needs to go on
    // showing the size.
    EXPECT_EQ(m.fileState(fileId)->total, total);
    ASSERT_EQ(m.rowCount(), 1); // the item stays
    EXPECT_FALSE(m.data(m.index(0), SharedMediaModel::CanDeleteCacheRole).toBool());
    EXPECT_EQ(m.downloadLabel(*m.shown()[0]), "Not downloaded · " + SharedMediaModel::fileSizeText(total));

    // A refused deletion keeps the state.
    awaitTask(client->query({{"@type", "downloadFile"},
                             {"file_id", fileId},
                             {"priority", 1},
                             {"offset", 0},
                             {"limit", 0},
                             {"synchronous", true}}));
    ASSERT_TRUE(waitUntil([&] { return m.fileState(fileId)->completed; }));
    // The file was downloaded again first, because the refusal can only show that the state is
    // kept if there is a completed copy to lose.
    fake.answer("deleteFile", QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "FILE_BUSY"}});
    m.deleteLocalCache(0);
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.contains("sharedMediaCacheDeleteFailed"); }));
    EXPECT_TRUE(m.fileState(fileId)->completed);
    EXPECT_TRUE(m.data(m.index(0), SharedMediaModel::CanDeleteCacheRole).toBool());
}

TEST_F(SharedMediaTest, ASearchTypedWhileATabLoadsNeverShowsTheOldAnswer)
{
    start(mediaWorld());
    // Holds each answer back for 400 ms, so the first search is still unanswered when the text is
    // typed. The model is built by hand because open would wait for that answer.
    fake.delay("searchChatMessages", 400);
    model = std::make_unique<SharedMediaModel>(client.get(), player.get(), nullptr);
    model->setChatId(kAnn);
    model->setInitialTab(SharedMediaModel::PhotosAndVideos);
    QSignalSpy pages(model.get(), &SharedMediaModel::pageFinished);
    model->start();
    search(QStringLiteral("harbour"));
    // Waits for both requests to finish, the outdated one included. Checking after the first alone
    // could miss an old answer that arrives late and overwrites the rows.
    ASSERT_TRUE(waitUntil([&] { return pages.count() >= 2; }));
    // The old answer (three tiles) was dropped; the new one holds the matching photo only.
    ASSERT_TRUE(model->loaded(SharedMediaModel::PhotosAndVideos));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->shown()[0]->text, "Harbour at dawn");
    const QList<QJsonObject> sent = searches();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0]["query"].toString(), "");
    EXPECT_EQ(sent[1]["query"].toString(), "harbour");

    // Spaces only: an empty query, every tab loaded again.
    fake.delay("searchChatMessages", 0);
    // The query goes from "harbour" to empty, so queryChanged fires and the helper's wait ends.
    // Only the tab on screen is requested at once, which is why a single search is expected below.
    search(QStringLiteral("   "));
    ASSERT_TRUE(loaded(SharedMediaModel::PhotosAndVideos));
    EXPECT_EQ(model->rowCount(), 3);
    ASSERT_EQ(searches().size(), 1);
}

TEST_F(SharedMediaTest, LinkRowsAskBeforeAnotherScheme)
{
    start(mediaWorld());
    SharedMediaModel &m = open(kAnn, SharedMediaModel::Links);
    ASSERT_EQ(m.rowCount(), 2);
    QStringList opened;
    QObject::connect(&m, &SharedMediaModel::linkOpenRequested, &m, [&](const QString &url) { opened << url; });
    // Newest first: the ftp link, then the https one.
    m.activateLink(1);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{"https://example.org/harbour"});
    // An https link opens without a question; the ftp link in the other row has to be confirmed.
    EXPECT_TRUE(prompts.questions.isEmpty());
    // One answer for each question in turn: the first tap is refused and the second accepted.
    prompts.answers = {false, true};
    m.activateLink(0);
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 1; }));
    // Gives an opening that should not happen the chance to show up before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 1);
    m.activateLink(0);
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1], "ftp://files.example.org/a");
    // Both taps asked, so neither the refusal nor the consent is remembered.
    EXPECT_EQ(prompts.questions, QStringList({"sharedMediaOpenLinkTitle", "sharedMediaOpenLinkTitle"}));
}

TEST_F(SharedMediaTest, AllChatsReadsTheMainListThenTheArchive)
{
    start(mediaWorld());
    SharedMediaModel &m = open(0, SharedMediaModel::Music);
    const QList<QJsonObject> sent = searches();
    // The main list has only two songs, fewer than the page of 80, so the same load goes on to the
    // archive.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0]["chat_list"].toObject()["@type"].toString(), "chatListMain");
    EXPECT_EQ(sent[1]["chat_list"].toObject()["@type"].toString(), "chatListArchive");
    for (const QJsonObject &r : sent)
        EXPECT_EQ(r["limit"].toInt(), 80);
    // The same song in two chats shows once: the main list's copy.
    ASSERT_EQ(m.rowCount(), 2);
    // Three songs were found and two remain. Bo's copy is the newer one, yet Ann's is kept,
    // because the main list is read first.
    EXPECT_EQ(roles(SharedMediaModel::TitleRole), QStringList({"Tide", "Sea Song"}));
    // Chat titles are looked up after the rows appear, so the source line fills in later.
    ASSERT_TRUE(waitUntil([&] { return roles(SharedMediaModel::SubtitleRole).join("").contains("From Ann Lee"); }));

    // A tap plays with the shown music as the queue; the playlist button toggles.
    ASSERT_TRUE(m.playMusic(1));
    // Tapping one row queues both songs shown and starts at the tapped one, not at the top of the
    // list.
    EXPECT_EQ(player->queue().size(), 2);
    EXPECT_EQ(player->current()->id, m.shown()[1]->id);
    EXPECT_EQ(player->current()->chatId, kAnn);
    EXPECT_EQ(m.toggleMusicPlaylist(0), "musicPlayerAddedToPlaylist");
    EXPECT_TRUE(m.data(m.index(0), SharedMediaModel::InPlaylistRole).toBool());
    EXPECT_EQ(m.toggleMusicPlaylist(0), "musicPlayerRemovedFromPlaylist");
    EXPECT_EQ(prompts.toasts, QStringList({"musicPlayerAddedToPlaylist", "musicPlayerRemovedFromPlaylist"}));

    // Videos: after one load with no text, a chat's title finds its videos even when TDLib's
    // search for it returns none.
    m.select(SharedMediaModel::Videos);
    ASSERT_TRUE(loaded(SharedMediaModel::Videos));
    EXPECT_EQ(m.rowCount(), 2);
    // The title set in open is used until the chat's own title is known. The search below matches
    // on that real title, so it has to have arrived first.
    ASSERT_TRUE(waitUntil([&] { return m.sourceTitleFor(*m.shown()[1]) != "Fallback"; }));
    search(QStringLiteral("bo archer"));
    ASSERT_TRUE(loaded(SharedMediaModel::Videos));
    ASSERT_EQ(m.rowCount(), 1);
    // The caption does not contain "bo archer", so the video can only have been found by the title
    // of its chat, among the videos loaded before the search.
    EXPECT_EQ(m.shown()[0]->text, "Mountain pass");
}

// Opened with the decoy PIN the drawer's Files and Photos & Videos of all chats show and
// search nothing; when the state ends the tab loads, and when it begins again what was
// loaded goes.
TEST_F(SharedMediaTest, TheDecoyStateShowsAndLoadsNothing)
{
    start(mediaWorld());
    FakeDecoyState decoy;
    // Set before the model starts, so even the first load is held back. The model is built by hand
    // because open expects its tab to load, which does not happen in this state.
    decoy.set(true);
    model = std::make_unique<SharedMediaModel>(client.get(), player.get(), nullptr);
    model->setDecoyState(&decoy);
    model->setChatId(0);
    model->setInitialTab(SharedMediaModel::Files);
    tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->start();
    for (int tab : {int(SharedMediaModel::Files), int(SharedMediaModel::PhotosAndVideos)}) {
        SCOPED_TRACE(tab);
        model->select(tab);
        EXPECT_EQ(model->bodyState(), "empty");
        EXPECT_EQ(model->rowCount(), 0);
        EXPECT_FALSE(model->hasMore());
    }
    EXPECT_TRUE(searches().isEmpty());

    decoy.set(false);
    // Photos and videos was the last tab selected, so it is the one that loads by itself when the
    // state ends. Files loads only when it is selected again.
    ASSERT_TRUE(loaded(SharedMediaModel::PhotosAndVideos));
    EXPECT_FALSE(searches().isEmpty());
    EXPECT_GT(model->rowCount(), 0);
    model->select(SharedMediaModel::Files);
    ASSERT_TRUE(loaded(SharedMediaModel::Files));
    EXPECT_GT(model->rowCount(), 0);

    decoy.set(true);
    // There is no wait here: the rows must be gone by the time the state has been set, not some
    // time later.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->bodyState(), "empty");
    // The tab that is not on screen has been forgotten too, so its old rows cannot return with a
    // later select.
    EXPECT_FALSE(model->loaded(SharedMediaModel::Files));
    EXPECT_TRUE(model->photoViewerArguments(0).isEmpty());
}

TEST_F(SharedMediaTest, TenThousandTracksLoadInPages)
{
    start(manyTracksWorld(10000));
    SharedMediaModel &m = open(0, SharedMediaModel::Music);
    int rows = m.rowCount();
    EXPECT_EQ(rows, 80);
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(m.hasMore());
        // A new spy for each page, so the count starts at zero and the wait cannot end on an
        // earlier page.
        QSignalSpy pages(&m, &SharedMediaModel::pageFinished);
        m.loadMore();
        ASSERT_TRUE(waitUntil([&] { return pages.count() > 0; }));
        // Each page adds exactly 80 rows, from 80 over 160 and 240 to 320. A repeated or skipped
        // message would change the count.
        EXPECT_EQ(m.rowCount(), rows + 80);
        rows = m.rowCount();
    }
    for (const QJsonObject &r : searches()) {
        EXPECT_EQ(r["limit"].toInt(), 80);
        // The main list still has thousands of tracks left after four pages, so the archive is not
        // searched yet.
        EXPECT_EQ(r["chat_list"].toObject()["@type"].toString(), "chatListMain");
    }
    // Only the first 40 items' chats are looked up.
    EXPECT_LE(fake.requestsOf("getChat").size(), 4);
}
