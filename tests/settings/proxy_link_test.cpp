/*
 * Checks how a proxy record is made from a share link or a TDLib entry, and how saving and loading
 * keep its secrets out of the preferences. Links run as a table through one parser, with the
 * expected fields beside each link. The storage test follows one record from older key names
 * through load, save, load and switch-off, so each step relies on what the one before it stored.
 * The auto-switch flag is checked for the same move from an old key.
 */
#include "platform/preferences.h"
#include "settings/proxy_config.h"
#include "settings/proxy_secret_store.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

// The defaults let a rejected row give just the link and false. In an accepted row, a field left
// out is expected to be empty.
struct LinkCase {
    const char *link;
    bool accepted;
    const char *type = "";
    const char *server = "";
    int port = 0;
    const char *secret = "";
    const char *user = "";
    const char *password = "";
};

} // namespace

// The host has to match as a whole, so t.me.evil.example fails although it begins with t.me. Host
// and path ignore case, the scheme may be missing, and extra slashes as in //proxy/ are tolerated,
// but tg: needs its two slashes. Ports run from 1 to 65535.
TEST(ProxyLinkTest, ParsesAcceptedLinksAndRejectsTheRest)
{
    // A proxy link needs a secret and a socks link does not. Values are decoded before they are
    // judged: %20%20 becomes a blank server and is rejected, a+b gives "a b", and a%2Bb gives
    // "a+b". A user parameter that is present but empty still wins over username.
    const LinkCase cases[] = {
        {"https://t.me/proxy?server=h.example&port=443&secret=ee11", true, "mtproto", "h.example", 443, "ee11"},
        {"https://t.me/proxy?server=h.example&port=443", false},
        {"https://t.me/socks?server=h.example&port=1080", true, "socks5", "h.example", 1080},
        {"https://www.telegram.me/socks?server=h&port=65535", true, "socks5", "h", 65535},
        {"https://telegram.dog/socks?server=h&port=65536", false},
        {"https://t.me/socks?server=h&port=0", false},
        {"https://t.me/socks?server=h&port=abc", false},
        {"https://t.me/socks?server=%20%20&port=1080", false},
        {"https://evil.example/proxy?server=h&port=443&secret=ee", false},
        {"https://t.me.evil.example/socks?server=h&port=1", false},
        {"https://t.me/joinchat?server=h&port=1", false},
        {"https://t.me/", false},
        {"HTTPS://T.ME/SOCKS?server=h&port=1", true, "socks5", "h", 1},
        {"  t.me/socks?server=h&port=2  ", true, "socks5", "h", 2},
        {"tg://proxy?server=h&port=443&secret=ab", true, "mtproto", "h", 443, "ab"},
        {"tg://socks?server=h&port=9", true, "socks5", "h", 9},
        {"tg:proxy?server=h&port=443&secret=ab", false},
        {"tg://resolve?domain=x", false},
        {"https://t.me//proxy/?server=h&port=443&secret=a%2Bb", true, "mtproto", "h", 443, "a+b"},
        {"https://t.me/socks?server=h&port=1&user=a+b&pass=p%26q", true, "socks5", "h", 1, "", "a b", "p&q"},
        {"https://t.me/socks?server=h&port=1&user=&username=u&password=pw", true, "socks5", "h", 1, "", "", "pw"},
        {"https://t.me/socks?server=h&port=1&secret=kept", true, "socks5", "h", 1, "kept"},
        {"", false},
        {"   ", false},
        {"http://[::1", false},
    };
    for (const LinkCase &c : cases) {
        const std::optional<ProxyConfig> parsed = ProxyConfig::fromTelegramUrl(QString::fromUtf8(c.link));
        // A mismatch ends the test here, because a link that was wrongly accepted has no expected
        // fields to compare.
        ASSERT_EQ(parsed.has_value(), c.accepted) << c.link;
        if (!parsed)
            continue;
        // A link yields a record that is already switched on.
        EXPECT_TRUE(parsed->configured && parsed->enabled) << c.link;
        EXPECT_EQ(parsed->type, c.type) << c.link;
        EXPECT_EQ(parsed->server, c.server) << c.link;
        EXPECT_EQ(parsed->port, c.port) << c.link;
        EXPECT_EQ(parsed->secret, c.secret) << c.link;
        EXPECT_EQ(parsed->username, c.user) << c.link;
        EXPECT_EQ(parsed->password, c.password) << c.link;
    }
}

TEST(ProxyLinkTest, TdlibEntryShapesGiveTheSameRecord)
{
    const QJsonObject type{{"@type", "proxyTypeHttp"}, {"username", "u"}, {"password", "p"}, {"http_only", false}};
    const QJsonObject nested{
        {"id", 3},
        {"is_enabled", false},
        {"proxy", QJsonObject{{"@type", "proxy"}, {"server", "h"}, {"port", 8080}, {"type", type}}}};
    // The port is text here and a number in the nested entry. The records can be equal only if
    // both are read as 8080.
    const QJsonObject flat{{"id", 3}, {"is_enabled", false}, {"server", "h"}, {"port", "8080"}, {"type", type}};
    const ProxyConfig a = ProxyConfig::fromTdProxy(nested);
    EXPECT_EQ(a, ProxyConfig::fromTdProxy(flat));
    // Both entries say is_enabled false, yet the record comes out enabled: the state in TDLib's
    // list is not carried over.
    EXPECT_TRUE(a.configured && a.enabled);
    EXPECT_EQ(a.type, "http");
    EXPECT_EQ(a.port, 8080);
    EXPECT_EQ(a.username, "u");
    EXPECT_TRUE(a.matchesTdProxy(nested));
    EXPECT_TRUE(a.matchesTdProxy(flat));

    // An entry with nothing but an id gives a default record instead of an error. Its empty server
    // and port 0 keep it from being usable.
    const ProxyConfig bare = ProxyConfig::fromTdProxy(QJsonObject{{"id", 1}});
    EXPECT_EQ(bare.type, "socks5");
    EXPECT_EQ(bare.server, "");
    EXPECT_EQ(bare.port, 0);

    EXPECT_EQ(a.editProxyRequest(true, 3),
              (QJsonObject{{"@type", "editProxy"}, {"proxy_id", 3}, {"proxy", a.tdProxy()}, {"enable", true}}));
}

TEST(ProxyLinkTest, SaveKeepsSecretsOutOfThePreferences)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    auto secrets = std::make_shared<MemorySecretStore>();
    // Values from an older release, in the clear.
    prefs->setBool("quisto.proxy.enabled", true);
    prefs->setString("quisto.proxy.server", "h");
    prefs->setInt("quisto.proxy.port", 1080);
    prefs->setString("quisto.proxy.password", "old-pw");
    // This one is in the clear under the current name, so cleaning up the old names alone would
    // not be enough.
    prefs->setString("vesk.proxy.secret", "old-secret");

    // The secret store is still empty, so both values must come from the preferences.
    const ProxyConfig loaded = awaitTask(ProxyConfig::load(prefs, secrets));
    EXPECT_EQ(loaded.password, "old-pw");
    EXPECT_EQ(loaded.secret, "old-secret");

    ProxyConfig next = loaded;
    next.server = "  new.example ";
    next.username = "u";
    awaitTask(next.save(prefs, secrets));
    // The save moves the secrets. A copy left under either name would stay readable after the
    // move.
    for (const char *key : {"vesk.proxy.password", "quisto.proxy.password", "vesk.proxy.secret", "quisto.proxy.secret"})
        EXPECT_FALSE(prefs->containsKey(key)) << key;
    EXPECT_EQ(secrets->values().value("vesk.proxy.password"), "old-pw");
    EXPECT_EQ(secrets->values().value("vesk.proxy.secret"), "old-secret");
    EXPECT_EQ(prefs->getString("vesk.proxy.server"), QString("new.example"));
    EXPECT_TRUE(ProxyConfig::usableListenable().value());

    const ProxyConfig back = awaitTask(ProxyConfig::load(prefs, secrets));
    EXPECT_EQ(back.server, "new.example");
    EXPECT_EQ(back.username, "u");
    EXPECT_EQ(back.password, "old-pw");

    // Off keeps the rest, so turning it on again needs no retyping.
    awaitTask(ProxyConfig::disable(prefs, secrets));
    const ProxyConfig off = awaitTask(ProxyConfig::load(prefs, secrets));
    EXPECT_TRUE(off.configured);
    EXPECT_FALSE(off.enabled);
    // Switching the copy back on makes one comparison cover the remaining fields, including both
    // secrets.
    EXPECT_EQ(off.copy(true), back);
    EXPECT_FALSE(ProxyConfig::usableListenable().value());
}

TEST(ProxyLinkTest, AutoSwitchFlagRoundTrips)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    // A flag that was never saved reads as false.
    EXPECT_FALSE(awaitTask(ProxyConfig::loadAutoSwitch(prefs)));
    prefs->setBool("quisto.proxy.autoSwitch", true);
    EXPECT_TRUE(awaitTask(ProxyConfig::loadAutoSwitch(prefs)));
    awaitTask(ProxyConfig::saveAutoSwitch(false, prefs));
    // The old key was set to true above, so false here shows that it no longer decides once a
    // value has been saved.
    EXPECT_FALSE(awaitTask(ProxyConfig::loadAutoSwitch(prefs)));
}
