/*
 * Checks how a proxy catalog turns JSON into entries, how several source URLs race to supply it,
 * and what is served when they all fail. The source list comes from the preferences and a local
 * HTTP server answers it, so request counts show whether the network was used. A winning body is
 * stored in the preferences and its entries are held in a static memory cache. That cache outlives
 * the fixture objects, so it is cleared around each test.
 */
#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "settings/proxy_catalog.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Two valid entries in different spellings: the second uses domain in place of server and gives
// its port as text, so a list of two shows that both forms parse. The padding around Amsterdam
// makes trimming visible.
const QByteArray kTwo = R"({"proxies":[
  {"server":"a.example","port":443,"secret":"ee01","location":" Amsterdam ","status":" Online "},
  {"domain":"b.example","port":"8443","secret":"ee02"}]})";

class ProxyCatalogTest : public testing::Test {
protected:
    // A list left in the static cache by an earlier test would otherwise answer a fetch that
    // expects to reach the server or to find nothing.
    void SetUp() override { ProxyCatalog::resetCache(); }
    void TearDown() override { ProxyCatalog::resetCache(); }

    // Must run before fetch, which takes its sources from this preference. A full URL passes
    // through unchanged, so a test can point at another port.
    void useSources(const QStringList &paths)
    {
        QStringList urls;
        for (const QString &p : paths)
            urls << (p.startsWith("http") ? p : server.baseUrl() + p);
        prefs->setStringList("vesk.proxy.catalog.sources", urls);
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    LoopbackHttpServer server;
};

QStringList servers(const QList<ProxyCatalogEntry> &entries)
{
    QStringList out;
    for (const ProxyCatalogEntry &e : entries)
        out << e.config.server;
    return out;
}

} // namespace

TEST_F(ProxyCatalogTest, ParsesElementsStrictly)
{
    // A bad element drops out alone and the rest go on. A status is compared without case or
    // padding, so "  OFFLINE " is dropped while " Slow " stays. The ports of 1e300 and -1e300 need
    // a range check before any conversion, because casting a double that int cannot hold is
    // undefined in C++.
    const QByteArray body = R"({"proxies":[
      {"server":"off.example","port":443,"secret":"ee","status":"  OFFLINE "},
      {"server":"kept.example","port":443,"secret":"ee","status":" Slow "},
      {"link":"https://t.me/proxy?server=link.example&port=444&secret=dd","server":"fields.example","port":1,"secret":"x"},
      {"link":"https://evil.example/proxy?server=x&port=1&secret=y","server":"fallback.example","port":443,"secret":"ff"},
      {"server":"kept.example","port":443,"secret":"ee","location":"dup"},
      {"server":"text-port.example","port":" 443 ","secret":"ee"},
      {"server":"big-port.example","port":70000,"secret":"ee"},
      {"server":"huge-port.example","port":1e300,"secret":"ee"},
      {"server":"negative-huge-port.example","port":-1e300,"secret":"ee"},
      {"server":"no-secret.example","port":443},
      {"server":null,"domain":" dom.example ","port":443,"secret":"ee"},
      "not an object",
      {"link":"tg://socks?server=socks.example&port=1080&user=u&pass=p"}]})";
    const QList<ProxyCatalogEntry> entries = ProxyCatalog::parseBody(body);
    // Six of the thirteen elements remain, in body order. A valid link outranks the fields beside
    // it, giving link.example instead of fields.example, while a link to a foreign host is ignored
    // and its fields are used. A null server gives way to domain.
    EXPECT_EQ(servers(entries),
              (QStringList{"kept.example", "link.example", "fallback.example", "text-port.example", "dom.example",
                           "socks.example"}));
    EXPECT_EQ(entries[0].status, "Slow");
    EXPECT_EQ(entries[1].config.port, 444);
    EXPECT_EQ(entries[1].config.secret, "dd");
    EXPECT_EQ(entries[5].config.type, "socks5");
    EXPECT_EQ(entries[5].config.password, "p");
    // Being listed must not switch a proxy on, so entries are configured but not enabled.
    for (const ProxyCatalogEntry &e : entries)
        EXPECT_TRUE(e.config.configured && !e.config.enabled) << e.config.server.toStdString();
    // The key leaves out the status. The later kept.example element, equal in server, port and
    // secret, was dropped although its location differs.
    EXPECT_EQ(entries[0].key(), "r:kept.example:443:ee");
    EXPECT_EQ(entries[0].toJson()["server"].toString(), "kept.example");

    // Not a catalog: empty. Not JSON, or a member of the wrong kind: the whole body fails.
    EXPECT_TRUE(ProxyCatalog::parseBody("[1,2]").isEmpty());
    EXPECT_TRUE(ProxyCatalog::parseBody(R"({"proxies":{}})").isEmpty());
    EXPECT_THROW(ProxyCatalog::parseBody("{nope"), FormatError);
    EXPECT_THROW(ProxyCatalog::parseBody(R"({"proxies":[{"server":"a","port":1,"secret":"e","location":5}]})"),
                 FormatError);
    EXPECT_THROW(ProxyCatalog::parseBody(R"({"proxies":[{"server":7,"port":1,"secret":"e"}]})"), FormatError);
    // 443.5 is no whole number and fails the body, whereas a whole port out of range, such as
    // 70000 above, costs only its own element.
    EXPECT_THROW(ProxyCatalog::parseBody(R"({"proxies":[{"server":"a","port":443.5,"secret":"e"}]})"), FormatError);
}

TEST_F(ProxyCatalogTest, FirstGoodSourceWinsTheRace)
{
    // The third source accepts the connection and never answers.
    QTcpServer silent;
    // With no port given the system picks a free one, which serverPort() then puts into the URL.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    server.respond("/missing.json", {404, "{}"});
    server.respond("/good.json", {200, kTwo});
    useSources({"/missing.json", " ", "/good.json", QString("http://127.0.0.1:%1/slow.json").arg(silent.serverPort())});

    const QList<ProxyCatalogEntry> entries = awaitTask(ProxyCatalog::fetch(true, prefs));
    EXPECT_EQ(servers(entries), (QStringList{"a.example", "b.example"}));
    EXPECT_EQ(entries[0].location, "Amsterdam");
    // The winner's text is stored word for word, so the stored copy can go through the same parser
    // later.
    EXPECT_EQ(prefs->getString("vesk.proxy.catalog.json"), QString::fromUtf8(kTwo));
    EXPECT_TRUE(prefs->containsKey("vesk.proxy.catalog.at"));
    // How many sources were asked before one won depends on timing, so only a lower bound holds.
    ASSERT_GE(server.requests().size(), 1);
    for (const auto &r : server.requests()) {
        EXPECT_EQ(r.header("Accept"), "application/json");
        EXPECT_EQ(r.header("User-Agent"), "Vesk/1.0");
    }
}

TEST_F(ProxyCatalogTest, MemoryCacheLastsAnHourAndForceRaces)
{
    FakeClock clock;
    server.respond("/good.json", {200, kTwo});
    useSources({"/good.json"});
    awaitTask(ProxyCatalog::fetch(false, prefs));
    const qsizetype asked = server.requests().size();
    EXPECT_EQ(awaitTask(ProxyCatalog::fetch(false, prefs)).size(), 2);
    EXPECT_EQ(server.requests().size(), asked);
    awaitTask(ProxyCatalog::fetch(true, prefs));
    EXPECT_EQ(server.requests().size(), asked + 1);
    // The clock has not moved since the forced fetch, so the list is now 61 minutes old and an
    // unforced fetch asks again.
    clock.advance(std::chrono::minutes(61));
    awaitTask(ProxyCatalog::fetch(false, prefs));
    EXPECT_EQ(server.requests().size(), asked + 2);
}

TEST_F(ProxyCatalogTest, FailedRaceFallsBackToTheStoredCopy)
{
    // Three ways to lose: a valid but empty list, a member of the wrong kind, and an HTTP error.
    // An empty list must not win, or it would hide the stored copy.
    server.respond("/a.json", {200, R"({"proxies":[]})"});
    server.respond("/b.json", {200, R"({"proxies":[{"server":"x","port":1,"secret":"e","location":1}]})"});
    server.respond("/c.json", {500, "oops"});
    useSources({"/a.json", "/b.json", "/c.json"});

    // Nothing stored, nothing in memory: empty.
    EXPECT_TRUE(awaitTask(ProxyCatalog::fetch(true, prefs)).isEmpty());

    prefs->setString("vesk.proxy.catalog.json", QString::fromUtf8(kTwo));
    EXPECT_EQ(servers(awaitTask(ProxyCatalog::fetch(true, prefs))), (QStringList{"a.example", "b.example"}));
    // The stored copy is kept as it was.
    EXPECT_EQ(prefs->getString("vesk.proxy.catalog.json"), QString::fromUtf8(kTwo));

    // A stored copy that no longer parses counts as none; the memory list is given.
    prefs->setString("vesk.proxy.catalog.json", "{broken");
    // The two entries were put in memory by the fetch above, which read them from the stored copy
    // while it was still good.
    EXPECT_EQ(awaitTask(ProxyCatalog::fetch(true, prefs)).size(), 2);

    // No sources at all.
    prefs->setStringList("vesk.proxy.catalog.sources", {" "});
    // Without this the memory list would answer again.
    ProxyCatalog::resetCache();
    EXPECT_TRUE(awaitTask(ProxyCatalog::fetch(true, prefs)).isEmpty());
}
