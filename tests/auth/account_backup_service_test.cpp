/*
 * Exercises saving, listing, restoring and deleting account session backups, with a fake keychain
 * and scripted TDLib answers in place of the real ones. A backup starts from the active slot:
 * getMe names the user, the exporter yields the session string, and the result is stored as a JSON
 * record in the keychain. Listing decodes those records again, and restoring hands the string to a
 * restorer that returns the new slot. Most tests swap in their own exporter, while the last one
 * lets the export run through the TDLib client.
 */
#include "auth_test_fixture.h"

#include "auth/account_backup_service.h"
#include "auth/account_store.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "support/fake_backup_keychain.h"
#include "support/fake_clock.h"
#include "tdlib/session_strings.h"

#include <QRegularExpression>

namespace {

using FakeKeychain = FakeBackupKeychain;

// The id must be plain digits, because it is also written unquoted as userId. Id 2 gives name "N2"
// and session string "S2", which the listing test relies on when it replaces "S2".
QByteArray record(const QString &id, const QString &createdAt, const QString &format = "vesk.tdlib.session_string.v1")
{
    return QStringLiteral(
               R"({"format":"%1","id":"%2","accountId":"%2","slot":0,"userId":%2,"name":"N%2","phone":null,"createdAt":"%3","sessionString":"S%2"})")
        .arg(format, id, createdAt)
        .toUtf8();
}

QJsonObject me(qint64 id)
{
    return {{"@type", "user"}, {"id", id}, {"first_name", "Ann"}, {"phone_number", "15550100"}};
}

} // namespace

class BackupTest : public AuthTest {
protected:
    void SetUp() override
    {
        AuthTest::SetUp();
        keychain.install();
        // The member is read when an export runs, not when the exporter is set, so a test can
        // change exportedSession later and the next export picks it up.
        backup.setSessionExporter([this](int slot, qint64 userId) -> QCoro::Task<QString> {
            exports << qMakePair(slot, userId);
            co_return QString(exportedSession);
        });
    }
    void TearDown() override
    {
        // The registry is shared by the whole process, so it is emptied while the keychain member
        // still exists and before the next test installs its own.
        ChannelRegistry::shared().clear();
        AuthTest::TearDown();
    }

    FakeKeychain keychain;
    // Without a client or preferences this instance still lists and deletes keychain items. Tests
    // that back up the active account assign a service with a client first.
    AccountBackupService backup{nullptr, nullptr};
    QList<QPair<int, qint64>> exports;
    QString exportedSession = QStringLiteral("c2Vzc2lvbi1zZWNyZXQ");
};

TEST_F(BackupTest, SignInBacksUpAndTheBackupRoundTrips)
{
    make();
    backup = AccountBackupService(client.get(), prefs);
    // The assignment above replaces the service along with the exporter from SetUp, so the
    // exporter is set again.
    backup.setSessionExporter([this](int slot, qint64 userId) -> QCoro::Task<QString> {
        exports << qMakePair(slot, userId);
        co_return QString(exportedSession);
    });
    QString restored;
    backup.setSessionRestorer([&](QString session) -> QCoro::Task<int> {
        restored = session;
        co_return 3;
    });
    auth = std::make_unique<AuthManager>(client.get(), prefs);
    // The service must be attached before sign-in completes, since reaching the ready state is
    // what triggers the automatic backup.
    auth->setBackupService(&backup);
    auth->start();
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
    // The answer has to be in place before the ready state is pushed, because the backup asks
    // getMe for the user id it stores under.
    fake.answer("getMe", me(42));
    fake.push(activeClient(), state("authorizationStateReady"));
    ASSERT_TRUE(waitUntil([&] { return !keychain.items.isEmpty(); }));
    EXPECT_EQ(exports, (QList<QPair<int, qint64>>{{0, 42}}));
    EXPECT_EQ(keychain.items[0].first, "42");
    const QString stored = QString::fromUtf8(keychain.items[0].second);
    // The anchored pattern fixes the order of the fields as well as their values. createdAt must
    // be UTC with exactly three millisecond digits, and the phone number has to carry a leading
    // plus.
    const QRegularExpression shape(QStringLiteral(
        R"(^\{"format":"vesk\.tdlib\.session_string\.v1","id":"42","accountId":"42","slot":0,"userId":42,"name":"Ann","phone":"\+1[^"]*","createdAt":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","sessionString":"c2Vzc2lvbi1zZWNyZXQ"\}$)"));
    EXPECT_TRUE(shape.match(stored).hasMatch()) << stored.toStdString();

    const QList<AccountSessionBackup> listed = awaitTask(backup.listBackups());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].displayName(), "Ann");
    EXPECT_EQ(listed[0].userId, 42);
    // The size counts the session string alone, 19 here, not the whole JSON record.
    EXPECT_EQ(listed[0].sizeBytes(), exportedSession.size());
    EXPECT_EQ(awaitTask(backup.restore(listed[0])), 3);
    EXPECT_EQ(restored, exportedSession);

    awaitTask(backup.deleteBackup(listed[0]));
    EXPECT_TRUE(keychain.items.isEmpty());
}

// Decoding is lenient about field types but strict about format, id and session string, and a
// refused record yields no value instead of throwing.
TEST_F(BackupTest, StoredRecordsDecodeWithTheirFallbacks)
{
    struct Case {
        QByteArray bytes;
        bool decodes;
        QString id;
        QString name;
        std::optional<qint64> userId;
    };
    // A numeric id 9 becomes the text "9" and also stands in for the missing name, while userId
    // "42" is read from text. 1e300 does not fit a qint64, so the user id stays unset but the
    // record is kept. An unknown format, a blank session string, a missing id, broken JSON and a
    // JSON array are all refused.
    const Case cases[] = {
        {record("7", "2025-03-01T08:15:30.123Z", "quisto.tdlib.session_string.v1"), true, "7", "N7", 7},
        {R"({"format":"vesk.tdlib.session_string.v1","id":9,"userId":"42","sessionString":"x"})", true, "9", "9", 42},
        {R"({"format":"vesk.tdlib.session_string.v1","id":1e300,"userId":1e300,"sessionString":"x"})", true, "1e+300",
         "1e+300", std::nullopt},
        {record("7", "now", "other.v1"), false, {}, {}, {}},
        {R"({"format":"vesk.tdlib.session_string.v1","id":"9","sessionString":"  "})", false, {}, {}, {}},
        {R"({"format":"vesk.tdlib.session_string.v1","sessionString":"x"})", false, {}, {}, {}},
        {"not json", false, {}, {}, {}},
        {"[1]", false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const auto decoded = AccountSessionBackup::decode(c.bytes);
        ASSERT_EQ(decoded.has_value(), c.decodes);
        if (!decoded)
            continue;
        EXPECT_EQ(decoded->id, c.id);
        EXPECT_EQ(decoded->name, c.name);
        EXPECT_EQ(decoded->userId, c.userId);
    }
    // An unreadable date does not reject the record; it falls back to the epoch, which sorts it
    // behind dated backups.
    EXPECT_EQ(AccountSessionBackup::decode(record("1", "garbage"))->createdAt.toMSecsSinceEpoch(), 0);
}

// Duplicates are found by the id inside the record, not by the keychain key. For id 1 the February
// record wins; for id 2 both times are equal and the one met first stays. Id 3 has no usable date
// and comes last, and the junk entry is skipped, leaving three.
TEST_F(BackupTest, ListingKeepsTheLatestOfEachIdNewestFirst)
{
    keychain.items = {
        {"a", record("1", "2025-01-01T00:00:00.000Z")},
        {"b", record("1", "2025-02-01T00:00:00.000Z")},
        {"c", record("2", "2025-01-15T00:00:00.000Z").replace("S2", "first")},
        {"d", record("2", "2025-01-15T00:00:00.000Z").replace("S2", "second")},
        {"e", record("3", "unparsable")},
        {"f", "junk"},
    };
    const QList<AccountSessionBackup> listed = awaitTask(backup.listBackups());
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].id, "1");
    EXPECT_EQ(AccountSessionBackup::timestampText(listed[0].createdAt), "2025-02-01T00:00:00.000Z");
    EXPECT_EQ(listed[1].sessionString, "first");
    EXPECT_EQ(listed[2].id, "3");
}

TEST_F(BackupTest, RestorableBackupsLeaveOutAccountsSignedInHere)
{
    prefs->setStringList("sintrel.accountSlots", {"0", "1"});
    writeFile("tdlib/account-1/td.binlog");
    started();
    backup = AccountBackupService(client.get(), prefs);
    keychain.items = {{"1", record("1", "2025-01-01T00:00:00.000Z")},
                      {"2", record("2", "2025-01-02T00:00:00.000Z")},
                      {"3", record("3", "2025-01-03T00:00:00.000Z")}};
    // Slot 0 answers as user 1 and the other slot as user 2, so only the backup of user 3 belongs
    // to nobody signed in here.
    fake.respond("getMe", [this](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
        return me(clientId == *client->clientId(0) ? 1 : 2);
    });
    QList<AccountSessionBackup> restorable = awaitTask(backup.listRestorableBackups());
    ASSERT_EQ(restorable.size(), 1);
    EXPECT_EQ(restorable[0].id, "3");

    // Nobody answers in time: every backup counts.
    FakeClock clock;
    // Without an answer the signed-in users are unknown, so no backup can be ruled out and 1 and 2
    // are offered along with 3.
    fake.neverAnswer("getMe");
    restorable = awaitTask(backup.listRestorableBackups());
    EXPECT_EQ(restorable.size(), 3);
}

TEST_F(BackupTest, FailuresAndTheSwitch)
{
    started();
    backup = AccountBackupService(client.get(), prefs);
    backup.setSessionExporter([this](int, qint64) -> QCoro::Task<QString> { co_return QString(exportedSession); });
    fake.answer("getMe", me(42));

    // Whitespace counts as empty, and the check comes before the save, so the keychain stays
    // untouched.
    exportedSession = "   ";
    try {
        awaitTask(backup.backupActiveAccount());
        ADD_FAILURE() << "an empty session was saved";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), "TDLib session string is empty");
    }
    EXPECT_TRUE(keychain.items.isEmpty());

    // The session string is valid again, which leaves the missing user id as the one reason to
    // fail.
    fake.answer("getMe", QJsonObject{{"@type", "user"}});
    exportedSession = "abc";
    EXPECT_THROW(awaitTask(backup.exportActiveSession()), StateError);

    keychain.supported = false;
    // Clearing the log lets the check below prove that the support query is the sole keychain call
    // before the backup gives up. Listing on such a host returns an empty list instead of
    // throwing.
    keychain.calls.clear();
    try {
        awaitTask(backup.backupActiveAccount());
        ADD_FAILURE() << "backed up without host support";
    } catch (const UnsupportedOperationError &e) {
        EXPECT_EQ(e.message(), "Account session backup is not available on this platform");
    }
    EXPECT_EQ(keychain.calls, QStringList{"isSupported"});
    EXPECT_TRUE(awaitTask(backup.listBackups()).isEmpty());

    keychain.supported = true;
    keychain.items = {{"1", record("1", "2025-01-01T00:00:00.000Z")}, {"9", record("9", "2025-01-01T00:00:00.000Z")}};
    EXPECT_TRUE(awaitTask(backup.isEnabled()));
    // Switching off wipes the stored backups of every account, here both 1 and 9, and not just
    // that of the active one.
    awaitTask(backup.setEnabled(false));
    EXPECT_FALSE(awaitTask(backup.isEnabled()));
    EXPECT_TRUE(keychain.items.isEmpty());
    // Switched off, sign-in saves nothing.
    fake.answer("getMe", me(42));
    awaitTask(backup.backupActiveAccountIfEnabled());
    EXPECT_TRUE(keychain.items.isEmpty());
}

TEST_F(BackupTest, OneAutomaticBackupOfASlotAtATime)
{
    started();
    backup = AccountBackupService(client.get(), prefs);
    backup.setSessionExporter([this](int slot, qint64 userId) -> QCoro::Task<QString> {
        exports << qMakePair(slot, userId);
        co_return QString(exportedSession);
    });
    // The delay keeps the first backup waiting for getMe while the second call arrives. The second
    // finds slot 0 already being backed up and ends without an export of its own.
    fake.delay("getMe", 30);
    fake.answer("getMe", me(42));
    auto first = backup.backupActiveAccountIfEnabled();
    auto second = backup.backupActiveAccountIfEnabled();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(exports.size(), 1);
    EXPECT_EQ(keychain.items.size(), 1);
    // A failed automatic backup does not fail outward.
    exportedSession = "";
    awaitTask(backup.backupActiveAccountIfEnabled());
}

TEST_F(BackupTest, LoggingOutDeletesTheAccountsBackup)
{
    prefs->setStringList("sintrel.accountSlots", {"0", "1"});
    writeFile("tdlib/account-1/td.binlog");
    started();
    keychain.items = {{"2", record("2", "2025-01-01T00:00:00.000Z")}, {"1", record("1", "2025-01-01T00:00:00.000Z")}};
    // Slot 1 holds user 2, so logging it out must delete item "2" and leave item "1", even though
    // "2" is stored first.
    fake.respond("getMe", [this](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
        return me(clientId == *client->clientId(0) ? 1 : 2);
    });
    fake.answer("logOut", ok());
    AccountStore store(prefs, client.get());
    store.setBackupService(&backup);
    awaitTask(store.refresh());
    awaitTask(store.logOutAccount(1, nullptr));
    ASSERT_EQ(keychain.items.size(), 1);
    EXPECT_EQ(keychain.items[0].first, "1");
    // Removing without logging out keeps the backup.
    awaitTask(store.removeAccount(0, nullptr));
    EXPECT_EQ(keychain.items.size(), 1);
}

TEST_F(BackupTest, DefaultExportGoesThroughTdLibAndIsValidated)
{
    writeFile("tdlib/td.binlog");
    TdClient &c = started();
    // No exporter is set on this service, so the string comes from the client's export and is
    // checked against the user from getMe.
    AccountBackupService service(&c, prefs);
    fake.answer("getMe", me(777));
    SessionRecord record; // user 777, API id 12345
    fake.setExportResult(record.text().toUtf8());
    const AccountSessionBackup saved = awaitTask(service.backupActiveAccount());
    EXPECT_EQ(saved.sessionString, record.text());
    ASSERT_EQ(keychain.items.size(), 1);
    EXPECT_EQ(fake.exportCalls().last().userId, 777);

    // A string of another user is refused and nothing more is saved.
    record.userId = 778;
    fake.setExportResult(record.text().toUtf8());
    EXPECT_ANY_THROW(awaitTask(service.backupActiveAccount()));
    EXPECT_EQ(keychain.items.size(), 1);

    // A malformed string fails before any slot is made.
    const QList<int> slotsBefore = c.configuredSlots();
    EXPECT_THROW(awaitTask(service.restoreSessionString("not a session")), FormatError);
    EXPECT_EQ(c.configuredSlots(), slotsBefore);
}
