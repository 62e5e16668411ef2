// The profile page offscreen over the scripted world: what a contact's, a stranger's and a
// bot's pages show, their entries, the music row picking its track in the audio search and
// playing it, and screenshots in both themes at two window sizes.
#include "chat/conversation/conversation_fixture.h"
#include "profile/profile_detail_view_model.h"

#include "chat/media/fake_media_engine.h"
#include "chat/media/voice_player.h"

#include "components/client_context.h"
#include "support/quick_view.h"
#include "theme/theme_controller.h"

namespace {

const QString kShots = QStringLiteral("profile");

// Fixture for the page tests: the base supplies the scripted client and preferences, and this
// class adds a theme and an offscreen view. A test scripts its answers first, then loads the page,
// acts on it by object name and takes its screenshots last.
class ProfileScreenTest : public ConversationTest {
protected:
    // The base SetUp runs first because prefs and client are used right after it. Light mode is
    // written before the controller is built over the same preferences, and the client is
    // installed in the engine before any page is loaded.
    void SetUp() override
    {
        ConversationTest::SetUp();
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        view = std::make_unique<QuickView>();
        ClientContext::install(*view->engine(), client.get());
    }
    // The view goes first, so the page and its bindings are gone before the base takes down what
    // they use. The theme outlives both.
    void TearDown() override
    {
        view.reset();
        ConversationTest::TearDown();
        theme.reset();
    }

    // Loads the page with the id written into the QML source as digits, then waits for its model
    // to load. A page that fails to load gives null, so callers assert on the result before using
    // it.
    QQuickItem *showProfile(qint64 userId, QSize size = {800, 600})
    {
        QQuickItem *page = view->showQml("import QtQuick\nimport Vesk.Profile\nProfileDetailView { name: \"Opened\"; "
                                         "userId: "
                                             + QByteArray::number(userId) + " }",
                                         {}, size);
        if (!page)
            return nullptr;
        model = qvariant_cast<ProfileDetailViewModel *>(page->property("model"));
        EXPECT_TRUE(model);
        // The check above does not stop the function, so the condition tests the pointer again
        // before it calls through it.
        EXPECT_TRUE(waitUntil([&] { return model && model->loaded(); }));
        settle();
        return page;
    }
    bool shown(const char *name) const { return view->find(name, true) != nullptr; }
    // Takes four pictures, both themes at each size: "contact" gives contact-800 and contact-1920.
    // The first pair uses whatever size the view has now, and the view is left at 800 by 600.
    void shots(const QString &name)
    {
        view->shotBoth(kShots, name + QStringLiteral("-800"), *theme);
        view->resize({1920, 1080});
        view->shotBoth(kShots, name + QStringLiteral("-1920"), *theme);
        view->resize({800, 600});
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<QuickView> view;
    // Borrowed from the page's model property and not owned here; it must not be used once the
    // view has been reset.
    ProfileDetailViewModel *model = nullptr;
};

} // namespace

TEST_F(ProfileScreenTest, AContactsPageAndItsEntries)
{
    // Scripted before the page is shown, so that the answer is ready when the photos are asked
    // for. The single photo reuses the small file of the contact's own profile photo, a file the
    // scripted world already describes.
    fake.answer(
        "getUserProfilePhotos",
        td::obj(
            "chatPhotos",
            {{"total_count", 1},
             {"photos",
              QJsonArray{td::obj(
                  "chatPhoto",
                  {{"sizes",
                    QJsonArray{td::obj(
                        "photoSize",
                        {{"type", "x"},
                         {"width", 320},
                         {"photo",
                          fake.world().user(world::kDana).value("profile_photo").toObject().value("small")}})}}})}}}));
    QQuickItem *page = showProfile(world::kDana);
    ASSERT_TRUE(page);
    EXPECT_EQ(view->find("profileName")->property("text").toString(), "Dana Cole");
    EXPECT_TRUE(shown("profilePhotos"));
    EXPECT_TRUE(shown("profileSecretChatRow"));
    EXPECT_TRUE(shown("profileBlockRow"));
    EXPECT_FALSE(shown("profileOpenApp"));
    EXPECT_TRUE(shown("profileBack"));
    QQuickItem *secondary = view->find("profileSecondaryButton", true);
    ASSERT_TRUE(secondary);
    EXPECT_EQ(secondary->property("label").toString(), "Audio/video call");

    // Send message opens the private chat; the call button asks voice or video.
    auto chats = quicktest::spyOn(page, "openChat(QVariant,QString)");
    view->click(view->find("profileSendMessage"));
    ASSERT_EQ(chats->size(), 1);
    EXPECT_EQ(chats->first().at(0).toLongLong(), world::kDanaChat);
    // The spy is made before the click, since a spy counts only what is emitted after it exists.
    // The first click opens the menu; the signal is expected after the choice inside it.
    auto calls = quicktest::spyOn(page, "startCall(QVariant,bool)");
    view->click(secondary);
    ASSERT_TRUE(shown("profileCallMenu"));
    view->click(view->find("profileVideoCall"));
    ASSERT_EQ(calls->size(), 1);
    // The second argument tells the kinds of call apart: true for the video entry clicked here.
    EXPECT_TRUE(calls->first().at(1).toBool());
    EXPECT_FALSE(shown("profileCallMenu"));
    auto photos = quicktest::spyOn(page, "openPhotos(QVariant,int)");
    view->click(view->find("profilePhotoTile", true));
    ASSERT_EQ(photos->size(), 1);
    shots(QStringLiteral("contact"));
}

TEST_F(ProfileScreenTest, AStrangerWithAHugeUsername)
{
    // A changed copy of the scripted user, put back as the answer to getUser before the page
    // loads. With is_contact false, the secondary button becomes "Add friend" instead of the call
    // button.
    QJsonObject jon = fake.world().user(world::kJon);
    const QString huge(1000, u'w');
    jon.insert("usernames",
               td::obj("usernames", {{"active_usernames", QJsonArray{huge}}, {"editable_username", huge}}));
    jon.insert("is_contact", false);
    fake.answer("getUser", jon);
    QQuickItem *page = showProfile(world::kJon);
    ASSERT_TRUE(page);
    EXPECT_EQ(view->find("profileSecondaryButton", true)->property("label").toString(), "Add friend");
    // The ID line stays on one line inside its card.
    QQuickItem *idLine = view->find("profileIdLine", true);
    ASSERT_TRUE(idLine);
    // The two limits work together: the width catches a name that runs out of the card, and the
    // height catches one that stays inside only by wrapping.
    EXPECT_LE(idLine->width(), view->find("profileIdentity")->width());
    EXPECT_LT(idLine->height(), 40);
    EXPECT_FALSE(shown("profilePhotos"));
    shots(QStringLiteral("stranger"));
}

TEST_F(ProfileScreenTest, ABotsPageOffersItsMiniApp)
{
    QQuickItem *bot = showProfile(world::kHelperBot);
    ASSERT_TRUE(bot);
    // A bot can be neither called nor added as a friend from here, so the button a person's page
    // has is absent, as is the secret chat row.
    EXPECT_FALSE(shown("profileSecondaryButton"));
    EXPECT_FALSE(shown("profileSecretChatRow"));
    ASSERT_TRUE(shown("profileOpenApp"));
    auto apps = quicktest::spyOn(bot, "openMiniApp(QVariant,QVariant,QString)");
    view->click(view->find("profileOpenApp"));
    ASSERT_EQ(apps->size(), 1);
    EXPECT_EQ(apps->first().at(0).toLongLong(), world::kHelperBot);
    shots(QStringLiteral("bot"));
}

// The music row without a track opens the pick-only audio search over the page; the pick comes
// back to the row, which then plays it with its progress line.
TEST_F(ProfileScreenTest, TheMusicRowPicksItsTrackAndPlaysIt)
{
    // The page needs a navigator for the search to be pushed on, so it is built inside a StackView
    // here and not through showProfile. showQml then returns the stack, and the page has to be
    // found by name.
    QQuickItem *stack = view->showQml("import QtQuick\nimport QtQuick.Controls\nimport Vesk.Profile\n"
                                      "StackView { id: stack; initialItem: ProfileDetailView { name: \"Opened\"; "
                                      "userId: "
                                          + QByteArray::number(world::kDana) + "; navigator: stack } }",
                                      {}, {800, 900});
    ASSERT_TRUE(stack);
    QQuickItem *page = view->find("profileDetailView");
    ASSERT_TRUE(page);
    model = qvariant_cast<ProfileDetailViewModel *>(page->property("model"));
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return model->loaded(); }));
    // The engine is shared with the player, so the test can still read its log. The player's
    // loader turns a file id into a made-up path, 7 into "/music/7", and nothing is downloaded.
    auto engine = std::make_shared<FakeEngine>();
    model->setPlayer(new VoicePlayer(
        [](qint64 id) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/music/%1").arg(id); },
        engine));
    QQuickItem *row = view->find("profileMusicRow", true);
    ASSERT_TRUE(row);
    EXPECT_EQ(view->find("profileMusicTitle")->property("text").toString(), "Not set");
    EXPECT_FALSE(shown("profileMusicPlay"));

    QSignalSpy asked(model, &ProfileDetailViewModel::musicSearchRequested);
    view->click(row);
    ASSERT_EQ(asked.size(), 1);
    // With no track set there is nothing to search for yet, so the request carries an empty query.
    EXPECT_EQ(asked.first().at(0).toString(), "");
    QQuickItem *search = nullptr;
    // The search view slides in, so the test waits for the window to come to rest before it looks
    // for the view and clicks in it.
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    ASSERT_TRUE((search = view->find("audioSearchView", true)) != nullptr);
    EXPECT_TRUE(search->property("pickOnly").toBool());
    // The click gives the field the focus; the key events below go to the window and reach
    // whichever item has it.
    view->click(view->find("audioSearchField", true));
    for (const QChar c : QStringLiteral("morning"))
        QTest::keyClick(view->window(), c.toLatin1());
    QQuickItem *hit = nullptr;
    // The condition stores the row it finds, so hit is set as soon as the wait succeeds. Results
    // come asynchronously after the typing.
    ASSERT_TRUE(waitUntil([&] { return (hit = view->find("audioSearchRow0", true)) != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    view->click(hit);
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    ASSERT_TRUE(shown("profileMusicRow")) << "the pick went back to the profile";
    EXPECT_EQ(view->find("profileMusicTitle")->property("text").toString(), "Morning Trail");
    EXPECT_TRUE(shown("profileMusicPlay"));
    // Picking a track only sets it: the play button appears, but the progress line waits for
    // playback.
    EXPECT_FALSE(shown("profileMusicSlider"));

    // The same row that opened the search now plays, because it has a track. The pointer is still
    // good, since the page stayed in the stack below the search.
    view->click(row);
    ASSERT_TRUE(waitUntil([&] { return model->musicPlaying(); }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    EXPECT_TRUE(shown("profileMusicSlider"));
    EXPECT_EQ(row->height(), 66);
    EXPECT_EQ(view->find("profileMusicTime")->property("text").toString(), "00:00/00:30");
    // The logged path is rebuilt from the picked track's file id, which proves that this track
    // went through the loader to the engine.
    EXPECT_TRUE(engine->log.contains("play /music/" + QString::number(model->musicCandidate()->music->file->id)));
    shots(QStringLiteral("music-playing"));
}
