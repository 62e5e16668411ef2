// The management, admin log, QR code and folder pages offscreen over the scripted world:
// what they show, that their controls reach the model, and screenshots of each in both
// themes at two window sizes.
#include "chat_info_fixture.h"

#include "chat/info/admin_log_view_model.h"
#include "chat/info/folder_membership_view_model.h"
#include "chat/info/group_management_view_model.h"
#include "chat/info/qr_code_view_model.h"
#include "components/client_context.h"
#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

namespace {

const QString kShots = QStringLiteral("chat/info");

} // namespace

// Loads each page from a line of QML into one QuickView. The pages bring their own models, which
// the tests reach through the page's "model" property to wait for loads and compare state.
class AdminScreensTest : public ChatInfoTest {
protected:
    void SetUp() override
    {
        ChatInfoTest::SetUp();
        // Written before the ThemeController is built from the same preferences, so the pages
        // start out in the light theme.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
        // The QML of the pages names only a chat id and never a client, so the client has to be
        // installed in the engine before a page is shown.
        ClientContext::install(*view->engine(), client.get());
        // The user owns every group here.
        fake.respond("getChatMember", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            // Echoes the requested member_id, so the reply fits whichever member and chat the page
            // asks about.
            return QJsonObject{{"@type", "chatMember"},
                               {"member_id", r.value("member_id")},
                               {"status", QJsonObject{{"@type", "chatMemberStatusCreator"}}}};
        });
    }

    void TearDown() override
    {
        // The pages and their models live in the view and work on the client and the theme, so the
        // view goes before the base fixture and the controllers.
        view.reset();
        ChatInfoTest::TearDown();
        display.reset();
        theme.reset();
    }

    // Both arguments are pasted into QML source as they stand: string values need their own
    // quotes, and properties are separated by semicolons. A new call shows a new page, so items
    // and models of the previous one must be fetched again.
    QQuickItem *showPage(const QByteArray &type, const QByteArray &properties)
    {
        return view->showQml("import QtQuick\nimport Vesk.Chat.Info\n" + type + " { " + properties + " }", {},
                             {800, 600});
    }

    // Gives null for a null page as well as for a model of another type, so callers assert the
    // result before using it.
    template <typename Model> Model *modelOf(QQuickItem *page)
    {
        return page ? qvariant_cast<Model *>(page->property("model")) : nullptr;
    }

    // Adds the window width to the name, so "qr-code-none" becomes "qr-code-none-800" and
    // "qr-code-none-1920", each in both themes. The window then returns to 800 by 600, so that
    // later clicks meet the usual layout.
    void shoot(const QString &name)
    {
        for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
            view->resize(size);
            view->shotBoth(kShots, QStringLiteral("%1-%2").arg(name).arg(size.width()), *theme);
        }
        view->resize({800, 600});
    }

    bool shown(const char *name) const { return view->find(name, true) != nullptr; }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
};

TEST_F(AdminScreensTest, ManagementShowsTheSectionsOfEachKindAndItsSwitchesWrite)
{
    fake.answer("setChatPermissions", QJsonObject{{"@type", "ok"}});
    // Each row gives the sections expected for one kind of chat. A basic group keeps only the
    // permissions of these four, while a channel has the username and log rows but neither join
    // settings nor permissions.
    const struct {
        const char *name;
        qint64 chatId;
        bool username, join, permissions, log;
    } cases[] = {
        {"basic-group", world::kFamilyChat, false, false, true, false},
        {"supergroup", world::kDesignChat, true, true, true, true},
        {"channel", world::kPhotoChannelChat, true, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem *page = showPage("GroupManagementView", "title: \"Group\"; chatId: " + QByteArray::number(c.chatId));
        auto *m = modelOf<GroupManagementViewModel>(page);
        ASSERT_TRUE(m);
        ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
        // Loading has ended, but the page may still be catching up with the model, and the checks
        // for absent sections need its final state.
        settle();
        EXPECT_EQ(shown("groupManagementUsernameRow"), c.username);
        EXPECT_EQ(shown("groupManagementJoinSection"), c.join);
        EXPECT_EQ(shown("groupManagementPermissionsSection"), c.permissions);
        EXPECT_EQ(shown("groupManagementLogRow"), c.log);
        shoot(QStringLiteral("group-management-%1").arg(QLatin1StringView(c.name)));
    }
    // A permission switch writes the set; the log and QR rows reach the page's signals.
    QQuickItem *page
        = showPage("GroupManagementView", "title: \"Family\"; chatId: " + QByteArray::number(world::kFamilyChat));
    auto *m = modelOf<GroupManagementViewModel>(page);
    ASSERT_TRUE(m);
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    // The permission switches sit far down the page, so the window is made tall enough for them to
    // be reached without scrolling.
    view->resize({800, 1600});
    settle();
    QQuickItem *polls = view->find("permission_can_send_polls", true);
    ASSERT_TRUE(polls);
    view->click(polls);
    ASSERT_TRUE(waitUntil([&] { return !sent("setChatPermissions").isEmpty(); }));
    // Polls were allowed in this chat, so one click has to send the switch's new value, false.
    EXPECT_FALSE(at(sent("setChatPermissions").last().request, {"permissions", "can_send_polls"}).toBool());
    // The spies count only what is emitted after they are attached, so they come before the
    // clicks. The administrators row is expected to use the same openMembers signal as a members
    // entry would.
    auto qr = quicktest::spyOn(page, "openQrCode()");
    auto members = quicktest::spyOn(page, "openMembers()");
    view->click(view->find("groupManagementQrRow", true));
    view->click(view->find("groupManagementAdminsRow", true));
    EXPECT_EQ(qr->count(), 1);
    EXPECT_EQ(members->count(), 1);
    // The name editor opens with the name.
    view->click(view->find("groupManagementTitleRow", true));
    // The editor appears some time after the click. The condition stores the item it finds, so the
    // field can be read once the wait succeeds.
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = view->find("managementEditField", true)) != nullptr; }));
    EXPECT_EQ(field->property("text").toString(), m->title());
    // Lets the opening editor come to rest, so the screenshot does not catch it halfway.
    EXPECT_TRUE(quicktest::waitUntilSettled(view->window()));
    view->shot(kShots, QStringLiteral("group-management-edit-title"));
}

TEST_F(AdminScreensTest, TheAdminLogShowsItsCardsAndKinds)
{
    QJsonArray events;
    const char *actions[] = {"chatEventMessagePinned", "chatEventTitleChanged", "chatEventMemberJoined",
                             "chatEventInviteLinkRevoked", "chatEventSomethingNew"};
    // Events lie an hour apart, from 1700000000 to 1700014400, and the actors alternate: Jon for
    // indexes 0, 2 and 4, Ivy for 1 and 3. The last action is of an unknown type and must still
    // get a card.
    for (int i = 0; i < 5; ++i)
        events.append(QJsonObject{
            {"@type", "chatEvent"},
            {"id", 10 + i},
            {"date", 1700000000 + i * 3600},
            {"member_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", i % 2 ? world::kIvy : world::kJon}}},
            {"action", QJsonObject{{"@type", actions[i]}}}});
    fake.answer("getChatEventLog", QJsonObject{{"@type", "chatEvents"}, {"events", events}});
    QQuickItem *page = showPage("AdminLogView", "chatId: " + QByteArray::number(world::kDesignChat));
    auto *m = modelOf<AdminLogViewModel>(page);
    ASSERT_TRUE(m);
    ASSERT_TRUE(waitUntil([&] { return view->findAll("adminLogEvent").size() == 5; }));
    settle();
    EXPECT_EQ(view->findAll("adminLogFilter_0").size(), 1);
    shoot(QStringLiteral("admin-log"));
    // Switching off kind 0 triggers the second read, whose filters are now an object because not
    // every kind is picked any more.
    view->click(view->find("adminLogFilter_0", true));
    ASSERT_TRUE(waitUntil([&] { return sent("getChatEventLog").size() == 2 && !m->loading(); }));
    EXPECT_TRUE(sent("getChatEventLog").last().request.value("filters").isObject());
    settle();

    // The refusal is put in place before the click, so that the refresh is the read that meets it.
    fake.answer("getChatEventLog", tdError(400, "CHAT_ADMIN_REQUIRED"));
    view->click(view->find("adminLogRefresh", true));
    ASSERT_TRUE(waitUntil([&] { return shown("adminLogNoPermission"); }));
    shoot(QStringLiteral("admin-log-no-permission"));
}

TEST_F(AdminScreensTest, TheQrCodeShowsTheLinkOrSaysThereIsNone)
{
    QQuickItem *page = showPage("QrCodeView",
                                "name: \"Daily News\"; isGroup: true; chatId: " + QByteArray::number(world::kNewsChat));
    auto *m = modelOf<QrCodeViewModel>(page);
    ASSERT_TRUE(m);
    // loaded() turns true whether or not the chat has a link, so the page below without a code is
    // a finished answer and not one still pending.
    ASSERT_TRUE(waitUntil([&] { return m->loaded(); }));
    settle();
    EXPECT_TRUE(shown("qrCodeImage"));
    EXPECT_TRUE(shown("qrCodeBadge"));
    EXPECT_FALSE(shown("qrCodeUsername"));
    // The image item keeps the text it encodes, so the link can be checked without reading the
    // picture.
    EXPECT_EQ(view->find("qrCodeImage", true)->property("text").toString(), "https://t.me/daily_news");
    shoot(QStringLiteral("qr-code-channel"));

    page = showPage("QrCodeView", "name: \"Design\"; isGroup: true; chatId: " + QByteArray::number(world::kDesignChat));
    // The model is fetched again because the earlier pointer came from the page just replaced.
    m = modelOf<QrCodeViewModel>(page);
    ASSERT_TRUE(m);
    ASSERT_TRUE(waitUntil([&] { return m->loaded(); }));
    settle();
    EXPECT_FALSE(shown("qrCodeImage"));
    EXPECT_TRUE(shown("qrCodeNoCode"));
    shoot(QStringLiteral("qr-code-none"));
}

TEST_F(AdminScreensTest, FolderSwitchesWriteAndTheEmptyStateOffersANewFolder)
{
    fake.answer("editChatFolder", QJsonObject{{"@type", "chatFolderInfo"}, {"id", world::kFriendsFolder}});
    QQuickItem *page = showPage("ChatFoldersView", "chatId: " + QByteArray::number(world::kRustChat));
    auto *m = modelOf<FolderMembershipViewModel>(page);
    ASSERT_TRUE(m);
    ASSERT_TRUE(waitUntil([&] { return !m->loading() && shown("chatFolder_2"); }));
    settle();
    shoot(QStringLiteral("chat-folders"));
    view->click(view->find("chatFolder_2", true));
    ASSERT_TRUE(waitUntil([&] { return !sent("editChatFolder").isEmpty(); }));
    // A folder stays busy while its write is under way. Membership is checked after that ends, so
    // the test sees the settled result and not a passing state.
    ASSERT_TRUE(waitUntil([&] { return !m->folders()->find(world::kFriendsFolder)->busy; }));
    EXPECT_TRUE(m->folders()->find(world::kFriendsFolder)->included);

    // Without folders: the empty state and its button open the name editor.
    fake.push(client->activeClientId(),
              QJsonObject{{"@type", "updateChatFolders"},
                          {"chat_folders", QJsonArray()},
                          {"main_chat_list_position", 0},
                          {"are_tags_enabled", false}});
    // The empty folder list has to reach the client before the next page is built, since that page
    // reads its folders from there.
    settle();
    page = showPage("ChatFoldersView", "chatId: " + QByteArray::number(world::kRustChat));
    ASSERT_TRUE(waitUntil([&] { return shown("chatFoldersEmpty"); }));
    shoot(QStringLiteral("chat-folders-empty"));
    view->click(view->find("chatFoldersNewFolder", true));
    // The new folder button opens an editor with the same field name as the title editor of the
    // management page.
    ASSERT_TRUE(waitUntil([&] { return shown("managementEditField"); }));
}
