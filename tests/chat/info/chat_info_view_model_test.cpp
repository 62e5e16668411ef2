// The chat information model over the scripted world: what it reads for each kind of chat,
// the switches and their rollback, the destructive actions and rights that change while the
// page is open.
#include "chat_info_fixture.h"

#include "l10n/app_strings.h"
#include "tdlib/account_session.h"

#include <QRegularExpression>

namespace {

using Rights = ChatInfoViewModel::Rights;

// Keeps the order in which the requests were sent, so a test can check a sequence of calls as well
// as their presence.
QStringList typesOf(const QList<FakeTdRequest> &requests)
{
    QStringList types;
    for (const FakeTdRequest &r : requests)
        types << r.request.value("@type").toString();
    return types;
}

QJsonObject ok() { return QJsonObject{{"@type", "ok"}}; }

} // namespace

// Runs one table over ten chats in a single client. Requests pile up across loadInfo calls, so the
// four private kinds must stand before the groups: the checks that no member list was asked for
// look at the whole history, and a group row placed earlier would make them fail.
TEST_F(ChatInfoTest, EachKindReadsItsFactsAndRights)
{
    const struct {
        const char *name;
        qint64 chatId;
        bool groupOrChannel;
        bool channel;
        bool secret;
        QString username;
        Rights rights; // invite, restrict, admin, change info, member
        int memberCount;
        // Rows of the member model, which can be fewer than the count: the public supergroup
        // counts 1520 and shows 20, the design group counts 12 and shows 6.
        int tiles;
    } cases[] = {
        {"person", world::kDanaChat, false, false, false, {}, {false, false, false, true, false}, 0, 0},
        {"bot", world::kHelperBotChat, false, false, false, {}, {false, false, false, true, false}, 0, 0},
        {"saved", world::kSavedMessages, false, false, false, {}, {false, false, false, true, false}, 0, 0},
        {"secret", world::kDanaSecretChat, false, false, true, {}, {}, 0, 0},
        // Members may invite by the group's default permissions.
        {"basic group member", world::kHikersChat, true, false, false, {}, {true, false, false, false, true}, 5, 5},
        {"basic group creator", world::kFamilyChat, true, false, false, {}, {true, true, true, true, true}, 3, 3},
        {"public supergroup",
         world::kRustChat,
         true,
         false,
         false,
         "rust_learners",
         {true, false, false, false, true},
         1520,
         20},
        {"supergroup admin", world::kDesignChat, true, false, false, {}, {true, false, true, true, true}, 12, 6},
        // A channel lists its members to admins only: the count comes from the channel.
        {"channel member",
         world::kNewsChat,
         true,
         true,
         false,
         "daily_news",
         {true, false, false, false, true},
         250000,
         0},
        {"channel admin", world::kPhotoChannelChat, true, true, false, {}, {true, false, true, true, true}, 340, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChatInfoViewModel &m = loadInfo(c.chatId);
        ASSERT_EQ(m.loadState(), ChatInfoViewModel::LoadState::Loaded);
        EXPECT_EQ(m.isGroupOrChannel(), c.groupOrChannel);
        EXPECT_EQ(m.isChannel(), c.channel);
        EXPECT_EQ(m.isSecret(), c.secret);
        EXPECT_EQ(m.username(), c.username);
        EXPECT_EQ(m.isPublic(), !c.username.isEmpty());
        // The two structs are compared as a whole, so the flags are streamed in the table's field
        // order to show which one differs.
        EXPECT_TRUE(m.rights() == c.rights)
            << "invite " << m.canInviteUsers() << " restrict " << m.canRestrictMembers() << " admin " << m.isAdmin()
            << " change " << m.canChangeInfo() << " member " << m.isMember();
        // Count and rows are polled because they may arrive after the load state is already
        // Loaded. The streamed value is the one reached when the wait gave up.
        EXPECT_TRUE(waitUntil([&] { return m.memberCount() == c.memberCount; })) << m.memberCount();
        EXPECT_TRUE(waitUntil([&] { return m.members()->rowCount() == c.tiles; })) << m.members()->rowCount();
        EXPECT_EQ(m.groupId().isEmpty(), !c.groupOrChannel);
        // Facts of other kinds need no member lists.
        if (!c.groupOrChannel) {
            EXPECT_TRUE(sent("getSupergroupMembers").isEmpty());
            EXPECT_TRUE(sent("getBasicGroupFullInfo").isEmpty());
        }
    }
}

// Covers where a title comes from when it is not simply the chat's own, and how the member tiles
// are picked and ordered. All three pages are loaded in the same session.
TEST_F(ChatInfoTest, TitlesAndMembersComeInTheirOrder)
{
    ChatInfoViewModel &saved = loadInfo(world::kSavedMessages);
    EXPECT_TRUE(saved.isSavedMessages());
    EXPECT_EQ(saved.title(), AppStrings::t("savedMessagesTitle"));
    ChatInfoViewModel &secret = loadInfo(world::kDanaSecretChat);
    // A secret chat goes by the name of the user on the other side, so the expected text is read
    // from the session's user record and not written out here.
    EXPECT_EQ(secret.title(), AccountSession::of(*client).users().find(world::kDana)->name);

    // The first twenty of the recent members, the user first.
    ChatInfoViewModel &rust = loadInfo(world::kRustChat);
    ASSERT_TRUE(waitUntil([&] { return rust.members()->rowCount() == 20; }));
    const QList<qint64> ids = memberIds();
    EXPECT_EQ(ids.first(), world::kMe);
    EXPECT_EQ(ids.mid(1, 3), (QList<qint64>{world::kIvy, world::kJon, world::kKim}));
    // The last such request is the one made for this page. It asks for 30 recent members although
    // the page stops at 20 tiles.
    const FakeTdRequest ask = sent("getSupergroupMembers").last();
    EXPECT_EQ(at(ask.request, {"filter", "@type"}).toString(), "supergroupMembersFilterRecent");
    EXPECT_EQ(ask.request.value("limit").toInt(), 30);
}

// Tiles are filled from the first 20 places of the list. Here the channel takes one, users 500000
// to 500018 take the other 19, and the silent user gets no tile, which leaves 18.
TEST_F(ChatInfoTest, MemberLookupsSkipChatsAndASilentOneHoldsUpNoOther)
{
    // 35 members: a channel posting as a member takes a place without a tile; users TDLib has
    // not sent are looked up, and one lookup never answers.
    QJsonArray members;
    // Placed first so that it falls within the 20 places; at the end of the list it would be cut
    // off and its effect on the tiles would go unseen.
    members.append(
        QJsonObject{{"@type", "chatMember"},
                    {"member_id", QJsonObject{{"@type", "messageSenderChat"}, {"chat_id", world::kNewsChat}}},
                    {"status", QJsonObject{{"@type", "chatMemberStatusMember"}}}});
    // The ids run from 500000 to 500033. Those from 500019 on lie beyond the first 20 places, so
    // they should be neither shown nor looked up.
    for (int i = 0; i < 34; ++i)
        members.append(QJsonObject{{"@type", "chatMember"},
                                   {"member_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", 500000 + i}}},
                                   {"status", QJsonObject{{"@type", "chatMemberStatusMember"}}}});
    fake.answer("getSupergroupMembers",
                QJsonObject{{"@type", "chatMembers"}, {"total_count", 35}, {"members", members}});
    // The third user, with others behind it: if lookups waited for one another, the rows would
    // stop after the first two.
    const qint64 silent = 500002;
    // An empty optional leaves the request without a reply, which differs from an error: the model
    // gets nothing that would tell it to give up on this user.
    fake.respond("getUser", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        const qint64 id = r.value("user_id").toInteger();
        if (id == silent)
            return std::nullopt;
        // Starts from a complete user of the world so that the fields not under test stay
        // plausible. Clearing the last name makes the shown name exactly "User 500000" for the
        // first row.
        QJsonObject user = fake.world().user(world::kIvy);
        user.insert("id", id);
        user.insert("first_name", QStringLiteral("User %1").arg(id));
        user.insert("last_name", QString());
        return user;
    });
    ChatInfoViewModel &m = loadInfo(world::kRustChat);
    // The count still includes the channel and the silent user, though neither has a tile.
    EXPECT_EQ(m.memberCount(), 35);
    // 19 users among the first 20 places, all but the silent one shown, in order.
    ASSERT_TRUE(waitUntil([&] { return m.members()->rowCount() == 18; }));
    QList<qint64> expected;
    for (int i = 0; i < 19; ++i)
        if (500000 + i != silent)
            expected << 500000 + i;
    EXPECT_EQ(memberIds(), expected);
    // One lookup for each user within the first 20 places: none for the users past them, and no
    // second try for the silent one.
    EXPECT_EQ(sent("getUser").size(), 19);
    EXPECT_EQ(m.members()->data(m.members()->index(0), ChatInfoMembers::NameRole).toString(), "User 500000");
}

// Fails the first getChat and lets the later ones through, then checks that load() can be called
// again from the Failed state and reaches the member list as a first read would.
TEST_F(ChatInfoTest, AFailedFirstReadShowsAnErrorAndRetries)
{
    int asked = 0;
    fake.respond("getChat", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (++asked == 1)
            return tdError(500, "Internal error");
        return fake.world().chat(r.value("chat_id").toInteger());
    });
    ChatInfoViewModel &m = loadInfo(world::kHikersChat);
    EXPECT_EQ(m.loadState(), ChatInfoViewModel::LoadState::Failed);
    // Nothing of a private chat is offered meanwhile.
    EXPECT_FALSE(m.canChangeInfo());
    // With no chat read, the switch has nothing to act on, so the call must end without a request.
    m.setPinned(true);
    EXPECT_TRUE(sent("toggleChatIsPinned").isEmpty());
    m.load();
    ASSERT_TRUE(waitUntil([&] { return m.loadState() == ChatInfoViewModel::LoadState::Loaded; }));
    // The kind is known only from the chat itself, so it has to be worked out in the second read,
    // and the five member tiles depend on it.
    EXPECT_TRUE(m.isGroupOrChannel());
    EXPECT_TRUE(waitUntil([&] { return m.members()->rowCount() == 5; }));
}

// Each switch is checked twice, around settle(): the new value shows at once, before TDLib
// replies, and afterwards it either stays or returns to what it was. A check moved to the other
// side of settle() would test something else.
TEST_F(ChatInfoTest, SwitchesSendTheirRequestsAndGoBackWhenRefused)
{
    ChatInfoViewModel &m = loadInfo(world::kGusChat);
    // The chat must start unpinned and unmuted, or the calls below would not be changes.
    ASSERT_FALSE(m.isPinned());
    ASSERT_FALSE(m.isMuted());
    EXPECT_FALSE(m.showsArchiveSwitch());

    // Pin: the world pins it.
    m.setPinned(true);
    EXPECT_TRUE(m.isPinned());
    settle();
    const QJsonObject pin = sent("toggleChatIsPinned").last().request;
    EXPECT_EQ(at(pin, {"chat_list", "@type"}).toString(), "chatListMain");
    EXPECT_TRUE(pin.value("is_pinned").toBool());
    EXPECT_TRUE(m.isPinned());

    // Mute: awaited, the chat's other notification choices kept.
    QSignalSpy archiveSwitch(&m, &ChatInfoViewModel::showsArchiveSwitchChanged);
    m.setMuted(true);
    EXPECT_TRUE(m.showsArchiveSwitch());
    EXPECT_EQ(archiveSwitch.count(), 1);
    settle();
    const QJsonObject mute = sent("setChatNotificationSettings").last().request;
    // The largest 32-bit signed integer. Counted in seconds it is about 68 years, which is how a
    // mute without an end is sent.
    EXPECT_EQ(at(mute, {"notification_settings", "mute_for"}).toInteger(), 2147483647);
    // The default of true makes a missing field fail: the flag has to be sent as false, or the
    // chat would go on following the default mute time.
    EXPECT_FALSE(at(mute, {"notification_settings", "use_default_mute_for"}).toBool(true));
    const QJsonObject before = fake.world().chat(world::kGusChat).value("notification_settings").toObject();
    // TDLib takes the notification settings as one whole object, so the sound choice has to travel
    // with the mute time or it would be lost.
    EXPECT_EQ(at(mute, {"notification_settings", "use_default_sound"}), before.value("use_default_sound"));
    EXPECT_TRUE(m.isMuted());

    // Archive: addChatToList, and back.
    m.setArchived(true);
    settle();
    EXPECT_EQ(at(sent("addChatToList").last().request, {"chat_list", "@type"}).toString(), "chatListArchive");
    EXPECT_TRUE(m.isArchived());
    // The toasts are collected over the whole test. Having none here means that the exact list
    // checked at the end comes from the refusals alone.
    EXPECT_TRUE(prompts.toasts.isEmpty());

    // Refusals: each switch returns; pin and mute say why, the archive says nothing.
    fake.answer("toggleChatIsPinned", tdError(400, "Too many pinned chats"));
    fake.answer("setChatNotificationSettings", tdError(400, "CHAT_NOT_MODIFIED"));
    fake.answer("addChatToList", tdError(400, "Chat list is full"));
    // (Archived, the chat is no longer pinned in the main list.)
    const bool pinned = m.isPinned();
    // Asks for the opposite of the current value, so that both the change and its return can be
    // seen.
    m.setPinned(!pinned);
    m.setMuted(false);
    m.setArchived(false);
    EXPECT_EQ(m.isPinned(), !pinned);
    EXPECT_FALSE(m.isMuted());
    settle();
    // After the replies the three values are those from before the calls, not fixed defaults:
    // muted and archived are both true again.
    EXPECT_EQ(m.isPinned(), pinned);
    EXPECT_TRUE(m.isMuted());
    EXPECT_TRUE(m.isArchived());
    // Three refusals give two toasts, in the order of the calls. The pin notice is finished text
    // chosen by the reason, while the mute one is recorded as a bare text key.
    EXPECT_EQ(
        prompts.toasts,
        (QStringList{AppStrings::t("chatInfoPinLimitReachedError"), QStringLiteral("topicPostContentActionFailed")}));
    EXPECT_EQ(at(sent("setChatNotificationSettings").last().request, {"notification_settings", "mute_for"}).toInt(), 0);
}

// Follows the stored time through an accepted value, the same value again, a refusal and two chats
// without the right. The times are in seconds: 86400 is a day and 604800 a week.
TEST_F(ChatInfoTest, AutoDeleteNeedsTheRightAndGoesBackWhenRefused)
{
    // A private chat: sent, also for the value it has.
    ChatInfoViewModel &m = loadInfo(world::kDanaChat);
    m.setAutoDeleteTime(86400);
    EXPECT_EQ(m.autoDeleteTime(), 86400);
    settle();
    // Setting the current value again is not dropped as a non-change, which the count of two
    // requests below shows.
    m.setAutoDeleteTime(86400);
    settle();
    const QList<FakeTdRequest> asks = sent("setChatMessageAutoDeleteTime");
    ASSERT_EQ(asks.size(), 2);
    EXPECT_EQ(asks.last().request.value("message_auto_delete_time").toInt(), 86400);
    EXPECT_EQ(m.autoDeleteTime(), 86400);

    fake.answer("setChatMessageAutoDeleteTime", tdError(400, "CHAT_ADMIN_REQUIRED"));
    m.setAutoDeleteTime(604800);
    EXPECT_EQ(m.autoDeleteTime(), 604800);
    settle();
    // Goes back to the last accepted value, the day set above, and not to 0.
    EXPECT_EQ(m.autoDeleteTime(), 86400);
    EXPECT_EQ(prompts.toasts, QStringList{"topicPostContentActionFailed"});

    // Without the right nothing is sent: a secret chat, a group's plain member.
    for (qint64 chatId : {world::kDanaSecretChat, world::kHikersChat}) {
        ChatInfoViewModel &other = loadInfo(chatId);
        other.setAutoDeleteTime(86400);
        settle();
        EXPECT_EQ(other.autoDeleteTime(), 0);
    }
    // Two accepted requests and one refused make three, so the two chats in the loop added none.
    EXPECT_EQ(sent("setChatMessageAutoDeleteTime").size(), 3);
}

// The notice functions are static and need no client. Two different wordings of the pin limit lead
// to the same text, other reasons are trimmed and set into a sentence, and an empty reason gives
// the plain failure text.
TEST(ChatInfoTexts, PinRefusalsReadAsTheirReason)
{
    const struct {
        QString reason;
        QString notice;
    } cases[] = {
        {"Too many pinned chats", AppStrings::t("chatInfoPinLimitReachedError")},
        {"PINNED_DIALOGS_TOO_MUCH", AppStrings::t("chatInfoPinLimitReachedError")},
        {"  Chat not found ", AppStrings::t("chatInfoPinFailedWithReason", {{"value1", "Chat not found"}})},
        {"", AppStrings::t("chatInfoPinFailed")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChatInfoViewModel::pinErrorNotice(c.reason), c.notice) << c.reason.toStdString();
    // Other actions put the trimmed reason after a colon. A reason made of spaces counts as none,
    // so no colon is left hanging.
    EXPECT_EQ(ChatInfoViewModel::actionErrorNotice(" CHANNEL_PRIVATE "),
              AppStrings::t("topicPostContentActionFailed") + ": CHANNEL_PRIVATE");
    EXPECT_EQ(ChatInfoViewModel::actionErrorNotice(" "), AppStrings::t("topicPostContentActionFailed"));
}

// With 5 columns the grid has 15 places, three rows of five. The right to invite takes one and the
// right to restrict another, so the member tiles go from 15 to 14 to 13.
TEST(ChatInfoGrid, ColumnsAndTilesFollowTheWidthAndRights)
{
    EXPECT_EQ(ChatInfoViewModel::gridColumns(350), 5);
    // A width well below 350 still gives five columns.
    EXPECT_EQ(ChatInfoViewModel::gridColumns(200), 5);
    EXPECT_EQ(ChatInfoViewModel::gridColumns(1000), 12);
    EXPECT_EQ(ChatInfoViewModel::gridColumns(489), 6);
    const struct {
        bool invite;
        bool restrict;
        int tiles;
    } cases[] = {{false, false, 15}, {true, false, 14}, {true, true, 13}};
    for (const auto &c : cases) {
        ChatInfoViewModel::Rights r;
        r.canInviteUsers = c.invite;
        r.canRestrictMembers = c.restrict;
        EXPECT_EQ(ChatInfoViewModel::tileCountFor(5, r), c.tiles);
    }
}

// Turns a member status into the five flags, in the order invite, restrict, admin, change info,
// member. Creators have them all, administrators take theirs from the rights object, and members
// depend on the default permission to invite.
TEST(ChatInfoRights, StatusesGiveTheirRights)
{
    // The extra fields are taken by value, so the type goes into a copy. Without extras the object
    // holds its type alone, which is how the restricted outsider comes to lack is_member.
    auto status = [](const char *type, QJsonObject more = {}) {
        more.insert("@type", QString::fromLatin1(type));
        return more;
    };
    // One right is off on purpose: the admin row must come out without change info, which shows
    // that the flags are read one by one and not assumed from the status.
    const QJsonObject someRights{{"@type", "chatAdministratorRights"},
                                 {"can_invite_users", true},
                                 {"can_restrict_members", true},
                                 {"can_change_info", false}};
    const struct {
        const char *name;
        QJsonObject status;
        // What the group lets its members do by default. It is false for the creator and the
        // admin, who may invite all the same, and true for the left and banned users, who still
        // get nothing.
        bool defaultCanInvite;
        Rights rights;
    } cases[] = {
        {"creator", status("chatMemberStatusCreator"), false, {true, true, true, true, true}},
        {"admin",
         status("chatMemberStatusAdministrator", {{"rights", someRights}}),
         false,
         {true, true, true, false, true}},
        {"member", status("chatMemberStatusMember"), true, {true, false, false, false, true}},
        {"restricted member",
         status("chatMemberStatusRestricted", {{"is_member", true}}),
         false,
         {false, false, false, false, true}},
        {"restricted outsider", status("chatMemberStatusRestricted"), true, {true, false, false, false, false}},
        {"left", status("chatMemberStatusLeft"), true, {}},
        {"banned", status("chatMemberStatusBanned"), true, {}},
        {"unknown", QJsonObject{}, true, {true, false, false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ChatInfoViewModel::rightsFor(c.status, c.defaultCanInvite) == c.rights);
    }
}

// Leaves twice on the same page, refused and then accepted, so the first attempt must not have
// changed anything that the second one needs.
TEST_F(ChatInfoTest, LeavingClosesThePageAndTellsTheConversation)
{
    // Called before the page acts, so that whatever the model tells the rest of the app lands in
    // localUpdates.
    watchLocalUpdates();
    int asked = 0;
    fake.respond("leaveChat", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        return ++asked == 1 ? tdError(400, "USER_NOT_PARTICIPANT") : ok();
    });
    ChatInfoViewModel &m = loadInfo(world::kHikersChat);
    QSignalSpy closed(&m, &ChatInfoViewModel::closeRequested);
    // Refused: a toast with the reason, the page stays.
    m.leaveChat();
    settle();
    EXPECT_EQ(prompts.toasts, QStringList{ChatInfoViewModel::actionErrorNotice("USER_NOT_PARTICIPANT")});
    // A refusal moves nothing: no close signal, still a member, and no word to the conversation.
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(m.isMember());
    EXPECT_TRUE(localUpdates.isEmpty());

    // No question first.
    m.leaveChat();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_FALSE(m.isMember());
    ASSERT_FALSE(localUpdates.isEmpty());
    // Compares the whole object, so the conversation can tell from the id which chat was left.
    // Just the first update is looked at, and others may follow it.
    EXPECT_EQ(localUpdates.first(), (QJsonObject{{"@type", "veskChatLeft"}, {"chat_id", world::kHikersChat}}));
}

// Goes through declining, accepting and being refused on one page. Questions, updates and close
// signals add up over the test, so the later counts include the earlier rounds.
TEST_F(ChatInfoTest, ClearingAsksTwiceAndADeclineSendsNothing)
{
    watchLocalUpdates();
    ChatInfoViewModel &m = loadInfo(world::kDanaChat);
    QSignalSpy closed(&m, &ChatInfoViewModel::closeRequested);
    // The answers are given in the order of the questions: the first round declines at once, the
    // second agrees and then declines the repeat.
    for (const QList<bool> &answers : {QList<bool>{false}, QList<bool>{true, false}}) {
        prompts.answers = answers;
        m.clearHistory();
        settle();
    }
    EXPECT_TRUE(sent("deleteChatHistory").isEmpty());
    // One question from the first round and two from the second. A decline at the first question
    // must keep the second from being asked.
    EXPECT_EQ(prompts.questions,
              (QStringList{"chatInfoClearHistoryQuestion", "chatInfoClearHistoryQuestion", "chatInfoConfirmAgain"}));
    EXPECT_TRUE(prompts.allDestructive);

    prompts.answers = {true, true};
    m.clearHistory();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    const QJsonObject ask = sent("deleteChatHistory").last().request;
    // Reading both flags with a default of true makes a missing one fail. They must be sent as
    // false, so that the chat stays in the list and the other side keeps its messages.
    EXPECT_FALSE(ask.value("remove_from_chat_list").toBool(true));
    EXPECT_FALSE(ask.value("revoke").toBool(true));
    ASSERT_EQ(localUpdates.size(), 1);
    EXPECT_EQ(localUpdates.first().value("@type").toString(), "veskChatHistoryCleared");

    fake.answer("deleteChatHistory", tdError(400, "Chat not found"));
    prompts.answers = {true, true};
    m.clearHistory();
    settle();
    EXPECT_EQ(prompts.toasts, QStringList{ChatInfoViewModel::actionErrorNotice("Chat not found")});
    // Both counts are still those of the successful round: a refused clearing neither closes the
    // page nor announces anything.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(localUpdates.size(), 1);
}

// Deletion goes through a chain: deleteChat, then the history for both sides, then closing the
// secret chat, then a local removal from the main list and the signal to return. Each later step
// here depends on the one before it having gone as planned.
TEST_F(ChatInfoTest, DeletingASecretChatFallsBackAndReturnsToTheFirstPage)
{
    watchLocalUpdates();
    // deleteChat refused, the history for both sides removed: the chat is closed and dropped.
    fake.answer("deleteChat", tdError(400, "Chat can't be deleted"));
    ChatInfoViewModel &m = loadInfo(world::kDanaSecretChat);
    QSignalSpy root(&m, &ChatInfoViewModel::rootRequested);
    prompts.answers = {false};
    m.deleteSecretChat();
    settle();
    EXPECT_TRUE(sent("deleteChat").isEmpty());
    // The one queued decline was used up by the call above, and this one goes ahead without a new
    // answer being set.
    m.deleteSecretChat();
    ASSERT_TRUE(waitUntil([&] { return root.count() == 1; }));
    // The anchors match whole type names and leave unrelated requests out, so what is compared is
    // the order of these three calls.
    EXPECT_EQ(typesOf(fake.requests()).filter(QRegularExpression("^(deleteChat|deleteChatHistory|closeSecretChat)$")),
              (QStringList{"deleteChat", "deleteChatHistory", "closeSecretChat"}));
    // Unlike clearing the history of a private chat, which sends revoke as false, this removes the
    // messages for the other side too.
    EXPECT_TRUE(sent("deleteChatHistory").first().request.value("revoke").toBool());
    // The secret chat has an id of its own, different from the chat id used in the other requests.
    EXPECT_EQ(sent("closeSecretChat").first().request.value("secret_chat_id").toInt(), world::kDanaSecretChatId);
    ASSERT_EQ(localUpdates.size(), 1);
    // Has the same form as TDLib's own update, so whatever listens for a chat leaving the main
    // list can handle it without a special case.
    EXPECT_EQ(localUpdates.first(),
              (QJsonObject{{"@type", "updateChatRemovedFromList"},
                           {"chat_id", world::kDanaSecretChat},
                           {"chat_list", QJsonObject{{"@type", "chatListMain"}}}}));

    // Every way refused: the last reason shows, nothing is closed or dropped.
    fake.answer("deleteChatHistory", tdError(400, "PEER_ID_INVALID"));
    m.deleteSecretChat();
    settle();
    // One request from the successful round and two from this one: when the history is refused, it
    // is asked for a second time before the model gives up.
    EXPECT_EQ(sent("deleteChatHistory").size(), 3);
    EXPECT_EQ(sent("closeSecretChat").size(), 1);
    // The toast carries the bare reason of the last refusal; the one that deleteChat gave earlier
    // does not appear.
    EXPECT_EQ(prompts.toasts, QStringList{"PEER_ID_INVALID"});
    EXPECT_EQ(root.count(), 1);
    EXPECT_EQ(localUpdates.size(), 1);
    // A failed chain must release the busy state too, or the page would stay blocked.
    EXPECT_FALSE(m.busy());
}

// Takes one open page from administrator to member, creator and banned through pushed updates,
// without loading it again. The rights have to follow the supergroup record in the session.
TEST_F(ChatInfoTest, RightsFollowTheUserWhileThePageIsOpen)
{
    ChatInfoViewModel &m = loadInfo(world::kDesignChat);
    ASSERT_TRUE(m.isAdmin());
    ASSERT_TRUE(m.canChangeInfo());
    QSignalSpy rights(&m, &ChatInfoViewModel::rightsChanged);
    // A copy of the session's record. Changing its status leaves the session alone until the
    // update is pushed, and the other fields stay as they were.
    QJsonObject group = AccountSession::of(*client).supergroups().find(world::kDesignSupergroupId)->object;
    auto pushStatus = [&](const QJsonObject &status) {
        group.insert("status", status);
        push({{"@type", "updateSupergroup"}, {"supergroup", group}});
        settle();
    };
    // Demoted: a member who may still invite by the default permissions.
    pushStatus(QJsonObject{{"@type", "chatMemberStatusMember"}, {"member_until_date", 0}});
    EXPECT_FALSE(m.isAdmin());
    EXPECT_FALSE(m.canChangeInfo());
    EXPECT_TRUE(m.isMember());
    // At least one signal is required; how many an update causes is left open.
    EXPECT_GE(rights.count(), 1);
    m.setAutoDeleteTime(86400);
    // No settle() is needed: with the right, the new time would show at once, before any reply, so
    // an unchanged 0 already means that the call was turned away.
    EXPECT_EQ(m.autoDeleteTime(), 0);
    // Promoted with every right.
    pushStatus(QJsonObject{{"@type", "chatMemberStatusCreator"}, {"is_anonymous", false}, {"is_member", true}});
    EXPECT_TRUE(m.canRestrictMembers());
    // A creator has both the invite and the restrict places, so 15 places less two leave 13 for
    // members.
    EXPECT_EQ(m.memberTileCount(5), 13);
    // Removed: nothing is left to leave.
    pushStatus(QJsonObject{{"@type", "chatMemberStatusBanned"}, {"banned_until_date", 0}});
    EXPECT_FALSE(m.isMember());
    // The group's default permission would let a member invite, but it no longer counts once the
    // user is banned.
    EXPECT_FALSE(m.canInviteUsers());
    // The chat's switches follow other devices too.
    fake.world().pushArchived(world::kDesignChat, true);
    settle();
    EXPECT_TRUE(m.isArchived());
}
