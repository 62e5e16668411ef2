/*
 * Tests the two ways a TdClient gains a signed-in account slot: importing a saved session string,
 * and a QR login that an existing slot confirms. A fake TDLib answers each poll of the login state
 * from a script, so a test sets the states a new client will pass through, runs the task and looks
 * at the slots, preferences and requests left behind. The fixture must start the client before a
 * test changes the script of an existing slot, because scripts are stored by client id. A failed
 * attempt has to leave slot 0 active and no trace of the new slot.
 */
#include "session_strings.h"
#include "td_client_fixture.h"

#include "support/fake_clock.h"

#include <QJsonArray>

namespace {

const QString kReady = "authorizationStateReady";
const QString kPhone = "authorizationStateWaitPhoneNumber";
const QString kParameters = "authorizationStateWaitTdlibParameters";
const QString kOtherDevice = "authorizationStateWaitOtherDeviceConfirmation";
const QString kLink = "tg://login?token=AbCdEf";

QStringList repeated(const QString &state, int times) { return QStringList(times, state); }

// Scripted answers per client: authorization states (each poll takes the next one, the
// last repeats) and getMe ids. Clients without their own script use the "new client" one.
struct Script {
    // What the fake answers. Tests change it between calls, and the handlers read it anew for each
    // request, so a change works from the next poll on.
    struct Data {
        QHash<int, QStringList> states;
        QStringList newClientStates{kPhone};
        // How often each client has polled. The number is also the position in its list of states,
        // and one test checks it to count the polls.
        QHash<int, int> polls;
        // An entry that holds no value makes getMe answer without an id. That differs from having
        // no entry, which falls back to newClientUserId.
        QHash<int, std::optional<qint64>> userIds;
        std::optional<qint64> newClientUserId = 777;
        std::optional<QJsonObject> pollError;
    };
    // Shared with the handlers, which each keep a copy of the pointer; they therefore see later
    // changes and stay valid even if the Script is destroyed first.
    std::shared_ptr<Data> data = std::make_shared<Data>();

    void install(FakeTdControl &fake) const
    {
        fake.respond("getAuthorizationState",
                     [d = data](int client, const QJsonObject &) -> std::optional<QJsonObject> {
                         // An error takes the place of the state for all clients and leaves the
                         // counter alone, so no scripted state is used up by it.
                         if (d->pollError)
                             return d->pollError;
                         const QStringList &list = d->states.contains(client) ? d->states[client] : d->newClientStates;
                         const int n = d->polls[client]++;
                         // With three states, the fifth poll has n = 4 and min(4, 2) picks the
                         // last one again. A list needs at least one state, because an empty one
                         // would give the index -1.
                         const QString state = list.at(std::min<qsizetype>(n, list.size() - 1));
                         QJsonObject answer{{"@type", state}};
                         // TDLib gives the login link along with this one state, and the QR login
                         // takes it from there.
                         if (state == kOtherDevice)
                             answer.insert("link", kLink);
                         return answer;
                     });
        fake.respond("getMe", [d = data](int client, const QJsonObject &) -> std::optional<QJsonObject> {
            const std::optional<qint64> id = d->userIds.contains(client) ? d->userIds[client] : d->newClientUserId;
            QJsonObject user{{"@type", "user"}};
            if (id)
                user.insert("id", *id);
            return user;
        });
    }
};

class SessionRestoreTest : public TdClientTest {
protected:
    // Starts a client that already has the given slots. The files and the preference are written
    // before started(), so that the client finds them when it starts; the slot's number in the
    // path is left out for slot 0, which lives directly in tdlib.
    TdClient &startedWith(const QList<int> &slotList)
    {
        QStringList texts;
        for (int slot : slotList) {
            texts << QString::number(slot);
            writeFile(slot == 0 ? "tdlib/td.binlog" : QString("tdlib/account-%1/td.binlog").arg(slot));
        }
        prefs->setStringList("sintrel.accountSlots", texts);
        TdClient &c = started();
        // Existing slots wait for a phone number unless a test says otherwise, so they do not
        // follow the script meant for new clients.
        for (int slot : slotList)
            script.data->states[*c.clientId(slot)] = {kPhone};
        // Installed after the start, so polls made while starting do not use up scripted states.
        script.install(fake);
        return c;
    }

    // The kind and text of a task's failure.
    template <typename T> static QString failureOf(QCoro::Task<T> task)
    {
        // Turns the failure into text with a prefix for its type, which lets a table compare both
        // at once. The std::exception handler has to stay last: the first handler that matches
        // wins, and it would swallow the more specific types. The task is moved in and can be
        // awaited just once.
        try {
            awaitTask(std::move(task));
        } catch (const TdSessionRestoreException &e) {
            return "restore: " + e.message();
        } catch (const StateError &e) {
            return "state: " + e.message();
        } catch (const TimeoutError &e) {
            return "timeout: " + e.message();
        } catch (const ArgumentError &e) {
            return "argument: " + e.message();
        } catch (const FormatError &e) {
            return "format: " + e.message();
        } catch (const TdError &e) {
            return "td: " + e.toString();
        } catch (const std::exception &e) {
            return QString("other: ") + e.what();
        }
        return "no failure";
    }

    // The new slot is gone: not listed, not persisted, no directory, and slot 0 still active.
    void expectCleanedUp(TdClient &c, int slot)
    {
        // Looks at the client's memory, the disk and the saved preference separately, since
        // cleaning one of them does not clean the others, and a slot left in the preference would
        // come back at the next start.
        EXPECT_FALSE(c.configuredSlots().contains(slot));
        EXPECT_FALSE(c.clientId(slot).has_value());
        EXPECT_FALSE(QFileInfo::exists(path(QString("tdlib/account-%1").arg(slot))));
        EXPECT_EQ(c.activeSlot(), 0);
        EXPECT_FALSE(
            prefs->getStringList("sintrel.accountSlots").value_or(QStringList()).contains(QString::number(slot)));
    }

    int lastClient() const { return fake.createdClients().last(); }

    FakeClock clock;
    Script script;
};

} // namespace

// If a configured slot is already signed in as the user of the session string, that slot is made
// active and nothing is imported, so the account does not appear twice.
TEST_F(SessionRestoreTest, SignedInUserActivatesItsSlot)
{
    TdClient &c = startedWith({0, 1});
    script.data->states[*c.clientId(1)] = {kReady};
    script.data->userIds[*c.clientId(1)] = 777;
    EXPECT_EQ(awaitTask(c.restoreSessionSlot(SessionRecord{}.text())), 1);
    EXPECT_EQ(c.activeSlot(), 1);
    EXPECT_TRUE(fake.importCalls().isEmpty());
    EXPECT_EQ(c.configuredSlots(), (QList<int>{0, 1}));
}

TEST_F(SessionRestoreTest, ImportedSessionIsVerifiedAndKept)
{
    TdClient &c = startedWith({0});
    // The new client first asks for its parameters, then reports a state that has to be waited
    // out, then is ready and stays so because the last state repeats.
    script.data->newClientStates = {kParameters, "authorizationStateClosing", kReady};
    const QString text = "  " + SessionRecord{}.text() + " ";
    EXPECT_EQ(awaitTask(c.restoreSessionSlot(text)), 1);
    EXPECT_EQ(c.activeSlot(), 1);
    EXPECT_EQ(c.configuredSlots(), (QList<int>{0, 1}));
    EXPECT_EQ(prefs->getStringList("sintrel.accountSlots"), (QStringList{"0", "1"}));
    EXPECT_EQ(prefs->getInt("sintrel.activeSlot"), 1);
    ASSERT_EQ(fake.importCalls().size(), 1);
    // The spaces around the pasted text are removed before the import.
    EXPECT_EQ(fake.importCalls().at(0).sessionString, text.trimmed());
    // The import writes into the directory of the new slot, the same one the client is later given
    // as its database, which is how the client comes to find the session.
    EXPECT_EQ(fake.importCalls().at(0).binlogPath, path("tdlib/account-1/td.binlog"));

    const int client = *c.clientId(1);
    // Three polls to ready, then ten in a row while verifying.
    EXPECT_EQ(script.data->polls[client], 13);
    bool parametersSent = false;
    // Other clients send their parameters too, so the client id and the directory must match in
    // the same request.
    for (const FakeTdRequest &r : fake.requestsOf("setTdlibParameters"))
        parametersSent = parametersSent
            || (r.clientId == client && r.request.value("database_directory") == path("tdlib/account-1"));
    EXPECT_TRUE(parametersSent);
    // TDLib begins to work for a client once it receives a first request, so the new one has to be
    // sent something; getOption serves for that.
    bool woken = false;
    for (const FakeTdRequest &r : fake.requestsOf("getOption"))
        woken = woken || r.clientId == client;
    EXPECT_TRUE(woken);
}

TEST_F(SessionRestoreTest, FailedRestoresCleanUp)
{
    // An aborted request is read as a revoked session and gets its own message. The 401 beside it
    // is passed on as the TDLib error it is.
    const QJsonObject aborted{{"@type", "error"}, {"code", 500}, {"message", "Request Aborted"}};
    const QJsonObject unauthorized{{"@type", "error"}, {"code", 401}, {"message", "UNAUTHORIZED"}};
    struct Case {
        const char *name;
        QStringList states;
        std::optional<qint64> userId;
        std::optional<QJsonObject> pollError; // for every client
        // The failure as failureOf writes it, so a row fixes the type of the exception as well as
        // its message.
        QString failure;
    } cases[] = {
        {"password asked",
         {kParameters, "authorizationStateWaitPassword"},
         777,
         std::nullopt,
         "restore: Saved account session requires reauthorization"},
        {"other device asked",
         {kOtherDevice},
         777,
         std::nullopt,
         "restore: Saved account session requires reauthorization"},
        {"closed during verification", repeated(kReady, 10) << "authorizationStateClosed", 777, std::nullopt,
         "restore: Restored account session closed during verification for slot 1: authorizationStateClosed"},
        {"another user",
         {kReady},
         778,
         std::nullopt,
         "restore: Restored account user mismatch for slot 1: expected 777, got 778"},
        {"no user id",
         {kReady},
         std::nullopt,
         std::nullopt,
         "restore: Restored account user mismatch for slot 1: expected 777, got null"},
        {"not authorized", {kPhone}, 777, std::nullopt, "state: Restored account session is not authorized for slot 1"},
        {"revoked", {kReady}, 777, aborted, "restore: Saved account session is invalid or has been revoked"},
        {"other TDLib error", {kReady}, 777, unauthorized, "td: TDLib error 401: UNAUTHORIZED"},
        {"never ready",
         {"authorizationStateLoggingOut"},
         777,
         std::nullopt,
         "timeout: Timed out restoring account session for slot 1"},
    };
    // All rows run on one client and expect slot 1. A row that left its slot behind would push the
    // next one to another number and fail it.
    TdClient &c = startedWith({0});
    // The row that closes during verification has ten ready states: one poll sees the client
    // become ready and nine more verify it, so the closed state arrives at the tenth and last
    // verifying poll. Fewer verifying polls would miss it.
    for (const auto &cs : cases) {
        script.data->newClientStates = cs.states;
        script.data->newClientUserId = cs.userId;
        // Slot 0 is polled as well, when looking for a slot already signed in, and gets the same
        // error; the restore goes on to the import all the same.
        script.data->pollError = cs.pollError;
        EXPECT_EQ(failureOf(c.restoreSessionSlot(SessionRecord{}.text())), cs.failure) << cs.name;
        expectCleanedUp(c, 1);
    }
    // One import for each row: these failures all come after the session was written to disk,
    // which is why there is something to clean up.
    EXPECT_EQ(fake.importCalls().size(), static_cast<qsizetype>(std::size(cases)));
}

TEST_F(SessionRestoreTest, BadInputFailsBeforeAnything)
{
    TdClient &c = startedWith({0});
    EXPECT_EQ(failureOf(c.restoreSessionSlot("  ")), "argument: Invalid argument (sessionString): is empty");
    // Four base64 characters decode to three bytes, which is refused by length before anything is
    // written.
    EXPECT_EQ(failureOf(c.restoreSessionSlot("AAAA")), "format: TDLib session string decoded size is 3, expected 271");
    EXPECT_TRUE(fake.importCalls().isEmpty());
    EXPECT_EQ(c.configuredSlots(), QList<int>{0});
}

TEST_F(SessionRestoreTest, ImportFailurePropagatesWithoutAClient)
{
    TdClient &c = startedWith({0});
    const qsizetype clients = fake.createdClients().size();
    // A result other than 0 makes the restore fail with the library's last error as its message.
    // The import comes before the client is created, so the number of clients does not change.
    fake.setImportResult(3);
    fake.setLastError(QByteArray("cannot write binlog"));
    EXPECT_EQ(failureOf(c.restoreSessionSlot(SessionRecord{}.text())), "state: cannot write binlog");
    EXPECT_EQ(fake.createdClients().size(), clients);
    EXPECT_EQ(c.configuredSlots(), QList<int>{0});
}

TEST_F(SessionRestoreTest, UnansweredPollsRunIntoTheirLimit)
{
    TdClient &c = startedWith({0});
    // Here a single poll gets no answer, unlike the "never ready" row above, where the polls are
    // answered and the limit for the whole restore runs out.
    fake.neverAnswer("getAuthorizationState");
    // Slot 0 is skipped after its limit; the new client's first poll then times out.
    EXPECT_EQ(failureOf(c.restoreSessionSlot(SessionRecord{}.text())),
              "timeout: TDLib did not answer getAuthorizationState within 3000 ms");
    expectCleanedUp(c, 1);
}

TEST_F(SessionRestoreTest, FreshSessionByQrLogin)
{
    TdClient &c = startedWith({0});
    const int source = *c.clientId(0);
    script.data->userIds[source] = 777;
    // The script follows the login: parameters, the phone step where the QR code is requested, the
    // state that carries the link, and then ready until the end.
    script.data->newClientStates = QStringList{kParameters, kPhone, kOtherDevice} + repeated(kReady, 11);
    fake.answer("requestQrCodeAuthentication", QJsonObject{{"@type", "ok"}});
    fake.answer("confirmQrCodeAuthentication", QJsonObject{{"@type", "session"}, {"id", "1"}});
    const TdFreshSessionResult result = awaitTask(c.createFreshSessionFromSlot(0));
    EXPECT_EQ(result.slot, 1);
    EXPECT_FALSE(result.needsInteractiveLogin);
    EXPECT_EQ(c.activeSlot(), 1);
    EXPECT_EQ(prefs->getStringList("sintrel.accountSlots"), (QStringList{"0", "1"}));
    const int fresh = *c.clientId(1);
    const auto qr = fake.requestsOf("requestQrCodeAuthentication");
    ASSERT_EQ(qr.size(), 1);
    // The new client asks for the link and the source client confirms it below; sent the other way
    // round, the wrong account would be logging in.
    EXPECT_EQ(qr[0].clientId, fresh);
    EXPECT_EQ(qr[0].request.value("other_user_ids").toArray(), QJsonArray());
    const auto confirm = fake.requestsOf("confirmQrCodeAuthentication");
    ASSERT_EQ(confirm.size(), 1);
    EXPECT_EQ(confirm[0].clientId, source);
    EXPECT_EQ(confirm[0].request.value("link").toString(), kLink);
    EXPECT_TRUE(fake.importCalls().isEmpty());
}

TEST_F(SessionRestoreTest, FreshSessionWaitingForACode)
{
    TdClient &c = startedWith({0});
    script.data->userIds[*c.clientId(0)] = 777;
    // The confirmed login asks for a code, which the user has to type. That counts as a result and
    // not as a failure: the slot is kept and made active so that the login can be finished there.
    script.data->newClientStates = {kPhone, kOtherDevice, "authorizationStateWaitCode"};
    fake.answer("requestQrCodeAuthentication", QJsonObject{{"@type", "ok"}});
    fake.answer("confirmQrCodeAuthentication", QJsonObject{{"@type", "session"}});
    const TdFreshSessionResult result = awaitTask(c.createFreshSessionFromSlot(0));
    EXPECT_EQ(result.slot, 1);
    EXPECT_TRUE(result.needsInteractiveLogin);
    EXPECT_EQ(c.activeSlot(), 1);
}

TEST_F(SessionRestoreTest, FailedFreshSessionsCleanUp)
{
    // Written in lower case here and with capitals in the restore test, and both count as revoked,
    // so the message is compared without regard to case.
    const QJsonObject aborted{{"@type", "error"}, {"code", 500}, {"message", "request aborted"}};
    struct Case {
        const char *name;
        QStringList states;
        std::optional<QJsonObject> confirmAnswer;
        QString failure;
    } cases[] = {
        {"already authorized", {kReady}, std::nullopt, "state: New account slot is already authorized"},
        {"already interactive",
         {"authorizationStateWaitPassword"},
         std::nullopt,
         "state: New account slot is already in an interactive login state: authorizationStateWaitPassword"},
        {"ready before the link",
         {kPhone, kReady},
         std::nullopt,
         "state: QR login target became ready before token relay"},
        {"no link", {kPhone}, std::nullopt, "timeout: Timed out waiting for QR login token"},
        {"never prepared", {"authorizationStateClosing"}, std::nullopt, "timeout: Timed out preparing QR login client"},
        {"confirmation revoked",
         {kPhone, kOtherDevice},
         aborted,
         "restore: Saved account session is invalid or has been revoked"},
        {"back to the phone step",
         {kPhone, kOtherDevice, kPhone},
         std::nullopt,
         "state: Fresh account session is not authorized for slot 1"},
        {"never ready",
         {kPhone, kOtherDevice},
         std::nullopt,
         "timeout: Timed out creating fresh account session for slot 1"},
    };
    TdClient &c = startedWith({0});
    script.data->userIds[*c.clientId(0)] = 777;
    fake.answer("requestQrCodeAuthentication", QJsonObject{{"@type", "ok"}});
    // The rows follow the order of the login. A new slot must not start out signed in or in the
    // middle of a login, the link must appear before the client is ready, and after the
    // confirmation the client may neither fall back to the phone step nor wait forever. Each
    // failure has to remove slot 1 again.
    for (const auto &cs : cases) {
        script.data->newClientStates = cs.states;
        // Set anew for each row, so the error from the revoked row does not carry over to the ones
        // after it.
        fake.answer("confirmQrCodeAuthentication", cs.confirmAnswer.value_or(QJsonObject{{"@type", "session"}}));
        EXPECT_EQ(failureOf(c.createFreshSessionFromSlot(0)), cs.failure) << cs.name;
        expectCleanedUp(c, 1);
    }
}

TEST_F(SessionRestoreTest, FreshSessionNeedsASignedInSource)
{
    TdClient &c = startedWith({0});
    const qsizetype clients = fake.createdClients().size();
    EXPECT_EQ(failureOf(c.createFreshSessionFromSlot(4)), "argument: Invalid argument (sourceSlot): is not configured");
    // Stores an entry without a value. Removing the entry would not do, since getMe would then
    // answer with the default id 777.
    script.data->userIds[*c.clientId(0)] = std::nullopt;
    EXPECT_EQ(failureOf(c.createFreshSessionFromSlot(0)), "state: Source session did not return a user id");
    // Both failures come before a client is created, so there is no slot to clean up.
    EXPECT_EQ(fake.createdClients().size(), clients);
}

TEST_F(SessionRestoreTest, AcceptingALoginLink)
{
    TdClient &c = startedWith({0});
    fake.answer("confirmQrCodeAuthentication", QJsonObject{{"@type", "session"}});
    awaitTask(c.acceptLoginQrLink(kLink));
    const auto sent = fake.requestsOf("confirmQrCodeAuthentication");
    ASSERT_EQ(sent.size(), 1);
    // The link is confirmed by the active account, as the call names no slot.
    EXPECT_EQ(sent[0].clientId, c.activeClientId());
    EXPECT_EQ(sent[0].request.value("link").toString(), kLink);

    fake.answer("confirmQrCodeAuthentication",
                QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "AUTH_TOKEN_EXPIRED"}});
    // An expired link comes back as the plain TDLib error and is not turned into a message about
    // the saved session.
    EXPECT_EQ(failureOf(c.acceptLoginQrLink(kLink)), "td: TDLib error 400: AUTH_TOKEN_EXPIRED");
}
