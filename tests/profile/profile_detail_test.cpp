// The user profile over the scripted world: what it reads and in which order, the music
// title and birthday rules, the music row's own player and its pick from the audio search,
// and the actions (add contact, block, secret chat, call, share).
#include "chat/conversation/conversation_fixture.h"
#include "profile/profile_detail_view_model.h"

#include "chat/media/audio_search_model.h"
#include "chat/media/fake_media_engine.h"
#include "chat/media/voice_player.h"
#include "components/screen_prompts.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Questions answered as the test says, toasts recorded.
class RecordingPrompts : public ScreenPrompts {
public:
    // Ignores the options and returns the preset answer without suspending, so the caller goes
    // straight on. The default is yes; a test that wants a refusal sets answer first.
    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions) override
    {
        questions << titleKey;
        co_return answer;
    }
    void toast(QString keyOrText) override { toasts << keyOrText; }
    QStringList questions;
    QStringList toasts;
    bool answer = true;
};

QJsonObject tdError(int code, const QString &message)
{
    return QJsonObject{{"@type", "error"}, {"code", code}, {"message", message}};
}

// A null width leaves the key out altogether, which gives a size that has no width instead of one
// with a null value.
QJsonObject photoSize(int fileId, const QJsonValue &width)
{
    QJsonObject size = td::obj("photoSize", {{"type", "x"}, {"photo", td::file(fileId, 100, QString(), false)}});
    if (!width.isNull())
        size.insert("width", width);
    return size;
}

// The file id is fixed at 7001 and the duration at 200 seconds. The player tests rely on both: the
// path becomes "/music/7001" and the length reads 03:20.
QJsonObject audioMessage(qint64 chatId, qint64 id, const QString &title)
{
    const QJsonObject audio = td::obj("audio",
                                      {{"duration", 200},
                                       {"title", title},
                                       {"performer", "Band"},
                                       {"file_name", "song.mp3"},
                                       {"mime_type", "audio/mpeg"},
                                       {"audio", td::file(7001, 5000, QString(), false)}});
    return td::obj("message",
                   {{"id", id},
                    {"chat_id", chatId},
                    {"sender_id", td::senderUser(world::kDana)},
                    {"date", 1700000000},
                    {"content", td::obj("messageAudio", {{"audio", audio}, {"caption", td::formattedText("")}})}});
}

class ProfileDetailTest : public ConversationTest {
protected:
    // The view model was built on the fixture's client, so it is destroyed before the base fixture
    // tears down.
    void TearDown() override
    {
        profile.reset();
        ConversationTest::TearDown();
    }

    // Replaces the view model of an earlier call, so a reference returned before is dead
    // afterwards. Replies that the load should see must be scripted before this call. The prompts
    // are set before load() so that they are in place for whatever the load does. It uses EXPECT
    // because the ASSERT macros return without a value and cannot be used in a function that
    // returns a reference.
    ProfileDetailViewModel &open(qint64 userId, const QString &name = QStringLiteral("Opened"))
    {
        profile = std::make_unique<ProfileDetailViewModel>(client.get(), userId, name);
        profile->setPrompts(&prompts);
        profile->load();
        EXPECT_TRUE(waitUntil([&] { return profile->loaded(); }));
        return *profile;
    }
    bool settled(const std::function<bool()> &condition) { return waitUntil(condition, 10000); }

    // The profile's music plays through an engine the test drives; file f is at "/music/f".
    void fakePlayer(ProfileDetailViewModel &p)
    {
        // The first argument maps a file id to a path at once, so no download takes part. The
        // player itself is handed over and not deleted here, while the test keeps its own shared
        // pointer to the engine and can read the log after the profile is gone.
        p.setPlayer(new VoicePlayer(
            [](qint64 id) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/music/%1").arg(id); },
            engine));
    }

    // Members are destroyed in reverse order, so the prompts and the engine are declared before
    // the profile that uses them.
    RecordingPrompts prompts;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::unique_ptr<ProfileDetailViewModel> profile;
};

} // namespace

TEST(ProfileRules, MusicTitleFromTheProfileAudioOrTheBio)
{
    const QJsonObject none;
    const QJsonObject withAudio{{"first_profile_audio", QJsonObject{{"@type", "audio"}, {"title", " Night Drive "}}}};
    // The rows fix the parsing rules. The word matches in either case, may have a space before the
    // colon and may stand in the middle of a line; the title ends at the line break and is
    // trimmed, so "MUSIC : Song A " gives "Song A". A full-width colon works too. An audio object
    // without a title does not win, and the bio is read instead.
    const struct {
        const char *name;
        QJsonObject full;
        QString bio;
        QString title;
    } cases[] = {
        {"english word", none, "Hi!\nMUSIC : Song A \nmore", "Song A"},
        {"chinese word and colon", none, u"\u97f3\u4e50\uff1aSong B"_qs, "Song B"},
        {"anywhere in a line", none, "I love music: Song C", "Song C"},
        {"no colon", none, "music Song A", ""},
        {"empty", none, "", ""},
        {"profile audio wins", withAudio, "music: Song A", "Night Drive"},
        {"profile audio without a title", QJsonObject{{"first_profile_audio", QJsonObject{}}}, "music: X", "X"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileDetailViewModel::extractMusicTitle(c.full, c.bio), c.title);
    }
}

TEST(ProfileRules, MusicTimes)
{
    // Hours appear from 3600 seconds on and do not roll over into days: 90061 is 25 hours, 1
    // minute and 1 second, so it reads 25:01:01. A negative time is shown as zero.
    const std::pair<qint64, const char *> cases[]
        = {{0, "00:00"},       {7, "00:07"},       {65, "01:05"},       {3599, "59:59"},
           {3600, "01:00:00"}, {3725, "01:02:05"}, {90061, "25:01:01"}, {-4, "00:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(ProfileDetailViewModel::musicTime(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(ProfileRules, BirthdayForms)
{
    // The month comes before the day, and the year goes in front when there is one. A zero day or
    // month makes the whole date empty, even with a valid year, so no half date such as 1990/3/0
    // is shown.
    const struct {
        QJsonObject date;
        QString shown;
    } cases[] = {
        {QJsonObject{{"day", 12}, {"month", 3}}, "3/12"},
        {QJsonObject{{"day", 12}, {"month", 3}, {"year", 1990}}, "1990/3/12"},
        {QJsonObject{{"day", 0}, {"month", 3}, {"year", 1990}}, ""},
        {QJsonObject{{"day", 12}, {"month", 0}}, ""},
        {QJsonObject{}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProfileDetailViewModel::formatBirthday(c.date), c.shown);
}

TEST_F(ProfileDetailTest, LoadsTheFactsInFiveStepsOneAfterAnother)
{
    // The replies are set before the profile opens because load() asks for them straight away. In
    // the first photo the widest size, 640, is in the middle, so taking the first or the last size
    // would give 501 or 503 and fail.
    fake.answer(
        "getUserProfilePhotos",
        td::obj("chatPhotos",
                {{"total_count", 3},
                 {"photos",
                  QJsonArray{
                      td::obj("chatPhoto",
                              {{"sizes", QJsonArray{photoSize(501, 160), photoSize(502, 640), photoSize(503, 320)}}}),
                      td::obj("chatPhoto", {{"sizes", QJsonArray{}}}),
                      td::obj("chatPhoto",
                              {{"sizes", QJsonArray{photoSize(601, QJsonValue()), photoSize(602, QJsonValue())}}})}}}));
    ProfileDetailViewModel &p = open(world::kDana);

    // Keeps the first appearance of the five request types and ignores the rest. A repeated
    // request therefore does not disturb the comparison, which is about the order in which the
    // steps begin.
    QStringList order;
    for (const FakeTdRequest &r : fake.requests()) {
        const QString type = r.request.value("@type").toString();
        if (QStringList{"getMe", "getUser", "getUserFullInfo", "getUserProfilePhotos", "createPrivateChat"}.contains(
                type)
            && !order.contains(type))
            order << type;
    }
    EXPECT_EQ(order, (QStringList{"getMe", "getUser", "getUserFullInfo", "getUserProfilePhotos", "createPrivateChat"}));
    const QJsonObject photos = sent("getUserProfilePhotos").last().request;
    EXPECT_EQ(photos.value("limit").toInt(), 12);
    EXPECT_EQ(photos.value("offset").toInt(), 0);

    // The opened name was "Opened", so this also shows that the loaded user's name replaces the
    // one passed in.
    EXPECT_EQ(p.shownName(), "Dana Cole");
    EXPECT_EQ(p.idLine(), "ID: dana_c");
    EXPECT_FALSE(p.phoneLine().isEmpty());
    EXPECT_TRUE(p.isContact());
    EXPECT_FALSE(p.isSelf());
    EXPECT_TRUE(p.online());
    EXPECT_EQ(p.presenceText(), "Online");
    EXPECT_NE(p.photoFileId(), 0);
    EXPECT_EQ(p.privateChatId(), world::kDanaChat);
    // The widest size of each photo; a photo without sizes is skipped, one without widths
    // gives its first size.
    EXPECT_EQ(p.photoFileIds(), (QVariantList{502, 601}));
    // A hard assertion, because the next line indexes the first row and would be out of range on
    // an empty list.
    ASSERT_EQ(p.infoRows().size(), 1);
    EXPECT_EQ(p.infoRows()[0].toMap().value("value").toString(), "Hi there");
    EXPECT_EQ(p.musicText(), "Not set");
    EXPECT_FALSE(p.hasMusic());
    EXPECT_TRUE(sent("searchMessages").isEmpty()) << "no title, no search";
    EXPECT_EQ(p.cardLink(), "https://t.me/dana_c");

    // Hiding the phone keeps the ID line and the toggle.
    p.togglePhoneHidden();
    EXPECT_TRUE(p.phoneLine().isEmpty());
    EXPECT_EQ(p.idLine(), "ID: dana_c");
    EXPECT_TRUE(p.showsPhoneToggle());
}

TEST_F(ProfileDetailTest, AFailedStepOnlyLeavesItsOwnFactsOut)
{
    fake.answer("getUser", tdError(400, "User not found"));
    fake.answer("getUserFullInfo", tdError(500, "Internal"));
    ProfileDetailViewModel &p = open(world::kJon, "Jon from the list");
    EXPECT_EQ(p.shownName(), "Jon from the list");
    EXPECT_TRUE(p.isContact()) << "the call button stays until getUser says otherwise";
    EXPECT_TRUE(p.infoRows().isEmpty());
    EXPECT_EQ(p.privateChatId(), world::kJon);
    EXPECT_EQ(p.cardLink(), QStringLiteral("tg://user?id=%1").arg(world::kJon));
    EXPECT_EQ(p.idLine(), QStringLiteral("ID: %1").arg(world::kJon));
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

TEST_F(ProfileDetailTest, TheMusicRowFindsItsSongInTheChats)
{
    // The bio's second line gives "Song A" as the search query, while the row later shows the
    // title of the message that was found, "Song A (Live)". The year 0 counts as no year, so the
    // birthday reads 3/12.
    const QJsonObject full = td::obj("userFullInfo",
                                     {{"bio", td::formattedText("Climber\nMusic: Song A")},
                                      {"birthdate", td::obj("birthdate", {{"day", 12}, {"month", 3}, {"year", 0}})}});
    fake.answer("getUserFullInfo", full);
    fake.answer("searchMessages",
                td::obj("foundMessages",
                        {{"total_count", 1},
                         {"messages", QJsonArray{audioMessage(world::kEliChat, 77 << 20, "Song A (Live)")}},
                         {"next_offset", ""}}));
    ProfileDetailViewModel &p = open(world::kDana);
    // The search asks for a single audio message in the main chat list, as the row has room for
    // one track.
    const QJsonObject search = sent("searchMessages").last().request;
    EXPECT_EQ(search.value("query").toString(), "Song A");
    EXPECT_EQ(search.value("limit").toInt(), 1);
    EXPECT_EQ(at(search, {"filter", "@type"}).toString(), "searchMessagesFilterAudio");
    EXPECT_EQ(at(search, {"chat_list", "@type"}).toString(), "chatListMain");
    EXPECT_TRUE(p.hasMusic());
    EXPECT_EQ(p.musicText(), "Song A (Live)");
    EXPECT_EQ(p.birthdayText(), "3/12");
    ASSERT_EQ(p.infoRows().size(), 2);
}

// The row plays its track in the profile's own player, shows its progress, seeks and pauses,
// and the player stops with the profile.
TEST_F(ProfileDetailTest, TheMusicRowPlaysInItsOwnPlayer)
{
    fake.answer("getUserFullInfo", td::obj("userFullInfo", {{"bio", td::formattedText("music: Song A")}}));
    fake.answer("searchMessages",
                td::obj("foundMessages",
                        {{"total_count", 1},
                         {"messages", QJsonArray{audioMessage(world::kEliChat, 77 << 20, "Song A")}},
                         {"next_offset", ""}}));
    ProfileDetailViewModel &p = open(world::kDana);
    fakePlayer(p);
    // The engine counts in milliseconds and looks durations up by path, so this entry must match
    // the path that fakePlayer builds for file 7001. 200000 equals the 200 seconds in the message.
    engine->durations.insert("/music/7001", 200000);
    ASSERT_TRUE(p.hasMusic());
    EXPECT_FALSE(p.musicCurrent());
    // Not the player's yet: no progress, the track's own length.
    EXPECT_EQ(p.musicTimeText(), "00:00/03:20");
    QSignalSpy searches(&p, &ProfileDetailViewModel::musicSearchRequested);

    p.tapMusic();
    ASSERT_TRUE(settled([&] { return p.musicPlaying(); }));
    EXPECT_TRUE(p.musicCurrent());
    EXPECT_TRUE(engine->log.contains("play /music/7001"));
    // 65000 of 200000 milliseconds is 0.325 of the track, and 65 seconds read 01:05.
    engine->last->move(65000, true);
    EXPECT_DOUBLE_EQ(p.musicFraction(), 0.325);
    EXPECT_EQ(p.musicTimeText(), "01:05/03:20");

    // The fraction is turned into a position using the track length: 0.5 of 200000 is 100000. The
    // engine's log is polled because the seek need not have reached it when the call returns.
    p.seekMusic(0.5);
    ASSERT_TRUE(settled([&] { return engine->log.contains("seek 100000"); }));
    p.tapMusic();
    ASSERT_TRUE(settled([&] { return !p.musicPlaying(); }));
    EXPECT_TRUE(p.musicCurrent()) << "a paused track keeps its progress line";
    EXPECT_TRUE(searches.isEmpty());

    // Leaving the screen releases the engine.
    profile.reset();
    // The reference p is dead from here on, so the check goes through the engine, which the
    // fixture still holds.
    EXPECT_TRUE(engine->log.contains("release /music/7001"));
}

// Without a track the row asks for the audio search with its title; the search's pick becomes
// the row's track, with the music's title.
TEST_F(ProfileDetailTest, TheMusicRowWithoutATrackPicksOneInTheAudioSearch)
{
    // The extra spaces around the title are there to be trimmed: both the row and the search
    // signal must carry plain "Lost Song".
    fake.answer("getUserFullInfo", td::obj("userFullInfo", {{"bio", td::formattedText("music:  Lost Song ")}}));
    ProfileDetailViewModel &p = open(world::kDana);
    fakePlayer(p);
    ASSERT_FALSE(p.hasMusic()) << "the world has no track of that title";
    EXPECT_EQ(p.musicText(), "Lost Song");
    QSignalSpy searches(&p, &ProfileDetailViewModel::musicSearchRequested);
    // A tap has two outcomes. With a track it plays or pauses; without one it emits the search
    // request with the title and leaves the engine alone.
    p.tapMusic();
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches.first().at(0).toString(), "Lost Song");
    EXPECT_TRUE(engine->log.isEmpty()) << "nothing plays without a track";

    AudioSearchModel search(client.get());
    search.setPickOnly(true);
    // The profile is tied to the search before a row is activated, since the pick is delivered
    // during activate(): the checks right after it do not wait. Tying it later would miss the
    // pick.
    p.takeMusicPick(&search);
    search.start(QStringLiteral("Morning"));
    ASSERT_TRUE(settled([&] { return search.rowCount() > 0; }));
    search.activate(0);
    EXPECT_TRUE(p.hasMusic());
    EXPECT_EQ(p.musicText(), "Morning Trail");
    ASSERT_TRUE(p.musicCandidate());
    EXPECT_EQ(p.musicCandidate()->chatId, world::kKim);
    // The same tap now plays, because the pick gave the row a track. The search count stays at
    // one, which shows that no second request went out.
    p.tapMusic();
    ASSERT_TRUE(settled([&] { return p.musicPlaying(); }));
    EXPECT_EQ(searches.size(), 1);
}

TEST_F(ProfileDetailTest, TheOwnProfileShowsTheFixedSongAndTheCallButton)
{
    // Without a user id the page is the signed-in user's.
    ProfileDetailViewModel &p = open(0);
    EXPECT_EQ(p.userId(), world::kMe);
    EXPECT_TRUE(p.isSelf());
    EXPECT_EQ(p.shownName(), "Alex Morgan");
    EXPECT_TRUE(p.isContact());
    EXPECT_EQ(p.musicText(), ProfileDetailViewModel::kOwnSongTitle);
    // Checked hard, since last() must not be called on an empty list. The title is a constant of
    // the view model, yet it is still looked up through the chat search like one from a bio.
    ASSERT_FALSE(sent("searchMessages").isEmpty());
    EXPECT_EQ(sent("searchMessages").last().request.value("query").toString(), ProfileDetailViewModel::kOwnSongTitle);
}

TEST_F(ProfileDetailTest, AddingAContactFollowsTheSchemaAndFallsBackToTheId)
{
    // A stranger without names or phone.
    QJsonObject stranger = fake.world().user(world::kJon);
    // A single space is used on purpose: a name of blanks has to count as no name. The name passed
    // to open() is blank as well, so the id is what remains for the contact's first name.
    stranger.insert("first_name", " ");
    stranger.insert("last_name", "");
    stranger.insert("phone_number", "");
    stranger.insert("is_contact", false);
    fake.answer("getUser", stranger);
    fake.answer("addContact", td::obj("ok"));
    ProfileDetailViewModel &p = open(world::kJon, "  ");
    EXPECT_FALSE(p.isContact());
    p.addToContacts();
    ASSERT_TRUE(settled([&] { return p.isContact(); }));
    const QJsonObject request = sent("addContact").last().request;
    EXPECT_EQ(request.value("user_id").toInteger(), world::kJon);
    // The default of true makes the check fail if the key is missing, so the request must state
    // false itself.
    EXPECT_FALSE(request.value("share_phone_number").toBool(true));
    EXPECT_EQ(at(request, {"contact", "@type"}).toString(), "importedContact");
    EXPECT_EQ(at(request, {"contact", "first_name"}).toString(), QString::number(world::kJon));
    EXPECT_EQ(at(request, {"contact", "phone_number"}).toString(), "");
    EXPECT_EQ(prompts.toasts, QStringList{"profileDetailAddFriendDone"});

    // A refusal says so and keeps the add button.
    profile.reset();
    // Without clearing, the toast from the successful attempt would end the wait below before the
    // refusal arrives.
    prompts.toasts.clear();
    fake.answer("addContact", tdError(400, "CONTACT_REQ_MISSING"));
    ProfileDetailViewModel &q = open(world::kJon, "Jon");
    q.addToContacts();
    ASSERT_TRUE(settled([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"profileDetailAddFriendFailed"});
    EXPECT_FALSE(q.isContact());
    // The name given on opening goes out as the first name here; the id is the fallback for when
    // that name is blank too.
    EXPECT_EQ(at(sent("addContact").last().request, {"contact", "first_name"}).toString(), "Jon");
}

TEST_F(ProfileDetailTest, SecretChatBlockAndCall)
{
    ProfileDetailViewModel &p = open(world::kGus);
    QSignalSpy chats(&p, &ProfileDetailViewModel::chatRequested);
    QSignalSpy calls(&p, &ProfileDetailViewModel::callRequested);

    // The scripted reply supplies the chat id that chatRequested must pass on, together with the
    // name shown on the profile.
    fake.answer("createNewSecretChat", td::obj("chat", {{"id", world::secretChatChatId(4999)}}));
    p.startSecretChat();
    ASSERT_TRUE(settled([&] { return !chats.isEmpty(); }));
    EXPECT_EQ(sent("createNewSecretChat").last().request.value("user_id").toInteger(), world::kGus);
    EXPECT_EQ(chats.first().at(0).toLongLong(), world::secretChatChatId(4999));
    EXPECT_EQ(chats.first().at(1).toString(), p.shownName());
    fake.answer("createNewSecretChat", tdError(400, "USER_PRIVACY_RESTRICTED"));
    p.startSecretChat();
    ASSERT_TRUE(settled([&] { return prompts.toasts.contains("secretChatFailed"); }));
    // Still the one signal from the first attempt: a refused secret chat gives a toast and opens
    // nothing.
    EXPECT_EQ(chats.size(), 1);

    // Blocking asks first, changes at once and is set back on a refusal.
    fake.answer("setMessageSenderBlockList", tdError(400, "Nope"));
    p.toggleBlocked();
    // The count of 2 includes the secret chat toast from above. Waiting for busy() to drop as well
    // makes sure the state has been set back before isBlocked() is read.
    ASSERT_TRUE(settled([&] { return !p.busy() && prompts.toasts.size() == 2; }));
    EXPECT_EQ(prompts.questions, QStringList{"chatBlockUserTitle"});
    EXPECT_FALSE(p.isBlocked());
    fake.answer("setMessageSenderBlockList", td::obj("ok"));
    // Blocking again asks again, which is the second question. The unblocking further down adds
    // none, so the total stays at 2.
    p.toggleBlocked();
    ASSERT_TRUE(settled([&] { return !p.busy() && p.isBlocked(); }));
    const QJsonObject block = sent("setMessageSenderBlockList").last().request;
    EXPECT_EQ(at(block, {"sender_id", "user_id"}).toInteger(), world::kGus);
    EXPECT_EQ(at(block, {"block_list", "@type"}).toString(), "blockListMain");
    p.toggleBlocked();
    ASSERT_TRUE(settled([&] { return !p.busy() && !p.isBlocked(); }));
    // Unblocking sends the key with an explicit null. In Qt a missing key reads as undefined, for
    // which isNull() is false, so leaving it out would fail here.
    EXPECT_TRUE(sent("setMessageSenderBlockList").last().request.value("block_list").isNull());
    EXPECT_EQ(prompts.questions.size(), 2) << "unblocking asks nothing";

    p.call(true);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().at(0).toLongLong(), world::kGus);
    EXPECT_TRUE(calls.first().at(1).toBool());
}

TEST_F(ProfileDetailTest, ABotOffersItsMiniAppAndNoCallOrSecretChat)
{
    // The load stays stuck at its last step, so open(), which waits for loaded(), cannot be used.
    // The test waits for the request to go out instead; as the steps run one after another, the
    // user and full info have been handled by then.
    fake.neverAnswer("createPrivateChat");
    profile = std::make_unique<ProfileDetailViewModel>(client.get(), world::kHelperBot, "Helper");
    profile->setPrompts(&prompts);
    profile->load();
    ASSERT_TRUE(settled([&] { return !sent("createPrivateChat").isEmpty(); }));
    EXPECT_TRUE(profile->isBot());
    EXPECT_TRUE(profile->hasMainWebApp());
    QSignalSpy apps(profile.get(), &ProfileDetailViewModel::miniAppRequested);
    QSignalSpy calls(profile.get(), &ProfileDetailViewModel::callRequested);
    QSignalSpy chats(profile.get(), &ProfileDetailViewModel::chatRequested);
    // The mini app does not need the private chat: the signal goes out with chat id 0 as long as
    // the chat is unknown.
    profile->openMainMiniApp();
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps.first().at(1).toLongLong(), 0) << "the chat is not known yet";
    // Three calls that must do nothing, for two reasons: a bot gets neither a call nor a secret
    // chat, and openChat() has no chat id to pass on yet.
    profile->call(false);
    profile->startSecretChat();
    profile->openChat();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(chats.isEmpty()) << "send message waits for the private chat";
    EXPECT_TRUE(sent("createNewSecretChat").isEmpty());
}

TEST_F(ProfileDetailTest, FollowsTheUserWhileOpenAndTakesAHugeUsername)
{
    // A copy of the world's user that is changed step by step. It keeps the long username
    // throughout, so the ID line can still be compared at the end of the test.
    QJsonObject dana = fake.world().user(world::kDana);
    const QString huge(1000, u'n');
    dana.insert("usernames",
                td::obj("usernames", {{"active_usernames", QJsonArray{huge}}, {"editable_username", huge}}));
    fake.answer("getUser", dana);
    ProfileDetailViewModel &p = open(world::kDana);
    EXPECT_EQ(p.idLine(), "ID: " + huge);
    EXPECT_EQ(p.cardLink(), "https://t.me/" + huge);
    // The link reaches the clipboard at its full length; the 1000 characters are not shortened on
    // the way.
    p.shareCard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://t.me/" + huge);
    EXPECT_EQ(prompts.toasts.last(), "profileDetailCardLinkCopied");

    // The contact is deleted elsewhere: the add button comes back.
    dana.insert("is_contact", false);
    push(td::obj("updateUser", {{"user", dana}}));
    ASSERT_TRUE(settled([&] { return !p.isContact(); }));
    // The account itself is deleted: nothing more can be done with it.
    dana.insert("type", td::obj("userTypeDeleted"));
    push(td::obj("updateUser", {{"user", dana}}));
    ASSERT_TRUE(settled([&] { return p.isDeleted(); }));
    QSignalSpy calls(&p, &ProfileDetailViewModel::callRequested);
    // The last update has is_contact false, which would otherwise allow adding, so it is the
    // deleted state that must hold both actions back.
    p.call(false);
    p.addToContacts();
    EXPECT_TRUE(calls.isEmpty());
    // Gives a wrongly sent request time to show up; checking at once could pass too early.
    settle();
    EXPECT_TRUE(sent("addContact").isEmpty());
    // Another user's update changes nothing.
    QJsonObject eli = fake.world().user(world::kEli);
    push(td::obj("updateUser", {{"user", eli}}));
    // The same wait for an update that must have no effect: it has to be delivered before the
    // unchanged line proves something.
    settle();
    EXPECT_EQ(p.idLine(), "ID: " + huge);
}
