/*
 * Checks how a proxy record is loaded, saved and switched off, how it is rendered as TDLib
 * objects, and how it is compared with entries from TDLib's list. Plain fields live in the
 * preferences, while the password and secret go to a separate store that tests replace to count
 * reads or force failures. A static flag with a change signal tells whether the current record is
 * usable. Tests that count its signals need it to be false when they start, because it is shared
 * by the whole process.
 */
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "platform/preferences.h"
#include "settings/proxy_config.h"
#include "settings/proxy_secret_store.h"
#include "support/await_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Builds a switched-on record but leaves configured at its default. The usability test passes with
// such records, so isUsable does not depend on that field.
ProxyConfig record(const char *type, const char *server, int port, const char *user = "", const char *password = "",
                   const char *secret = "")
{
    ProxyConfig c;
    c.enabled = true;
    c.type = type;
    c.server = server;
    c.port = port;
    c.username = user;
    c.password = password;
    c.secret = secret;
    return c;
}

QJsonObject socks(const char *user, const char *password)
{
    return {{"@type", "proxyTypeSocks5"}, {"username", user}, {"password", password}};
}

// The entry shape that holds server, port and type one level down, under proxy.
QJsonObject nested(const char *server, int port, const QJsonObject &type)
{
    return {{"@type", "addedProxy"},
            {"id", 4},
            {"is_enabled", false},
            {"proxy", QJsonObject{{"@type", "proxy"}, {"server", server}, {"port", port}, {"type", type}}}};
}

// The entry shape that holds the same three values at the top level, beside the id.
QJsonObject flat(const char *server, int port, const QJsonObject &type)
{
    return {{"id", 4}, {"server", server}, {"port", port}, {"type", type}};
}

// A secure store that refuses to write the named values.
class RefusingSecretStore : public MemorySecretStore {
public:
    explicit RefusingSecretStore(QStringList refused) : m_refused(std::move(refused)) {}
    // A refused value never reaches the base store. The co_await makes this a coroutine, so the
    // exception is kept in the task and comes out where the caller awaits it. Taking the arguments
    // by value keeps them alive in the coroutine frame meanwhile.
    QCoro::Task<> write(QString name, QString value) override
    {
        if (m_refused.contains(name))
            throw PlatformException(QStringLiteral("secure_store_failed"), QStringLiteral("locked"));
        co_await MemorySecretStore::write(name, value);
    }

private:
    QStringList m_refused;
};

// A secure store that counts its reads.
class CountingSecretStore : public MemorySecretStore {
public:
    // Counts before handing on, so a read that finds nothing is counted too.
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        ++reads;
        co_return co_await MemorySecretStore::read(name);
    }
    int reads = 0;
};

} // namespace

TEST(ProxyConfigTest, SecureStoreIsReadOnlyOnceAProxyIsSaved)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    auto secrets = std::make_shared<CountingSecretStore>();
    awaitTask(ProxyConfig::load(prefs, secrets));
    // With no record in the preferences there is no secret to look for, so load leaves the store
    // alone.
    EXPECT_EQ(secrets->reads, 0);

    // The record is saved switched off, which shows that load's condition for reading secrets is a
    // saved proxy, not an active one.
    awaitTask(record("socks5", "proxy.example", 1080, "user", "pw").copy(false).save(prefs, secrets));
    // Leaves any reads made during the save out of the count, so the two below, one for the
    // password and one for the secret, belong to load.
    secrets->reads = 0;
    const ProxyConfig saved = awaitTask(ProxyConfig::load(prefs, secrets));
    EXPECT_EQ(secrets->reads, 2);
    EXPECT_EQ(saved.password, "pw");
}

TEST(ProxyConfigTest, LoadsDefaultsWhenNothingIsSaved)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    // The spy is connected before load, so a signal raised while loading would be seen.
    QSignalSpy spy(&ProxyConfig::usableListenable(), &ProxyUsableFlag::changed);
    const ProxyConfig c = awaitTask(ProxyConfig::load(prefs));
    EXPECT_FALSE(c.configured);
    EXPECT_FALSE(c.enabled);
    EXPECT_EQ(c.type, "socks5");
    EXPECT_EQ(c.server, "");
    EXPECT_EQ(c.port, 0);
    EXPECT_TRUE(c.username.isEmpty() && c.password.isEmpty() && c.secret.isEmpty());
    EXPECT_FALSE(c.isUsable());
    EXPECT_FALSE(ProxyConfig::usableListenable().value());
    // The flag was false and stays false. A load that does not change the value sends no signal.
    EXPECT_EQ(spy.count(), 0);
}

TEST(ProxyConfigTest, LegacyKeysLoadAndMoveForward)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setBool("quisto.proxy.enabled", true);
    prefs->setString("quisto.proxy.type", "mtproto");
    prefs->setString("quisto.proxy.server", "old.example");
    prefs->setInt("quisto.proxy.port", 443);
    prefs->setString("quisto.proxy.secret", "ee00");
    QSignalSpy spy(&ProxyConfig::usableListenable(), &ProxyUsableFlag::changed);
    const ProxyConfig c = awaitTask(ProxyConfig::load(prefs));
    EXPECT_TRUE(c.configured);
    EXPECT_TRUE(c.isUsable());
    EXPECT_EQ(c.type, "mtproto");
    EXPECT_EQ(c.server, "old.example");
    EXPECT_EQ(c.port, 443);
    EXPECT_EQ(c.secret, "ee00");
    // Load also writes what it found under the old names to the new ones, so the values are there
    // without a save.
    EXPECT_EQ(prefs->getString("vesk.proxy.server"), QString("old.example"));
    EXPECT_EQ(prefs->getInt("vesk.proxy.port"), 443);
    EXPECT_EQ(prefs->getBool("vesk.proxy.enabled"), true);
    // One change from false to true gives one signal, which carries the new value as its first
    // argument.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());

    // Switching off keeps every other field.
    awaitTask(ProxyConfig::disable(prefs));
    // Loading afresh shows that the switch-off reached the preferences.
    const ProxyConfig off = awaitTask(ProxyConfig::load(prefs));
    EXPECT_TRUE(off.configured);
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.type, "mtproto");
    EXPECT_EQ(off.server, "old.example");
    EXPECT_EQ(off.port, 443);
    EXPECT_EQ(off.secret, "ee00");
    EXPECT_FALSE(ProxyConfig::usableListenable().value());
    // Disabling and loading again add a single change between them, from true to false, which
    // makes two in all.
    EXPECT_EQ(spy.count(), 2);
}

TEST(ProxyConfigTest, Usability)
{
    ProxyConfig off = record("socks5", "host", 1080);
    off.enabled = false;
    EXPECT_FALSE(off.isUsable());
    // The server is judged after trimming: three spaces count as empty, while " host " below
    // passes. Port 0 means unset and 1 is already enough.
    EXPECT_FALSE(record("socks5", "   ", 1080).isUsable());
    EXPECT_FALSE(record("socks5", "host", 0).isUsable());
    EXPECT_TRUE(record("socks5", " host ", 1).isUsable());
}

TEST(ProxyConfigTest, TdlibObjects)
{
    // Whole objects are compared, so a surplus key fails just as a wrong value does.
    EXPECT_EQ(record("http", "h", 1, "u", "p").tdType(),
              (QJsonObject{{"@type", "proxyTypeHttp"}, {"username", "u"}, {"password", "p"}, {"http_only", false}}));
    // The user name and password are set on the record but must not appear in an MTProto type.
    EXPECT_EQ(record("mtproto", "h", 1, "u", "p", "s").tdType(),
              (QJsonObject{{"@type", "proxyTypeMtproto"}, {"secret", "s"}}));
    // Credentials keep their spaces, since " u " may be the real user name. Only the server is
    // trimmed, as the record with "  host.example " shows below.
    EXPECT_EQ(record("socks5", "h", 1, " u ", "p").tdType(), socks(" u ", "p"));
    // A type that is not known is rendered as SOCKS5.
    EXPECT_EQ(record("vpn", "h", 1, "u", "p").tdType(), socks("u", "p"));
    const ProxyConfig c = record("socks5", "  host.example ", 1080, "u", "p");
    const QJsonObject proxy{{"@type", "proxy"}, {"server", "host.example"}, {"port", 1080}, {"type", socks("u", "p")}};
    EXPECT_EQ(c.tdProxy(), proxy);
    EXPECT_EQ(c.addProxyRequest(), (QJsonObject{{"@type", "addProxy"}, {"proxy", proxy}, {"enable", true}}));
}

TEST(ProxyConfigTest, MatchesTdlibEntries)
{
    const QJsonObject mt{{"@type", "proxyTypeMtproto"}, {"secret", "s"}};
    // The record's server is trimmed but the entry's is not: " h " matches an entry "h", yet "h"
    // does not match an entry " h". The type decides which credentials count, so MTProto compares
    // the secret and ignores u and p. Credentials missing from the entry equal empty ones, but a
    // missing type matches nothing, not even a plain SOCKS5 record.
    struct Case {
        const char *name;
        ProxyConfig config;
        QJsonObject details; // server, port, type; tried nested and flat
        bool match;
    } cases[] = {
        {"same socks5", record("socks5", " h ", 1080, "u", "p"), flat("h", 1080, socks("u", "p")), true},
        {"other port", record("socks5", "h", 1080, "u", "p"), flat("h", 1081, socks("u", "p")), false},
        {"other server", record("socks5", "h", 1080, "u", "p"), flat("h2", 1080, socks("u", "p")), false},
        {"entry server not trimmed", record("socks5", "h", 1080), flat(" h", 1080, socks("", "")), false},
        {"other password", record("socks5", "h", 1080, "u", "p"), flat("h", 1080, socks("u", "x")), false},
        {"absent credentials are empty", record("socks5", "h", 1080), flat("h", 1080, {{"@type", "proxyTypeSocks5"}}),
         true},
        {"http against socks5", record("http", "h", 1080, "u", "p"), flat("h", 1080, socks("u", "p")), false},
        {"mtproto ignores user names", record("mtproto", "h", 443, "u", "p", "s"), flat("h", 443, mt), true},
        {"mtproto other secret", record("mtproto", "h", 443, "", "", "t"), flat("h", 443, mt), false},
        {"unknown type needs socks5", record("vpn", "h", 1, "u", "p"), flat("h", 1, socks("u", "p")), true},
        {"no type", record("socks5", "h", 1), QJsonObject{{"server", "h"}, {"port", 1}}, false},
    };
    for (const auto &c : cases) {
        // This wrapper has no @type members, so the nested shape has to be recognised by its proxy
        // object alone.
        QJsonObject n{{"id", 4}, {"proxy", c.details}};
        EXPECT_EQ(c.config.matchesTdProxy(c.details), c.match) << c.name << " (flat)";
        EXPECT_EQ(c.config.matchesTdProxy(n), c.match) << c.name << " (nested)";
    }
    // Runs the shape with its @type members as well. The entry says is_enabled false and the
    // record is on, so that state plays no part in a match.
    EXPECT_TRUE(record("socks5", "h", 1, "u", "p").matchesTdProxy(nested("h", 1, socks("u", "p"))));
}

// A store that cannot keep a secret fails the save before anything is written, and a
// password written before the failure goes back to the old one.
TEST(ProxyConfigTest, SaveIsWholeOrNothing)
{
    // Refusing the password stops the save at its first write. Refusing the secret lets the new
    // password through first, which is the case where the old one has to be put back.
    for (const char *refused : {"vesk.proxy.password", "vesk.proxy.secret"}) {
        SCOPED_TRACE(refused);
        auto prefs = std::make_shared<MemoryPreferences>();
        auto secrets = std::make_shared<RefusingSecretStore>(QStringList{});
        awaitTask(record("socks5", "old.example", 1080, "u", "old").save(prefs, secrets));
        auto refusing = std::make_shared<RefusingSecretStore>(QStringList{refused});
        // The qualified call goes straight to the base class and past the refusal. An ordinary
        // write would throw here when the password is the refused name.
        awaitTask(refusing->MemorySecretStore::write("vesk.proxy.password", "old"));
        EXPECT_THROW(awaitTask(record("socks5", "127.0.0.1", 1081, "v", "new", "s").save(prefs, refusing)),
                     PlatformException);
        // Reads are not refused, so the same store can show what was left in it.
        const ProxyConfig kept = awaitTask(ProxyConfig::load(prefs, refusing));
        EXPECT_EQ(kept.server, "old.example");
        EXPECT_EQ(kept.port, 1080);
        EXPECT_EQ(kept.username, "u");
        EXPECT_EQ(kept.password, "old");
    }
}

// The host's store answers "failed" when its keyring cannot keep a value (no default
// collection): the secrets then last for the session and the save goes through.
TEST(ProxyConfigTest, AKeyringThatCannotKeepSecretsFallsBackToTheSession)
{
    int writes = 0;
    // Stands in for the host. A read finds nothing instead of failing, so the password loaded at
    // the end cannot have come from here.
    ChannelRegistry::shared().setHostHandler("vesk/secure_store", [&writes](MethodCall call) -> QCoro::Task<QVariant> {
        if (call.method == "write")
            ++writes;
        if (call.method == "read")
            co_return QVariant();
        throw PlatformException(QStringLiteral("secure_store_failed"), QStringLiteral("no default collection"));
    });
    auto prefs = std::make_shared<MemoryPreferences>();
    auto secrets = std::make_shared<ChannelSecretStore>();
    awaitTask(record("socks5", "127.0.0.1", 1080, "u", "p").save(prefs, secrets));
    // The host was asked to write once. Its failure did not reach the caller, and the store now
    // reports that its values will not last.
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(secrets->persistent());
    const ProxyConfig saved = awaitTask(ProxyConfig::load(prefs, secrets));
    EXPECT_TRUE(saved.isUsable());
    EXPECT_EQ(saved.password, "p");
    // The fallback must not put the password in the preferences, where it would be kept in the
    // clear.
    EXPECT_FALSE(prefs->containsKey("vesk.proxy.password"));
    // The handler refers to the local counter while the registry is shared by the process, so it
    // must not outlive this test.
    ChannelRegistry::shared().clear();
}
