/*
 * Tests how session strings are decoded, validated and exported. Sample records start from a
 * default SessionRecord, which has to decode and to match user 777 and API id 12345; a case then
 * changes just the fields it is about. The export tests set the answer of a fake library, ask the
 * client for a slot's string and read back the calls the fake recorded. Error messages are
 * compared word for word, so rewording one in the client breaks a case here.
 */
#include "session_strings.h"
#include "td_client_fixture.h"

#include "tdlib/td_bindings.h"

namespace {

// Standard alphabet with the trailing "=" kept: 271 bytes are 90 groups of three and one byte
// over, which gives 364 characters ending in "==".
QString padded(const SessionRecord &r) { return QString::fromLatin1(r.bytes().toBase64()); }

// Applies the change to a fresh default record and returns it by value, so no case sees fields
// changed by another.
SessionRecord with(std::function<void(SessionRecord &)> change)
{
    SessionRecord r;
    change(r);
    return r;
}

// Points VESK_TDJSON at another library while it lives.
struct LibraryOverride {
    // The old value is read in the initialiser list, before the body overwrites the variable.
    explicit LibraryOverride(const QString &path) : previous(qgetenv("VESK_TDJSON"))
    {
        qputenv("VESK_TDJSON", path.toUtf8());
    }
    ~LibraryOverride() { qputenv("VESK_TDJSON", previous); }
    QByteArray previous;
};

} // namespace

// Only the first failing check is reported, in this order: base64 form, decoded size, DC id, API
// id, user id, auth key.
TEST(TdSessionStringTest, DecodingChecksInOrder)
{
    // For the lone trailing character: unpadded text of 271 bytes has 362 characters, and three
    // more make 365, which is 91 groups of four and one over. One character carries six bits, too
    // few for a byte.
    struct Case {
        const char *name;
        QString text;
        // No value means that the text must decode.
        std::optional<QString> error;
    } cases[] = {
        {"blanks and no padding", "  " + SessionRecord{}.text() + "\n", std::nullopt},
        {"standard alphabet with padding", padded(with([](SessionRecord &r) { r.apiId = 0xfbffffff; })), std::nullopt},
        {"bytes 5 and 270 are not examined", with([](SessionRecord &r) {
                                                 r.byte5 = '\xff';
                                                 r.byte270 = '\x7f';
                                             }).text(),
         std::nullopt},
        {"empty", "   ", "TDLib session string is empty"},
        {"foreign character", SessionRecord{}.text().replace(10, 1, "$"),
         "TDLib session string is not valid base64url"},
        {"inner padding", "AAAA=AAA", "TDLib session string is not valid base64url"},
        {"a lone trailing character", SessionRecord{}.text() + "AAA", "TDLib session string is not valid base64url"},
        {"270 bytes", with([](SessionRecord &r) { r.size = 270; }).text(),
         "TDLib session string decoded size is 270, expected 271"},
        {"DC id first", with([](SessionRecord &r) {
                            // With all four fields bad, the DC message proves that this check
                            // comes before the others. The next two cases keep the DC id, then
                            // also the API id, good to place the later checks.
                            r.dcId = 0;
                            r.apiId = 0;
                            r.userId = 0;
                            r.emptyKey = true;
                        }).text(),
         "TDLib session string has invalid DC id"},
        {"API id", with([](SessionRecord &r) {
                       r.apiId = 0;
                       r.userId = 0;
                   }).text(),
         "TDLib session string has invalid API id"},
        {"user id before key", with([](SessionRecord &r) {
                                   r.userId = 0;
                                   r.emptyKey = true;
                               }).text(),
         "TDLib session string has invalid user id"},
        {"empty key", with([](SessionRecord &r) { r.emptyKey = true; }).text(),
         "TDLib session string has an empty auth key"},
    };
    for (const auto &c : cases) {
        if (!c.error) {
            EXPECT_NO_THROW(TdClient::decodeSessionString(c.text)) << c.name;
            continue;
        }
        // ADD_FAILURE records the failure and lets the loop go on, so one bad case does not hide
        // the rest.
        try {
            TdClient::decodeSessionString(c.text);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const FormatError &e) {
            EXPECT_EQ(e.message(), *c.error) << c.name;
        }
    }
    // These values expose a wrong reading: 0xfbffffff is 4227858431 and would be negative as a
    // signed 32-bit number, and the user id has eight different bytes, so a swapped order or a cut
    // to 32 bits changes it.
    const TdSessionStringInfo info = TdClient::decodeSessionString(with([](SessionRecord &r) {
                                                                       r.dcId = 4;
                                                                       r.apiId = 0xfbffffff;
                                                                       r.userId = 0x0102030405060708;
                                                                   }).text());
    EXPECT_EQ(info.byteLength, 271);
    EXPECT_EQ(info.dcId, 4);
    EXPECT_EQ(info.apiId, 0xfbffffffLL);
    EXPECT_EQ(info.userId, 0x0102030405060708LL);
}

// The expected user is optional: without one, a string of user 6 passes.
TEST(TdSessionStringTest, ValidationChecksTheUser)
{
    const QString of6 = with([](SessionRecord &r) { r.userId = 6; }).text();
    EXPECT_NO_THROW(TdClient::validateSessionString(of6));
    EXPECT_NO_THROW(TdClient::validateSessionString(of6, 6));
    try {
        TdClient::validateSessionString(of6, 5);
        ADD_FAILURE() << "no mismatch";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), "TDLib session string user mismatch: expected 5, got 6");
    }
    // Empty text already fails in decoding, before users are compared, hence FormatError and not
    // the StateError of a mismatch.
    EXPECT_THROW(TdClient::validateSessionString("", 5), FormatError);
}

TEST_F(TdClientTest, ExportChecksWhatTheLibraryReturns)
{
    TdClient &c = started();
    struct Case {
        const char *name;
        std::optional<QByteArray> result;
        // With neither a result nor an error text, the client has to supply a message of its own.
        std::optional<QByteArray> lastError;
        std::optional<QString> error;
    } cases[] = {
        {"matching record", SessionRecord{}.text().toLatin1(), std::nullopt, std::nullopt},
        {"library failure", std::nullopt, QByteArray("binlog is locked"), "binlog is locked"},
        {"library failure without a text", std::nullopt, std::nullopt, "Unknown TDLib session string export error"},
        {"blank", QByteArray("   "), std::nullopt, "TDLib session string backup is empty"},
        {"other API id", with([](SessionRecord &r) { r.apiId = 999; }).text().toLatin1(), std::nullopt,
         "TDLib session string API id mismatch: expected 12345, got 999"},
        {"other user", with([](SessionRecord &r) { r.userId = 778; }).text().toLatin1(), std::nullopt,
         "TDLib session string user mismatch: expected 777, got 778"},
        {"malformed", QByteArray("AAAA"), std::nullopt, "TDLib session string decoded size is 3, expected 271"},
    };
    try {
        awaitTask(c.exportSessionStringForSlot(0, 777));
        ADD_FAILURE() << "exported without a session file";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), "No TDLib session file found for account slot 0");
    }
    // The missing file must stop the export before the library is reached. A call made here would
    // also be the first one recorded, which is the one examined at the end.
    EXPECT_TRUE(fake.exportCalls().isEmpty());

    writeFile("tdlib/td.binlog");
    for (const auto &cs : cases) {
        fake.setExportResult(cs.result);
        fake.setLastError(cs.lastError);
        if (!cs.error) {
            EXPECT_EQ(awaitTask(c.exportSessionStringForSlot(0, 777)), QString::fromLatin1(*cs.result)) << cs.name;
            continue;
        }
        // Failures of the library, of decoding and of the comparison all land here, so the common
        // AppError is caught and the text tells them apart.
        try {
            awaitTask(c.exportSessionStringForSlot(0, 777));
            ADD_FAILURE() << cs.name << ": exported";
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), *cs.error) << cs.name;
        }
    }
    const FakeTdExportCall call = fake.exportCalls().first();
    EXPECT_EQ(call.binlogPath, path("tdlib/td.binlog"));
    EXPECT_EQ(call.apiId, 12345);
    EXPECT_EQ(call.third, 0);
    EXPECT_EQ(call.userId, 777);
}

// One missing function is enough to make the export unavailable. The file for slot 3 exists, so
// the refusal cannot come from a missing session file.
TEST_F(TdClientTest, ExportNeedsAllThreeOptionalFunctions)
{
    // A library with export and import of its own but no last-error function.
    writeFile("tdlib/account-3/td.binlog");
    // Declared before the client, so the variable is set when the client is built and is put back
    // only after the client is destroyed.
    LibraryOverride use(fakeTdNoLastErrorPath());
    TdClient c(options());
    try {
        awaitTask(c.exportSessionStringForSlot(3, 777));
        ADD_FAILURE() << "exported";
    } catch (const UnsupportedOperationError &e) {
        EXPECT_EQ(e.message(), "TDLib session string backup is unavailable");
    }
    EXPECT_TRUE(fakeTdAt(fakeTdNoLastErrorPath())->exportCalls().isEmpty());
}
