/*
 * Checks that an appcast served over loopback leads to an update alert only when one of its items
 * qualifies, and that the user's choices then hide or postpone that alert. Small helpers build the
 * XML, and the fixture serves it and returns an upgrader wired to its own prefs, clock and list of
 * opened addresses. The prefs outlive each upgrader, so a version ignored in one is still ignored
 * in the next. Time moves only when a test advances it. Version parsing is tested separately,
 * without a feed.
 */
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/loopback_http_server.h"
#include "update/app_upgrader.h"
#include "update/appcast.h"

#include <gtest/gtest.h>

namespace {

// Declares the sparkle prefix on the root, without which the sparkle: elements in the items would
// not be namespace-well-formed. Empty items still give a valid channel.
QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Vesk</title>"
        + items + "</channel></rss>";
}

// The description is escaped HTML, so the XML text reads as a bold tag around Faster. extra is
// inserted raw as the last children of the item, which lets a case add system limits or a critical
// mark.
QByteArray item(const QByteArray &version, const QByteArray &link = "https://example.org/vesk/1",
                const QByteArray &extra = {})
{
    return "<item><title>Vesk " + version + "</title><link>" + link
        + "</link>"
          "<description>&lt;b&gt;Faster&lt;/b&gt; start</description>"
          "<sparkle:version>"
        + version + "</sparkle:version>" + extra + "</item>";
}

// The upgraders hold callbacks that capture this fixture, so they must not outlive it; locals in a
// test body do not.
struct UpgraderFixture : testing::Test {
    // Each call puts its feed at the same address and builds a new upgrader, installed at 1.0.0.
    // Nothing is fetched until check is called.
    std::unique_ptr<AppUpgrader> make(const QByteArray &body, int status = 200)
    {
        server.respond("/appcast.xml", {status, body, "application/rss+xml"});
        AppUpgrader::Config config;
        config.feedUrl = QUrl(server.baseUrl() + QStringLiteral("/appcast.xml"));
        config.installedVersion = QStringLiteral("1.0.0");
        // Lies between the limits used in the table: a minimum of 7.0 is too new for it and a
        // maximum of 5.0 too old.
        config.osVersion = QVersionNumber(6, 1);
        config.prefs = prefs;
        config.openUrl = [this](const QUrl &url) { opened << url; };
        // Reads nowMs at each call, so changing the field also moves time for an upgrader that
        // already exists.
        config.now = [this] { return nowMs; };
        return std::make_unique<AppUpgrader>(config);
    }

    LoopbackHttpServer server;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    QList<QUrl> opened;
    qint64 nowMs = 1'700'000'000'000;
};

} // namespace

// What a feed offers: only a well-formed feed with a newer release for this system, a
// version that is a version and an https page; anything else shows no alert.
TEST_F(UpgraderFixture, FeedTable)
{
    struct Case {
        const char *name;
        QByteArray body;
        int status;
        QString offered; // empty: no alert
    };
    // Items are filtered before they are compared: 9.9 with an http page loses to 1.1. Among the
    // valid ones the highest version wins whatever the order, so 1.1, 1.3.1, 1.2 gives 1.3.1. A
    // short version string replaces only what is shown. For the broken feed, the 20 characters cut
    // are the 16 of the closing channel and rss tags and the last 4 of the closing item tag.
    const Case cases[] = {
        {"newer", feed(item("1.2.0")), 200, "1.2.0"},
        {"newest of several", feed(item("1.1") + item("1.3.1") + item("1.2")), 200, "1.3.1"},
        {"shown version",
         feed(item("1.2.0", "https://example.org/1",
                   "<sparkle:shortVersionString>1.2 beta</sparkle:shortVersionString>")),
         200, "1.2 beta"},
        {"version on the enclosure",
         feed("<item><title>t</title><enclosure url=\"https://example.org/v.tar\" sparkle:version=\"2.0\"/></item>"),
         200, "2.0"},
        {"same", feed(item("1.0.0")), 200, ""},
        {"older", feed(item("0.9")), 200, ""},
        {"not XML", "this is not a feed", 200, ""},
        {"broken XML", feed(item("1.2.0")).chopped(20), 200, ""},
        {"XML but no RSS", "<html><body>hi</body></html>", 200, ""},
        {"no items", feed(""), 200, ""},
        {"version is not a version", feed(item("one-point-two")), 200, ""},
        {"version with letters", feed(item("1.2.0b")), 200, ""},
        {"plain http page", feed(item("1.2.0", "http://example.org/vesk")), 200, ""},
        {"script link", feed(item("1.2.0", "javascript:alert(1)")), 200, ""},
        {"bad item skipped, good one kept", feed(item("9.9", "http://example.org") + item("1.1")), 200, "1.1"},
        {"other system",
         feed(item("1.2.0", "https://example.org/1",
                   "<enclosure url=\"https://example.org/v.dmg\" sparkle:os=\"macos\"/>")),
         200, ""},
        {"system too old",
         feed(item("1.2.0", "https://example.org/1",
                   "<sparkle:minimumSystemVersion>7.0</sparkle:minimumSystemVersion>")),
         200, ""},
        {"system too new",
         feed(item("1.2.0", "https://example.org/1",
                   "<sparkle:maximumSystemVersion>5.0</sparkle:maximumSystemVersion>")),
         200, ""},
        {"feed missing", "", 404, ""},
    };
    for (const Case &c : cases) {
        // The prefs are shared by all the cases, but no case makes a choice, so nothing carries
        // over from one to the next.
        auto upgrader = make(c.body, c.status);
        awaitTask(upgrader->check());
        EXPECT_EQ(upgrader->offeredVersion(), c.offered) << c.name;
        EXPECT_EQ(upgrader->alertShown(), !c.offered.isEmpty()) << c.name;
    }
    // The notes are shown as their text only.
    auto upgrader = make(feed(item("1.2.0")));
    awaitTask(upgrader->check());
    // The escaped bold tags are decoded by the XML reader and then dropped, leaving plain text.
    EXPECT_EQ(upgrader->releaseNotes(), QStringLiteral("Faster start"));
}

// Update opens the https page and nothing else; ignore hides that version (not a newer
// one); later waits three days; a critical release cannot be ignored.
TEST_F(UpgraderFixture, AlertChoices)
{
    auto upgrader = make(feed(item("1.2.0", "https://example.org/vesk/1.2")));
    awaitTask(upgrader->check());
    ASSERT_TRUE(upgrader->alertShown());
    upgrader->acceptUpdate();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/vesk/1.2"))});
    EXPECT_FALSE(upgrader->alertShown());

    // Accepting the update records neither an ignored version nor a pause, so the same release is
    // offered again on the next check.
    awaitTask(upgrader->check());
    ASSERT_TRUE(upgrader->alertShown());
    upgrader->ignoreVersion();
    EXPECT_EQ(prefs->getString(AppUpgrader::kIgnoredKey), QStringLiteral("1.2.0"));
    awaitTask(upgrader->check());
    EXPECT_FALSE(upgrader->alertShown());
    // A new upgrader over the same prefs still knows that 1.2.0 is ignored, and 1.3.0 is offered
    // because it is a different version.
    upgrader = make(feed(item("1.2.0") + item("1.3.0")));
    awaitTask(upgrader->check());
    EXPECT_EQ(upgrader->offeredVersion(), QStringLiteral("1.3.0"));

    upgrader->remindLater();
    EXPECT_FALSE(upgrader->alertShown());
    // Counted after the pause has begun. An unchanged count shows that check returned before
    // fetching, not that it fetched and then hid the result.
    const qsizetype requests = server.requests().size();
    awaitTask(upgrader->check());
    EXPECT_FALSE(upgrader->alertShown());
    EXPECT_EQ(server.requests().size(), requests); // no fetch during the pause
    // Advances by exactly the length of the pause, so the alert must be back at that very moment
    // and not only after it.
    nowMs += AppUpgrader::kRemindPauseMs;
    awaitTask(upgrader->check());
    EXPECT_TRUE(upgrader->alertShown());

    // The clock already stands at the end of the pause, so the earlier choice cannot hide this
    // release.
    upgrader = make(feed(item("2.0", "https://example.org/2", "<sparkle:criticalUpdate/>")));
    awaitTask(upgrader->check());
    ASSERT_TRUE(upgrader->critical());
    upgrader->ignoreVersion();
    EXPECT_TRUE(upgrader->alertShown());
}

// Without a feed address, or with one that is not https off this machine, nothing is fetched.
TEST_F(UpgraderFixture, NoFeedNoCheck)
{
    for (const QString &address : {QString(), QStringLiteral("http://updates.example.org/appcast.xml"),
                                   QStringLiteral("ftp://127.0.0.1/appcast.xml")}) {
        auto upgrader = make(feed(item("1.2.0")));
        AppUpgrader::Config config;
        config.feedUrl = QUrl(address);
        config.installedVersion = QStringLiteral("1.0.0");
        // Replaces the address that make had set. The loopback feed would have offered 1.2.0, so
        // an alert here would mean the old address was still in use.
        upgrader->configure(config);
        awaitTask(upgrader->check());
        EXPECT_FALSE(upgrader->alertShown()) << address.toStdString();
    }
    // Covers all three rounds, since they share the one server.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(AppUpgrader::buildFeedUrl().isEmpty());
}

TEST(Appcast, Versions)
{
    // Surrounding spaces are dropped before parsing, and a single number counts as a version.
    EXPECT_EQ(Appcast::parseVersion(QStringLiteral(" 1.2.3 ")), QVersionNumber(1, 2, 3));
    EXPECT_EQ(Appcast::parseVersion(QStringLiteral("10")), QVersionNumber(10));
    // The whole string has to be a version. QVersionNumber's own parser would take 1.2 from
    // 1.2-beta and ignore the rest, whereas here a suffix, an empty part, a trailing dot, a sign
    // or a fifth part gives a null version.
    for (const char *bad : {"", "v1.2", "1..2", "1.2.", "1.2.3.4.5", "-1", "1.2-beta"})
        EXPECT_TRUE(Appcast::parseVersion(QString::fromLatin1(bad)).isNull()) << bad;
}
