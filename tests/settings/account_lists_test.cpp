/*
 * Checks the view models behind the sessions, blocked users, notification and auto-delete pages
 * against a scripted TDLib. Each fixture's SetUp registers the answers, a test makes a model and
 * calls load, and then waits for loading to end before it looks at rows, flags, sent requests and
 * toasts. Answers are looked up when a request arrives, so a test that wants another outcome
 * registers it before the call that sends the request. The changes tested come in two kinds:
 * terminating and unblocking wait for TDLib to agree, while switches and the auto-delete choice
 * show at once and go back on a refusal.
 */
#include "account_pages_fixture.h"

#include "settings/auto_delete_view_model.h"
#include "settings/blocked_users_view_model.h"
#include "settings/notification_settings_view_model.h"
#include "settings/sessions_view_model.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>

namespace {

// The id is written as a string because TDLib's JSON carries 64-bit integers that way.
QJsonObject session(qint64 id, bool current, const char *app, const char *device, const char *platform,
                    const char *location)
{
    return {{"@type", "session"},
            {"id", QString::number(id)},
            {"is_current", current},
            {"application_name", QString::fromLatin1(app)},
            {"device_model", QString::fromLatin1(device)},
            {"platform", QString::fromLatin1(platform)},
            {"location", QString::fromLatin1(location)}};
}

// An empty row or a missing key reads as an empty string, just like an empty value.
QString field(const QVariant &row, const char *key) { return row.toMap()[QString::fromLatin1(key)].toString(); }

} // namespace

// Starts with three sessions: 1 has all its parts, 2 is this device and has a name alone, and 3
// has a platform but no application name.
class SessionsTest : public AccountPagesTest {
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        answerSessions({session(1, false, "Desktop", "PC", "Linux", "Berlin"), session(2, true, "Vesk", "", "", ""),
                        session(3, false, "", "", "iOS", "")});
        fake.answer("terminateSession", tdOk());
        fake.answer("terminateAllOtherSessions", tdOk());
    }
    // Replaces the earlier answer, so a test can change the list between two loads; the model sees
    // it at the next load.
    void answerSessions(const QJsonArray &list)
    {
        fake.answer("getActiveSessions",
                    {{"@type", "sessions"}, {"sessions", list}, {"inactive_session_ttl_days", 180}});
    }
    // Returns once the first load has ended, whether it worked or failed, so callers still check
    // loadFailed. The wait uses EXPECT because ASSERT cannot be used in a function that returns a
    // value. The fixture keeps ownership of the model.
    SessionsViewModel *loaded()
    {
        auto *m = make<SessionsViewModel>();
        m->load();
        EXPECT_TRUE(waitUntil([&] { return !m->loading(); }));
        return m;
    }
};

TEST_F(SessionsTest, ListsThisDeviceApartAndTitlesRowsWithTheirParts)
{
    SessionsViewModel *m = loaded();
    EXPECT_EQ(field(m->current(), "title"), "Vesk");
    EXPECT_EQ(field(m->current(), "subtitle"), "");
    ASSERT_EQ(m->others().size(), 2);
    // Empty parts are left out of the subtitle together with their separators, so session 3 below
    // shows plain "iOS". Its missing application name is replaced by "App".
    EXPECT_EQ(field(m->others()[0], "subtitle"), "PC · Linux · Berlin");
    EXPECT_EQ(field(m->others()[1], "title"), "App");
    EXPECT_EQ(field(m->others()[1], "subtitle"), "iOS");

    answerSessions({session(4, false, "Web", "", "", "")});
    m->load();
    // The size is part of the condition because the former list had two rows; one row shows that
    // the new answer has arrived.
    ASSERT_TRUE(waitUntil([&] { return !m->loading() && m->others().size() == 1; }));
    EXPECT_TRUE(m->current().isEmpty()) << "no current device, no current section";
}

TEST_F(SessionsTest, TerminationsAskFirstAndChangeTheListOnlyAfterTdlibAgrees)
{
    SessionsViewModel *m = loaded();
    // The one scripted answer refuses the first question. The later questions in this test go
    // through.
    prompts.answers = {false};
    m->terminate("3");
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 1; }));
    EXPECT_EQ(prompts.messages.first(), "Terminate App?");
    EXPECT_EQ(count("terminateSession"), 0);
    // Session 2 is the current one, so the call is dropped before a question is asked.
    m->terminate("2");
    EXPECT_EQ(prompts.questions.size(), 1) << "this device has no terminate control";

    m->terminate("3");
    ASSERT_TRUE(waitUntil([&] { return m->others().size() == 1; }));
    EXPECT_EQ(sent("terminateSession").first()["session_id"].toString(), "3");

    // From here TDLib refuses. The row for session 1 must stay, since a row goes only after a
    // successful answer, and the toast carries TDLib's own code and message.
    fake.answer("terminateSession", tdError("SESSION_TOO_FRESH", 406));
    m->terminate("1");
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts.first(), "TDLib error 406: SESSION_TOO_FRESH");
    EXPECT_EQ(m->others().size(), 1);

    m->terminateAll();
    // The current session is kept apart from the others, so it outlives the emptied list.
    ASSERT_TRUE(waitUntil([&] { return m->others().isEmpty(); }));
    EXPECT_TRUE(prompts.allDestructive);
    EXPECT_EQ(count("terminateAllOtherSessions"), 1);
    EXPECT_EQ(field(m->current(), "title"), "Vesk");
}

TEST_F(SessionsTest, AFailedFirstReadOffersARetryAndALaterOneKeepsTheList)
{
    // Registered before loaded() runs, so the very first read is the one that fails.
    fake.answer("getActiveSessions", tdError("INTERNAL"));
    SessionsViewModel *m = loaded();
    EXPECT_TRUE(m->loadFailed());
    EXPECT_EQ(prompts.toasts, QStringList{"TDLib error 400: INTERNAL"});

    answerSessions({session(2, true, "Vesk", "", "", ""), session(5, false, "Tab", "", "", "")});
    m->load();
    ASSERT_TRUE(waitUntil([&] { return !m->loading() && !m->loadFailed(); }));
    // With no answer coming, the 50 ms limit is what ends this load. The model already holds a
    // list, so the timeout neither clears the rows nor sets loadFailed, which would replace the
    // page with a retry.
    fake.neverAnswer("getActiveSessions");
    m->setTimeLimit(std::chrono::milliseconds(50));
    m->load();
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    EXPECT_FALSE(m->loadFailed());
    EXPECT_EQ(m->others().size(), 1);
}

// Plays the server side of the block list: the list is served in slices, and an unblock really
// shortens it, so offsets shift for later reads just as they do for a live account.
class BlockedUsersTest : public AccountPagesTest {
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        // 150 users, then a blocked chat, in the main list; user 1007 cannot be read.
        for (int i = 0; i < 150; ++i)
            blocked << 1000 + i;
        fake.respond("getBlockedMessageSenders", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            if (failList)
                return tdError("INTERNAL");
            const int offset = r["offset"].toInt();
            const int limit = r["limit"].toInt();
            QJsonArray senders;
            // Index blocked.size() stands for the chat, one past the last user, which is why the
            // total is one higher than the number of users. With offset 100 and limit 100 the loop
            // covers 100 to 150: fifty users and the chat.
            for (int i = offset; i < std::min<int>(offset + limit, int(blocked.size()) + 1); ++i) {
                if (i == blocked.size())
                    senders << QJsonObject{{"@type", "messageSenderChat"}, {"chat_id", -100}};
                else
                    senders << QJsonObject{{"@type", "messageSenderUser"}, {"user_id", blocked[i]}};
            }
            return QJsonObject{
                {"@type", "messageSenders"}, {"total_count", int(blocked.size()) + 1}, {"senders", senders}};
        });
        fake.respond("getUser", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const qint64 id = r["user_id"].toInteger();
            if (id == 1007)
                return tdError("USER_NOT_FOUND");
            QJsonObject user{{"@type", "user"}, {"id", id}, {"first_name", QStringLiteral("User %1").arg(id)}};
            // User 1001 has a blank name and a username, which makes the model fall back to
            // "@nameless".
            if (id == 1001) {
                user["first_name"] = "";
                user["usernames"] = QJsonObject{{"@type", "usernames"}, {"editable_username", "nameless"}};
            }
            return user;
        });
        // On success the user leaves the list before the answer goes out, so a read that follows
        // already sees the shorter list. A refusal leaves it untouched.
        fake.respond("setMessageSenderBlockList", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            if (refuseUnblock)
                return tdError("REFUSED");
            blocked.removeAll(r["sender_id"].toObject()["user_id"].toInteger());
            return tdOk();
        });
    }
    QList<qint64> ids(BlockedUsersModel *users) const
    {
        QList<qint64> out;
        for (int i = 0; i < users->rowCount(); ++i)
            out << users->at(i).userId;
        return out;
    }
    QList<qint64> blocked;
    bool failList = false;
    bool refuseUnblock = false;
};

TEST_F(BlockedUsersTest, PagesPastAHundredSkipChatsAndUnreadableUsersAndUnblockRemovesAfterTdlib)
{
    auto *m = make<BlockedUsersViewModel>();
    // Attached before the first load so that it watches the inserts and removals too; in Fatal
    // mode a broken model rule stops the test program.
    QAbstractItemModelTester tester(m->users(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    m->load();
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    // The first page holds 100 senders, 1000 to 1099, less the unreadable one.
    EXPECT_EQ(m->users()->rowCount(), 99) << "user 1007 could not be read";
    EXPECT_FALSE(m->users()->contains(1007));
    EXPECT_EQ(m->users()->data(m->users()->index(1), BlockedUsersModel::NameRole).toString(), "@nameless");

    // Unblocking before the next page: the next page starts one sender earlier.
    m->unblock("1000");
    ASSERT_TRUE(waitUntil([&] { return !m->users()->contains(1000); }));
    EXPECT_EQ(sent("setMessageSenderBlockList").first()["sender_id"].toObject()["user_id"].toInteger(), 1000);
    EXPECT_TRUE(sent("setMessageSenderBlockList").first()["block_list"].isNull());

    m->loadMore();
    // The unblock left 98 rows, so more than that means the second page is in.
    ASSERT_TRUE(waitUntil([&] { return !m->loadingMore() && m->users()->rowCount() > 98; }));
    // The offset counts senders read, not rows shown: 100 read less 1 unblocked is 99, although 98
    // rows are left. In the shortened list index 99 is user 1100; asking from 100 would skip that
    // user.
    EXPECT_EQ(sent("getBlockedMessageSenders").last()["offset"].toInt(), 99);
    QList<qint64> expected;
    for (int i = 1; i < 150; ++i) {
        if (i != 7)
            expected << 1000 + i;
    }
    EXPECT_EQ(ids(m->users()), expected);
    const int reads = count("getBlockedMessageSenders");
    m->loadMore();
    EXPECT_EQ(count("getBlockedMessageSenders"), reads) << "the list's end was reached";

    refuseUnblock = true;
    m->unblock("1001");
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_TRUE(m->users()->contains(1001));
    EXPECT_FALSE(m->empty());
}

TEST_F(BlockedUsersTest, AFailedReadSaysSoRatherThanLookingEmpty)
{
    // A failed read and an empty list are separate states: while loadFailed is set, empty must
    // stay false.
    failList = true;
    auto *m = make<BlockedUsersViewModel>();
    m->load();
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    EXPECT_TRUE(m->loadFailed());
    EXPECT_FALSE(m->empty());
    failList = false;
    blocked = {2000};
    m->retry();
    ASSERT_TRUE(waitUntil([&] { return !m->loading() && m->users()->rowCount() == 1; }));
    EXPECT_FALSE(m->loadFailed());
    m->unblock("2000");
    // The blocked chat is still in TDLib's list at this point, but as chats are not shown, the
    // page counts as empty.
    ASSERT_TRUE(waitUntil([&] { return m->empty(); }));
}

// Keeps the settings by scope name and answers an unknown scope with an error. The channel scope
// is left out at first, which makes it the failing one. Writes are accepted or refused but never
// put into stored, so what was written is checked through the sent requests.
class NotificationSettingsTest : public AccountPagesTest {
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        stored["notificationSettingsScopePrivateChats"] = {{"@type", "scopeNotificationSettings"},
                                                           {"mute_for", 0},
                                                           {"sound_id", "0"},
                                                           {"show_preview", true},
                                                           {"disable_mention_notifications", true}};
        stored["notificationSettingsScopeGroupChats"]
            = {{"@type", "scopeNotificationSettings"}, {"mute_for", 3600}, {"sound_id", "7"}};
        fake.respond("getScopeNotificationSettings", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const QString scope = r["scope"].toObject()["@type"].toString();
            if (!stored.contains(scope))
                return tdError("INTERNAL");
            return stored[scope];
        });
        fake.respond("setScopeNotificationSettings", [this](int, const QJsonObject &) -> std::optional<QJsonObject> {
            return refuse ? tdError() : tdOk();
        });
    }
    // The indexes follow the model's order: 0 is private chats, 1 group chats and 2 channels.
    static QVariantMap scope(NotificationSettingsViewModel *m, int i) { return m->scopes().at(i).toMap(); }
    QJsonObject lastWritten() const
    {
        return sent("setScopeNotificationSettings").last()["notification_settings"].toObject();
    }
    QString lastScope() const
    {
        return sent("setScopeNotificationSettings").last()["scope"].toObject()["@type"].toString();
    }
    QHash<QString, QJsonObject> stored;
    bool refuse = false;
};

TEST_F(NotificationSettingsTest, ScopesShowTheirStateAndAFailedOneShowsAFailureWithRetry)
{
    auto *m = make<NotificationSettingsViewModel>();
    m->load();
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    EXPECT_TRUE(scope(m, 0)["enabled"].toBool());
    EXPECT_FALSE(scope(m, 1)["enabled"].toBool()) << "muted for an hour";
    EXPECT_FALSE(scope(m, 2)["enabled"].toBool()) << "a scope that failed is not shown as on";
    EXPECT_TRUE(scope(m, 2)["failed"].toBool());
    EXPECT_TRUE(m->preview());
    EXPECT_FALSE(m->sound());
    // The scope's present settings are unknown after a failed read, so a switch sends nothing; a
    // write covers the whole scope and would need the other values.
    m->setEnabled("notificationSettingsScopeChannelChats", false);
    EXPECT_EQ(count("setScopeNotificationSettings"), 0);

    // Put in place before retry, which asks TDLib again and now finds the scope.
    stored["notificationSettingsScopeChannelChats"] = {{"@type", "scopeNotificationSettings"}, {"mute_for", 0}};
    m->retry();
    ASSERT_TRUE(waitUntil([&] { return !scope(m, 2)["failed"].toBool(); }));
    EXPECT_TRUE(scope(m, 2)["enabled"].toBool());
    EXPECT_FALSE(m->anyFailed());
}

TEST_F(NotificationSettingsTest, EachSwitchWritesTheWholeScopeAndARefusalFlipsItBack)
{
    auto *m = make<NotificationSettingsViewModel>();
    m->load();
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));

    m->setEnabled("notificationSettingsScopeGroupChats", true);
    ASSERT_TRUE(waitUntil([&] { return count("setScopeNotificationSettings") == 1; }));
    EXPECT_EQ(lastScope(), "notificationSettingsScopeGroupChats");
    EXPECT_EQ(lastWritten()["mute_for"].toInt(), 0);
    // Turning a scope on changes mute_for alone: the sound id 7 goes back as it was read. The
    // story poster field was not in the stored settings and is written as true.
    EXPECT_EQ(lastWritten()["sound_id"].toString(), "7");
    EXPECT_TRUE(lastWritten()["show_story_poster"].toBool());

    m->setEnabled("notificationSettingsScopeGroupChats", false);
    ASSERT_TRUE(waitUntil([&] { return count("setScopeNotificationSettings") == 2; }));
    // Off is written as a mute of 365 days: 365 x 86400 = 31536000 seconds.
    EXPECT_EQ(lastWritten()["mute_for"].toInt(), 31536000);

    // Sound and preview belong to the private chats scope. On is written as sound id -1 and off as
    // 0, with the other fields of that scope carried along.
    m->setSound(true);
    ASSERT_TRUE(waitUntil([&] { return count("setScopeNotificationSettings") == 3; }));
    EXPECT_EQ(lastScope(), "notificationSettingsScopePrivateChats");
    EXPECT_EQ(lastWritten()["sound_id"].toInt(), -1);
    EXPECT_TRUE(lastWritten()["disable_mention_notifications"].toBool()) << "kept as stored";
    EXPECT_TRUE(m->sound());
    m->setSound(false);
    ASSERT_TRUE(waitUntil([&] { return count("setScopeNotificationSettings") == 4; }));
    EXPECT_EQ(lastWritten()["sound_id"].toInt(), 0);

    refuse = true;
    // The switch moves before TDLib has answered, so it reads false right after the call and true
    // again once the refusal has come in.
    m->setPreview(false);
    EXPECT_FALSE(m->preview());
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(lastScope(), "notificationSettingsScopePrivateChats");
    EXPECT_FALSE(lastWritten()["show_preview"].toBool());
    EXPECT_TRUE(m->preview()) << "back to the former value";
    EXPECT_EQ(prompts.toasts, QStringList{"editProfileSaveFailed"});
}

TEST_F(AccountPagesTest, AutoDeleteShowsTheStoredChoiceAndStoresATap)
{
    struct Case {
        QJsonObject answer;
        int selected;
        bool failed;
    };
    // The time is accepted at the top level or nested under message_auto_delete_time. A missing
    // time means off, which is 0. 7776000 seconds, 90 days, is not among the choices, so nothing
    // is selected (-1); an error also gives -1 but sets loadFailed, which tells the two apart.
    const QList<Case> cases{
        {{{"@type", "messageAutoDeleteTime"}, {"time", 604800}}, 604800, false},
        {{{"@type", "x"}, {"message_auto_delete_time", QJsonObject{{"time", 86400}}}}, 86400, false},
        {{{"@type", "messageAutoDeleteTime"}, {"time", 7776000}}, -1, false},
        {{{"@type", "messageAutoDeleteTime"}}, 0, false},
        {tdError(), -1, true},
    };
    for (const Case &c : cases) {
        fake.answer("getDefaultMessageAutoDeleteTime", c.answer);
        auto *m = make<AutoDeleteViewModel>();
        m->load();
        ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
        EXPECT_EQ(m->selected(), c.selected) << QJsonDocument(c.answer).toJson().toStdString();
        EXPECT_EQ(m->loadFailed(), c.failed);
    }

    // 90 days set elsewhere: Off can still be chosen.
    fake.answer("getDefaultMessageAutoDeleteTime", {{"@type", "messageAutoDeleteTime"}, {"time", 7776000}});
    fake.answer("setDefaultMessageAutoDeleteTime", tdOk());
    auto *m = make<AutoDeleteViewModel>();
    m->load();
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    // Of these three calls just the first sends a request: the second repeats the choice already
    // made, and 12345 is not a time the page offers.
    m->choose(0);
    m->choose(0);
    m->choose(12345);
    ASSERT_TRUE(waitUntil([&] { return count("setDefaultMessageAutoDeleteTime") == 1; }));
    EXPECT_EQ(sent("setDefaultMessageAutoDeleteTime").first()["message_auto_delete_time"].toObject()["time"].toInt(),
              0);

    fake.answer("setDefaultMessageAutoDeleteTime", tdError());
    // The choice shows at once. After the refusal it returns to 0, the last choice that TDLib
    // accepted, and not to the -1 from loading.
    m->choose(2592000);
    EXPECT_EQ(m->selected(), 2592000);
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(m->selected(), 0);
}
