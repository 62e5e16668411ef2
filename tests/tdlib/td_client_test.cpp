#include "td_client_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace {

QJsonObject unreadUpdate(const char *type, const char *list, int count)
{
    return {{"@type", type}, {"chat_list", QJsonObject{{"@type", list}}}, {"unread_unmuted_count", count}};
}

QJsonObject delta(int chats, int messages)
{
    return {{"@type", "veskUnreadDelta"},
            {"chat_list", QJsonObject{{"@type", "chatListMain"}}},
            {"chat_id", 7},
            {"chat_delta", chats},
            {"message_delta", messages}};
}

bool sawOption(const QList<QJsonObject> &updates, const char *name)
{
    for (const QJsonObject &update : updates) {
        if (update.value("name") == QLatin1StringView(name))
            return true;
    }
    return false;
}

} // namespace

TEST_F(TdClientTest, StartWakesEveryClientAndSendsParameters)
{
    prefs->setStringList("sintrel.accountSlots", {"0", "2"});
    writeFile("tdlib/account-2/td.binlog");
    prefs->setInt("sintrel.activeSlot", 2);
    TdClient &c = started();
    EXPECT_EQ(c.configuredSlots(), (QList<int>{0, 2}));
    EXPECT_EQ(c.activeSlot(), 2);
    EXPECT_EQ(c.activeClientId(), *c.clientId(2));
    EXPECT_EQ(fake.requestsOf("getOption").size(), 2);
    EXPECT_EQ(fake.requestsOf("setLogVerbosityLevel").at(0).clientId, -1);

    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("setTdlibParameters").size() == 2; }));
    for (const FakeTdRequest &r : fake.requestsOf("setTdlibParameters")) {
        const bool first = r.clientId == *c.clientId(0);
        EXPECT_EQ(r.request.value("database_directory").toString(), first ? path("tdlib") : path("tdlib/account-2"));
        EXPECT_EQ(r.request.value("files_directory").toString(),
                  r.request.value("database_directory").toString() + "/files");
        EXPECT_EQ(r.request.value("api_id").toInt(), 12345);
        EXPECT_EQ(r.request.value("api_hash").toString(), "0123456789abcdef0123456789abcdef");
        EXPECT_EQ(r.request.value("use_test_dc").toBool(true), false);
        EXPECT_TRUE(r.request.value("use_secret_chats").toBool());
        EXPECT_EQ(r.request.value("application_version").toString(), "1.0");
        EXPECT_FALSE(r.request.value("system_language_code").toString().isEmpty());
    }
    // A second start does nothing.
    awaitTask(c.start());
    EXPECT_EQ(fake.requestsOf("getOption").size(), 2);
}

TEST_F(TdClientTest, ParametersWaitForCredentials)
{
    credentials = {};
    TdClient &c = started();
    EXPECT_FALSE(c.hasApiCredentials());
    ASSERT_TRUE(waitUntil([&] { return !fake.requestsOf("getOption").isEmpty(); }));
    // The wake-up makes the client ask; nothing with an empty id goes out.
    QList<QJsonObject> updates;
    c.updates().subscribe(&c, {"updateAuthorizationState", "optionValueString"},
                          [&](const QJsonObject &o) { updates << o; });
    ASSERT_TRUE(waitUntil([&] { return updates.count() >= 1; }));
    EXPECT_TRUE(fake.requestsOf("setTdlibParameters").isEmpty());
}

TEST_F(TdClientTest, AwaitedRequestsGetTheirOwnAnswers)
{
    TdClient &c = started();
    const int second = *c.clientId(c.addSlot());
    fake.respond("getMe", [](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
        return QJsonObject{{"@type", "user"}, {"id", clientId}};
    });
    auto a = c.queryTo(QJsonObject{{"@type", "getMe"}, {"@extra", "caller"}}, c.activeClientId());
    auto b = c.queryTo(QJsonObject{{"@type", "getMe"}}, second);
    const QJsonObject answerA = awaitTask(std::move(a));
    const QJsonObject answerB = awaitTask(std::move(b));
    EXPECT_EQ(answerA.value("id").toInt(), c.activeClientId());
    EXPECT_EQ(answerB.value("id").toInt(), second);
    const auto sent = fake.requestsOf("getMe");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].request.value("@extra").toString(), "sintrel_1");
    EXPECT_EQ(sent[1].request.value("@extra").toString(), "sintrel_2");
}

TEST_F(TdClientTest, ErrorAnswersFailTheRequest)
{
    TdClient &c = started();
    struct Case {
        QJsonObject error;
        int code;
        QString text;
    } cases[] = {
        {{{"@type", "error"}, {"code", 400}, {"message", "PHONE_NUMBER_INVALID"}},
         400,
         "TDLib error 400: PHONE_NUMBER_INVALID"},
        {{{"@type", "error"}}, 0, "TDLib error 0: Unknown TDLib error"},
    };
    for (const Case &cs : cases) {
        fake.answer("getMe", cs.error);
        try {
            awaitTask(c.query(QJsonObject{{"@type", "getMe"}}));
            ADD_FAILURE() << "no error";
        } catch (const TdError &e) {
            EXPECT_EQ(e.code(), cs.code);
            EXPECT_EQ(e.toString(), cs.text);
        }
    }
}

TEST_F(TdClientTest, UpdatesOfTheActiveClientReachSubscribers)
{
    TdClient &c = started();
    const int inactive = *c.clientId(c.addSlot());
    QList<QJsonObject> seen;
    c.updates().subscribe(&c,
                          {"updateOption", "updateChatFolders", "updateUnreadChatCount", "updateUnreadMessageCount"},
                          [&](const QJsonObject &o) { seen << o; });
    QSignalSpy unread(&c, &TdClient::unreadCountsChanged);

    fake.push(c.activeClientId(), QJsonObject{{"@type", "updateOption"}, {"@extra", "sintrel_999"}});
    fake.push(inactive, unreadUpdate("updateUnreadChatCount", "chatListMain", 5));
    fake.push(inactive, unreadUpdate("updateUnreadMessageCount", "chatListArchive", 9));
    fake.push(inactive, QJsonObject{{"@type", "updateChatFolders"}, {"chat_folders", QJsonArray{}}});
    fake.push(c.activeClientId(), QJsonObject{{"@type", "updateChatFolders"}, {"main_chat_list_position", 1}});
    fake.push(c.activeClientId(), unreadUpdate("updateUnreadMessageCount", "chatListMain", 3));
    ASSERT_TRUE(waitUntil([&] { return c.unreadCountsForActiveSlot() == TdUnreadCounts{0, 3}; }));

    QStringList types;
    for (const QJsonObject &o : seen) {
        if (o.value("@type") != "updateAuthorizationState" && o.value("@type") != "ok"
            && o.value("@type") != "optionValueString")
            types << o.value("@type").toString();
    }
    EXPECT_EQ(types, (QStringList{"updateOption", "updateChatFolders", "updateUnreadMessageCount"}));
    EXPECT_EQ(c.unreadCountsForSlot(1), (TdUnreadCounts{5, 0}));
    EXPECT_EQ(c.unreadCountsForActiveSlot(), (TdUnreadCounts{0, 3}));
    EXPECT_EQ(unread.count(), 2);
    ASSERT_TRUE(c.latestChatFoldersUpdate());
    EXPECT_EQ(c.latestChatFoldersUpdate()->value("main_chat_list_position").toInt(), 1);
}

TEST_F(TdClientTest, EachUpdateReachesOnlyTheSubscribersOfItsType)
{
    TdClient &c = started();
    const int inactive = *c.clientId(c.addSlot());
    // Each listener records "<type>:<name or chat id>" of what it is handed.
    QHash<QString, QStringList> seen;
    const auto listen = [&](const QString &listener, const QStringList &types) {
        c.updates().subscribe(&c, types, [&seen, listener](const QJsonObject &o) {
            seen[listener] << o.value("@type").toString() + u':'
                    + (o.contains("name") ? o.value("name").toString()
                                          : QString::number(o.value("chat_id").toInteger()));
        });
    };
    listen("options", {"updateOption"});
    listen("files", {"updateFile"});
    listen("chats", {"updateChatTitle", "veskChatLeft"});

    const auto option = [](const char *name) { return QJsonObject{{"@type", "updateOption"}, {"name", name}}; };
    fake.push(inactive, option("inactive"));
    fake.push(inactive, QJsonObject{{"@type", "updateChatTitle"}, {"chat_id", 1}});
    fake.push(c.activeClientId(), QJsonObject{{"@type", "updateConnectionState"}, {"name", "nobody"}});
    fake.push(c.activeClientId(), QJsonObject{{"@type", "updateChatTitle"}, {"chat_id", 2}});
    fake.push(c.activeClientId(), option("active"));
    ASSERT_TRUE(waitUntil([&] { return seen.value("options").contains("updateOption:active"); }));

    c.emitLocalUpdate(QJsonObject{{"@type", "veskChatLeft"}, {"chat_id", 3}});
    EXPECT_EQ(seen.value("options"), QStringList{"updateOption:active"});
    EXPECT_EQ(seen.value("chats"), (QStringList{"updateChatTitle:2", "veskChatLeft:3"}));
    EXPECT_TRUE(seen.value("files").isEmpty());
}

TEST_F(TdClientTest, LocalUnreadDeltas)
{
    TdClient &c = started();
    fake.push(c.activeClientId(), unreadUpdate("updateUnreadChatCount", "chatListMain", 3));
    fake.push(c.activeClientId(), unreadUpdate("updateUnreadMessageCount", "chatListMain", 10));
    ASSERT_TRUE(waitUntil([&] { return c.unreadCountsForActiveSlot() == TdUnreadCounts{3, 10}; }));

    int published = 0;
    c.updates().subscribe(&c, {"veskUnreadDelta"}, [&](const QJsonObject &) { ++published; });
    QSignalSpy changed(&c, &TdClient::unreadCountsChanged);
    struct Step {
        int chats, messages;
        TdUnreadCounts after;
        int changes;
    } steps[] = {
        {-1, -12, {2, 0}, 1},
        {0, 0, {2, 0}, 1},
        {-2, 0, {0, 0}, 2},
        {-1, -1, {0, 0}, 2},
    };
    int n = 0;
    for (const Step &s : steps) {
        c.emitLocalUpdate(delta(s.chats, s.messages));
        ++n;
        EXPECT_EQ(c.unreadCountsForActiveSlot(), s.after) << n;
        EXPECT_EQ(changed.count(), s.changes) << n;
        EXPECT_EQ(published, n);
    }
    // Other local updates are only published.
    c.emitLocalUpdate(QJsonObject{{"@type", "veskChatLeft"}, {"chat_id", 1}});
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TdClientTest, ParametersOnlyForClientsWithSlots)
{
    TdClient &c = started();
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("setTdlibParameters").size() == 1; }));
    fake.push(9999,
              QJsonObject{{"@type", "updateAuthorizationState"},
                          {"authorization_state", QJsonObject{{"@type", "authorizationStateWaitTdlibParameters"}}}});
    fake.push(c.activeClientId(), QJsonObject{{"@type", "updateOption"}, {"name", "marker"}});
    QList<QJsonObject> updates;
    c.updates().subscribe(&c, {"updateOption"}, [&](const QJsonObject &o) { updates << o; });
    ASSERT_TRUE(waitUntil([&] { return sawOption(updates, "marker"); }));
    EXPECT_EQ(fake.requestsOf("setTdlibParameters").size(), 1);
    c.sendParametersForActiveClient();
    EXPECT_EQ(fake.requestsOf("setTdlibParameters").size(), 2);
}

TEST_F(TdClientTest, RawTextsAreDecodedAgainOrDropped)
{
    TdClient &c = started();
    QList<QJsonObject> updates;
    c.updates().subscribe(&c, {"updateOption"}, [&](const QJsonObject &o) { updates << o; });
    const QByteArray id = QByteArray::number(c.activeClientId());
    fake.pushRaw("not json");
    fake.pushRaw("[1, 2]");
    fake.pushRaw(R"({"@type":"updateOption","name":"after","@client_id":)" + id + "}");
    ASSERT_TRUE(waitUntil([&] { return sawOption(updates, "after"); }));
}

TEST_F(TdClientTest, PlatformTexts)
{
    EXPECT_EQ(TdClient::systemLanguageCodeFrom("zh_Hans_CN"), "zh");
    EXPECT_EQ(TdClient::systemLanguageCodeFrom("de_DE"), "de");
    EXPECT_EQ(TdClient::systemLanguageCodeFrom(""), "en");
    EXPECT_EQ(TdClient::systemLanguageCodeFrom(" _US"), "en");
    EXPECT_EQ(TdClient::systemVersionFrom(" Debian GNU/Linux 12 "), "Debian GNU/Linux 12");
    EXPECT_EQ(TdClient::systemVersionFrom(""), "Linux");
}

TEST_F(TdClientTest, ShutdownClosesEveryClient)
{
    TdClient &c = started();
    c.addSlot();
    EXPECT_TRUE(c.shutdown());
    EXPECT_EQ(fake.requestsOf("close").size(), 2);
}

TEST_F(TdClientTest, ShutdownGivesUpAfterItsLimit)
{
    TdClient &c = started();
    fake.neverAnswer("close");
    EXPECT_FALSE(c.shutdown(std::chrono::milliseconds(100)));
}
