/*
 * Drives proxy pings and the automatic switch against a scripted TDLib. A ping turns TDLib's
 * answer into whole milliseconds or a failure. A selection fetches the proxy list, pings the
 * candidates, enables the fastest and saves it as the current record. The automatic switch runs
 * such a selection when it is turned on, or when the connection stays stuck connecting to a proxy.
 * After a switch, unforced selections are held back for 30 seconds, so the tests move a fake clock
 * between steps.
 */
#include "tdlib/td_client_fixture.h"

#include "settings/proxy_auto_switch.h"
#include "settings/proxy_config.h"
#include "settings/proxy_ping_result.h"
#include "settings/proxy_secret_store.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace {

QJsonObject mtproto(const QString &secret) { return {{"@type", "proxyTypeMtproto"}, {"secret", secret}}; }

// Entries share their port and secret, so the server name is what tells them apart, both for the
// scripted answers and for matching a record.
QJsonObject entry(int id, const QString &server, bool enabled = false)
{
    return {{"@type", "addedProxy"},
            {"id", id},
            {"last_used_date", 0},
            {"is_enabled", enabled},
            {"comment", ""},
            {"proxy", QJsonObject{{"@type", "proxy"}, {"server", server}, {"port", 443}, {"type", mtproto("ee")}}}};
}

QJsonObject error(int code = 400) { return {{"@type", "error"}, {"code", code}, {"message", "PROXY_FAILED"}}; }
QJsonObject seconds(double s) { return {{"@type", "seconds"}, {"seconds", s}}; }
QJsonObject ok() { return {{"@type", "ok"}}; }

// A scripted TDLib proxy list; pingProxy answers by server name (missing: an error).
class ProxyPingTest : public TdClientTest {
protected:
    void SetUp() override
    {
        TdClientTest::SetUp();
        started();
        // The tests send requests straight away, so set-up first waits for the client to have an
        // active id.
        ASSERT_TRUE(waitUntil([&] { return client->activeClientId() != 0; }));
        fake.respond("getProxies", [this](int, const QJsonObject &) {
            return std::optional<QJsonObject>(QJsonObject{{"@type", "addedProxies"}, {"proxies", list}});
        });
        fake.respond("pingProxy", [this](int, const QJsonObject &request) {
            const QString server = request["proxy"].toObject()["server"].toString();
            return std::optional<QJsonObject>(latency.contains(server) ? latency[server] : error());
        });
        fake.answer("enableProxy", ok());
    }
    // The shared store is static, so it is cleared to keep it from reaching the next test.
    void TearDown() override { ProxySecretStore::setShared(nullptr); }

    int count(const QString &type) const { return int(fake.requestsOf(type).size()); }

    // The handlers read these on each request, so a test can change the list or a latency between
    // two calls.
    QJsonArray list;
    QHash<QString, QJsonObject> latency;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
};

} // namespace

TEST_F(ProxyPingTest, ReadsLatencyAndFailures)
{
    // Seconds become whole milliseconds: 0.25 gives 250, and half a millisecond gives 1, not 0.
    // The text "0.1" is read as a number and needs no @type. A negative or missing value is a
    // failure, and so is 1e300, whose milliseconds would not fit a qint64.
    struct Case {
        QJsonObject answer;
        std::optional<qint64> ms;
    } cases[] = {
        {seconds(0.25), 250},
        {seconds(0.0005), 1},
        {QJsonObject{{"seconds", "0.1"}}, 100},
        {seconds(-1), std::nullopt},
        {QJsonObject{{"@type", "seconds"}}, std::nullopt},
        {error(), std::nullopt},
        {seconds(1e300), std::nullopt},
    };
    for (const Case &c : cases) {
        latency["h"] = c.answer;
        const ProxyPingResult result = awaitTask(ProxyPing::pingTdProxy(entry(1, "h"), *client));
        EXPECT_EQ(result.latencyMs, c.ms);
        // A result has either a latency or the failed mark, never both, and milliseconds() stands
        // for a failure with -1.
        EXPECT_EQ(result.failed, !c.ms);
        EXPECT_EQ(result.milliseconds(), c.ms.value_or(-1));
    }
    // No payload: nothing is sent.
    const int before = count("pingProxy");
    // The first entry has a blank server and the second has no type, so neither can be turned into
    // a proxy object to send.
    EXPECT_TRUE(awaitTask(ProxyPing::pingTdProxy(entry(2, "  "), *client)).failed);
    EXPECT_TRUE(
        awaitTask(ProxyPing::pingTdProxy(QJsonObject{{"id", 2}, {"server", "h"}, {"port", 1}}, *client)).failed);
    EXPECT_EQ(count("pingProxy"), before);
}

TEST_F(ProxyPingTest, UnknownProxyIsAddedPingedAndRemoved)
{
    list = QJsonArray{entry(1, "known")};
    fake.respond("pingProxy", [this](int, const QJsonObject &request) {
        // Only a proxy in TDLib's list answers.
        const QString server = request["proxy"].toObject()["server"].toString();
        for (const QJsonValue &e : list) {
            if (e.toObject()["proxy"].toObject()["server"].toString() == server)
                return std::optional<QJsonObject>(seconds(0.04));
        }
        return std::optional<QJsonObject>(error());
    });
    // Plays TDLib's part by putting the new proxy in the list under id 9, which makes the ping
    // that follows succeed.
    fake.respond("addProxy", [this](int, const QJsonObject &request) {
        QJsonObject added = entry(9, request["proxy"].toObject()["server"].toString());
        list.append(added);
        return std::optional<QJsonObject>(added);
    });
    fake.respond("removeProxy", [this](int, const QJsonObject &request) {
        // removeAt moves the later entries down by one, so i steps back to avoid skipping the one
        // that takes the free place.
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].toObject()["id"].toInt() == request["proxy_id"].toInt())
                list.removeAt(i--);
        }
        return std::optional<QJsonObject>(ok());
    });
    const QJsonArray before = list;
    ProxyConfig catalog;
    catalog.type = "mtproto";
    catalog.server = "new.example";
    catalog.port = 443;
    catalog.secret = "ee";
    const ProxyPingResult result = awaitTask(ProxyPing::pingProxyConfig(catalog, *client));
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.milliseconds(), 40);
    ASSERT_EQ(count("addProxy"), 1);
    // The proxy is added switched off, so that measuring it does not change the connection in use.
    EXPECT_FALSE(fake.requestsOf("addProxy")[0].request["enable"].toBool());
    // The removal has to name the id that addProxy returned, as the record itself came without
    // one.
    EXPECT_EQ(fake.requestsOf("removeProxy")[0].request["proxy_id"].toInt(), 9);
    EXPECT_EQ(list, before);

    // A proxy that TDLib knows is pinged as its entry; nothing is added or removed.
    catalog.server = "known";
    // This record agrees with entry 1 in server, port 443 and secret, which is what makes it
    // known.
    EXPECT_FALSE(awaitTask(ProxyPing::pingProxyConfig(catalog, *client)).failed);
    EXPECT_EQ(count("addProxy"), 1);
    EXPECT_EQ(count("removeProxy"), 1);
}

TEST_F(ProxyPingTest, FastestSkipsFailuresExclusionsAndKeepsTheEarlierOnATie)
{
    // The entry z has no result in the table, so it can never be picked.
    const QList<QJsonObject> entries{entry(1, "a"), entry(2, "b"), entry(3, "c"), entry(0, "z")};
    QHash<qint64, ProxyPingResult> results{
        {1, ProxyPingResult::success(30)}, {2, ProxyPingResult::success(30)}, {3, ProxyPingResult::success(10)}};
    EXPECT_EQ(ProxyPing::entryId(*ProxyPing::fastestProxy(entries, results)), 3);
    // The third argument excludes an id. Without 3, entries 1 and 2 tie at 30 ms and the earlier
    // one in the list wins.
    EXPECT_EQ(ProxyPing::entryId(*ProxyPing::fastestProxy(entries, results, 3)), 1);
    results[3] = ProxyPingResult::failure();
    results[1] = ProxyPingResult::failure();
    EXPECT_EQ(ProxyPing::entryId(*ProxyPing::fastestProxy(entries, results)), 2);
    // Entry 2 is the only one left with a latency, so excluding it leaves nothing to return.
    EXPECT_FALSE(ProxyPing::fastestProxy(entries, results, 2));
}

TEST_F(ProxyPingTest, SelectionExcludesTheCurrentProxyAndSavesThePick)
{
    // Declared before the switch objects, so it is destroyed after them.
    FakeClock clock;
    ProxyAutoSwitch autoSwitch(client.get(), prefs, secrets);
    list = QJsonArray{entry(1, "one", true)};
    latency["one"] = seconds(0.01);

    // One proxy: a timer-style selection gives none without pinging; a forced one enables it.
    awaitTask(autoSwitch.setEnabled(false));
    // Setting the flag by hand and starting a second object turns the switch on without the
    // selection that setEnabled(true) would run. The ping count of zero below relies on this.
    prefs->setBool("vesk.proxy.autoSwitch", true);
    ProxyAutoSwitch on(client.get(), prefs, secrets);
    awaitTask(on.ensureStarted());
    ASSERT_TRUE(on.enabled());
    EXPECT_FALSE(awaitTask(on.selectFastest(true)));
    EXPECT_EQ(count("pingProxy"), 0);
    // The first argument excludes the enabled proxy and the second forces the run. With nothing
    // excluded, the single proxy can be picked.
    EXPECT_EQ(ProxyPing::entryId(*awaitTask(on.selectFastest(false, true))), 1);
    EXPECT_EQ(count("enableProxy"), 1);

    // The enabled proxy is the fastest: the fastest of the others wins, and is saved.
    list = QJsonArray{entry(1, "one", true), entry(2, "two"), entry(3, "three")};
    latency["two"] = seconds(0.2);
    latency["three"] = seconds(0.1);
    // Gets past the 30 seconds that began with the forced switch above.
    clock.advance(std::chrono::seconds(31));
    // Entry 1 answers in 10 ms but is excluded as the current proxy, so 100 ms wins over 200 ms.
    EXPECT_EQ(ProxyPing::entryId(*awaitTask(on.selectFastest(true))), 3);
    EXPECT_EQ(fake.requestsOf("enableProxy").last().request["proxy_id"].toInt(), 3);
    EXPECT_EQ(awaitTask(ProxyConfig::load(prefs, secrets)).server, "three");

    // Within 30 seconds of a switch only a forced run goes on.
    clock.advance(std::chrono::seconds(5));
    EXPECT_FALSE(awaitTask(on.selectFastest(true)));
    // This forced run switches again and starts a new 30 seconds, which is why the clock moves on
    // by 31 before the next part.
    EXPECT_TRUE(awaitTask(on.selectFastest(false, true)));

    // All others failing changes nothing.
    clock.advance(std::chrono::seconds(31));
    // A server without a latency gets an error as its answer. Only the enabled proxy would still
    // respond, and it is excluded.
    latency.remove("two");
    latency.remove("three");
    const int enables = count("enableProxy");
    EXPECT_FALSE(awaitTask(on.selectFastest(true)));
    EXPECT_EQ(count("enableProxy"), enables);
}

TEST_F(ProxyPingTest, StuckConnectionStartsOneTimerThatAnotherStateCancels)
{
    FakeClock clock;
    list = QJsonArray{entry(1, "one", true), entry(2, "two")};
    latency["two"] = seconds(0.05);
    const auto state = [](const char *type) {
        return QJsonObject{{"@type", "updateConnectionState"}, {"state", QJsonObject{{"@type", type}}}};
    };
    ProxyAutoSwitch autoSwitch(client.get(), prefs, secrets);
    // Nothing is saved under the flag yet, so the switch starts turned off.
    awaitTask(autoSwitch.ensureStarted());

    // Switched off: no timer.
    client->emitLocalUpdate(state("connectionStateConnectingToProxy"));
    EXPECT_FALSE(autoSwitch.timerPending());

    // Turning on runs one forced selection at once.
    awaitTask(autoSwitch.setEnabled(true));
    EXPECT_EQ(count("getProxies"), 1);
    EXPECT_TRUE(prefs->getBool("vesk.proxy.autoSwitch").value_or(false));

    // Ready before the timer runs out: no selection.
    client->emitLocalUpdate(state("connectionStateConnectingToProxy"));
    EXPECT_TRUE(autoSwitch.timerPending());
    client->emitLocalUpdate(state("connectionStateReady"));
    EXPECT_FALSE(autoSwitch.timerPending());
    // Gives a selection that should have been cancelled the chance to run, so that an unchanged
    // count means something.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(count("getProxies"), 1);

    // Stuck: the timer's expiry selects; it stays recorded until another state.
    clock.advance(std::chrono::seconds(31));
    client->emitLocalUpdate(state("connectionStateConnectingToProxy"));
    // The test holds no task for a selection that the timer starts, so it waits for the requests.
    // Each count reaches 2: one from turning on and one from the timer.
    ASSERT_TRUE(waitUntil([&] { return count("getProxies") == 2 && count("enableProxy") == 2; }));
    EXPECT_TRUE(autoSwitch.timerPending());
}
