// The admin event log over the scripted world: the texts of actions and actors, one lookup
// per actor a few at a time, the kinds picked, and a refused read.
#include "chat_info_fixture.h"

#include "chat/info/admin_log_view_model.h"
#include "l10n/app_strings.h"

namespace {

// Builds one chatEvent whose actor field depends on the JSON type passed: an object goes into
// member_id, another non-null value into user_id, and a null value leaves both keys out. This lets
// one helper cover both shapes of actor and an event with none.
QJsonObject event(qint64 id, QJsonValue actor, const char *action, int date = 1700000000)
{
    QJsonObject e{{"@type", "chatEvent"}, {"id", id}, {"action", QJsonObject{{"@type", action}}}};
    // A date of 0 drops the key altogether, so the test of a dateless event reads a missing field
    // and not a stored zero.
    if (date)
        e.insert("date", date);
    if (actor.isObject())
        e.insert("member_id", actor);
    else if (!actor.isNull())
        e.insert("user_id", actor);
    return e;
}

QJsonObject senderUser(qint64 id) { return QJsonObject{{"@type", "messageSenderUser"}, {"user_id", id}}; }

} // namespace

TEST(AdminLogTexts, ActionsAndActorsReadAsTheCardsShowThem)
{
    EXPECT_EQ(AdminLogViewModel::actionText({{"@type", "chatEventMemberJoinedByRequest"}}),
              AppStrings::t("groupManagementLogApprovedJoinRequest"));
    EXPECT_EQ(AdminLogViewModel::actionText({{"@type", "chatEventForumTopicDeleted"}}),
              AppStrings::t("groupManagementLogDeletedTopic"));
    // An unknown action type and, below, an empty action both fall back to the generic text, so an
    // action the app has no text for still gets a readable card.
    EXPECT_EQ(AdminLogViewModel::actionText({{"@type", "chatEventSomethingNew"}}),
              AppStrings::t("groupManagementLogGenericAdminAction"));
    EXPECT_EQ(AdminLogViewModel::actionText({}), AppStrings::t("groupManagementLogGenericAdminAction"));

    // The name is built from whichever parts are filled: an empty part adds no stray space, the
    // editable username serves when there is no first or last name, and a user with none of these
    // gets a general label.
    const struct {
        QJsonObject user;
        QString name;
    } names[] = {
        {{{"first_name", "Ivy"}, {"last_name", ""}}, "Ivy"},
        {{{"first_name", ""}, {"last_name", "Stone"}}, "Stone"},
        {{{"first_name", "Ivy"}, {"last_name", "Stone"}}, "Ivy Stone"},
        {{{"usernames", QJsonObject{{"editable_username", "ivy"}}}}, "ivy"},
        {{}, AppStrings::t("topicChatUsers")},
    };
    for (const auto &c : names)
        EXPECT_EQ(AdminLogViewModel::userName(c.user), c.name);

    // The user id is read from either shape, member_id or user_id. A chat as sender gives 0,
    // meaning no user to look up, and its own id of -7 must not leak through.
    EXPECT_EQ(AdminLogViewModel::actorOf(event(1, senderUser(5), "x")), 5);
    EXPECT_EQ(AdminLogViewModel::actorOf(event(1, QJsonValue(qint64(6)), "x")), 6);
    EXPECT_EQ(AdminLogViewModel::actorOf(event(1, QJsonObject{{"@type", "messageSenderChat"}, {"chat_id", -7}}, "x")),
              0);

    // Every kind: no filters; fewer: each kind's fields.
    EXPECT_TRUE(AdminLogViewModel::filtersFor(AdminLogViewModel::allFilters()).isNull());
    // Clearing bit 0 turns off the message fields together, edits and pins among them, while joins
    // and forum changes stay on. Only the full mask gives null; any smaller one tested here gives
    // an object.
    const QJsonObject noMessages = AdminLogViewModel::filtersFor(AdminLogViewModel::allFilters() & ~1).toObject();
    EXPECT_EQ(noMessages.value("@type"), "chatEventLogFilters");
    EXPECT_FALSE(noMessages.value("message_edits").toBool());
    EXPECT_FALSE(noMessages.value("message_pins").toBool());
    EXPECT_TRUE(noMessages.value("member_joins").toBool());
    EXPECT_TRUE(noMessages.value("forum_changes").toBool());
    // The size counts the "@type" key too, so 16 means fifteen flags beside it.
    EXPECT_EQ(noMessages.size(), 16);
}

// Holds one log model and a fatal model tester on its event list, so a badly announced row change
// fails the test where it happens.
class AdminLogTest : public ChatInfoTest {
protected:
    // Returns once loading() is false. Actor names may still be on their way by then, so tests
    // wait for those separately.
    AdminLogViewModel &loadLog(qint64 chatId)
    {
        log = std::make_unique<AdminLogViewModel>(client.get(), chatId);
        tester = std::make_unique<QAbstractItemModelTester>(log->events(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Starts only after the tester is attached, so that the first filling of the list is
        // checked as well.
        log->load();
        EXPECT_TRUE(waitUntil([&] { return !log->loading(); }));
        return *log;
    }
    QString nameAt(int row) const
    {
        return log->events()->data(log->events()->index(row), AdminLogEvents::ActorNameRole).toString();
    }
    // The tester watches a model that the log owns, and the log was built on the client's raw
    // pointer, so they go in that order before the base fixture is torn down.
    void TearDown() override
    {
        tester.reset();
        log.reset();
        ChatInfoTest::TearDown();
    }
    std::unique_ptr<AdminLogViewModel> log;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Rows 0 to 9 belong to the stranger, row 10 to the unknown user, row 11 to the silent one, row 12
// to a chat, and row 13 has no actor or date.
TEST_F(AdminLogTest, CardsShowAtOnceAndEachActorIsLookedUpOnceAFewAtATime)
{
    // Ten events by one user TDLib has not sent, one by a user nobody knows, one by a user
    // whose lookup never answers, one by a chat and one without an actor.
    const qint64 stranger = 700001, unknown = 700002, silent = 700003;
    QJsonArray events;
    for (int i = 0; i < 10; ++i)
        events.append(event(100 + i, senderUser(stranger), "chatEventMessagePinned"));
    events.append(event(200, senderUser(unknown), "chatEventTitleChanged"));
    events.append(event(201, senderUser(silent), "chatEventMemberLeft"));
    events.append(event(202, QJsonObject{{"@type", "messageSenderChat"}, {"chat_id", world::kNewsChat}},
                        "chatEventPhotoChanged"));
    events.append(event(203, QJsonValue(), "chatEventVideoChatEnded", 0));
    fake.answer("getChatEventLog", QJsonObject{{"@type", "chatEvents"}, {"events", events}});
    // Returning nullopt leaves a request unanswered, which keeps the silent user's lookup pending
    // for the whole test. Other ids than the stranger's get an error.
    fake.respond("getUser", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        const qint64 id = r.value("user_id").toInteger();
        if (id == silent)
            return std::nullopt;
        if (id != stranger)
            return tdError(404, "User not found");
        // The reply is Ivy's full record under another id and name. The last name is blanked so
        // that the shown name is exactly "Quinn".
        QJsonObject user = fake.world().user(world::kIvy);
        user.insert("id", id);
        user.insert("first_name", "Quinn");
        user.insert("last_name", "");
        return user;
    });
    AdminLogViewModel &m = loadLog(world::kDesignChat);
    EXPECT_FALSE(m.noPermission());
    ASSERT_EQ(m.events()->rowCount(), 14);
    const QString admin = AppStrings::t("groupManagementLogAdmin");
    // Cards come before names, so both outcomes are polled: a found name on row 0, and on row 10
    // anything but the admin label that stands there until the lookup ends.
    ASSERT_TRUE(waitUntil([&] { return nameAt(0) == "Quinn"; }));
    ASSERT_TRUE(waitUntil([&] { return nameAt(10) != admin; }));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(nameAt(i), "Quinn");
    // A failed lookup shows the fallback name with the user's id in it, unlike a pending one,
    // which keeps the admin label.
    EXPECT_EQ(nameAt(10), AppStrings::t("chatUserFallbackName", {{"value1", QString::number(unknown)}}));
    EXPECT_EQ(nameAt(11), admin); // still asked
    EXPECT_EQ(nameAt(12), admin);
    EXPECT_EQ(nameAt(13), admin);
    EXPECT_EQ(m.events()->data(m.events()->index(13), AdminLogEvents::DateRole).toLongLong(), 0);
    EXPECT_EQ(m.events()->data(m.events()->index(10), AdminLogEvents::ActionRole).toString(),
              AppStrings::t("groupManagementLogChangedGroupName"));
    // Fourteen events need three lookups: one shared by the stranger's ten, one for the unknown
    // user and one for the silent user. The chat and the missing actor ask for nobody.
    EXPECT_EQ(sent("getUser").size(), 3);

    const QJsonObject request = sent("getChatEventLog").last().request;
    EXPECT_EQ(request.value("limit").toInt(), 50);
    EXPECT_TRUE(request.value("filters").isNull());
    EXPECT_EQ(request.value("chat_id").toInteger(), world::kDesignChat);

    // A refresh asks nobody again; the failed lookup stays failed.
    m.load();
    ASSERT_TRUE(waitUntil([&] { return !m.loading() && nameAt(0) == "Quinn"; }));
    // Gives a wrongly repeated lookup time to be sent before the count is checked again. The
    // silent user's request is still open and must not be doubled either.
    settle();
    EXPECT_EQ(sent("getUser").size(), 3);
}

TEST_F(AdminLogTest, PickedKindsNarrowTheReadAndARefusedReadSaysSo)
{
    // An answer without an events array counts as an empty log, which must stay distinct from a
    // refused read.
    fake.answer("getChatEventLog", QJsonObject{{"@type", "chatEvents"}});
    AdminLogViewModel &m = loadLog(world::kDesignChat);
    EXPECT_EQ(m.events()->rowCount(), 0);
    EXPECT_FALSE(m.noPermission());

    m.setFilter(1, false);
    // Changing a kind starts a read by itself. The request count is part of the wait because
    // loading() alone would also be false before that read has begun.
    ASSERT_TRUE(waitUntil([&] { return sent("getChatEventLog").size() == 2 && !m.loading(); }));
    const QJsonObject filters = sent("getChatEventLog").last().request.value("filters").toObject();
    EXPECT_FALSE(filters.value("member_joins").toBool());
    EXPECT_TRUE(filters.value("message_edits").toBool());
    // The last kind shown stays on.
    for (int i = 0; i < m.filterLabels().size(); ++i)
        m.setFilter(i, false);
    ASSERT_TRUE(waitUntil([&] { return !m.loading(); }));
    // Switching off every index in turn must not reach a mask of 0; the model refuses to drop the
    // last kind.
    EXPECT_NE(m.filterMask(), 0);

    // Replaces the earlier answer, so the next load on the same model is refused and has to raise
    // noPermission.
    fake.answer("getChatEventLog", tdError(400, "CHAT_ADMIN_REQUIRED"));
    m.load();
    ASSERT_TRUE(waitUntil([&] { return !m.loading(); }));
    EXPECT_TRUE(m.noPermission());
}
