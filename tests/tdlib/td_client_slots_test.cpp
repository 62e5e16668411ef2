#include "support/scripted_client.h"
#include "td_client_fixture.h"

#include <QDir>
#include <QSignalSpy>

namespace {

// A binlog head with the signature of a faulty session import.
QByteArray malformedHead()
{
    QByteArray head(40, '\0');
    head[14] = 0x28;
    head[15] = 0x2A;
    head.replace(29, 4, "auth");
    return head;
}

QStringList storedSlots(Preferences &p)
{
    return p.getStringList("sintrel.accountSlots").value_or(QStringList{"<none>"});
}

} // namespace

TEST_F(TdClientTest, NoStoredSlotsGiveSlotZero)
{
    TdClient &c = started();
    EXPECT_EQ(c.configuredSlots(), QList<int>{0});
    EXPECT_EQ(c.activeSlot(), 0);
    EXPECT_FALSE(prefs->containsKey("sintrel.accountSlots"));
}

TEST_F(TdClientTest, QuarantineDropsIncompleteAndMalformedSlots)
{
    struct Case {
        QStringList stored;
        std::optional<int> active;
        QStringList binlogs; // slots with a td.binlog
        QStringList malformed; // slots whose td.binlog is malformed
        QList<int> kept;
        int activeAfter;
        QStringList written;
    } cases[] = {
        {{"0", "2", "5"}, 2, {"0", "5"}, {}, {0, 5}, 0, {"0", "5"}}, {{"0"}, std::nullopt, {}, {}, {0}, 0, {"0"}},
        {{"0", "3"}, 0, {"0", "3"}, {"0"}, {3}, 3, {"3"}},           {{"0"}, 0, {"0"}, {"0"}, {0}, 0, {"0"}},
        {{"0", "4"}, 4, {"0", "4"}, {"4"}, {0}, 0, {"0"}},
    };
    int n = 0;
    for (const Case &cs : cases) {
        ++n;
        QTemporaryDir caseDir;
        auto p = std::make_shared<MemoryPreferences>();
        p->setStringList("sintrel.accountSlots", cs.stored);
        if (cs.active)
            p->setInt("sintrel.activeSlot", *cs.active);
        auto dirOf = [&](const QString &slot) {
            return caseDir.path() + (slot == "0" ? QString("/tdlib") : "/tdlib/account-" + slot);
        };
        for (const QString &slot : cs.stored)
            QDir().mkpath(dirOf(slot));
        for (const QString &slot : cs.binlogs) {
            QFile f(dirOf(slot) + "/td.binlog");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(cs.malformed.contains(slot) ? malformedHead() : QByteArray(64, 'x'));
        }
        TdClient c(scriptedClientOptions(p, caseDir.path()));
        awaitTask(c.start());
        EXPECT_EQ(c.configuredSlots(), cs.kept) << n;
        EXPECT_EQ(c.activeSlot(), cs.activeAfter) << n;
        EXPECT_EQ(storedSlots(*p), cs.written) << n;
        for (const QString &slot : cs.stored) {
            const bool dropped = !cs.kept.contains(slot.toInt());
            if (slot != "0") {
                EXPECT_EQ(QFileInfo::exists(dirOf(slot)), !dropped) << n << " slot " << slot.toStdString();
            }
        }
        if (cs.malformed.contains("0")) {
            EXPECT_TRUE(QFileInfo::exists(dirOf("0") + "/td.binlog.malformed-session-string")) << n;
            EXPECT_FALSE(QFileInfo::exists(dirOf("0") + "/td.binlog")) << n;
        }
        EXPECT_TRUE(c.shutdown());
    }
}

TEST_F(TdClientTest, MalformedBinlogSignature)
{
    writeFile("a", malformedHead());
    writeFile("b", malformedHead().left(32));
    QByteArray wrong = malformedHead();
    wrong[15] = 0x2B;
    writeFile("c", wrong);
    EXPECT_TRUE(TdClient::isMalformedSessionStringBinlog(path("a")));
    EXPECT_FALSE(TdClient::isMalformedSessionStringBinlog(path("b")));
    EXPECT_FALSE(TdClient::isMalformedSessionStringBinlog(path("c")));
    EXPECT_FALSE(TdClient::isMalformedSessionStringBinlog(path("missing")));
}

TEST_F(TdClientTest, StoredSlotThatIsNoNumberFailsStart)
{
    prefs->setStringList("sintrel.accountSlots", {"0", "x"});
    make();
    EXPECT_THROW(awaitTask(client->start()), FormatError);
}

TEST_F(TdClientTest, SlotNumbersGrowFromTheLargest)
{
    prefs->setStringList("sintrel.accountSlots", {"0", "3"});
    writeFile("tdlib/account-3/td.binlog");
    TdClient &c = started();
    EXPECT_EQ(c.addSlot(), 4);
    c.removeSlot(4);
    EXPECT_EQ(c.addSlot(), 4);
    EXPECT_EQ(c.configuredSlots(), (QList<int>{0, 3, 4}));
    EXPECT_EQ(storedSlots(*prefs), (QStringList{"0", "3", "4"}));
    // The new client was woken at once.
    EXPECT_EQ(fake.requestsOf("getOption").last().clientId, *c.clientId(4));
}

TEST_F(TdClientTest, ActivatingAndRemovingSlots)
{
    TdClient &c = started();
    const int added = c.addSlot();
    QSignalSpy changed(&c, &TdClient::unreadCountsChanged);

    c.removeSlot(c.activeSlot());
    EXPECT_EQ(c.configuredSlots(), (QList<int>{0, added}));
    c.setActive(0);
    EXPECT_EQ(changed.count(), 0);
    c.setActive(42);
    EXPECT_EQ(c.activeSlot(), 0);
    c.setActive(added);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(c.activeClientId(), *c.clientId(added));
    EXPECT_EQ(prefs->getInt("sintrel.activeSlot"), added);

    const int oldClient = *c.clientId(0);
    c.removeSlot(0);
    EXPECT_FALSE(c.clientId(0));
    EXPECT_EQ(c.configuredSlots(), QList<int>{added});
    const auto closes = fake.requestsOf("close");
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes[0].clientId, oldClient);
}

TEST_F(TdClientTest, ReplaceActiveWithFreshSlot)
{
    TdClient &c = started();
    const int oldClient = c.activeClientId();
    fake.push(oldClient,
              QJsonObject{{"@type", "updateUnreadChatCount"},
                          {"chat_list", QJsonObject{{"@type", "chatListMain"}}},
                          {"unread_unmuted_count", 2}});
    ASSERT_TRUE(waitUntil([&] { return c.unreadCountsForActiveSlot().chatCount == 2; }));
    QSignalSpy changed(&c, &TdClient::unreadCountsChanged);
    const int fresh = c.replaceActiveWithFreshLoginSlot();
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(c.activeSlot(), 1);
    EXPECT_EQ(c.configuredSlots(), QList<int>{1});
    EXPECT_EQ(fake.requestsOf("close").at(0).clientId, oldClient);
    // One for the switch, one for the closed client's counts.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TdClientTest, DeletingSlotData)
{
    writeFile("tdlib/td.binlog");
    writeFile("tdlib/files/photo.jpg");
    writeFile("tdlib/account-1/td.binlog");
    writeFile("tdlib/account-2/db.sqlite");
    QFile::link(path("tdlib/account-2"), path("tdlib/link-to-2"));
    prefs->setStringList("sintrel.accountSlots", {"0", "1", "2"});
    writeFile("tdlib/account-2/td.binlog");
    TdClient &c = started();

    awaitTask(c.deleteSlotData(0));
    EXPECT_FALSE(QFileInfo::exists(path("tdlib/td.binlog")));
    EXPECT_FALSE(QFileInfo::exists(path("tdlib/files")));
    EXPECT_FALSE(QFileInfo(path("tdlib/link-to-2")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path("tdlib/account-1/td.binlog")));
    EXPECT_TRUE(QFileInfo::exists(path("tdlib/account-2/db.sqlite")));

    awaitTask(c.deleteSlotData(2));
    EXPECT_FALSE(QFileInfo::exists(path("tdlib/account-2")));
    awaitTask(c.deleteSlotData(7));
    EXPECT_EQ(awaitTask(c.sessionFileForSlot(1)), path("tdlib/account-1/td.binlog"));
}
