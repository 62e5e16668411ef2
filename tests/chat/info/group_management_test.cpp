// Group and channel management over the scripted world: what each kind of chat and each
// set of own rights allows, and every change with its request and its refusal.
#include "chat_info_fixture.h"

#include "chat/info/group_management_view_model.h"
#include "l10n/app_strings.h"

namespace {

using Username = GroupManagementViewModel::UsernameState;

QJsonObject ok() { return QJsonObject{{"@type", "ok"}}; }

// Builds a member status in TDLib's JSON shape. `rights` is taken by value because the type tag is
// added to it. For example, `status("chatMemberStatusAdministrator", {{"can_restrict_members",
// true}})` yields a status whose "rights" object holds that flag and its own "@type".
QJsonObject status(const char *type, QJsonObject rights = {})
{
    QJsonObject s{{"@type", type}};
    // The check comes before the tag is inserted, so it sees just what the caller gave. With no
    // rights the "rights" key is left out altogether, as for the creator and plain member statuses
    // below.
    if (!rights.isEmpty()) {
        rights.insert("@type", "chatAdministratorRights");
        s.insert("rights", rights);
    }
    return s;
}

} // namespace

// Holds one view model at a time over the scripted client. A test sets the own status with
// memberStatus() first and then calls loadManagement(), because the rights are requested during
// the load.
class GroupManagementTest : public ChatInfoTest {
protected:
    // The own member status in every chat.
    void memberStatus(const QJsonObject &s)
    {
        // The status is captured by value since the responder runs long after this call has
        // returned. The reply echoes the member asked for, so any member id gets this same status.
        fake.respond("getChatMember", [s](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            return QJsonObject{{"@type", "chatMember"},
                               {"member_id", r.value("member_id")},
                               {"inviter_user_id", 0},
                               {"joined_chat_date", 0},
                               {"status", s}};
        });
    }

    // Makes a fresh model for the chat and returns once its load has ended. The reference points
    // into `management`, so the next call or TearDown() leaves it dangling. A test that loads
    // twice must not go on using the first reference.
    GroupManagementViewModel &loadManagement(qint64 chatId)
    {
        management = std::make_unique<GroupManagementViewModel>(client.get(), chatId, QStringLiteral("Known"));
        management->setPrompts(&prompts);
        management->load();
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function
        // returning void. A load that never ends is reported here and the test still carries on.
        EXPECT_TRUE(waitUntil([&] { return !management->loading(); }));
        settle();
        return *management;
    }

    void TearDown() override
    {
        // The model was given a bare pointer to the client, so it has to go before the base
        // fixture takes its own things down.
        management.reset();
        ChatInfoTest::TearDown();
    }

    // Null until the first loadManagement() call; each further call replaces the model and
    // destroys the former one.
    std::unique_ptr<GroupManagementViewModel> management;
};

TEST_F(GroupManagementTest, EachKindAndEachSetOfRightsShowsWhatItAllows)
{
    // The flags stand in the order of the getters checked in the loop. A channel counts as a
    // supergroup too, so its row has both set. The basic group's owner may do everything here
    // except set a username, and the administrator gets exactly the two rights listed and no
    // username either.
    const struct {
        const char *name;
        qint64 chatId;
        QJsonObject status;
        bool supergroup, channel, changeInfo, restrict, promote, setUsername;
    } cases[] = {
        {"basic group owner", world::kFamilyChat, status("chatMemberStatusCreator"), false, false, true, true, true,
         false},
        {"supergroup admin without restricting", world::kDesignChat,
         status("chatMemberStatusAdministrator", {{"can_change_info", true}, {"can_promote_members", true}}), true,
         false, true, false, true, false},
        {"supergroup member", world::kRustChat, status("chatMemberStatusMember"), true, false, false, false, false,
         false},
        {"channel owner", world::kPhotoChannelChat, status("chatMemberStatusCreator"), true, true, true, true, true,
         true},
    };
    for (const auto &c : cases) {
        // Adds the case's name to a failure message, since the assertions below share their line
        // numbers between the rows.
        SCOPED_TRACE(c.name);
        memberStatus(c.status);
        GroupManagementViewModel &m = loadManagement(c.chatId);
        EXPECT_EQ(m.isSupergroup(), c.supergroup);
        EXPECT_EQ(m.isChannel(), c.channel);
        EXPECT_EQ(m.canChangeInfo(), c.changeInfo);
        EXPECT_EQ(m.canRestrictMembers(), c.restrict);
        EXPECT_EQ(m.canPromoteMembers(), c.promote);
        EXPECT_EQ(m.canSetUsername(), c.setUsername);
        EXPECT_EQ(m.title(), fake.world().chat(c.chatId).value("title").toString());
        // Loading with few rights must stay silent: a refusal belongs to an attempted change, not
        // to opening the page. On failure the unexpected toasts are printed.
        EXPECT_TRUE(prompts.toasts.isEmpty()) << prompts.toasts.join(", ").toStdString();
        // The own rights are asked with the own user id.
        EXPECT_EQ(at(sent("getChatMember").last().request, {"member_id", "user_id"}).toInteger(), world::kMe);
    }
    // The public channel's username.
    memberStatus(status("chatMemberStatusMember"));
    EXPECT_EQ(loadManagement(world::kNewsChat).username(), "daily_news");

    // A member may not rename: the page is told why.
    memberStatus(status("chatMemberStatusMember"));
    GroupManagementViewModel &member = loadManagement(world::kHikersChat);
    EXPECT_FALSE(member.beginEditTitle());
    EXPECT_EQ(prompts.toasts.last(), "groupManagementNoEditInfoPermission");
    // Unlike the rename, this checks that no request leaves. settle() comes first so that a write
    // sent late would still be caught by the check after it.
    member.setPermission("can_send_polls", false);
    settle();
    EXPECT_TRUE(sent("setChatPermissions").isEmpty());
}

TEST_F(GroupManagementTest, PermissionsReadMissingNumbersAndUnknownValues)
{
    // Starts from the scripted chat and swaps just its permissions, so the title, type and other
    // fields still load as usual.
    fake.respond("getChat", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        QJsonObject chat = fake.world().chat(r.value("chat_id").toInteger());
        // Five keys cover a real boolean, the numbers 0 and 1, and a text; the remaining
        // permissions are absent, which brings their defaults into play.
        chat.insert("permissions",
                    QJsonObject{{"@type", "chatPermissions"},
                                {"can_send_basic_messages", false},
                                {"can_send_photos", 0},
                                {"can_send_videos", 1},
                                {"can_send_polls", "yes"},
                                {"can_react_to_messages", false}});
        return chat;
    });
    memberStatus(status("chatMemberStatusCreator"));
    GroupManagementViewModel &m = loadManagement(world::kFamilyChat);
    // A reference to the model's own permissions object, not a copy, so it follows later changes
    // to that object.
    const GroupPermissions &p = *m.permissions();
    EXPECT_FALSE(p.value("can_send_basic_messages"));
    EXPECT_FALSE(p.value("can_send_photos"));
    EXPECT_TRUE(p.value("can_send_videos"));
    EXPECT_TRUE(p.value("can_send_polls")); // a text keeps the default
    EXPECT_TRUE(p.value("can_create_topics")); // missing: on
    EXPECT_FALSE(p.value("can_pin_messages")); // missing: off
    EXPECT_EQ(p.rowCount(), 14);

    // Turning one off sends the whole set, the keys without a row as they were.
    m.setPermission("can_send_videos", false);
    // The request leaves some time after setPermission() returns. The wait is fatal on failure
    // because last() on an empty list is not allowed.
    ASSERT_TRUE(waitUntil([&] { return !sent("setChatPermissions").isEmpty(); }));
    const QJsonObject sentSet = sent("setChatPermissions").last().request.value("permissions").toObject();
    EXPECT_EQ(sentSet.value("@type"), "chatPermissions");
    // The 17 entries are "@type" and 16 permissions, two more than the 14 rows above. A key
    // missing here could lose its value on the server, as the request carries the full set.
    EXPECT_EQ(sentSet.size(), 17);
    EXPECT_FALSE(sentSet.value("can_send_videos").toBool());
    // This false came from the getChat reply, while the link preview key below was absent there
    // and goes out as true. Both are carried along although the change was to videos.
    EXPECT_FALSE(sentSet.value("can_react_to_messages").toBool());
    EXPECT_TRUE(sentSet.value("can_add_link_previews").toBool());
}

TEST_F(GroupManagementTest, PermissionWritesGoOneAtATimeAndARefusalRestoresWhatTdlibHolds)
{
    memberStatus(status("chatMemberStatusCreator"));
    GroupManagementViewModel &m = loadManagement(world::kFamilyChat);
    // The number of coming writes to refuse. It is captured by reference, so raising it later in
    // the test makes the next write fail without a new responder.
    int refusals = 0;
    fake.respond("setChatPermissions", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        if (refusals > 0) {
            --refusals;
            return tdError(400, "CHAT_NOT_MODIFIED");
        }
        return ok();
    });
    // Two changes at once: the second leaves after the first was answered, with both.
    m.setPermission("can_send_polls", false);
    m.setPermission("can_pin_messages", true);
    ASSERT_TRUE(waitUntil([&] { return sent("setChatPermissions").size() == 2; }));
    settle();
    const QList<FakeTdRequest> writes = sent("setChatPermissions");
    EXPECT_FALSE(at(writes[0].request, {"permissions", "can_send_polls"}).toBool());
    // Pinning was switched on right after the first change, yet the first request still has it
    // off: that set was fixed before the second change counted.
    EXPECT_FALSE(at(writes[0].request, {"permissions", "can_pin_messages"}).toBool());
    EXPECT_FALSE(at(writes[1].request, {"permissions", "can_send_polls"}).toBool());
    // The second request must repeat the polls change as well, because each write replaces the
    // full set and would otherwise switch polls on again.
    EXPECT_TRUE(at(writes[1].request, {"permissions", "can_pin_messages"}).toBool());

    // Refused: the switch goes back with a toast.
    refusals = 1;
    m.setPermission("can_send_photos", false);
    // The switch moves before any answer has come. The refusal is handled later, during the wait
    // below, which is why false can still be seen here.
    EXPECT_FALSE(m.permissions()->value("can_send_photos"));
    ASSERT_TRUE(waitUntil([&] { return m.permissions()->value("can_send_photos"); }));
    EXPECT_EQ(prompts.toasts.last(), "groupManagementPermissionSetFailed");
    // The rollback goes to the last accepted set, not to the one first loaded: pinning was off at
    // load and was switched on by the earlier write.
    EXPECT_TRUE(m.permissions()->value("can_pin_messages"));
}

TEST_F(GroupManagementTest, RenamingTrimsRefusesTooLongAndKeepsTheOldNameOnRefusal)
{
    memberStatus(status("chatMemberStatusCreator"));
    GroupManagementViewModel &m = loadManagement(world::kDesignChat);
    const QString old = m.title();
    int refuse = 1;
    fake.respond("setChatTitle", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        // With `refuse` at 1 the first request finds 1 > 0 and is refused, leaving 0. The second
        // finds 0 and is accepted, so "Studio" fails and the next title passes.
        if (refuse-- > 0)
            return tdError(400, "CHAT_TITLE_EMPTY");
        return ok();
    });
    // Blank, unchanged and 10,000 characters: nothing is sent; the long one says why.
    m.saveTitle("   ");
    // Trimming happens before the comparison with the current title, so added blanks alone do not
    // count as a change.
    m.saveTitle(" " + old + " ");
    m.saveTitle(QString(10000, u'x'));
    settle();
    EXPECT_TRUE(sent("setChatTitle").isEmpty());
    // One toast for three calls: blank and unchanged titles are dropped silently. The fatal form
    // also protects the last() that follows.
    ASSERT_EQ(prompts.toasts.size(), 1);
    EXPECT_EQ(prompts.toasts.last(), AppStrings::t("groupManagementTextTooLong", {{"value1", "128"}}));
    EXPECT_EQ(m.title(), old);

    m.saveTitle("  Studio  ");
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.size() == 2; }));
    EXPECT_EQ(prompts.toasts.last(), "groupManagementEditFailed");
    EXPECT_EQ(m.title(), old);
    // Exactly 128 characters are accepted, so the limit named in the toast is itself allowed.
    m.saveTitle(QString(128, u'y'));
    ASSERT_TRUE(waitUntil([&] { return m.title() == QString(128, u'y'); }));
    // The refused request is the first one in the log and already holds the trimmed title, without
    // the two blanks on either side.
    EXPECT_EQ(sent("setChatTitle").first().request.value("title"), "Studio");

    // The description: its own limit and request.
    fake.answer("setChatDescription", ok());
    // 256 characters are already too many and nothing is sent, which is why the count below is one
    // after two saves.
    m.saveDescription(QString(256, u'd'));
    m.saveDescription("Design talk");
    ASSERT_TRUE(waitUntil([&] { return m.description() == "Design talk"; }));
    EXPECT_EQ(sent("setChatDescription").size(), 1);
}

TEST_F(GroupManagementTest, AnOlderUsernameCheckIsDroppedAndATakenNameAtSaveShowsTheRefusal)
{
    memberStatus(status("chatMemberStatusCreator"));
    GroupManagementViewModel &m = loadManagement(world::kDesignChat);
    // The first check's answer comes last and says "occupied".
    std::optional<QJsonObject> held;
    fake.respond("checkChatUsername", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (r.value("username") == "design_old") {
            // Keeps the request so it can be answered by hand later; returning no value leaves it
            // open for now. The match on "design_old" also shows that the leading "@" was removed
            // before sending.
            held = r;
            return std::nullopt;
        }
        return QJsonObject{{"@type", "checkChatUsernameResultOk"}};
    });
    m.checkUsername("@design_old");
    EXPECT_EQ(m.usernameState(), Username::Checking);
    m.checkUsername("design_new");
    ASSERT_TRUE(waitUntil([&] { return m.usernameState() == Username::Available; }));
    ASSERT_TRUE(held.has_value());
    // TDLib ties an answer to its request by "@extra", so copying the held value makes this the
    // late reply to the first check. It must not overwrite the newer result.
    push(QJsonObject{{"@type", "checkChatUsernameResultUsernameOccupied"}, {"@extra", held->value("@extra")}});
    settle();
    EXPECT_EQ(m.usernameState(), Username::Available);

    // Taken between the check and the save: the refusal shows and the old name stays.
    fake.respond("setSupergroupUsername", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (r.value("username") == "design_new")
            return tdError(400, "USERNAME_OCCUPIED");
        return ok();
    });
    m.saveUsername("design_new");
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts.last(), "groupManagementUsernameUnavailableOrForbidden");
    // The state had been Available from the check; the refused save corrects it, so the page
    // doesn't go on offering a name that is gone.
    EXPECT_EQ(m.usernameState(), Username::Taken);
    EXPECT_EQ(m.username(), "");
    // This request is addressed by supergroup id, which differs from the chat id the model was
    // created with.
    EXPECT_EQ(sent("setSupergroupUsername").last().request.value("supergroup_id").toInteger(),
              world::kDesignSupergroupId);

    m.saveUsername("@design_studio");
    ASSERT_TRUE(waitUntil([&] { return m.username() == "design_studio"; }));
    // An empty one removes the public username.
    m.saveUsername("");
    ASSERT_TRUE(waitUntil([&] { return m.username().isEmpty(); }));
    EXPECT_EQ(sent("setSupergroupUsername").last().request.value("username"), "");
}

TEST_F(GroupManagementTest, JoinRulesMoveAtOnceAndGoBackWhenRefused)
{
    memberStatus(status("chatMemberStatusAdministrator", {{"can_restrict_members", true}}));
    GroupManagementViewModel &m = loadManagement(world::kDesignChat);
    fake.answer("toggleSupergroupJoinToSendMessages", ok());
    // One toggle is accepted and the other refused, to show that each is rolled back on its own.
    fake.answer("toggleSupergroupJoinByRequest", tdError(400, "CHAT_ADMIN_REQUIRED"));
    m.setJoinToSendMessages(true);
    m.setJoinByRequest(true);
    // Both values are read before an answer has been handled, so they show the immediate change
    // and not a confirmed one.
    EXPECT_TRUE(m.joinToSendMessages());
    EXPECT_TRUE(m.joinByRequest());
    ASSERT_TRUE(waitUntil([&] { return !m.joinByRequest(); }));
    settle();
    EXPECT_TRUE(m.joinToSendMessages());
    // Comparing the complete list proves a single toast: the accepted toggle adds none.
    EXPECT_EQ(prompts.toasts, QStringList{"groupManagementSetFailed"});
    const QJsonObject request = sent("toggleSupergroupJoinByRequest").last().request;
    EXPECT_EQ(request.value("supergroup_id").toInteger(), world::kDesignSupergroupId);
    EXPECT_TRUE(request.value("join_by_request").toBool());
}
