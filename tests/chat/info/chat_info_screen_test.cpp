// The chat information page offscreen over the scripted world: the cards each kind of chat
// shows, its entries, and screenshots of every kind in both themes at two window sizes.
#include "chat_info_fixture.h"

#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

namespace {

const QString kShots = QStringLiteral("chat/info");

} // namespace

// Shows the real page in a QuickView over the scripted client. Expectations come partly from fixed
// tables and partly from the page's own model, which showInfo keeps at hand.
class ChatInfoScreenTest : public ChatInfoTest {
protected:
    void SetUp() override
    {
        ChatInfoTest::SetUp();
        // Stored before the ThemeController is built from these preferences, so each test begins
        // in the light theme.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
        // ChatInfoView is given just a title and a chat id, so it depends on the client being
        // installed in the engine beforehand.
        ClientContext::install(*view->engine(), client.get());
    }

    void TearDown() override
    {
        // The page and its model use the client and the theme, so the view is dropped while both
        // are still there.
        view.reset();
        ChatInfoTest::TearDown();
        display.reset();
        theme.reset();
    }

    // The page of the chat, loaded with its members.
    QQuickItem *showInfo(qint64 chatId, QSize size = {800, 600})
    {
        QQuickItem *page
            = view->showQml("import QtQuick\nimport Vesk.Chat.Info\nChatInfoView { title: \"Chat\"; chatId: "
                                + QByteArray::number(chatId) + " }",
                            {}, size);
        // Null tells the caller that the QML did not load. Callers wrap the call in ASSERT_TRUE,
        // which stops the test before the model is used.
        if (!page)
            return nullptr;
        model = qvariant_cast<ChatInfoViewModel *>(page->property("model"));
        EXPECT_TRUE(model);
        // Waits for Loaded and nothing else, so a load that fails ends here as a test failure. The
        // test of a failed read therefore shows its page without this helper.
        EXPECT_TRUE(waitUntil([&] { return model && model->loadState() == ChatInfoViewModel::LoadState::Loaded; }));
        settle();
        return page;
    }

    bool shown(const char *name) const { return view->find(name, true) != nullptr; }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
    // Taken from the page shown last and not owned here. Each showInfo call replaces it, and it
    // must not be used once its page is gone.
    ChatInfoViewModel *model = nullptr;
};

TEST_F(ChatInfoScreenTest, EachKindShowsItsCards)
{
    // One row for each kind of chat, and for some kinds a second one with more rights. A plain
    // basic group member, for example, gets the invite tile but neither the remove tile nor the
    // manage row, while the owner of one gets all three.
    const struct {
        const char *name;
        qint64 chatId;
        bool groupCards; // member card, apps, QR mark
        bool mediaRows; // files and videos rows
        bool inviteTile;
        bool removeTile;
        bool manageRow;
        bool lockBadge;
        bool autoDeleteChooser;
        const char *destructiveKey; // the last destructive row's text
    } cases[] = {
        {"private", world::kDanaChat, false, true, false, false, false, false, true, "chatInfoClearHistory"},
        {"bot", world::kHelperBotChat, false, true, false, false, false, false, true, "chatInfoClearHistory"},
        {"saved", world::kSavedMessages, false, true, false, false, false, false, true, "chatInfoClearHistory"},
        {"secret", world::kDanaSecretChat, false, true, false, false, false, false, false, "secretChatDelete"},
        {"basic-group", world::kHikersChat, true, false, true, false, false, true, false, "chatInfoLeaveGroup"},
        {"basic-group-owner", world::kFamilyChat, true, false, true, true, true, true, true, "chatInfoLeaveGroup"},
        {"supergroup", world::kRustChat, true, false, true, false, false, false, false, "chatInfoLeaveGroup"},
        {"supergroup-admin", world::kDesignChat, true, false, true, false, true, true, true, "chatInfoLeaveGroup"},
        {"channel", world::kNewsChat, true, false, true, false, false, false, false, "topicChatLeaveChannel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(showInfo(c.chatId));
        EXPECT_EQ(shown("chatInfoMemberCard"), c.groupCards);
        EXPECT_EQ(shown("chatInfoAppsCard"), c.groupCards);
        EXPECT_EQ(shown("chatInfoQrMark"), c.groupCards);
        EXPECT_EQ(shown("chatInfoFilesRow"), c.mediaRows);
        EXPECT_EQ(shown("chatInfoVideosRow"), c.mediaRows);
        // The label can be read only where the row exists, since find would give null for the
        // group kinds.
        if (c.mediaRows) { // a person's videos, not a group's
            EXPECT_EQ(view->find("chatInfoVideosRow", true)->property("label").toString(), "Videos");
        }
        EXPECT_EQ(shown("chatInfoInviteTile"), c.inviteTile);
        EXPECT_EQ(shown("chatInfoRemoveTile"), c.removeTile);
        EXPECT_EQ(shown("chatInfoManageRow"), c.manageRow);
        EXPECT_EQ(shown("chatInfoLockBadge"), c.lockBadge);
        // Here and for the secret chat rows the expected value comes from the model, so the page
        // is checked for agreement with it and the table needs no columns for them.
        EXPECT_EQ(shown("chatInfoUsername"), model->isPublic());
        // The auto-delete row is there for every kind in the table; what differs is whether it can
        // be tapped to choose a time.
        EXPECT_EQ(view->find("chatInfoAutoDeleteRow", true)->property("tappable").toBool(), c.autoDeleteChooser);
        EXPECT_FALSE(shown("chatInfoError"));
        // The delete and clear rows exclude each other: a secret chat offers deletion, and every
        // other kind offers clearing its history.
        EXPECT_EQ(shown("chatInfoDeleteSecretRow"), model->isSecret());
        EXPECT_EQ(shown("chatInfoClearRow"), !model->isSecret());
        const QString last = QString::fromLatin1(c.destructiveKey);
        // Maps the text key to the row that carries it. Keys other than the two named here mean
        // the leave row, so "chatInfoLeaveGroup" and "topicChatLeaveChannel" both lead to
        // chatInfoLeaveRow. Only the row's presence is checked, not its text.
        EXPECT_TRUE(shown(last == u"secretChatDelete"           ? "chatInfoDeleteSecretRow"
                              : last == u"chatInfoClearHistory" ? "chatInfoClearRow"
                                                                : "chatInfoLeaveRow"));
        if (c.groupCards) {
            EXPECT_EQ(shown("chatInfoLeaveRow"), true);
            // The grid shows the members that fit beside the action tiles.
            const int columns = ChatInfoViewModel::gridColumns(view->find("chatInfoMemberGrid")->width());
            const int tiles = view->findAll("chatInfoMemberTile").size();
            // The number of tiles is bounded both by the room in the grid and by the members there
            // are: with room for 8 and 3 members, 3 tiles are expected. The columns come from the
            // grid's actual width, so the check follows the layout.
            EXPECT_EQ(tiles, std::min(model->memberTileCount(columns), int(model->members()->rowCount())));
        }
        // Screenshots come after the checks because resizing changes the layout the tile count was
        // worked out from.
        for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
            view->resize(size);
            view->shotBoth(kShots, QStringLiteral("chat-info-%1-%2").arg(QLatin1StringView(c.name)).arg(size.width()),
                           *theme);
        }
        view->resize({800, 600});
    }
}

TEST_F(ChatInfoScreenTest, TheArchiveSwitchShowsOnceMutedAndEntriesReachTheOpener)
{
    // A window taller than usual brings the lower rows into reach of the clicks.
    ASSERT_TRUE(showInfo(world::kGusChat, {800, 1000}));
    EXPECT_FALSE(shown("chatInfoArchiveRow"));
    view->click(view->find("chatInfoMuteRow", true));
    EXPECT_TRUE(model->isMuted());
    ASSERT_TRUE(waitUntil([&] { return shown("chatInfoArchiveRow"); }));
    settle();
    // Muting from this row sends 2147483647, the largest signed 32-bit number, as the duration
    // instead of a limited time.
    EXPECT_EQ(at(sent("setChatNotificationSettings").last().request, {"notification_settings", "mute_for"}).toInteger(),
              2147483647);

    // The auto-delete chooser sends the chosen time.
    view->click(view->find("chatInfoAutoDeleteRow", true));
    // The choices are named by their seconds: 604800 is 7 days of 86400 seconds. The condition
    // keeps the item it finds for the click below.
    QQuickItem *week = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (week = view->find("autoDelete_604800", true)) != nullptr; }));
    // The chooser has to stop moving first, both for the screenshot and for the click to land on
    // the choice.
    EXPECT_TRUE(quicktest::waitUntilSettled(view->window()));
    view->shot(kShots, QStringLiteral("chat-info-auto-delete"));
    view->click(week);
    ASSERT_TRUE(waitUntil([&] { return !sent("setChatMessageAutoDeleteTime").isEmpty(); }));
    EXPECT_EQ(sent("setChatMessageAutoDeleteTime").last().request.value("message_auto_delete_time").toInt(), 604800);

    // Entries go to the page's signals, which the shell's openers answer.
    auto files = quicktest::spyOn(view->root(), "openSharedMedia(int,QString)");
    auto search = quicktest::spyOn(view->root(), "openChatSearch()");
    view->click(view->find("chatInfoFilesRow", true));
    view->click(view->find("chatInfoSearchRow", true));
    ASSERT_EQ(files->count(), 1);
    // The files row passes 1 and the album entry further down passes 0. The second argument is the
    // key of a text, not the translated text.
    EXPECT_EQ(files->first(), (QVariantList{1, QStringLiteral("topicPostContentFile")}));
    EXPECT_EQ(search->count(), 1);

    // This call replaces the page, so the spies above belong to the old one and new ones are
    // attached to the new root.
    ASSERT_TRUE(showInfo(world::kDesignChat, {800, 1400}));
    auto members = quicktest::spyOn(view->root(), "openMembers()");
    auto invite = quicktest::spyOn(view->root(), "openAddMembers()");
    auto album = quicktest::spyOn(view->root(), "openSharedMedia(int,QString)");
    auto qr = quicktest::spyOn(view->root(), "openQrCode()");
    // Tiles depend on the member list, so one must exist before it can be clicked.
    ASSERT_TRUE(waitUntil([&] { return view->find("chatInfoMemberTile", true) != nullptr; }));
    view->click(view->find("chatInfoMemberTile", true));
    view->click(view->find("chatInfoMembersHeader", true));
    view->click(view->find("chatInfoInviteTile", true));
    view->click(view->find("chatInfoApp_album", true));
    view->click(view->find("chatInfoTopCard", true));
    // Two, because the member tile and the members header both emit openMembers.
    EXPECT_EQ(members->count(), 2);
    EXPECT_EQ(invite->count(), 1);
    ASSERT_EQ(album->count(), 1);
    EXPECT_EQ(album->first(), (QVariantList{0, QStringLiteral("chatInfoGroupAlbum")}));
    // For this group, a click on the top card leads to the QR code.
    EXPECT_EQ(qr->count(), 1);
}

TEST_F(ChatInfoScreenTest, AFailedReadShowsTheErrorAndRetryLoads)
{
    // Counts every getChat request: the first gets an error and the later ones the real chat from
    // the world, so only a retry can succeed.
    int asked = 0;
    fake.respond("getChat", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (++asked == 1)
            return tdError(500, "Internal error");
        return fake.world().chat(r.value("chat_id").toInteger());
    });
    // Shown directly, because showInfo would wait for a Loaded state that the first read cannot
    // reach.
    QQuickItem *page = view->showQml("import QtQuick\nimport Vesk.Chat.Info\nChatInfoView { title: \"Hikers\"; chatId: "
                                         + QByteArray::number(world::kHikersChat) + " }",
                                     {}, {800, 600});
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return shown("chatInfoError"); }));
    // The error takes the place of the list and is not laid over it.
    EXPECT_FALSE(shown("chatInfoList"));
    view->shotBoth(kShots, QStringLiteral("chat-info-error"), *theme);
    // The retry sends the second getChat, which is answered, so the cards appear and the error
    // goes away.
    view->click(view->find("chatInfoRetry", true));
    ASSERT_TRUE(waitUntil([&] { return shown("chatInfoMemberCard"); }));
    EXPECT_FALSE(shown("chatInfoError"));
}

TEST_F(ChatInfoScreenTest, TheConversationTitleAsksForChatInfoOutsideForums)
{
    // The same title block has two meanings: in an ordinary chat a click emits infoTapped, in a
    // forum titleTapped. Both spies are checked in each round, so a click that emitted both
    // signals would fail.
    for (const bool forum : {false, true}) {
        SCOPED_TRACE(forum);
        QQuickItem *header = view->showQml(QByteArray("import QtQuick\nimport Vesk.Chat.Conversation\n"
                                                      "ConversationHeader { title: \"Weekend Hikers\"; isForum: ")
                                               + (forum ? "true" : "false") + " }",
                                           {}, {800, 48});
        ASSERT_TRUE(header);
        // Each round builds a new header, so the spies have to be made anew as well.
        auto info = quicktest::spyOn(header, "infoTapped()");
        auto topics = quicktest::spyOn(header, "titleTapped()");
        view->click(view->find("conversationTitleBlock", true));
        EXPECT_EQ(info->count(), forum ? 0 : 1);
        EXPECT_EQ(topics->count(), forum ? 1 : 0);
    }
}
