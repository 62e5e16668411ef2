// The profile page offscreen over the scripted world: what a contact's, a stranger's and a
// bot's pages show, their entries, and screenshots in both themes at two window sizes.
#include "chat/conversation/conversation_fixture.h"
#include "profile/profile_detail_view_model.h"

#include "components/client_context.h"
#include "support/quick_view.h"
#include "theme/theme_controller.h"

namespace {

const QString kShots = QStringLiteral("profile");

class ProfileScreenTest : public ConversationTest {
protected:
    void SetUp() override
    {
        ConversationTest::SetUp();
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        view = std::make_unique<QuickView>();
        ClientContext::install(*view->engine(), client.get());
    }
    void TearDown() override
    {
        view.reset();
        ConversationTest::TearDown();
        theme.reset();
    }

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
        EXPECT_TRUE(waitUntil([&] { return model && model->loaded(); }));
        settle();
        return page;
    }
    bool shown(const char *name) const { return view->find(name, true) != nullptr; }
    void shots(const QString &name)
    {
        view->shotBoth(kShots, name + QStringLiteral("-800"), *theme);
        view->resize({1920, 1080});
        view->shotBoth(kShots, name + QStringLiteral("-1920"), *theme);
        view->resize({800, 600});
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<QuickView> view;
    ProfileDetailViewModel *model = nullptr;
};

} // namespace

TEST_F(ProfileScreenTest, AContactsPageAndItsEntries)
{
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
    auto calls = quicktest::spyOn(page, "startCall(QVariant,bool)");
    view->click(secondary);
    ASSERT_TRUE(shown("profileCallMenu"));
    view->click(view->find("profileVideoCall"));
    ASSERT_EQ(calls->size(), 1);
    EXPECT_TRUE(calls->first().at(1).toBool());
    EXPECT_FALSE(shown("profileCallMenu"));
    auto photos = quicktest::spyOn(page, "openPhotos(QVariant,int)");
    view->click(view->find("profilePhotoTile", true));
    ASSERT_EQ(photos->size(), 1);
    shots(QStringLiteral("contact"));
}

TEST_F(ProfileScreenTest, AStrangerWithAHugeUsername)
{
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
    EXPECT_LE(idLine->width(), view->find("profileIdentity")->width());
    EXPECT_LT(idLine->height(), 40);
    EXPECT_FALSE(shown("profilePhotos"));
    shots(QStringLiteral("stranger"));
}

TEST_F(ProfileScreenTest, ABotsPageOffersItsMiniApp)
{
    QQuickItem *bot = showProfile(world::kHelperBot);
    ASSERT_TRUE(bot);
    EXPECT_FALSE(shown("profileSecondaryButton"));
    EXPECT_FALSE(shown("profileSecretChatRow"));
    ASSERT_TRUE(shown("profileOpenApp"));
    auto apps = quicktest::spyOn(bot, "openMiniApp(QVariant,QVariant,QString)");
    view->click(view->find("profileOpenApp"));
    ASSERT_EQ(apps->size(), 1);
    EXPECT_EQ(apps->first().at(0).toLongLong(), world::kHelperBot);
    shots(QStringLiteral("bot"));
}
