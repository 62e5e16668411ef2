/*
 * Tests the C functions that turn a TDLib binlog into a session string and back. The export tests
 * build binlog bytes event by event, write them to a temporary directory and compare the exact
 * string or the exact error text. The import tests go the other way: they check the written file's
 * name, permissions and bytes, export it again, and check that a refused import leaves the
 * directory as it was. Both functions signal failure through their return value, and the helpers
 * then fetch the reason from the last-error call.
 */
#include "binlog_builder.h"
#include "tdlib/session_string/session_string_layer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace binlog_test;

namespace {

constexpr int kApiId = 12345;
// Several cases below spell this id out as the text "123456789" in a my_id event, so the number
// and those strings must change together.
constexpr qint64 kUserId = 123456789;

struct Exported {
    QByteArray text; // the session string, or empty
    QString error; // the last-error text when it failed
};

// Both texts are copied before returning, so a result stays valid whatever later library calls do
// to their own buffers. A null result is what marks a failure; the error text is read only then.
Exported exportFrom(const QString &path, int apiId = kApiId, qint64 userId = kUserId)
{
    const char *result = td_vesk_export_session_string(QFile::encodeName(path).constData(), apiId, 0, userId);
    if (result)
        return {QByteArray(result), {}};
    const char *error = td_vesk_last_error();
    return {{}, error ? QString::fromUtf8(error) : QStringLiteral("<no error text>")};
}

// An empty return means success, which is why a failure with a null error text gives a
// placeholder: it must not compare equal to QString().
QString importInto(const QByteArray &session, const QString &path)
{
    if (td_vesk_import_session_string(session.constData(), QFile::encodeName(path).constData()) == 0)
        return {};
    const char *error = td_vesk_last_error();
    return error ? QString::fromUtf8(error) : QStringLiteral("<no error text>");
}

class SessionStringLayer : public testing::Test {
protected:
    // Truncates, so a test can reuse one name for case after case. The check is EXPECT because
    // ASSERT needs a function that returns void. The file is closed when f goes out of scope,
    // which flushes the bytes before the caller opens the path.
    QString write(const QByteArray &bytes, const QString &name = "td.binlog")
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // Lists hidden files and directories too, so that a leftover temporary file also shows up.
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SessionStringLayer, ExportReplaysTheBinlogIntoTheRecord)
{
    const QByteArray key = madeUpKey();
    const QByteArray expectedDc2 = sessionString(2, kApiId, key, kUserId);
    // What counts is the state after all events are replayed. In the rewrite case, ids 2, 3 and 4
    // end as DC 2, user 123456789 and "ok", while erasing 1 and 5 removes the DC 4 key and the bot
    // flag, so the result equals a plain sign-in. The my_id of 999 belongs to another store and
    // must not replace the real one.
    struct Case {
        const char *name;
        QByteArray file;
        QByteArray expected;
    } cases[] = {
        {"plain signed-in set", BinlogBuilder().signedIn().plain(), expectedDc2},
        {"encrypted as TDLib writes it", BinlogBuilder().signedIn().encrypted(), expectedDc2},
        {"key without created_at, extra keys and other stores",
         BinlogBuilder()
             .set(1, "auth2", authKeyValue(key, 1))
             .set(2, "main_dc_id", "2")
             .set(3, "my_id", "123456789")
             .set(4, "sqlite_key", QByteArray(32, '\x11'))
             .set(5, "my_id", "999", 0, kConfigPmc)
             .set(6, "auth", "ok")
             .encrypted(),
         expectedDc2},
        {"no main_dc_id means DC 1",
         BinlogBuilder().set(1, "auth1", authKeyValue(key)).set(2, "my_id", "123456789").set(3, "auth", "ok").plain(),
         sessionString(1, kApiId, key, kUserId)},
        {"rewrites and erases are honoured",
         BinlogBuilder()
             .set(1, "auth4", authKeyValue(madeUpKey(9), 5))
             .set(2, "main_dc_id", "4")
             .set(3, "my_id", "555")
             .set(4, "auth", "logout")
             .set(5, "auth_is_bot", "true")
             .set(6, "auth2", authKeyValue(key, 5))
             .set(2, "main_dc_id", "2", kRewrite)
             .set(3, "my_id", "123456789", kRewrite)
             .set(4, "auth", "ok", kRewrite)
             .erase(5)
             .erase(1)
             .encrypted(),
         expectedDc2},
        {"a rewrite with a new id is a new event; a partial event without its whole one is dropped",
         BinlogBuilder()
             .signedIn()
             .set(9, "auth_is_bot", "true", kRewrite)
             .set(4, "auth", "logout", kRewrite | kPartial)
             .plain(),
         sessionString(2, kApiId, key, kUserId, 0, 1)},
        {"legacy my_id form and a zero-filled tail",
         BinlogBuilder().signedIn(2, "user:123456789").encrypted() + QByteArray(64, '\0'), expectedDc2},
        {"an unfinished last event is ignored", BinlogBuilder().signedIn().set(5, "x", "y").plain().chopped(8),
         expectedDc2},
    };
    // One case rests on event flags. Id 9 is above the last id, 4, so its rewrite is taken as a
    // new event and sets the bot flag; the partial logout for id 4 never gets its whole event, so
    // "ok" stays and the export succeeds.
    for (const Case &c : cases) {
        const Exported e = exportFrom(write(c.file));
        // The error text goes into the message because an unexpected failure leaves only an empty
        // string to compare.
        EXPECT_EQ(e.text, c.expected) << c.name << ": " << e.error.toStdString();
    }
}

TEST_F(SessionStringLayer, ExportOfATestDcBotSessionSetsBothFlags)
{
    // No event here mentions a test DC, so the test flag has to come from the file name,
    // td_test.binlog. The bot flag comes from the added event.
    const QString path = write(BinlogBuilder().signedIn(3).set(5, "auth_is_bot", "true").encrypted(), "td_test.binlog");
    EXPECT_EQ(exportFrom(path).text, sessionString(3, kApiId, madeUpKey(), kUserId, 1, 1));
}

TEST_F(SessionStringLayer, ExportFailuresSayWhy)
{
    BinlogBuilder good;
    good.signedIn();
    QByteArray flipped = good.plain();
    // The changed byte lies past the event's leading size field, so the event is still cut out at
    // the right length and only its checksum can reveal the damage.
    flipped[good.offsetOf(2) + 30] = char(flipped[good.offsetOf(2) + 30] ^ 0x40);
    QByteArray flippedEncrypted = good.encrypted();
    // Encrypted files start with a 128-byte header event, which shifts each event by that much.
    // The expected error adds the same 128, since offsets are reported as positions in the file.
    flippedEncrypted[128 + good.offsetOf(3) + 29] = char(flippedEncrypted[128 + good.offsetOf(3) + 29] ^ 1);
    QByteArray badSize = good.plain();
    // This is the lowest byte of the event's size, so the size becomes too small to hold even the
    // event's own fields.
    badSize[good.offsetOf(1)] = 2;
    // Builder offsets count events from 0: four from signedIn, then the set, the erase and the
    // rewrite, which makes the rewrite number 6. Id 5 is not above the last id seen, so unlike a
    // rewrite with a fresh id it cannot pass as a new event.
    BinlogBuilder rewriteErased;
    rewriteErased.signedIn().set(5, "x", "y").erase(5).set(5, "x", "z", kRewrite);

    // Each file breaks one rule, so the message shows which check fired. Key flags of 1 and 5
    // export elsewhere in these tests while 4 is refused here, so bit 1 is what marks a key as
    // authorized. An existing but empty file is a session that was never signed in, not a read
    // error. In the last case a non-rewrite event repeats id 4, and good.offsetOf(4) is where the
    // four good events end.
    struct Case {
        const char *name;
        QByteArray file;
        QString error;
    } cases[] = {
        {"CRC error", flipped,
         QString("TDLib session file is damaged: checksum mismatch in the event at offset %1").arg(good.offsetOf(2))},
        {"CRC error under encryption", flippedEncrypted,
         QString("TDLib session file is damaged: checksum mismatch in the event at offset %1")
             .arg(128 + good.offsetOf(3))},
        {"bad event size", badSize,
         QString("TDLib session file is damaged: bad event size at offset %1").arg(good.offsetOf(1))},
        {"wrong key check", BinlogBuilder().signedIn().encrypted("another key"),
         "TDLib session file is encrypted with another database key (wrong key check)"},
        {"logged out", BinlogBuilder().signedIn().set(4, "auth", "destroy", kRewrite).encrypted(),
         "TDLib session is logged out"},
        {"logging out", BinlogBuilder().signedIn().set(4, "auth", "logout", kRewrite).plain(),
         "TDLib session is logged out"},
        {"never signed in", BinlogBuilder().set(1, "auth_state", "code").set(2, "sqlite_key", "k").encrypted(),
         "TDLib session is not signed in"},
        {"signed in, then erased", BinlogBuilder().signedIn().erase(4).plain(), "TDLib session is not signed in"},
        {"an empty file", QByteArray(), "TDLib session is not signed in"},
        {"no key for the main DC",
         BinlogBuilder()
             .set(1, "auth1", authKeyValue(madeUpKey()))
             .set(2, "main_dc_id", "2")
             .set(3, "auth", "ok")
             .plain(),
         "TDLib session has no auth key for DC 2"},
        {"key without its auth flag",
         BinlogBuilder()
             .set(1, "auth2", authKeyValue(madeUpKey(), 4))
             .set(2, "main_dc_id", "2")
             .set(3, "auth", "ok")
             .plain(),
         "TDLib session auth key for DC 2 is not authorized"},
        {"key id that is not the key's",
         BinlogBuilder()
             .set(1, "auth2", authKeyValue(madeUpKey(), 1, false))
             .set(2, "main_dc_id", "2")
             .set(3, "auth", "ok")
             .plain(),
         "TDLib session auth key for DC 2 does not match its key id"},
        {"short key",
         BinlogBuilder()
             .set(1, "auth2", authKeyValue(madeUpKey().left(128)))
             .set(2, "main_dc_id", "2")
             .set(3, "auth", "ok")
             .plain(),
         "TDLib session auth key for DC 2 is malformed"},
        {"invalid main DC", BinlogBuilder().signedIn().set(2, "main_dc_id", "two", kRewrite).plain(),
         "TDLib session has an invalid main DC id"},
        {"another user", BinlogBuilder().signedIn(2, "777").plain(),
         "TDLib session belongs to user 777, not 123456789"},
        {"rewrite of an erased event", rewriteErased.plain(),
         QString("TDLib session file is damaged: the event at offset %1 rewrites an unknown event")
             .arg(rewriteErased.offsetOf(6))},
        {"ids out of order", BinlogBuilder().signedIn().set(4, "x", "y").plain(),
         QString("TDLib session file is damaged: event ids out of order at offset %1").arg(good.offsetOf(4))},
    };
    for (const Case &c : cases) {
        const Exported e = exportFrom(write(c.file));
        EXPECT_TRUE(e.text.isEmpty()) << c.name;
        EXPECT_EQ(e.error, c.error) << c.name;
    }

    // The part after the last colon is the system's own error text, so a missing file and a
    // directory are told apart.
    const QString missing = dir.filePath("absent/td.binlog");
    EXPECT_EQ(exportFrom(missing).error, "Cannot read TDLib session file " + missing + ": No such file or directory");
    EXPECT_EQ(exportFrom(dir.path()).error, "Cannot read TDLib session file " + dir.path() + ": Is a directory");
    // The file itself is good, so only the zero ids can cause these two failures.
    const QString path = write(good.plain());
    EXPECT_EQ(exportFrom(path, 0).error, "Invalid API id for TDLib session string export: 0");
    EXPECT_EQ(exportFrom(path, kApiId, 0).error, "Invalid user id for TDLib session string export: 0");
}

TEST_F(SessionStringLayer, ImportWritesASessionThatExportsBack)
{
    // The caller passes td.binlog each time; a record with the test flag set must end up in
    // td_test.binlog beside it.
    struct Case {
        QByteArray session;
        QString file;
    } cases[] = {
        {sessionString(2, kApiId, madeUpKey(), kUserId), "td.binlog"},
        {sessionString(1, 94575, madeUpKey(3), 5000000001LL, 0, 1), "td.binlog"},
        {sessionString(3, kApiId, madeUpKey(4), 42, 1, 0), "td_test.binlog"},
    };
    for (const Case &c : cases) {
        // Import refuses a directory that already holds a session, so each case needs a new one.
        QTemporaryDir slot;
        ASSERT_EQ(importInto(c.session, slot.filePath("td.binlog")), QString());
        // Comparing the whole list also proves that no temporary file stays behind.
        EXPECT_EQ(QDir(slot.path()).entryList(QDir::Files | QDir::Hidden), QStringList{c.file});
        // The file holds a login key, so neither the group nor other users may read it.
        EXPECT_EQ(QFile(slot.filePath(c.file)).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        const QByteArray decoded = QByteArray::fromBase64(c.session, QByteArray::Base64UrlEncoding);
        // The API id is stored high byte first: 94575 is 00 01 71 6f, or 65536 + 28928 + 111. The
        // uchar casts matter because a plain char of 0x80 or more can be negative and would set
        // the higher bits.
        const int apiId
            = (uchar(decoded[1]) << 24) | (uchar(decoded[2]) << 16) | (uchar(decoded[3]) << 8) | uchar(decoded[4]);
        // The user id follows the 256-byte key, which starts at offset 6. It takes all eight
        // bytes: 5000000001 does not fit in 32 bits.
        const qint64 userId = decoded.mid(262, 8).toHex().toLongLong(nullptr, 16);
        EXPECT_EQ(exportFrom(slot.filePath(c.file), apiId, userId).text, c.session);
    }
}

TEST_F(SessionStringLayer, ImportWritesTheMinimalEncryptedEventSet)
{
    const QString path = dir.filePath("td.binlog");
    // Blanks around, the standard alphabet and padding are accepted, as the decoder does.
    QByteArray session = sessionString(2, kApiId, madeUpKey(), kUserId);
    session.replace('-', '+').replace('_', '/');
    // 271 bytes are 90 groups of three and one byte more, so the unpadded text has 362 characters
    // and "==" completes it to 364.
    ASSERT_EQ(importInto("  " + session + "==\n", path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // An encryption header event of 128 bytes (id 0, type -3), then the four events.
    EXPECT_EQ(bytes.size(), 128 + 316 + 48 + 52 + 44);
    // Numbers are little-endian, so these bytes are the header's size, 128. With 460 bytes of
    // events the file comes to 588.
    EXPECT_EQ(bytes.mid(0, 4), QByteArray::fromHex("80000000"));
    // The type sits after the 4-byte size and the 8-byte id; fdffffff is -3.
    EXPECT_EQ(bytes.mid(12, 4), QByteArray::fromHex("fdffffff"));
    // Finding a run of raw key bytes would mean that the events were written unencrypted.
    EXPECT_FALSE(bytes.contains(madeUpKey().left(32)));
}

TEST_F(SessionStringLayer, ImportRefusesABadRecordAndWritesNothing)
{
    const QByteArray key = madeUpKey();
    // Damages one byte of a good record and encodes it again, for flag values that sessionString
    // is not used to produce.
    auto withByte = [&](int index, char value) {
        QByteArray r = QByteArray::fromBase64(sessionString(2, kApiId, key, kUserId), QByteArray::Base64UrlEncoding);
        r[index] = value;
        return r.toBase64(QByteArray::Base64UrlEncoding);
    };
    // The order of checks shows too: the record with both a zero user id and an empty key must
    // report the user id. DC 4 is refused with the test flag although DC 3 passes above. A single
    // character such as "a" carries six bits, less than one byte, so it cannot be valid base64.
    struct Case {
        QByteArray session;
        QString error;
    } cases[] = {
        {"   ", "TDLib session string is empty"},
        {"abc*def", "TDLib session string is not valid base64url"},
        {"a", "TDLib session string is not valid base64url"},
        {QByteArray(270, 'x').toBase64(), "TDLib session string decoded size is 270, expected 271"},
        {sessionString(0, kApiId, key, kUserId), "TDLib session string has invalid DC id"},
        {sessionString(6, kApiId, key, kUserId), "TDLib session string has invalid DC id"},
        {sessionString(4, kApiId, key, kUserId, 1), "TDLib session string has invalid DC id"},
        {sessionString(2, 0, key, kUserId), "TDLib session string has invalid API id"},
        {sessionString(2, kApiId, QByteArray(256, '\0'), 0), "TDLib session string has invalid user id"},
        {sessionString(2, kApiId, key, -5), "TDLib session string has invalid user id"},
        {sessionString(2, kApiId, key, qint64(1) << 40), "TDLib session string has invalid user id"},
        {sessionString(2, kApiId, QByteArray(256, '\0'), kUserId), "TDLib session string has an empty auth key"},
        {withByte(5, 2), "TDLib session string has an invalid test-DC flag"},
        {withByte(270, char(0xff)), "TDLib session string has an invalid bot flag"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(importInto(c.session, dir.filePath("td.binlog")), c.error) << c.session.toStdString();
        // The directory is shared by all cases, so a file left by one would fail this check for
        // the later ones as well.
        EXPECT_TRUE(entries().isEmpty()) << c.session.toStdString();
    }
}

TEST_F(SessionStringLayer, ImportNeverReplacesAnExistingSession)
{
    const QByteArray session = sessionString(2, kApiId, madeUpKey(), kUserId);
    // A leftover td.binlog.new blocks the import just as td.binlog does.
    for (const QString &existing : {QStringLiteral("td.binlog"), QStringLiteral("td.binlog.new")}) {
        QTemporaryDir slot;
        QFile f(slot.filePath(existing));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old account");
        f.close();
        // The message names the file that is in the way, which need not be the path that was asked
        // for.
        EXPECT_EQ(importInto(session, slot.filePath("td.binlog")),
                  "TDLib session file already exists: " + slot.filePath(existing));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old account");
        EXPECT_EQ(QDir(slot.path()).entryList(QDir::Files | QDir::Hidden), QStringList{existing});
    }
    // Import does not create missing parent directories.
    const QString missing = dir.filePath("absent/td.binlog");
    EXPECT_EQ(importInto(session, missing),
              "Cannot write TDLib session file " + missing + ": No such file or directory");
    EXPECT_TRUE(entries().isEmpty());
}
