/*
 * Tests sign-in with a review relay, played by a loopback HTTP server next to the scripted TDLib,
 * so each test can tell which of the two was asked. A mock-session phone stays away from TDLib's
 * phone and code requests: its code is traded at "/session" for a session string, which the backup
 * service restores. The review phone signs in through TDLib as usual, but its code is polled from
 * "/code" and submitted without the user. Relay answers can be swapped during a test, and the next
 * request gets the new one.
 */
#include "auth_test_fixture.h"
#include "support/fake_clock.h"

#include "auth/account_backup_service.h"
#include "auth/review_login_code_service.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>

namespace {

// Written with blanks and a plus, while the relay setting holds the hash of the bare digits
// 15551234567. The two match only if the number is reduced to digits before it is hashed.
const QString kReviewPhone = QStringLiteral("+1 555 123 4567");

} // namespace

// Sign-in over the review relay: the review phone's code and mock-session phones' sessions.
class AuthReviewTest : public AuthTest {
protected:
    // Builds on startedAuth(), which has to run first because the backup service needs the client
    // made there. The manager takes over the review service but gets only a plain pointer to the
    // backup service, which the fixture keeps.
    AuthManager &startedWithRelay()
    {
        AuthManager &a = startedAuth();
        const QString setting = server.baseUrl() + "|" + ReviewLoginCodeService::sha256Hex("15551234567");
        a.setReviewService(std::make_unique<ReviewLoginCodeService>(
            &http, ReviewRelaySettings{setting, QStringLiteral("relay-token"), true}));
        backup = std::make_unique<AccountBackupService>(client.get(), prefs);
        // Stands in for a real restore: it notes the session string and names slot 0, so no slot
        // is added and tests can check what was handed over.
        backup->setSessionRestorer([this](QString session) -> QCoro::Task<int> {
            restored << session;
            co_return 0;
        });
        a.setBackupService(backup.get());
        return a;
    }

    // Paths in the order the relay received them, repeats included, so a test can check both the
    // number and the kind of requests.
    QList<QByteArray> pathsAsked() const
    {
        QList<QByteArray> paths;
        for (const auto &r : server.requests())
            paths << r.path;
        return paths;
    }

    QNetworkAccessManager http;
    LoopbackHttpServer server;
    std::unique_ptr<AccountBackupService> backup;
    QStringList restored;
};

TEST_F(AuthReviewTest, MockSessionPhoneNeverReachesTdlib)
{
    AuthManager &a = startedWithRelay();
    // Reduced to digits this is 999991, and the leading 99999 marks a mock-session phone in spite
    // of the blanks and the dash.
    a.submitPhone(" +999 99-1 ");
    // No wait is needed: nothing is asked of TDLib, so the code step and its five-digit numeric
    // code info are set within the call.
    EXPECT_EQ(a.step(), AuthManager::AuthWaitCode);
    EXPECT_FALSE(a.isBusy());
    EXPECT_EQ(a.codeInfo().length, 5);
    EXPECT_TRUE(a.codeInfo().isNumeric);
    EXPECT_EQ(a.codeInfo().deliveryMethod, AuthCodeDeliveryMethod::unknown);
    EXPECT_FALSE(a.reviewCodeViaRelay());
    // There is no TDLib code to send again on this path; the empty resend list at the end confirms
    // that nothing went out.
    a.resendCode();

    // The relay refuses the code: the step stays, and the next code goes to the relay again.
    server.respond("/session", {403, "{}"});
    a.submitCode("11111");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(a.step(), AuthManager::AuthWaitCode);
    EXPECT_EQ(a.errorText(), "Incorrect verification code");
    EXPECT_TRUE(restored.isEmpty());

    // A session string: restored, then the sign-in state is read afresh.
    server.respond("/session", {200, R"({"session_string":"AbC-_x"})"});
    fake.answer("getAuthorizationState", QJsonObject{{"@type", "authorizationStateReady"}});
    a.submitCode(" 22222 ");
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    EXPECT_EQ(restored, QStringList{"AbC-_x"});
    // The mock path ends with the successful restore, so a later sign-in does not inherit it.
    EXPECT_FALSE(a.mockSessionPhone());
    EXPECT_FALSE(a.isBusy());
    EXPECT_FALSE(a.errorText());
    EXPECT_EQ(pathsAsked(), (QList<QByteArray>{"/session", "/session"}));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().last().body).object().value("otp").toString(), "22222");
    EXPECT_TRUE(fake.requestsOf("setAuthenticationPhoneNumber").isEmpty());
    EXPECT_TRUE(fake.requestsOf("resendAuthenticationCode").isEmpty());
    EXPECT_TRUE(fake.requestsOf("checkAuthenticationCode").isEmpty());
}

TEST_F(AuthReviewTest, MockSessionRelayFailureShowsItsText)
{
    AuthManager &a = startedWithRelay();
    a.submitPhone("99999123");
    server.respond("/session", {500, "{}"});
    a.submitCode("12345");
    // Waits for the error as well as for idle, so the checks see the finished failure.
    ASSERT_TRUE(waitUntil([&] { return !a.isBusy() && a.errorText(); }));
    // Only a refusal such as 403 reads as a wrong code. Another status, here 500, is shown with
    // its number.
    EXPECT_EQ(a.errorText(), "review session relay returned 500");
    EXPECT_EQ(a.step(), AuthManager::AuthWaitCode);

    // Going back to phone entry drops the mock path.
    a.preparePhoneReentry();
    EXPECT_FALSE(a.mockSessionPhone());
}

TEST_F(AuthReviewTest, ReviewPhoneCodeComesFromTheRelay)
{
    // Made before the manager, so the pauses between polls run on this clock and not in real time.
    FakeClock clock;
    AuthManager &a = startedWithRelay();
    leadsTo("setAuthenticationPhoneNumber",
            state("authorizationStateWaitCode",
                  {{"code_info",
                    QJsonObject{{"@type", "authenticationCodeInfo"},
                                {"type", QJsonObject{{"@type", "authenticationCodeTypeSms"}, {"length", 5}}}}}}));
    leadsTo("checkAuthenticationCode", state("authorizationStateReady"));
    // A 404 means the relay has no code yet, so the poll goes on instead of failing.
    server.respond("/code", {404, "{}"});
    a.submitPhone(kReviewPhone);
    EXPECT_TRUE(a.reviewCodeViaRelay());
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    // A second request proves that the poll went on after a 404. Only then is the code supplied.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 2; }));
    EXPECT_TRUE(a.isFetchingReviewCode());
    server.respond("/code", {200, R"({"code":"54321"})"});
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    EXPECT_FALSE(a.isFetchingReviewCode());
    // The fetched code must be submitted exactly once, even though several polls came before it.
    ASSERT_EQ(fake.requestsOf("checkAuthenticationCode").size(), 1);
    EXPECT_EQ(fake.requestsOf("checkAuthenticationCode")[0].request.value("code").toString(), "54321");
    EXPECT_EQ(fake.requestsOf("setAuthenticationPhoneNumber").size(), 1);
}

TEST_F(AuthReviewTest, RelayCodePollGivesUpAfterTwentyTries)
{
    FakeClock clock;
    AuthManager &a = startedWithRelay();
    leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode"));
    server.respond("/code", {404, "{}"});
    a.submitPhone(kReviewPhone);
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    // Both parts are needed: twenty requests alone could be the middle of a longer poll, and the
    // end of the poll alone would not show how many tries it made.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 20 && !a.isFetchingReviewCode(); }));
    EXPECT_TRUE(fake.requestsOf("checkAuthenticationCode").isEmpty());
    EXPECT_EQ(a.step(), AuthManager::AuthWaitCode);
}

// The poll pauses between attempts only: after the twentieth it is no longer busy, without
// another pause.
TEST_F(AuthReviewTest, RelayCodePollEndsRightAfterItsLastAttempt)
{
    // In this mode time moves only when the test advances it, so a pause after the last attempt
    // would show as a poll that never ends.
    FakeClock clock{FakeClock::Mode::Manual};
    AuthManager &a = startedWithRelay();
    leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode"));
    server.respond("/code", {404, "{}"});
    a.submitPhone(kReviewPhone);
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    // Each check moves the clock by three seconds until the twentieth request is in, then stops.
    // From there the poll can only finish if it waits for no further pause.
    const bool asked = waitUntil([&] {
        if (server.requests().size() < 20)
            clock.advance(std::chrono::seconds(3));
        return server.requests().size() == 20;
    });
    ASSERT_TRUE(asked);
    EXPECT_TRUE(waitUntil([&] { return !a.isFetchingReviewCode(); }));
    EXPECT_EQ(a.step(), AuthManager::AuthWaitCode);
}

TEST_F(AuthReviewTest, OrdinaryBuildsHaveNoRelay)
{
    AuthManager &a = startedAuth();
    a.setReviewService(std::make_unique<ReviewLoginCodeService>(&http, ReviewRelaySettings{}));
    leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode"));
    // The digits again begin with 99999, but without relay settings the number is treated like any
    // other and goes to TDLib.
    a.submitPhone("+999 99 1");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    EXPECT_EQ(fake.requestsOf("setAuthenticationPhoneNumber").size(), 1);
    EXPECT_FALSE(a.mockSessionPhone());
    EXPECT_FALSE(a.isFetchingReviewCode());
}

// The relay's session is restored into a slot, a fresh session is minted from it, and the
// restored slot goes with its database: it holds a live login key.
TEST_F(AuthReviewTest, RelaySessionIsReplacedByAFreshOneAndTheRestoredSlotGoes)
{
    AuthManager &a = startedWithRelay();
    // As a real restore: the slot is active only once its client is signed in and quiet.
    backup->setSessionRestorer([this](QString) -> QCoro::Task<int> {
        const int slot = client->addSlot();
        // Gives the slot a folder on disk, so that its removal can be checked at the end.
        writeFile(QString("tdlib/account-%1/td.binlog").arg(slot));
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        client->setActive(slot);
        co_return slot;
    });
    // Shared because the responder is a stored copy that outlives this statement; it counts how
    // often the fresh slot's state was asked.
    auto polls = std::make_shared<int>(0);
    fake.respond(
        "getAuthorizationState", [this, polls](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
            // Slot 1 is the restored session and is signed in from the start. Slot 2 is the fresh
            // one and moves through the QR login, and other clients stay at phone entry.
            if (client->clientId(1) == clientId)
                return QJsonObject{{"@type", "authorizationStateReady"}};
            if (client->clientId(2) != clientId)
                return QJsonObject{{"@type", "authorizationStateWaitPhoneNumber"}};
            const QStringList states{"authorizationStateWaitPhoneNumber",
                                     "authorizationStateWaitOtherDeviceConfirmation", "authorizationStateReady"};
            // Each question moves one state on, and the index stops at the last: polls 0, 1 and 2
            // give phone entry, the link and ready, and a fourth poll gives min(3, 2) = 2, ready
            // again.
            const QString name = states.at(std::min<qsizetype>((*polls)++, states.size() - 1));
            QJsonObject answer{{"@type", name}};
            if (name == "authorizationStateWaitOtherDeviceConfirmation")
                answer.insert("link", "tg://login?token=AbCdEf");
            return answer;
        });
    // Both slots report the same user, as two sessions of one account do.
    fake.answer("getMe", QJsonObject{{"@type", "user"}, {"id", 777}});
    fake.answer("requestQrCodeAuthentication", ok());
    fake.answer("confirmQrCodeAuthentication", QJsonObject{{"@type", "session"}});
    server.respond("/session", {200, R"({"session_string":"AbC-_x"})"});

    a.submitPhone("99999123");
    a.submitCode("12345");
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    EXPECT_EQ(client->activeSlot(), 2);
    // Slot 1 is gone from the configuration and its number is not reused: the fresh session stays
    // in slot 2.
    EXPECT_EQ(client->configuredSlots(), (QList<int>{0, 2}));
    EXPECT_FALSE(QFileInfo::exists(path("tdlib/account-1")));
    EXPECT_FALSE(a.isBusy());
}
