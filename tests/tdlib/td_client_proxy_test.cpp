/*
 * Tests how TdClient applies a proxy record to its active client. A test saves a record, scripts
 * the fake TDLib's answers, lets the client apply the record at startup or on request, and then
 * checks the requests sent and the log lines. An enabled record is looked up among the listed
 * proxies, added if unknown, enabled by id and pinged. The order matters: a record saved before
 * started() is applied automatically, one saved after startedAndSettled() only on request.
 */
#include "td_client_fixture.h"

#include <QJsonArray>

namespace {

// Every log line while it lives.
class LogCapture {
public:
    LogCapture()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    const QStringList &lines() const { return s_lines; }
    bool has(const QString &line) const { return s_lines.contains(line); }
    bool anyContains(const QString &text) const
    {
        return std::any_of(s_lines.cbegin(), s_lines.cend(), [&](const QString &l) { return l.contains(text); });
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// The fixture searches the whole log for these two values after each test, so they must not occur
// in ordinary log text.
const QString kPassword = "pw-secret-1";
const QString kSecret = "mt-secret-2";

QJsonObject socks(const QString &user, const QString &password)
{
    return {{"@type", "proxyTypeSocks5"}, {"username", user}, {"password", password}};
}

// Mirrors TDLib's nesting: the id belongs to the outer object, while server, port and type sit in
// the inner proxy.
QJsonObject entry(int id, const QString &server, int port, const QJsonObject &type)
{
    return {{"@type", "addedProxy"},
            {"id", id},
            {"last_used_date", 0},
            {"is_enabled", false},
            {"comment", ""},
            {"proxy", QJsonObject{{"@type", "proxy"}, {"server", server}, {"port", port}, {"type", type}}}};
}

class ProxyApplyTest : public TdClientTest {
protected:
    // Changes only what the provider will return the next time it is asked. Any type other than
    // "http" and "mtproto" gives SOCKS5.
    void saveProxy(bool enabled, const QString &type = "socks5", const QString &server = "proxy.example")
    {
        savedProxy = setting(enabled, server, 1080);
        if (type == "http")
            savedProxy.type
                = {{"@type", "proxyTypeHttp"}, {"username", "user"}, {"password", kPassword}, {"http_only", false}};
        else if (type == "mtproto")
            savedProxy.type = {{"@type", "proxyTypeMtproto"}, {"secret", kSecret}};
        else
            savedProxy.type = socks("user", kPassword);
    }

    // The type has an empty user name and password, so it matches only a listed entry without
    // credentials.
    static TdProxySetting setting(bool enabled, const QString &server, int port)
    {
        TdProxySetting proxy;
        proxy.configured = true;
        proxy.enabled = enabled;
        proxy.server = server;
        proxy.port = port;
        proxy.type = socks("", "");
        return proxy;
    }

    // Started, with the once-per-client application already past.
    TdClient &startedAndSettled()
    {
        // No record is saved yet, so the automatic application sends nothing. Once the parameters
        // have been requested it is over, and the requests counted later come from the test's own
        // calls.
        TdClient &c = started();
        EXPECT_TRUE(waitUntil([&] { return !fake.requestsOf("setTdlibParameters").isEmpty(); }));
        return c;
    }

    // Must run before the proxy is applied. Tests that need another answer script it again
    // afterwards.
    void answerProxyRequests(const QJsonArray &listed)
    {
        fake.answer("getProxies", QJsonObject{{"@type", "addedProxies"}, {"proxies", listed}});
        fake.answer("enableProxy", QJsonObject{{"@type", "ok"}});
        fake.answer("pingProxy", QJsonObject{{"@type", "seconds"}, {"seconds", 0.25}});
    }

    qsizetype count(const char *type) const { return fake.requestsOf(type).size(); }

    // Runs after every test here, so no path, including the failing ones, may log a password or
    // secret.
    void TearDown() override
    {
        EXPECT_FALSE(log.anyContains(kPassword));
        EXPECT_FALSE(log.anyContains(kSecret));
    }

    // Destroyed before the base fixture's client, so lines logged during the client's destruction
    // are not captured.
    LogCapture log;
};

} // namespace

TEST_F(ProxyApplyTest, NoSavedRecordSendsNothing)
{
    TdClient &c = startedAndSettled();
    awaitTask(c.applySavedProxyToActive());
    for (const char *type : {"getProxies", "addProxy", "enableProxy", "disableProxy", "pingProxy"})
        EXPECT_EQ(count(type), 0) << type;
}

TEST_F(ProxyApplyTest, ListedProxyIsEnabledByItsIdOncePerClient)
{
    // The blanks around the server are deliberate: they must not prevent the match with the listed
    // proxy or reach the ping request, yet the log line below shows the record as saved.
    saveProxy(true, "socks5", "  proxy.example ");
    // Both entries have the same port and credentials, so the server alone must lead to id 7.
    answerProxyRequests({entry(3, "other.example", 1080, socks("user", kPassword)),
                         entry(7, "proxy.example", 1080, socks("user", kPassword))});
    TdClient &c = started();
    // Applying starts by itself during startup, so the test has to wait for the requests.
    ASSERT_TRUE(waitUntil([&] { return count("enableProxy") == 1 && count("pingProxy") == 1; }));
    EXPECT_EQ(count("addProxy"), 0);
    EXPECT_EQ(fake.requestsOf("enableProxy")[0].request.value("proxy_id").toInt(), 7);
    EXPECT_EQ(fake.requestsOf("enableProxy")[0].clientId, c.activeClientId());
    const QJsonObject ping = fake.requestsOf("pingProxy")[0].request.value("proxy").toObject();
    EXPECT_EQ(ping.value("server").toString(), "proxy.example");
    EXPECT_EQ(ping.value("type").toObject(), socks("user", kPassword));
    const QString client = QString::number(c.activeClientId());
    ASSERT_TRUE(waitUntil([&] { return log.anyContains("proxy ping result"); }));
    EXPECT_TRUE(log.has("🌐 [Vesk] proxy enabled: SOCKS5   proxy.example :1080 for client " + client));
    EXPECT_TRUE(log.has(R"(🌐 [Vesk] proxy ping result: {"@type":"seconds","seconds":0.25})"));

    // Becoming active again does not apply it again; asking does.
    c.setActive(0);
    c.setActive(0);
    // Lets queued work run; without it the count could still be 1 only because a second
    // application had not started.
    QCoreApplication::processEvents();
    EXPECT_EQ(count("getProxies"), 1);
    awaitTask(c.applySavedProxyToActive());
    EXPECT_EQ(count("getProxies"), 2);
    EXPECT_EQ(count("enableProxy"), 2);
}

TEST_F(ProxyApplyTest, UnknownProxyIsAdded)
{
    TdClient &c = startedAndSettled();
    saveProxy(true, "mtproto");
    // The server and port are the same and only the secret differs, so the type must be part of
    // the comparison.
    answerProxyRequests({entry(3, "proxy.example", 1080, {{"@type", "proxyTypeMtproto"}, {"secret", "other"}})});
    fake.answer("addProxy", entry(9, "proxy.example", 1080, {{"@type", "proxyTypeMtproto"}, {"secret", kSecret}}));
    awaitTask(c.applySavedProxyToActive());
    ASSERT_EQ(count("addProxy"), 1);
    QJsonObject added = fake.requestsOf("addProxy")[0].request;
    // The client adds @extra to match answers to requests; it is not part of what is compared
    // here.
    added.remove("@extra");
    const QJsonObject mtproto{{"@type", "proxyTypeMtproto"}, {"secret", kSecret}};
    EXPECT_EQ(
        added,
        (QJsonObject{
            {"@type", "addProxy"},
            {"proxy", QJsonObject{{"@type", "proxy"}, {"server", "proxy.example"}, {"port", 1080}, {"type", mtproto}}},
            {"enable", true}}));
    // The proxy is enabled by the id from the addProxy answer, 9, even though that request already
    // had enable set.
    ASSERT_EQ(count("enableProxy"), 1);
    EXPECT_EQ(fake.requestsOf("enableProxy")[0].request.value("proxy_id").toInt(), 9);
    EXPECT_TRUE(log.has("🌐 [Vesk] proxy enabled: MTProto proxy.example:1080 for client "
                        + QString::number(c.activeClientId())));
}

TEST_F(ProxyApplyTest, MissingProxyIdFailsBeforeEnabling)
{
    TdClient &c = startedAndSettled();
    saveProxy(true, "http");
    answerProxyRequests({});
    // The answer looks successful but has no id, so there is nothing that enableProxy could refer
    // to.
    fake.answer("addProxy", QJsonObject{{"@type", "addedProxy"}, {"is_enabled", true}});
    try {
        awaitTask(c.applySavedProxyToActive());
        ADD_FAILURE() << "applied";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), "TDLib did not return a proxy id");
    }
    // The log names the proxy and the reason, and the same reason reaches the caller in the
    // exception.
    EXPECT_TRUE(log.has("🌐 [Vesk] proxy apply failed: HTTP proxy.example:1080: TDLib did not return a proxy id"));
    EXPECT_EQ(count("enableProxy"), 0);
    EXPECT_EQ(count("pingProxy"), 0);
}

TEST_F(ProxyApplyTest, TdlibErrorsReachTheCaller)
{
    TdClient &c = startedAndSettled();
    saveProxy(true);
    fake.answer("getProxies", QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "BAD"}});
    // An error while enabling is both logged and thrown, unlike a failed disable.
    EXPECT_THROW(awaitTask(c.applySavedProxyToActive()), TdError);
    EXPECT_TRUE(log.has("🌐 [Vesk] proxy apply failed: SOCKS5 proxy.example:1080: TDLib error 400: BAD"));
}

TEST_F(ProxyApplyTest, PingFailureIsOnlyLogged)
{
    TdClient &c = startedAndSettled();
    saveProxy(true);
    answerProxyRequests({entry(7, "proxy.example", 1080, socks("user", kPassword))});
    fake.answer("pingProxy", QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "Proxy unreachable"}});
    // Returns normally although the ping fails. The ping's result may come after the task has
    // finished, hence the wait below.
    awaitTask(c.applySavedProxyToActive());
    ASSERT_TRUE(waitUntil([&] { return log.anyContains("proxy ping failed"); }));
    EXPECT_TRUE(log.has("🌐 [Vesk] proxy ping failed: TDLib error 400: Proxy unreachable"));
}

TEST_F(ProxyApplyTest, SwitchedOffRecordDisablesOnce)
{
    saveProxy(false);
    fake.answer("disableProxy", QJsonObject{{"@type", "ok"}});
    TdClient &c = started();
    ASSERT_TRUE(waitUntil([&] { return count("disableProxy") == 1; }));
    const QString line = "🌐 [Vesk] proxy disabled for client " + QString::number(c.activeClientId());
    ASSERT_TRUE(waitUntil([&] { return log.has(line); }));
    c.setActive(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(count("disableProxy"), 1);
    // A switched-off record needs no lookup, so the list of proxies is not requested.
    EXPECT_EQ(count("getProxies"), 0);

    // A failed disable is logged and swallowed.
    fake.answer("disableProxy", QJsonObject{{"@type", "error"}, {"code", 500}, {"message", "nope"}});
    // An exception here would fail the test, so returning at all shows that the error was
    // swallowed.
    awaitTask(c.applySavedProxyToActive());
    EXPECT_TRUE(log.has("🌐 [Vesk] failed to disable proxy: TDLib error 500: nope"));
}

TEST_F(ProxyApplyTest, GivenRecordNeedsAnActiveClient)
{
    // The client is made but not started, so there is no active client to apply anything to.
    TdClient &c = make();
    try {
        awaitTask(c.applyProxyConfig(setting(true, "proxy.example", 1080)));
        ADD_FAILURE() << "applied";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), "TDLib client is not active yet");
    }
    // Without an active client this call returns quietly, where the one with a given record
    // throws.
    awaitTask(c.applySavedProxyToActive());
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(ProxyApplyTest, GivenRecordIsAppliedAndCountsForTheClient)
{
    TdClient &c = make();
    saveProxy(true);
    // Only the given record has a match here: server, port 443 and empty credentials lead to id 5.
    // The saved record names proxy.example, which is not listed.
    answerProxyRequests({entry(5, "given.example", 443, socks("", ""))});
    // Applied before the client asks for its parameters: the saved record is not put on top.
    awaitTask(c.start());
    awaitTask(c.applyProxyConfig(setting(true, "given.example", 443)));
    ASSERT_TRUE(waitUntil([&] { return !fake.requestsOf("setTdlibParameters").isEmpty(); }));
    QCoreApplication::processEvents();
    // A second lookup would mean that the saved record had been applied as well.
    EXPECT_EQ(count("getProxies"), 1);
    ASSERT_EQ(count("enableProxy"), 1);
    EXPECT_EQ(fake.requestsOf("enableProxy")[0].request.value("proxy_id").toInt(), 5);
}
