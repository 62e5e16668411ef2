// The members list and adding members over the scripted world: what each kind of chat lists,
// roles, badges and order, paging of a large channel, the search, removal and its refusal,
// rights that change while the page is open, and the requests that add picked contacts.
#include "chat_info_fixture.h"

#include "chat/info/add_members_view_model.h"
#include "chat/info/chat_members_view_model.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "tdlib/account_session.h"

namespace {

// The extras in `more` are copied first and the standard keys inserted over them, so an extra can
// add a `tag` or `custom_title` but cannot replace the type, the member id or the status passed
// in.
QJsonObject member(qint64 userId, const QJsonObject &status, const QJsonObject &more = {})
{
    QJsonObject m = more;
    m.insert("@type", "chatMember");
    m.insert("member_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", userId}});
    m.insert("inviter_user_id", 0);
    m.insert("joined_chat_date", 1700000000);
    m.insert("status", status);
    return m;
}

// As in member(), the fixed key goes in last: `@type` always comes from the argument, even if
// `more` holds one.
QJsonObject status(const char *type, const QJsonObject &more = {})
{
    QJsonObject s = more;
    s.insert("@type", QString::fromLatin1(type));
    return s;
}

// Must stay below status(), which builds it. The tests put this one object into many rows, so it
// holds nothing that belongs to a single user.
const QJsonObject kMember = status("chatMemberStatusMember", {{"member_until_date", 0}});

} // namespace

// The fixture owns at most one members page and one adder at a time. Tests work on references that
// loadMembers() and makeAdder() hand out, and each such reference is good only until the same
// function is called again.
class ChatMembersTest : public ChatInfoTest {
protected:
    // The tester goes before the list it watches. Both view models go before the base class tears
    // down, since they were built from its raw client pointer and the address of its prompts.
    void TearDown() override
    {
        listTester.reset();
        members.reset();
        adder.reset();
        ChatInfoTest::TearDown();
    }

    // Returns a reference to the fixture's single page, not to a new object per call. A second
    // call destroys the first page, so in a test that loads several chats each reference must be
    // finished with before the next load.
    ChatMembersViewModel &loadMembers(qint64 chatId)
    {
        // The assignment below destroys the previous page and its list, so the tester attached to
        // that list has to be gone by then.
        listTester.reset();
        members = std::make_unique<ChatMembersViewModel>(client.get(), chatId);
        members->setPrompts(&prompts);
        // Attached before load(), so the row changes made by the first page are checked as well.
        // In Fatal mode a breach of the item model's contract aborts the run instead of only
        // failing one check.
        listTester = std::make_unique<QAbstractItemModelTester>(members->members(),
                                                                QAbstractItemModelTester::FailureReportingMode::Fatal);
        members->load();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns something. If the wait fails, the test still goes on,
        // with a list that may be incomplete.
        EXPECT_TRUE(waitUntil([&] { return !members->loading(); }));
        settle();
        return *members;
    }

    // Names come out in list order, so comparing the result checks the sorting as well as who is
    // listed.
    QStringList names() const
    {
        QStringList list;
        for (const GroupMember &m : members->members()->members())
            list << m.name;
        return list;
    }

    // Users the world does not know, answered by getUser: "User <id>".
    void answerUsers(QSet<qint64> failing = {})
    {
        // Three outcomes in this order: an id in `failing` gets an error, a user of the world gets
        // its own object, and the rest get a made-up user. `failing` is captured by value because
        // the handler runs long after this function's parameter is gone.
        fake.respond("getUser", [this, failing](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const qint64 id = r.value("user_id").toInteger();
            if (failing.contains(id))
                return tdError(400, "User not found");
            if (QJsonObject known = fake.world().user(id); !known.isEmpty())
                return known;
            // Ivy's object serves as a template, so the made-up user has the other fields of a
            // real one. Only the id and the two name parts differ: id 500001 becomes "User
            // 500001".
            QJsonObject user = fake.world().user(world::kIvy);
            user.insert("id", id);
            user.insert("first_name", QStringLiteral("User"));
            user.insert("last_name", QString::number(id));
            return user;
        });
    }

    // Returns with the contacts already loaded, because the ticks and contactId() depend on them.
    // A second call destroys the earlier adder and its picker.
    AddMembersViewModel &makeAdder(qint64 chatId)
    {
        adder = std::make_unique<AddMembersViewModel>(client.get(), chatId);
        adder->setPrompts(&prompts);
        adder->picker()->load();
        EXPECT_TRUE(waitUntil([&] { return !adder->picker()->loading(); }));
        return *adder;
    }

    // Searches the current adder's picker, so makeAdder() has to come first. An unknown name is
    // recorded as a failure without stopping the test, and the 0 returned matches no contact the
    // test wants.
    qint64 contactId(const QString &name) const
    {
        for (const Contact &c : adder->picker()->contacts())
            if (c.name == name)
                return c.userId;
        ADD_FAILURE() << "no contact " << name.toStdString();
        return 0;
    }

    std::unique_ptr<ChatMembersViewModel> members;
    // Declared after `members`, so the reverse order of destruction also drops the tester before
    // its list.
    std::unique_ptr<QAbstractItemModelTester> listTester;
    std::unique_ptr<AddMembersViewModel> adder;
};

TEST_F(ChatMembersTest, EachKindOfChatListsItsMembers)
{
    // A private chat asks nothing beyond the chat and shows the language pack's title.
    ChatMembersViewModel &dana = loadMembers(world::kDanaChat);
    EXPECT_EQ(dana.members()->rowCount(), 0);
    EXPECT_EQ(dana.title(), telegramText("chatInfoGroupMembers"));
    // The private chat is loaded first because these checks want no such request in the log at
    // all, and the supergroup load further down sends one.
    EXPECT_TRUE(sent("getSupergroupMembers").isEmpty());
    EXPECT_TRUE(sent("getBasicGroupFullInfo").isEmpty());

    // A basic group: all its members, the count from the list.
    ChatMembersViewModel &family = loadMembers(world::kFamilyChat);
    EXPECT_EQ(names(), (QStringList{"Alex Morgan", "Kim Novak", "Leo Park"}));
    EXPECT_EQ(family.memberCount(), 3);
    EXPECT_EQ(family.title(), AppStrings::t("chatMembersTitleWithCount", {{"value1", "3"}}));
    EXPECT_EQ(family.members()->members().first().role, MemberRole::owner);

    // A supergroup: one page of recent members, the count from TDLib; the admin first.
    ChatMembersViewModel &design = loadMembers(world::kDesignChat);
    // Alex comes first by role as well as by name. The others are plain alphabetical order.
    EXPECT_EQ(names(), (QStringList{"Alex Morgan", "Eli Brooks", "Ivy Chen", "Jon Reyes", "Kim Novak", "Leo Park"}));
    EXPECT_EQ(design.members()->members().first().role, MemberRole::admin);
    // Six rows but a count of 12, so the count cannot be the number of rows shown.
    EXPECT_EQ(design.memberCount(), 12);
    const QJsonObject ask = sent("getSupergroupMembers").last().request;
    EXPECT_EQ(at(ask, {"filter", "@type"}).toString(), "supergroupMembersFilterRecent");
    EXPECT_EQ(ask.value("offset").toInt(), 0);
    EXPECT_EQ(ask.value("limit").toInt(), 200);

    // A channel lists its members to admins only: nothing, and the page leaves loading.
    ChatMembersViewModel &news = loadMembers(world::kNewsChat);
    EXPECT_EQ(news.members()->rowCount(), 0);
    EXPECT_FALSE(news.loading());
}

TEST_F(ChatMembersTest, RowsCarryRolesAndBadgesInTheirOrder)
{
    // User 500004 is a normal member in the list below, but its lookup fails, so there is no name
    // to show for it.
    answerUsers({500004});
    // The entries arrive in neither role nor name order, so the order checked below can only come
    // from sorting. The list also holds a chat as a member, which has no user id.
    QJsonArray list{
        member(500001, kMember),
        member(500002, status("chatMemberStatusAdministrator", {{"custom_title", ""}}), {{"tag", "Mod"}}),
        member(500003, status("chatMemberStatusCreator"), {{"tag", "  Founder  "}}),
        member(500004, kMember),
        QJsonObject{{"@type", "chatMember"},
                    {"member_id", QJsonObject{{"@type", "messageSenderChat"}, {"chat_id", world::kNewsChat}}},
                    {"status", kMember}},
        member(world::kKim, kMember, {{"tag", "Cook"}}),
        member(500005, status("chatMemberStatusAdministrator")),
    };
    // The answer has no `total_count`, which is what makes the page fall back to counting. It
    // counts the seven entries received, not the five that become rows.
    fake.answer("getSupergroupMembers", QJsonObject{{"@type", "chatMembers"}, {"members", list}});
    ChatMembersViewModel &m = loadMembers(world::kRustChat);
    // No count from TDLib: the members received.
    EXPECT_EQ(m.memberCount(), 7);
    const QList<GroupMember> rows = m.members()->members();
    QList<qint64> ids;
    for (const GroupMember &r : rows)
        ids << r.userId;
    // Owner, admins by name, members by name; the chat and the unknown user left out.
    EXPECT_EQ(ids, (QList<qint64>{500003, 500002, 500005, world::kKim, 500001}));
    // The tag arrives as "  Founder  " and the spaces around it are cut off.
    EXPECT_EQ(rows.at(0).customTitle, QString("Founder"));
    // User 500002 does have the tag "Mod", but the empty `custom_title` in its status is found
    // first and ends the search, so no badge is shown.
    EXPECT_EQ(rows.at(1).customTitle, std::nullopt);
    EXPECT_EQ(rows.at(3).customTitle, QString("Cook"));
    const QModelIndex owner = m.members()->index(0);
    // MemberRoleKind::Owner.
    EXPECT_EQ(m.members()->data(owner, ChatMembersList::RoleRole).toInt(), 0);
    EXPECT_FALSE(m.members()->data(owner, ChatMembersList::RemovableRole).toBool());
}

// A plain TEST without the fixture: both functions are static and need no client or chat. The
// cases put the status's custom title before the member's own one and the tag, the member's custom
// title before the tag, and the status's title before the member's.
TEST(ChatMembersTexts, BadgesTakeTheFirstTextThere)
{
    const struct {
        const char *name;
        QJsonObject member;
        QJsonObject status;
        std::optional<QString> title;
    } cases[] = {
        {"nothing", {}, {}, std::nullopt},
        {"status custom title first", {{"tag", "Tag"}}, {{"custom_title", "Boss"}}, QString("Boss")},
        {"an empty first text stops the search", {{"tag", "Tag"}}, {{"custom_title", ""}}, std::nullopt},
        {"member custom title", {{"custom_title", "Own"}, {"tag", "Tag"}}, {}, QString("Own")},
        {"tag, trimmed", {{"tag", "  Cook "}}, {}, QString("Cook")},
        {"status title", {{"title", "Member title"}}, {{"title", "Status title"}}, QString("Status title")},
        {"member title", {{"title", "Member title"}}, {}, QString("Member title")},
        {"blank only", {{"tag", "   "}}, {}, std::nullopt},
        {"not a text", {{"tag", 5}}, {{"custom_title", true}}, std::nullopt},
    };
    // All cases share this one check, so the case name is streamed in to tell which of them
    // failed.
    for (const auto &c : cases)
        EXPECT_EQ(ChatMembersViewModel::memberTitle(c.member, c.status), c.title) << c.name;
    // Only the start and the end of the question are compared, which leaves open how the
    // confirmation and the ban note are joined.
    EXPECT_TRUE(ChatMembersViewModel::removeQuestion("Kim").startsWith(
        AppStrings::t("chatMembersRemoveMemberConfirmation", {{"value1", "Kim"}})));
    EXPECT_TRUE(ChatMembersViewModel::removeQuestion("Kim").endsWith(AppStrings::t("chatMembersRemoveBanNote")));
}

TEST_F(ChatMembersTest, ALargeChannelIsReadPageByPage)
{
    // 200,000 members: each page is asked for as the list reaches its end, never more.
    answerUsers();
    // Each page is built from the offset and limit asked for, so it is always full. Offset 200
    // with limit 200 gives the ids 700200 to 700399.
    fake.respond("getSupergroupMembers", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        QJsonArray page;
        const int offset = r.value("offset").toInt();
        for (int i = offset; i < offset + r.value("limit").toInt(); ++i)
            page.append(member(700000 + i, kMember));
        return QJsonObject{{"@type", "chatMembers"}, {"total_count", 200000}, {"members", page}};
    });
    ChatMembersViewModel &m = loadMembers(world::kPhotoChannelChat);
    EXPECT_EQ(m.memberCount(), 200000);
    EXPECT_EQ(m.members()->rowCount(), 200);
    // A view calls canFetchMore() and fetchMore() as it scrolls to the end. Here the test takes
    // the view's part.
    ASSERT_TRUE(m.members()->canFetchMore({}));
    m.members()->fetchMore({});
    // While a page is read no other is asked for.
    EXPECT_FALSE(m.members()->canFetchMore({}));
    // This call must be dropped, since the page asked for just above is still being read. The
    // total of two requests checked below shows that it was.
    m.members()->fetchMore({});
    ASSERT_TRUE(waitUntil([&] { return m.members()->rowCount() == 400; }));
    settle();
    const QList<FakeTdRequest> pages = sent("getSupergroupMembers");
    ASSERT_EQ(pages.size(), 2);
    // The next offset is the 200 entries already read, so the second page neither repeats nor
    // skips a member.
    EXPECT_EQ(pages.last().request.value("offset").toInt(), 200);
    // Later pages follow the earlier ones.
    EXPECT_EQ(m.members()->members().at(200).userId, 700200);
    EXPECT_EQ(m.memberCount(), 200000);
    // At most one lookup for each of the 400 rows: a later page must not ask again for the users
    // of the first.
    EXPECT_LE(sent("getUser").size(), 400);
}

TEST_F(ChatMembersTest, RemovingAsksAndBansAndARefusalKeepsTheRow)
{
    // The family group has three members, Alex, Kim and Leo, and the counts below are traced from
    // there: 3 at first, 2 once Leo is gone, and still 2 after the refusal for Kim.
    ChatMembersViewModel &m = loadMembers(world::kFamilyChat);
    ASSERT_TRUE(m.canRemove());
    // The owner (the user here) is never offered.
    m.removeMember(world::kMe);
    settle();
    EXPECT_TRUE(prompts.questions.isEmpty());

    // Declined: nothing sent.
    prompts.answers = {false};
    m.removeMember(world::kLeo);
    settle();
    EXPECT_EQ(prompts.questions, QStringList{"chatMembersRemoveMemberTitle"});
    EXPECT_TRUE(sent("setChatMemberStatus").isEmpty());

    // Confirmed: banned for good, the row and one of the count gone.
    m.removeMember(world::kLeo);
    // No answer is scripted for this second question, and the prompts then accept: the single
    // `false` above was used up by the first one. The wait is on the row because it goes only
    // after the request has been answered.
    ASSERT_TRUE(waitUntil([&] { return !m.members()->contains(world::kLeo); }));
    const QJsonObject ban = sent("setChatMemberStatus").last().request;
    EXPECT_EQ(ban.value("chat_id").toInteger(), world::kFamilyChat);
    EXPECT_EQ(at(ban, {"member_id", "user_id"}).toInteger(), world::kLeo);
    EXPECT_EQ(at(ban, {"status", "@type"}).toString(), "chatMemberStatusBanned");
    EXPECT_EQ(at(ban, {"status", "banned_until_date"}).toInt(), 0);
    EXPECT_EQ(m.memberCount(), 2);
    EXPECT_TRUE(prompts.allDestructive);

    // Refused: the toast, the row stays.
    fake.answer("setChatMemberStatus", tdError(400, "CHAT_ADMIN_REQUIRED"));
    // The refusal is scripted only after Leo's removal is complete, so it meets Kim's request
    // alone.
    m.removeMember(world::kKim);
    settle();
    EXPECT_EQ(prompts.toasts, QStringList{"chatMembersRemoveFailedPermission"});
    EXPECT_TRUE(m.members()->contains(world::kKim));
    // Row and count change together, so a refused removal must leave both alone.
    EXPECT_EQ(m.memberCount(), 2);
}

// The right is read again on every change: the same open page goes from no right, to owner, to
// banned, without being reloaded.
TEST_F(ChatMembersTest, TheRightToRemoveFollowsTheUserWhileThePageIsOpen)
{
    // An admin without the right to restrict members is offered no removal.
    ChatMembersViewModel &m = loadMembers(world::kDesignChat);
    EXPECT_FALSE(m.canRemove());
    m.removeMember(world::kEli);
    settle();
    EXPECT_TRUE(prompts.questions.isEmpty());

    // Starts from the group as the session holds it, because an updateSupergroup carries the whole
    // object. Only `status` is replaced, so the rest of the group stays as it was.
    QJsonObject group = AccountSession::of(*client).supergroups().find(world::kDesignSupergroupId)->object;
    // `group` is captured by reference and reused, so each push builds on the one before. settle()
    // lets the update reach the page before the next check.
    auto pushStatus = [&](const QJsonObject &s) {
        group.insert("status", s);
        push({{"@type", "updateSupergroup"}, {"supergroup", group}});
        settle();
    };
    // Promoted: removal is offered, but never for the user's own row.
    fake.answer("setChatMemberStatus", QJsonObject{{"@type", "ok"}});
    pushStatus(status("chatMemberStatusCreator", {{"is_anonymous", false}, {"is_member", true}}));
    EXPECT_TRUE(m.canRemove());
    // Rows are in the order checked for this chat in the first test: the user, Alex Morgan, at 0
    // and Eli Brooks at 1.
    const QModelIndex eli = m.members()->index(1);
    EXPECT_TRUE(m.members()->data(eli, ChatMembersList::RemovableRole).toBool());
    EXPECT_FALSE(m.members()->data(m.members()->index(0), ChatMembersList::RemovableRole).toBool());
    m.removeMember(world::kEli);
    ASSERT_TRUE(waitUntil([&] { return !m.members()->contains(world::kEli); }));
    // Removed from the group: nothing more is offered.
    pushStatus(status("chatMemberStatusBanned", {{"banned_until_date", 0}}));
    EXPECT_FALSE(m.canRemove());
    // With Eli's row gone, index 1 is now Ivy Chen, an ordinary member who could have been removed
    // a moment ago.
    EXPECT_FALSE(m.members()->data(m.members()->index(1), ChatMembersList::RemovableRole).toBool());
    m.removeMember(world::kIvy);
    settle();
    // The one question is Eli's. The attempts before the promotion and after the ban returned
    // without asking.
    EXPECT_EQ(prompts.questions.size(), 1);
}

TEST_F(ChatMembersTest, SearchFiltersABasicGroupAndAsksTDLibInASupergroup)
{
    ChatMembersViewModel &hikers = loadMembers(world::kHikersChat);
    // The basic group's whole member list is at hand, so the filter works at once, with no request
    // and no delay. "KI" finds "Kim Novak", so case does not matter.
    hikers.setQuery("KI");
    EXPECT_EQ(names(), QStringList{"Kim Novak"});
    hikers.setQuery("");
    EXPECT_EQ(names().size(), 5);

    // Set before the supergroup's page is made, so that the search delay passes by advance() and
    // not in real time.
    Clock::setShared(&ManualClock::instance());
    ChatMembersViewModel &rust = loadMembers(world::kRustChat);
    ASSERT_EQ(rust.members()->rowCount(), 24);
    // Typing: one search once it pauses, with the last text.
    rust.setQuery("i");
    rust.setQuery("iv");
    ManualClock::instance().advance(ChatMembersViewModel::kSearchDelay);
    // The load itself sent the first request, so a total of two leaves room for one search only:
    // "i" was replaced by "iv" before the delay ran out.
    ASSERT_TRUE(waitUntil([&] { return sent("getSupergroupMembers").size() == 2; }));
    settle();
    const QJsonObject search = sent("getSupergroupMembers").last().request;
    EXPECT_EQ(search.value("filter").toObject(),
              (QJsonObject{{"@type", "supergroupMembersFilterSearch"}, {"query", "iv"}}));
    EXPECT_EQ(names(), QStringList{"Ivy Chen"});
    // The count still describes the whole group, not the single match on screen.
    EXPECT_EQ(rust.memberCount(), 1520);
    // Cleared: the recent members again.
    rust.setQuery("");
    // Clearing the text waits out the same delay as typing, so without this step the 24 recent
    // members would not return.
    ManualClock::instance().advance(ChatMembersViewModel::kSearchDelay);
    ASSERT_TRUE(waitUntil([&] { return rust.members()->rowCount() == 24; }));
}

// In a supergroup all picked users go into one addChatMembers request. The basic group test at the
// end shows the other path, with one request per user.
TEST_F(ChatMembersTest, AddingSendsOneRequestAndClosesTheFirstTime)
{
    AddMembersViewModel &a = makeAdder(world::kDesignChat);
    QSignalSpy closed(&a, &AddMembersViewModel::closeRequested);
    // Ticked as Gus, Dana, Bea but expected in the request as Bea, Dana, Gus, so the order of
    // ticking has no effect.
    for (const char *name : {"Gus Ortiz", "Dana Cole", "Bea Moss"})
        a.picker()->toggle(contactId(name));
    a.picker()->submitPicked();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    const QList<FakeTdRequest> asks = sent("addChatMembers");
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks.first().request.value("chat_id").toInteger(), world::kDesignChat);
    // In the picker's order, by name.
    EXPECT_EQ(asks.first().request.value("user_ids").toArray(),
              (QJsonArray{contactId("Bea Moss"), world::kDana, world::kGus}));
    EXPECT_TRUE(prompts.toasts.isEmpty());
    // The members list now has them.
    loadMembers(world::kDesignChat);
    // The page was built anew and read its members again, so Dana's row comes from the answer and
    // not from something the adder left behind.
    EXPECT_TRUE(members->members()->contains(world::kDana));
}

TEST_F(ChatMembersTest, RefusedAddsToastAndKeepThePickerOpen)
{
    // A channel where the user is no admin refuses them all.
    AddMembersViewModel &news = makeAdder(world::kNewsChat);
    QSignalSpy closed(&news, &AddMembersViewModel::closeRequested);
    news.picker()->toggle(world::kDana);
    news.picker()->toggle(world::kGus);
    news.picker()->submitPicked();
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"addMembersInvitePermissionError"});
    EXPECT_EQ(closed.count(), 0);
    // Both ticks survive a full refusal, and the picker is unlocked again, so the user can change
    // the choice and retry.
    EXPECT_EQ(news.picker()->selectedCount(), 2);
    EXPECT_FALSE(news.picker()->submitting());

    // Some added, one not: only that one stays ticked.
    prompts.toasts.clear();
    // This is a regular answer and not an error: the request went through and names the users it
    // could not add. Dana is not among them, so she counts as added. The toasts are cleared first
    // because the wait below ends at the first toast, and an old one would end it at once.
    fake.answer("addChatMembers",
                QJsonObject{{"@type", "failedToAddMembers"},
                            {"failed_to_add_members",
                             QJsonArray{QJsonObject{{"@type", "failedToAddMember"},
                                                    {"user_id", world::kGus},
                                                    {"premium_would_allow_invite", false},
                                                    {"premium_required_to_send_messages", false}}}}});
    // This replaces the adder behind `news`, so that reference must not be used from here on.
    AddMembersViewModel &design = makeAdder(world::kDesignChat);
    QSignalSpy designClosed(&design, &AddMembersViewModel::closeRequested);
    design.picker()->toggle(world::kDana);
    design.picker()->toggle(world::kGus);
    design.picker()->submitPicked();
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(designClosed.count(), 0);
    // Two were picked and Gus alone failed, which leaves one tick. Submitting again would
    // therefore ask for him only, not for Dana a second time.
    EXPECT_EQ(design.picker()->picked().size(), 1);
    EXPECT_TRUE(design.picker()->isSelected(world::kGus));
}

TEST_F(ChatMembersTest, ABasicGroupAddsOneUserARequest)
{
    AddMembersViewModel &a = makeAdder(world::kFamilyChat);
    QSignalSpy closed(&a, &AddMembersViewModel::closeRequested);
    a.picker()->toggle(world::kDana);
    a.picker()->toggle(world::kEli);
    a.picker()->submitPicked();
    // The page closes once, after both users have been handled, and not once per request.
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_TRUE(sent("addChatMembers").isEmpty());
    const QList<FakeTdRequest> asks = sent("addChatMember");
    ASSERT_EQ(asks.size(), 2);
    // The requests follow the picker's order by name, Dana before Eli.
    EXPECT_EQ(asks.first().request.value("user_id").toInteger(), world::kDana);
    EXPECT_EQ(asks.last().request.value("user_id").toInteger(), world::kEli);
    // A limit of 0 means the newcomer is sent none of the group's earlier messages.
    EXPECT_EQ(asks.first().request.value("forward_limit").toInt(), 0);
}
