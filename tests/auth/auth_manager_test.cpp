/*
 * Runs AuthManager through its sign-in flows against a scripted TDLib, and checks the two static
 * error helpers and the code-info parsing on their own. A typical test gets a manager at phone
 * entry from startedAuth(), scripts what a request will lead to, calls the action, and then waits
 * for a step or for idle. Scripts have to be in place before the action that sends the request.
 * Progress comes from authorization-state updates pushed by the fake, while error answers show up
 * in the error text, the network hint and the last failed action.
 */
#include "auth_test_fixture.h"

#include "platform/app_errors.h"
#include "support/fake_clock.h"
#include "tdlib/td_error.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace {

// The two field sets end up at different depths: typeFields go into the nested "type" object,
// fields beside it. With type "authenticationCodeTypeSms" and typeFields {"length": 5} the length
// is read from type.length, while a timeout passed in fields sits at the top. Both arguments are
// copies, so the inserts don't touch the caller's objects.
QJsonObject codeInfo(const QString &type, QJsonObject typeFields = {}, QJsonObject fields = {})
{
    typeFields.insert("@type", type);
    fields.insert("@type", "authenticationCodeInfo");
    fields.insert("type", typeFields);
    return fields;
}

} // namespace

TEST_F(AuthTest, PhoneCodePasswordReady)
{
    AuthManager &a = startedAuth();
    // All three steps are scripted up front: each request pushes the state that makes the next
    // action possible.
    leadsTo("setAuthenticationPhoneNumber",
            state("authorizationStateWaitCode",
                  {{"code_info",
                    codeInfo("authenticationCodeTypeSms", {{"length", 5}},
                             {{"phone_number", "+15550100"}, {"timeout", 60}})}}));
    leadsTo("checkAuthenticationCode", state("authorizationStateWaitPassword", {{"password_hint", "pet"}}));
    leadsTo("checkAuthenticationPassword", state("authorizationStateReady"));

    a.submitPhone("  +1 555 0100 ");
    // Checked with no wait in between: the action marks the manager busy before it returns, which
    // is what makes a later waitIdle() meaningful.
    EXPECT_TRUE(a.isBusy());
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    EXPECT_TRUE(waitIdle());
    const QJsonObject phone = fake.requestsOf("setAuthenticationPhoneNumber").at(0).request;
    // Only the outer blanks are cut. The spaces inside the number go to TDLib as typed.
    EXPECT_EQ(phone.value("phone_number").toString(), "+1 555 0100");
    EXPECT_FALSE(phone.contains("settings"));
    EXPECT_EQ(a.codeInfo().deliveryMethod, AuthCodeDeliveryMethod::sms);
    EXPECT_EQ(a.codeInfo().length, 5);
    EXPECT_EQ(a.codeInfo().phoneNumber, "+15550100");
    EXPECT_EQ(a.codeInfo().timeout, 60);

    // The code is trimmed like the phone number, so " 12345 " is sent as "12345".
    a.submitCode(" 12345 ");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPassword));
    EXPECT_EQ(fake.requestsOf("checkAuthenticationCode").at(0).request.value("code").toString(), "12345");
    EXPECT_EQ(a.passwordHint(), "pet");

    // A password may really begin or end with a blank, so unlike the phone and the code it must be
    // sent unchanged.
    a.submitPassword(" secret ");
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(fake.requestsOf("checkAuthenticationPassword").at(0).request.value("password").toString(), " secret ");
    EXPECT_FALSE(a.errorText());
}

TEST_F(AuthTest, RegistrationOfANewNumber)
{
    AuthManager &a = startedAuth();
    leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode"));
    leadsTo("checkAuthenticationCode", state("authorizationStateWaitRegistration"));
    leadsTo("registerUser", state("authorizationStateReady"));
    a.submitPhone("+15550100");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    // A missing code info reads as unknown.
    EXPECT_EQ(a.codeInfo().deliveryMethod, AuthCodeDeliveryMethod::unknown);
    a.submitCode("11111");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitRegistration));
    // Names are passed on as typed: " Ann " keeps its blanks, and an empty last name does not stop
    // the request.
    a.registerUser(" Ann ", "");
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    const QJsonObject r = fake.requestsOf("registerUser").at(0).request;
    EXPECT_EQ(r.value("first_name").toString(), " Ann ");
    EXPECT_EQ(r.value("last_name").toString(), "");
}

TEST_F(AuthTest, QrLoginFollowsRenewedLinks)
{
    AuthManager &a = startedAuth();
    leadsTo("requestQrCodeAuthentication",
            state("authorizationStateWaitOtherDeviceConfirmation", {{"link", "tg://login?token=one"}}));
    // Made after the start, so the count at the end covers only the QR states and not the steps
    // that led to phone entry.
    QSignalSpy steps(&a, &AuthManager::stepChanged);
    a.requestQrLogin();
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitQrCode));
    EXPECT_EQ(a.qrLink(), "tg://login?token=one");
    EXPECT_EQ(fake.requestsOf("requestQrCodeAuthentication").at(0).request.value("other_user_ids").toArray(),
              QJsonArray());

    // This update answers no request. A renewed link has to be taken over even though the step is
    // already AuthWaitQrCode.
    fake.push(activeClient(),
              state("authorizationStateWaitOtherDeviceConfirmation", {{"link", "tg://login?token=two"}}));
    ASSERT_TRUE(waitUntil([&] { return a.qrLink() == "tg://login?token=two"; }));
    fake.push(activeClient(), state("authorizationStateReady"));
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    // The link belongs to the QR step alone and is cleared when sign-in leaves it.
    EXPECT_EQ(a.qrLink(), "");
    // Three states arrived since the spy was made: the first link, the renewed link and ready. The
    // renewed link has to signal too, or a view would go on showing the old code.
    EXPECT_EQ(steps.count(), 3);
}

TEST_F(AuthTest, FailuresShowFriendlyTextsAndKeepTheStep)
{
    struct Case {
        const char *request;
        int code;
        const char *message;
        const char *text;
        AuthActionKind kind;
    };
    // The invalid and expired codes have texts of their own, and the flood messages come through
    // word for word. A failed code check is reported as "other", while a failed resend has its own
    // kind.
    const Case cases[] = {
        {"checkAuthenticationCode", 400, "PHONE_CODE_INVALID", "Incorrect verification code", AuthActionKind::other},
        {"checkAuthenticationCode", 400, "PHONE_CODE_EXPIRED",
         "The verification code has expired. Please request a new one.", AuthActionKind::other},
        {"checkAuthenticationCode", 429, "FLOOD_WAIT_30", "FLOOD_WAIT_30", AuthActionKind::other},
        {"resendAuthenticationCode", 429, "Too Many Requests: retry after 54", "Too Many Requests: retry after 54",
         AuthActionKind::resendCode},
    };
    AuthManager &a = startedAuth();
    leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode"));
    a.submitPhone("+15550100");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    // All cases share one manager, so from the second case on an action starts with the previous
    // error still set.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        fake.answer(c.request, error(c.code, c.message));
        if (QString(c.request) == "resendAuthenticationCode")
            a.resendCode();
        else
            a.submitCode("00000");
        // Relies on the action having set the busy flag already. Otherwise the wait would end at
        // once and the checks would read the result of the case before.
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(a.step(), AuthManager::AuthWaitCode);
        EXPECT_EQ(a.errorText(), c.text);
        EXPECT_FALSE(a.showNetworkHint());
        EXPECT_EQ(a.lastFailedAction(), c.kind);
    }
    // TDLib wants a reason for a resent code.
    EXPECT_EQ(fake.requestsOf("resendAuthenticationCode").at(0).request.value("reason").toObject().value("@type"),
              "resendCodeReasonUserRequest");
    // The next action clears the error.
    fake.neverAnswer("checkAuthenticationCode");
    // With no answer to come, an empty error text can only be the work of the action's start.
    a.submitCode("1");
    EXPECT_FALSE(a.errorText());
}

TEST_F(AuthTest, WrongPhoneAndPasswordTexts)
{
    AuthManager &a = startedAuth();
    fake.answer("setAuthenticationPhoneNumber", error(400, "PHONE_NUMBER_INVALID"));
    a.submitPhone("+1");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(a.errorText(), "Invalid phone number format");
    EXPECT_EQ(a.lastFailedAction(), AuthActionKind::phone);
    // The rejected number is a plain input error, not a network-like one, so no proxy guide is
    // due, although the failed action is recorded as phone.
    EXPECT_FALSE(a.consumeProxyGuide());

    // The step follows the state TDLib reports, not the actions taken: the manager goes from phone
    // entry straight to the password without a code step.
    fake.push(activeClient(), state("authorizationStateWaitPassword"));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPassword));
    fake.answer("checkAuthenticationPassword", error(400, "PASSWORD_HASH_INVALID"));
    a.submitPassword("x");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(a.errorText(), "Incorrect password");
}

TEST_F(AuthTest, TimeLimitsGiveTheNetworkHint)
{
    AuthManager &a = startedAuth();
    // Lets the manager's time limits run out without the test waiting for them in real time. The
    // test never advances this clock itself.
    FakeClock clock;
    fake.neverAnswer("requestQrCodeAuthentication");
    a.requestQrLogin();
    ASSERT_TRUE(waitUntil([&] { return a.showNetworkHint(); }));
    EXPECT_FALSE(a.isBusy());
    EXPECT_EQ(a.errorText(), "Connection timed out. Check your network or set up a proxy.");
    EXPECT_EQ(a.lastFailedAction(), AuthActionKind::qr);
    // Consuming reads and clears the flag, so the guide is offered once for each failure that sets
    // it: the first call gives true, the second false.
    EXPECT_TRUE(a.consumeProxyGuide());
    EXPECT_FALSE(a.consumeProxyGuide());
    a.retryLastFailedAction();
    EXPECT_EQ(fake.requestsOf("requestQrCodeAuthentication").size(), 2);
    // Lets the retry reach its own time limit before the password part begins, so the two actions
    // don't overlap.
    ASSERT_TRUE(waitUntil([&] { return a.showNetworkHint(); }));

    // A password time-out gives the hint but no proxy guide.
    fake.neverAnswer("checkAuthenticationPassword");
    a.submitPassword("x");
    // The hint is cleared as soon as the action starts. Without that the next wait would be
    // satisfied by the hint left from the QR login.
    EXPECT_FALSE(a.showNetworkHint());
    ASSERT_TRUE(waitUntil([&] { return a.showNetworkHint(); }));
    EXPECT_FALSE(a.consumeProxyGuide());
    EXPECT_EQ(a.lastFailedAction(), AuthActionKind::other);
    // "other" is not retried.
    a.retryLastFailedAction();
    EXPECT_EQ(fake.requestsOf("checkAuthenticationPassword").size(), 1);
}

TEST_F(AuthTest, RetryOfAPhoneFailure)
{
    AuthManager &a = startedAuth();
    // The word "connection" in the message makes this failure network-like. The script stays in
    // force, so all three requests in this test fail the same way.
    fake.answer("setAuthenticationPhoneNumber", error(500, "Connection refused"));
    // The blank number is still sent once; only the retry refuses it.
    a.submitPhone("   ");
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(a.showNetworkHint());
    // A blank number is not sent again.
    a.retryLastFailedAction();
    EXPECT_EQ(fake.requestsOf("setAuthenticationPhoneNumber").size(), 1);

    a.submitPhone("+15550100");
    ASSERT_TRUE(waitIdle());
    a.retryLastFailedAction();
    // The count is one for the blank number, one for the real number and one for its retry, so
    // index 2 below is the retry.
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("setAuthenticationPhoneNumber").size() == 3; }));
    EXPECT_EQ(fake.requestsOf("setAuthenticationPhoneNumber").at(2).request.value("phone_number"), "+15550100");
}

TEST_F(AuthTest, StateArrivingFirstDropsTheActionsLateAnswer)
{
    AuthManager &a = startedAuth();
    // The state update comes before the error answer of the same request.
    fake.respond("setAuthenticationPhoneNumber",
                 [this](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
                     // Pushing from inside the responder puts the update ahead of the returned
                     // error, which is the order this test needs.
                     fake.push(clientId, state("authorizationStateWaitCode"));
                     return error(400, "PHONE_NUMBER_INVALID");
                 });
    const int before = a.generation();
    a.submitPhone("+15550100");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    // The state update alone ends the busy state; the error answer is not needed for it.
    EXPECT_FALSE(a.isBusy());
    // The generation moves twice here, across one submit and one state update.
    EXPECT_EQ(a.generation(), before + 2);
    // The condition is never true, so this just lets events run for 100 ms. Without it the checks
    // below could pass merely because the late error had not arrived yet.
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(a.errorText());
    EXPECT_FALSE(a.lastFailedAction());

    // A reload drops an older action's failure too.
    fake.delay("checkAuthenticationCode", 50);
    fake.answer("checkAuthenticationCode", error(400, "PHONE_CODE_INVALID"));
    fake.answer("getAuthorizationState", QJsonObject{{"@type", "authorizationStateWaitCode"}});
    a.submitCode("1");
    a.reloadAuthState();
    // The reload leaves the code step at once. If it didn't, the wait for AuthWaitCode below would
    // succeed on the old step.
    EXPECT_EQ(a.step(), AuthManager::AuthInitializing);
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    // Longer than the 50 ms delay of the code check, so its failure has had time to arrive and be
    // dropped.
    waitUntil([] { return false; }, 150);
    EXPECT_FALSE(a.errorText());
}

TEST_F(AuthTest, LogOutPassesThroughClosing)
{
    AuthManager &a = startedAuth();
    fake.push(activeClient(), state("authorizationStateReady"));
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    QSignalSpy changes(&a, &AuthManager::changed);
    fake.push(activeClient(), state("authorizationStateLoggingOut"));
    ASSERT_TRUE(waitStep(AuthManager::AuthLoggingOut));
    // Pushed back to back. Waiting for the closed step, which comes last, makes sure the two
    // before it were handled when the signals are counted.
    fake.push(activeClient(), state("authorizationStateClosing"));
    fake.push(activeClient(), state("authorizationStateWaitPremiumPurchase"));
    fake.push(activeClient(), state("authorizationStateClosed"));
    ASSERT_TRUE(waitStep(AuthManager::AuthClosed));
    // Closing and unknown states notify nobody.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(AuthTest, ReloadReadsTheStateOrFallsBackToPhoneEntry)
{
    AuthManager &a = startedAuth();
    fake.answer("getAuthorizationState", QJsonObject{{"@type", "authorizationStateReady"}});
    a.reloadAuthState();
    EXPECT_EQ(a.step(), AuthManager::AuthInitializing);
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));

    // The number of setTdlibParameters requests tells whether the fallback ran: it stays the same
    // when a state was read or pushed, and grows by one when the reload gives up.
    const int parametersBefore = fake.requestsOf("setTdlibParameters").size();
    // A state update that comes while the reload is asked is newer than its answer: a late
    // failure does not send the user back to phone entry.
    fake.respond("getAuthorizationState", [this](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
        fake.push(clientId, state("authorizationStateWaitCode"));
        return error(500, "Not scripted");
    });
    a.reloadAuthState();
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(a.step(), AuthManager::AuthWaitCode);
    EXPECT_EQ(fake.requestsOf("setTdlibParameters").size(), parametersBefore);

    FakeClock clock;
    // With no answer and no state update the reload runs into its time limit, and only then falls
    // back to phone entry.
    fake.neverAnswer("getAuthorizationState");
    a.reloadAuthState();
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
    EXPECT_EQ(fake.requestsOf("setTdlibParameters").size(), parametersBefore + 1);
}

TEST_F(AuthTest, MissingCredentialsStopStartUntilRetried)
{
    const TdApiCredentials usable = credentials;
    credentials = {};
    make();
    // Built by hand because startedAuth() expects phone entry, which can't be reached without
    // credentials.
    auth = std::make_unique<AuthManager>(client.get(), prefs);
    // Before start() a retry has nothing to repeat and must leave the step alone.
    auth->retryStart();
    EXPECT_EQ(auth->step(), AuthManager::AuthInitializing);
    auth->start();
    ASSERT_TRUE(waitStep(AuthManager::AuthMissingCredentials));
    EXPECT_FALSE(client->isStarted());

    // Changed after the client and the manager were made, so the retry has to read the credentials
    // afresh.
    credentials = usable;
    auth->retryStart();
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
    EXPECT_TRUE(client->isStarted());
}

TEST_F(AuthTest, PhoneReentryAndQrTimeoutReport)
{
    AuthManager &a = startedAuth();
    // Reported from outside, with no QR request sent, yet it leaves the same marks as a timed-out
    // one: hint, qr kind and a pending proxy guide.
    a.reportQrLinkTimeout();
    EXPECT_TRUE(a.showNetworkHint());
    EXPECT_EQ(a.lastFailedAction(), AuthActionKind::qr);
    EXPECT_TRUE(a.proxyGuidePending());
    a.preparePhoneReentry();
    EXPECT_FALSE(a.showNetworkHint());
    EXPECT_FALSE(a.errorText());
    EXPECT_FALSE(a.proxyGuidePending());
    EXPECT_EQ(a.step(), AuthManager::AuthWaitPhoneNumber);
}

TEST(AuthErrorsTest, NetworkLikeFailures)
{
    struct Case {
        QString message;
        bool network;
    };
    // Codes beginning with PHONE_ or PASSWORD_ are never network-like here, even with CONNECTION
    // or NETWORK in them. Elsewhere words such as connection, proxy, timed out and network decide,
    // in upper or lower case.
    const Case cases[] = {
        {"PHONE_NUMBER_FLOOD CONNECTION", false},
        {"PASSWORD_NETWORK", false},
        {"lost connection to the server", true},
        {"Proxy refused", true},
        {"request timed out", true},
        {"NETWORK_MIGRATE", true},
        {"PHONE_CODE_INVALID", false},
        {"FLOOD_WAIT_30", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Both error types must give the same verdict, since the message decides and not the
        // class.
        EXPECT_EQ(AuthManager::isNetworkLikeError(TdError(400, c.message)), c.network);
        EXPECT_EQ(AuthManager::isNetworkLikeError(StateError(c.message)), c.network);
    }
    // A time-out is the exception: it counts as network-like whatever its message says, even with
    // a PHONE_ prefix.
    EXPECT_TRUE(AuthManager::isNetworkLikeError(TimeoutError("PHONE_x")));
    // AUTH_KEY_DUPLICATED is found anywhere in the message, but PHONE_CODE_INVALID must match
    // exactly: one trailing blank and the text comes back unchanged.
    EXPECT_EQ(AuthManager::friendlyText("X AUTH_KEY_DUPLICATED Y").left(34), "This review account is already sig");
    EXPECT_EQ(AuthManager::friendlyText("PHONE_CODE_INVALID "), "PHONE_CODE_INVALID ");
}

TEST(AuthCodeInfoTest, DeliveryMethodsAndFields)
{
    using M = AuthCodeDeliveryMethod;
    struct Case {
        QString type;
        M method;
        bool numeric;
    };
    // The last three types are made-up newer names. They are sorted by the words they contain, and
    // "MissedCall" has to win over "Call", as a missed-call name contains both. A name with no
    // known word becomes unknown but still counts as numeric.
    const Case cases[] = {
        {"authenticationCodeTypeTelegramMessage", M::telegramMessage, true},
        {"authenticationCodeTypeSmsWord", M::sms, false},
        {"authenticationCodeTypeSmsPhrase", M::sms, false},
        {"authenticationCodeTypeCall", M::call, true},
        {"authenticationCodeTypeFlashCall", M::flashCall, true},
        {"authenticationCodeTypeMissedCall", M::missedCall, true},
        {"authenticationCodeTypeFragment", M::fragment, true},
        {"authenticationCodeTypeFirebaseIos", M::firebase, true},
        {"emailAddressAuthenticationCodeInfo", M::email, false},
        {"authenticationCodeTypeVoiceCallNew", M::call, true},
        {"authenticationCodeTypeSomeMissedCallThing", M::missedCall, true},
        {"authenticationCodeTypeNew", M::unknown, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const AuthCodeInfo info = AuthCodeInfo::fromTd(codeInfo(c.type));
        EXPECT_EQ(info.deliveryMethod, c.method);
        EXPECT_EQ(info.isNumeric, c.numeric);
    }
    // The length is given as the string "4" here and must still be read as the number 4.
    const AuthCodeInfo missed = AuthCodeInfo::fromTd(
        codeInfo("authenticationCodeTypeMissedCall", {{"phone_number_prefix", "+4420"}, {"length", "4"}}));
    EXPECT_EQ(missed.phoneNumberPrefix, "+4420");
    EXPECT_EQ(missed.length, 4);
    EXPECT_FALSE(missed.pattern);
    // With no code info at all the defaults hold: unknown method, length 0 and numeric input.
    const AuthCodeInfo none = AuthCodeInfo::fromTd(std::nullopt);
    EXPECT_EQ(none.deliveryMethod, M::unknown);
    EXPECT_EQ(none.length, 0);
    EXPECT_TRUE(none.isNumeric);
    EXPECT_EQ(AuthCode::text(M::flashCall), "AuthCodeDeliveryMethod.flashCall");
    EXPECT_EQ(AuthCode::text(AuthActionKind::resendCode), "AuthActionKind.resendCode");
}
