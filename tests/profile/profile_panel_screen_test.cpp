/*
 * Loads the profile panel and the album grid from their QML, finds items by name, clicks them and
 * checks the signals they send or the state they change. Two accounts from the scripted client
 * stand behind the views, and SetUp installs that client in the QML engine before a view is shown.
 * Content that depends on replies is waited for before it is clicked.
 */
#include "auth/account_store_fixture.h"
#include "support/quick_view.h"

#include "components/client_context.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QJsonArray>
#include <QQuickItem>

// The panel, the album and the status picker as the drawer shows them, over two accounts.
class ProfilePanelScreenTest : public AccountStoreTest {
protected:
    // The light mode is written before the theme controller is built, so the night-mode test
    // starts from a known state. The base SetUp runs first because it provides the preferences
    // used here.
    void SetUp() override
    {
        AccountStoreTest::SetUp();
        prefs->setString("appearanceMode", "light");
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        QJsonObject ann = user(100, "Ann", "15550100");
        ann.insert("is_premium", true);
        startWith({0, 1}, 0, {{0, ann}, {1, user(200, "Bob", "15550199")}});
        awaitTask(store->refresh());
        fake.answer("createPrivateChat", QJsonObject{{"@type", "chat"}, {"id", 100}});
        ClientContext::install(*view.engine(), client.get());
    }
    // The view is a member and outlives this method, so its engine is detached from the client
    // first. The theme and the display settings go before the base fixture because they were built
    // on its preferences.
    void TearDown() override
    {
        ClientContext::install(*view.engine(), nullptr);
        display.reset();
        theme.reset();
        AccountStoreTest::TearDown();
    }

    QuickView view;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
};

TEST_F(ProfilePanelScreenTest, ThePanelShowsTheUserModulesAndAccountsAndEveryEntryLeadsSomewhere)
{
    QQuickItem *panel = view.show(QUrl("qrc:/qt/qml/Vesk/Profile/ProfileView.qml"),
                                  {{"accountStore", QVariant::fromValue(store.get())},
                                   {"auth", QVariant::fromValue(auth.get())},
                                   {"readLaterUnread", 150}},
                                  {380, 600});
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return view.find("profileName")->property("text").toString() == "Ann"; }));
    EXPECT_TRUE(view.find("profileStatusMark", true)) << "premium without a status: the plus mark";
    EXPECT_TRUE(view.find("profileVipBadge", true));
    EXPECT_TRUE(view.find("accountRow0", true));
    EXPECT_TRUE(view.find("accountRow1", true));
    // Searched within the read-later row, not the whole view. The text is read from the badge's
    // first child, so putting another item in front of it in the QML breaks the next check. An
    // unread count of 150 is above 99 and shows as "99+".
    QQuickItem *badge = quicktest::findIn(view.find("moduleReadLater"), "moduleBadge", true);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->childItems().at(0)->property("text").toString(), "99+");
    view.shotBoth("profile", "panel-380x600", *theme);
    view.resize({380, 1080});
    view.shotBoth("profile", "panel-380x1080", *theme);

    // These signals are declared in QML and have no C++ member pointer, so the spies name them by
    // signature. A changed parameter type has to be changed here too.
    auto modules = quicktest::spyOn(panel, "openModule(QString)");
    for (const char *row : {"moduleAlbum", "moduleSaved", "moduleReadLater", "moduleFiles", "moduleVideos"})
        view.click(view.find(row));
    // One signal per clicked row, in click order; the first and the last name are compared.
    ASSERT_EQ(modules->count(), 5);
    EXPECT_EQ(modules->at(0).at(0).toString(), "album");
    EXPECT_EQ(modules->at(4).at(0).toString(), "videos");
    auto settings = quicktest::spyOn(panel, "openSettings()");
    auto status = quicktest::spyOn(panel, "openStatusPicker(QString)");
    auto close = quicktest::spyOn(panel, "closeRequested()");
    view.click(view.find("profileSettings"));
    view.click(view.find("profileStatusMark"));
    view.click(view.find("profileClose"));
    EXPECT_EQ(settings->count(), 1);
    ASSERT_EQ(status->count(), 1);
    // The user has premium but no emoji status, so the picker is opened with "0", passed as text.
    EXPECT_EQ(status->at(0).at(0).toString(), "0");
    EXPECT_EQ(close->count(), 1);

    // The night-mode item turns the app dark and back.
    view.click(view.find("profileNightMode"));
    EXPECT_TRUE(theme->isDark());
    view.click(view.find("profileNightMode"));
    EXPECT_FALSE(theme->isDark());

    // A tap on another account switches to it.
    view.click(view.find("accountRow1"));
    EXPECT_EQ(store->activeSlot(), 1);
}

TEST_F(ProfilePanelScreenTest, TheAlbumShowsItsGridOrTheEmptyText)
{
    // Five photos with files 900 to 904 and one size each.
    QJsonArray photos;
    for (int i = 0; i < 5; ++i)
        photos.append(
            QJsonObject{{"@type", "chatPhoto"},
                        {"sizes",
                         QJsonArray{QJsonObject{{"@type", "photoSize"},
                                                {"photo", QJsonObject{{"@type", "file"}, {"id", 900 + i}}}}}}});
    fake.answer("getUserProfilePhotos", {{"@type", "chatPhotos"}, {"total_count", 5}, {"photos", photos}});
    QQuickItem *album = view.show(QUrl("qrc:/qt/qml/Vesk/Profile/MyAlbumView.qml"), {{"userId", 100}}, {800, 600});
    ASSERT_TRUE(album);
    // Cells are numbered from zero, so albumCell4 is the fifth and last one; once it is there the
    // grid holds the whole reply.
    ASSERT_TRUE(waitUntil([&] { return view.find("albumCell4", true) != nullptr; }));
    EXPECT_FALSE(view.find("albumEmpty", true));
    auto opened = quicktest::spyOn(album, "openPhoto(int)");
    view.click(view.find("albumCell2"));
    ASSERT_EQ(opened->count(), 1);
    // The signal carries the position in the grid, not the file id, which would be 902.
    EXPECT_EQ(opened->at(0).at(0).toInt(), 2);
    view.shotBoth("profile", "album-800x600", *theme);

    // The refusal replaces the earlier reply before the album is shown again. A failed load must
    // end in the empty text, not in a view that keeps loading.
    fake.answer("getUserProfilePhotos", error(400, "USER_ID_INVALID"));
    view.show(QUrl("qrc:/qt/qml/Vesk/Profile/MyAlbumView.qml"), {{"userId", 0}}, {800, 600});
    ASSERT_TRUE(waitUntil([&] { return view.find("albumEmpty", true) != nullptr; }));
}
