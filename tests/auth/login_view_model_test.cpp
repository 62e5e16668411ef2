/*
 * Checks the login logic without a window, from the formatting and step rules up to whole sign-in
 * flows. The rule tests call static functions on tables of inputs. The flow tests script the fake
 * TDLib, call the model as the screen would, wait for an auth step or for idle, and then compare
 * the model's state with the requests that were recorded. An answer is scripted before the call
 * that triggers its request, and the countdowns run on a manual clock, so a test moves time
 * itself.
 */
#include "auth_test_fixture.h"
#include "support/fake_clock.h"

#include "auth/account_backup_service.h"
#include "auth/account_store.h"
#include "auth/login_view_model.h"
#include "auth/phone_input_format.h"
#include "components/qr_code_item.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

// GoogleTest finds this by argument-dependent lookup, and QString lives in the global namespace,
// so it has to stay outside the unnamed namespace below. With it a failed comparison shows the
// text in quotes.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Both objects are taken by value and completed here. codeInfo("authenticationCodeTypeSms",
// {{"length", 5}}) gives {"@type": "authenticationCodeInfo", "type": {"@type":
// "authenticationCodeTypeSms", "length": 5}}. The "@type" keys go in last, so they win over one
// passed in.
QJsonObject codeInfo(const QString &type, QJsonObject typeFields = {}, QJsonObject fields = {})
{
    typeFields.insert("@type", type);
    fields.insert("@type", "authenticationCodeInfo");
    fields.insert("type", typeFields);
    return fields;
}

} // namespace

// The model gets raw pointers to the clock, store and backup service. It is declared after them
// and so destroyed before them; keep that order when adding members.
class LoginViewModelTest : public AuthTest {
protected:
    // Hands the model everything it works with before start(). A second call in one test would
    // destroy the first model and leave the earlier reference dangling, so call this or
    // atCodeStep() once per test.
    LoginViewModel &model()
    {
        startedAuth();
        store = std::make_unique<AccountStore>(prefs, client.get());
        backup = std::make_unique<AccountBackupService>(client.get(), prefs);
        vm = std::make_unique<LoginViewModel>();
        vm->setClient(client.get());
        vm->setBackupService(backup.get());
        vm->setPreferences(prefs);
        vm->setClock(&clock);
        vm->setAuth(auth.get());
        vm->setAccountStore(store.get());
        vm->start();
        return *vm;
    }

    // Phone entry with the number, then TDLib asks for a code of this kind.
    LoginViewModel &atCodeStep(const QJsonObject &info = codeInfo("authenticationCodeTypeSms", {{"length", 5}}))
    {
        LoginViewModel &m = model();
        leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode", {{"code_info", info}}));
        m.editPhone("+1 555 010 0123");
        m.requestCode();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference. A failure here is reported, but the test runs on.
        EXPECT_TRUE(waitStep(AuthManager::AuthWaitCode));
        EXPECT_TRUE(waitIdle());
        return m;
    }

    int sent(const char *type) const { return int(fake.requestsOf(type).size()); }
    // Needs at least one recorded request, since last() on an empty list is invalid. A missing
    // field reads as an empty string, the same as a field sent empty.
    QString lastSent(const char *type, const char *field) const
    {
        return fake.requestsOf(type).last().request.value(field).toString();
    }

    FakeClock clock{FakeClock::Mode::Manual, FakeClock::Shared::No};
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<AccountBackupService> backup;
    std::unique_ptr<LoginViewModel> vm;
};

// Only the digits decide the result: the three spellings of 442079460958 end in the same text,
// with or without a typed plus. Input without digits still shows the "+".
TEST(PhoneInputFormatTest, FormatsAsYouType)
{
    const struct {
        const char *typed;
        const char *shown;
    } cases[] = {
        {"", "+"},
        {"+", "+"},
        {"abc", "+"},
        {"+44 20 7946 0958", "+44 20 7946 0958"},
        {"+44(20)7946-0958", "+44 20 7946 0958"},
        {"4420 79460958", "+44 20 7946 0958"},
        {"+1 650 253 0000", "+1 650-253-0000"},
        // Too many digits for any format: the digits as they are.
        {"+1650253000012345", "+1650253000012345"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhoneInputFormat::formatAsYouType(c.typed), c.shown) << c.typed;
}

// The calling code is found from the leading digits, so the number may be incomplete: 8521234
// already gives 852. No calling code starts with 0, so 0123 gives an empty code, as empty input
// does.
TEST(PhoneInputFormatTest, DetectsTheCallingCode)
{
    EXPECT_EQ(PhoneInputFormat::detectCountry("442079460958").dialCode, "44");
    EXPECT_EQ(PhoneInputFormat::detectCountry("442079460958").flag, QString::fromUtf8("🇬🇧"));
    EXPECT_EQ(PhoneInputFormat::detectCountry("8521234").dialCode, "852");
    EXPECT_EQ(PhoneInputFormat::detectCountry("0123").dialCode, "");
    EXPECT_EQ(PhoneInputFormat::detectCountry("").dialCode, "");
}

// Forced phone entry wins over the code and QR steps. The wait for a fresh session needs both a
// source slot and a replacement that is the active slot; if either fails, the QR step is shown.
TEST(LoginViewModelRulesTest, StepSelection)
{
    using A = AuthManager;
    using L = LoginViewModel;
    const struct {
        A::AuthStep step;
        bool forcePhone;
        std::optional<int> source;
        std::optional<int> replacement;
        L::Step shown;
    } cases[] = {
        {A::AuthWaitCode, true, {}, {}, L::PhoneStep},
        {A::AuthMissingCredentials, false, {}, {}, L::CredentialsNotice},
        {A::AuthWaitRegistration, false, {}, {}, L::RegistrationStep},
        {A::AuthWaitPassword, false, {}, {}, L::PasswordStep},
        {A::AuthWaitCode, false, {}, {}, L::CodeStep},
        {A::AuthWaitQrCode, false, 1, 2, L::FreshSessionWait},
        // The fresh session is not the active slot, or there is no source.
        {A::AuthWaitQrCode, false, 1, 3, L::QrStep},
        {A::AuthWaitQrCode, false, {}, 2, L::QrStep},
        {A::AuthWaitQrCode, true, 1, 2, L::PhoneStep},
        {A::AuthWaitPhoneNumber, false, {}, {}, L::PhoneStep},
        {A::AuthClosed, false, {}, {}, L::PhoneStep},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.step));
        // The final 2 is the active slot for every row, so a replacement of 2 matches it and 3
        // does not.
        EXPECT_EQ(L::stepFor({c.step, c.forcePhone, c.source, c.replacement, 2}), c.shown);
    }
}

// A prompt is a pair: the key of the text and the values for its placeholders. A detail that TDLib
// left out, such as the prefix, becomes an empty value.
TEST(LoginViewModelRulesTest, CodePromptsAndLimits)
{
    AuthCodeInfo missed;
    missed.deliveryMethod = AuthCodeDeliveryMethod::missedCall;
    missed.length = 4;
    missed.phoneNumberPrefix = "+44 20";
    auto prompt = LoginViewModel::codePrompt(missed);
    EXPECT_EQ(prompt.first, "loginCodeSentByMissedCall");
    EXPECT_EQ(prompt.second.value("value1"), "+44 20");
    EXPECT_EQ(prompt.second.value("value2"), "4");
    missed.phoneNumberPrefix.reset();
    EXPECT_EQ(LoginViewModel::codePrompt(missed).second.value("value1"), "");

    AuthCodeInfo sms;
    sms.deliveryMethod = AuthCodeDeliveryMethod::sms;
    EXPECT_EQ(LoginViewModel::codePrompt(sms).first, "loginCodeSentBySms");
    EXPECT_EQ(LoginViewModel::codePrompt(sms).second.value("value1"), "");
    EXPECT_EQ(LoginViewModel::codePrompt(AuthCodeInfo()).first, "loginCodeSentFallback");

    // Length, input limit and automatic submission.
    const struct {
        // Length 0 means that TDLib gave none. A numeric code then counts as 5 long, is cut at 5
        // and sends itself. A word code also reports 5, but its limit is 0, which means no cut,
        // and it waits for the user. A known length of 6 applies to both kinds.
        int length;
        bool numeric;
        int n;
        int limit;
        bool autoSubmits;
    } cases[] = {
        {0, true, 5, 5, true},
        {6, true, 6, 6, true},
        {0, false, 5, 0, false},
        {6, false, 6, 6, true},
    };
    for (const auto &c : cases) {
        AuthCodeInfo info;
        info.length = c.length;
        info.isNumeric = c.numeric;
        EXPECT_EQ(LoginViewModel::codeLengthOf(info), c.n);
        EXPECT_EQ(LoginViewModel::codeInputLimitOf(info), c.limit);
        EXPECT_EQ(LoginViewModel::codeAutoSubmits(info), c.autoSubmits);
    }
    // Non-digits go first and the cut comes after: "12-34 56" becomes 123456 and then 12345.
    // Cutting first would leave "12-34", which is one digit short.
    EXPECT_EQ(LoginViewModel::filterCode("12-34 56", true, 5), "12345");
    EXPECT_EQ(LoginViewModel::filterCode("correct horse battery", false, 0), "correct horse battery");
}

// 99 is the last count shown exactly. The resend suffix brings its own leading space, so it can be
// appended to the button's label as it is, and at 0 it vanishes.
TEST(LoginViewModelRulesTest, BadgeAndResendTexts)
{
    EXPECT_EQ(LoginViewModel::badgeText(0), "");
    EXPECT_EQ(LoginViewModel::badgeText(1), "1");
    EXPECT_EQ(LoginViewModel::badgeText(99), "99");
    EXPECT_EQ(LoginViewModel::badgeText(100), "99+");
    EXPECT_EQ(LoginViewModel::resendSuffixFor(60), " (60s)");
    EXPECT_EQ(LoginViewModel::resendSuffixFor(0), "");
}

TEST(QrCodeItemTest, RendersSquareCodes)
{
    // The image has one pixel per module and no quiet zone around it, which is why its width gives
    // the version and its corner pixels belong to the code.
    const QImage image = QrCodeItem::render("tg://login?token=AQID");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    // Version 1 is 21 modules; every further version adds 4.
    EXPECT_EQ((image.width() - 21) % 4, 0);
    // The three finder patterns start dark at their corners.
    EXPECT_EQ(image.pixelIndex(0, 0), 1);
    EXPECT_EQ(image.pixelIndex(image.width() - 1, 0), 1);
    EXPECT_EQ(image.pixelIndex(0, image.height() - 1), 1);
    EXPECT_TRUE(QrCodeItem::render("").isNull());
}

// "+44 207 9" holds six digits and is refused; "+44-207-946" holds eight and passes. requestCode()
// is called in the refused state too, because the model has to guard itself and not rely on a
// disabled button.
TEST_F(LoginViewModelTest, GetCodeNeedsSevenDigitsAndSendsOnlyThem)
{
    LoginViewModel &m = model();
    EXPECT_EQ(m.phoneText(), "+");
    m.editPhone("+44 207 9");
    EXPECT_FALSE(m.canRequestCode());
    m.requestCode();
    EXPECT_EQ(sent("setAuthenticationPhoneNumber"), 0);

    // Typed punctuation is regrouped by the formatter; the field takes the new text.
    EXPECT_TRUE(m.editPhone("+44-207-946"));
    EXPECT_TRUE(m.canRequestCode());
    // Without an answer the model stays busy, so the second requestCode() meets the guard against
    // a request in flight and the count stays at 1.
    fake.neverAnswer("setAuthenticationPhoneNumber");
    m.requestCode();
    EXPECT_TRUE(m.busy());
    m.requestCode();
    EXPECT_EQ(sent("setAuthenticationPhoneNumber"), 1);
    EXPECT_EQ(lastSent("setAuthenticationPhoneNumber", "phone_number"), "+44207946");

    // Deleting every digit leaves "+".
    m.editPhone("");
    EXPECT_EQ(m.phoneText(), "+");
}

// Choosing a country replaces the detected calling code: 44 2079460958 with 49 becomes
// 492079460958. With no code detected nothing is removed, so 0123 with 44 becomes 440123.
TEST_F(LoginViewModelTest, CountryChoiceKeepsTheNationalDigits)
{
    LoginViewModel &m = model();
    QSignalSpy shown(&m, &LoginViewModel::phoneTextChanged);
    m.editPhone("+44 20 7946 0958");
    EXPECT_FALSE(m.countryFlag().isEmpty());
    m.selectCountry("49");
    EXPECT_EQ(PhoneInputFormat::digits(m.phoneText()), "492079460958");
    EXPECT_EQ(m.phoneText(), PhoneInputFormat::formatAsYouType("492079460958"));
    // No calling code fits the digits: they stay, after the chosen code.
    m.editPhone("0123");
    EXPECT_TRUE(m.countryFlag().isEmpty());
    m.selectCountry("44");
    EXPECT_EQ(PhoneInputFormat::digits(m.phoneText()), "440123");
    // Nothing: "+" alone, then the code.
    m.editPhone("");
    m.selectCountry("+7");
    EXPECT_EQ(m.phoneText(), "+7");
    // A minimum and not an exact count, so additional notifications do not fail the test.
    EXPECT_GE(shown.count(), 5);
}

// The countdown is followed through its whole life: 60, then 59 after 1 s, 1 after 58 s more, and
// 0 after the last second, which enables the resend.
TEST_F(LoginViewModelTest, CodeStepCountsDownTheResend)
{
    LoginViewModel &m = atCodeStep();
    EXPECT_EQ(m.step(), LoginViewModel::CodeStep);
    EXPECT_EQ(m.resendRemaining(), 60);
    EXPECT_EQ(m.resendSuffix(), " (60s)");
    EXPECT_FALSE(m.canResend());
    m.resendCode();
    EXPECT_EQ(sent("resendAuthenticationCode"), 0);

    clock.advance(1s);
    EXPECT_EQ(m.resendRemaining(), 59);
    // A wrong code keeps the step and the countdown.
    fake.answer("checkAuthenticationCode", error(400, "PHONE_CODE_INVALID"));
    // Five characters complete this code, so the edit itself sends it and submitCode() is not
    // needed.
    m.editCode("00000");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(m.errorText(), "Incorrect verification code");
    EXPECT_EQ(m.step(), LoginViewModel::CodeStep);
    EXPECT_EQ(m.codeText(), "00000");
    clock.advance(58s);
    EXPECT_EQ(m.resendRemaining(), 1);
    clock.advance(1s);
    EXPECT_EQ(m.resendRemaining(), 0);
    EXPECT_EQ(m.resendSuffix(), "");
    EXPECT_TRUE(m.canResend());

    // A resend starts again at 60.
    fake.answer("resendAuthenticationCode", ok());
    m.resendCode();
    EXPECT_EQ(sent("resendAuthenticationCode"), 1);
    // Read before the answer is awaited: the countdown restarts with the request and not with its
    // reply.
    EXPECT_EQ(m.resendRemaining(), 60);
    ASSERT_TRUE(waitIdle());
    clock.advance(2s);
    EXPECT_EQ(m.resendRemaining(), 58);

    // Leaving the step stops it.
    fake.push(activeClient(), state("authorizationStateWaitPassword"));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPassword));
    EXPECT_EQ(m.resendRemaining(), 0);
    clock.advance(5s);
    EXPECT_EQ(m.resendRemaining(), 0);
}

// For each kind of code, "kept" is the text left in the field after filtering, and "submitted" is
// what goes out without a button press, or nullptr if nothing may.
TEST_F(LoginViewModelTest, CompleteCodesAreSentOnce)
{
    struct Case {
        const char *name;
        QJsonObject info;
        const char *typed;
        const char *kept;
        const char *submitted;
    };
    const Case cases[] = {
        // No length from TDLib: five characters.
        {"unknown length", codeInfo("authenticationCodeTypeSms"), "123456", "12345", "12345"},
        {"pasted with a dash", codeInfo("authenticationCodeTypeSms", {{"length", 5}}), "12-345", "12345", "12345"},
        {"incomplete", codeInfo("authenticationCodeTypeSms", {{"length", 6}}), "12345", "12345", nullptr},
        // A word code of unknown length is neither cut nor sent by itself.
        {"word", codeInfo("authenticationCodeTypeSmsWord", {{"first_letter", "c"}}), "correct-horse", "correct-horse",
         nullptr},
        {"phrase", codeInfo("authenticationCodeTypeSmsPhrase", {{"first_word", "blue"}}), "blue sky tall tree",
         "blue sky tall tree", nullptr},
    };
    LoginViewModel &m = atCodeStep();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.push(activeClient(), state("authorizationStateWaitCode", {{"code_info", c.info}}));
        // The auth step is already AuthWaitCode from the previous row, so waiting for the step
        // would return at once. The new code info is what shows that the push has arrived.
        ASSERT_TRUE(waitUntil([&] { return auth->codeInfo() == AuthCodeInfo::fromTd(c.info); }));
        // Several rows keep the same "12345". Emptying the field first makes the next edit a real
        // change.
        m.editCode("");
        const int before = sent("checkAuthenticationCode");
        fake.answer("checkAuthenticationCode", error(400, "PHONE_CODE_INVALID"));
        m.editCode(c.typed);
        EXPECT_EQ(m.codeText(), c.kept);
        // Holds for the incomplete row as well: five of six digits are not sent by themselves, but
        // the user may still send them.
        EXPECT_TRUE(m.canSubmitCode());
        ASSERT_TRUE(waitIdle());
        if (c.submitted) {
            EXPECT_EQ(sent("checkAuthenticationCode"), before + 1);
            EXPECT_EQ(lastSent("checkAuthenticationCode", "code"), c.submitted);
        } else {
            EXPECT_EQ(sent("checkAuthenticationCode"), before);
            // "Log In" sends it as typed.
            m.submitCode();
            ASSERT_TRUE(waitIdle());
            EXPECT_EQ(sent("checkAuthenticationCode"), before + 1);
            EXPECT_EQ(lastSent("checkAuthenticationCode", "code"), c.kept);
        }
    }
    // Nothing is sent while a request is in flight.
    fake.neverAnswer("checkAuthenticationCode");
    m.editCode("1111");
    m.submitCode();
    const int before = sent("checkAuthenticationCode");
    m.editCode("11111");
    EXPECT_EQ(sent("checkAuthenticationCode"), before);
}

// Passwords and names go out untrimmed. Three spaces are a valid password, and " Ann" keeps its
// space. A first name is required, while a last name alone is not enough.
TEST_F(LoginViewModelTest, PasswordAsTypedAndRegistrationNames)
{
    LoginViewModel &m = atCodeStep();
    fake.push(activeClient(), state("authorizationStateWaitPassword", {{"password_hint", "pet"}}));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPassword));
    EXPECT_EQ(m.step(), LoginViewModel::PasswordStep);
    EXPECT_EQ(m.passwordHint(), "pet");
    EXPECT_FALSE(m.canSubmitPassword());
    m.submitPassword();
    EXPECT_EQ(sent("checkAuthenticationPassword"), 0);
    m.setPasswordText("   ");
    EXPECT_TRUE(m.canSubmitPassword());
    fake.answer("checkAuthenticationPassword", error(400, "PASSWORD_HASH_INVALID"));
    m.submitPassword();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastSent("checkAuthenticationPassword", "password"), "   ");
    EXPECT_EQ(m.errorText(), "Incorrect password");
    // A rejected password stays in the field for correction.
    EXPECT_EQ(m.passwordText(), "   ");

    fake.push(activeClient(), state("authorizationStateWaitRegistration"));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitRegistration));
    EXPECT_EQ(m.step(), LoginViewModel::RegistrationStep);
    EXPECT_FALSE(m.canRegister());
    m.setLastName("Lee");
    EXPECT_FALSE(m.canRegister());
    m.setLastName("");
    m.setFirstName(" Ann");
    leadsTo("registerUser", state("authorizationStateReady"));
    m.completeRegistration();
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    EXPECT_EQ(lastSent("registerUser", "first_name"), " Ann");
    EXPECT_EQ(lastSent("registerUser", "last_name"), "");
}

// Going back to phone entry is an override inside the model: TDLib still waits for the code and
// the slot stays the same. The typed code and the countdown are dropped, and the override ends
// once a new number is accepted.
TEST_F(LoginViewModelTest, ReenteringThePhoneKeepsTheSlotAndComesBackToTheCode)
{
    LoginViewModel &m = atCodeStep();
    const int slot = client->activeSlot();
    m.editCode("12");
    EXPECT_TRUE(m.backButtonShown());
    EXPECT_FALSE(m.qrActionShown());
    m.showPhoneEntry();
    EXPECT_TRUE(m.forcePhone());
    EXPECT_EQ(m.step(), LoginViewModel::PhoneStep);
    EXPECT_EQ(client->activeSlot(), slot);
    EXPECT_EQ(m.codeText(), "");
    EXPECT_EQ(m.resendRemaining(), 0);
    EXPECT_TRUE(m.qrActionShown());
    // One slot and no verification step shown: no back button.
    EXPECT_FALSE(m.backButtonShown());

    // A rejected number keeps the phone step with the error.
    fake.answer("setAuthenticationPhoneNumber", error(400, "PHONE_NUMBER_INVALID"));
    m.editPhone("+1 555 000 0000");
    m.requestCode();
    // Set while the number sent from forced phone entry awaits its answer. The error clears it but
    // leaves the forced phone step in place.
    EXPECT_TRUE(m.forcePhoneSubmitted());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(m.errorText(), "Invalid phone number format");
    EXPECT_FALSE(m.forcePhoneSubmitted());
    EXPECT_EQ(m.step(), LoginViewModel::PhoneStep);

    // An accepted one brings the code step back, with a fresh countdown.
    leadsTo("setAuthenticationPhoneNumber",
            state("authorizationStateWaitCode", {{"code_info", codeInfo("authenticationCodeTypeTelegramMessage")}}));
    m.requestCode();
    // Waits on the model's step, since the auth step was AuthWaitCode all along.
    ASSERT_TRUE(waitUntil([&] { return m.step() == LoginViewModel::CodeStep; }));
    EXPECT_FALSE(m.forcePhone());
    EXPECT_EQ(m.codePromptKey(), "loginCodeSentToTelegramDevices");
    EXPECT_EQ(m.resendRemaining(), 60);
}

// The limit for a missing link is 15 s. It stops when a link arrives, and while a request is
// running it does not expire. After the refresh ends the full time counts again: 14 s pass quietly
// and the 15th brings the error.
TEST_F(LoginViewModelTest, QrLinkTimeOut)
{
    LoginViewModel &m = model();
    QSignalSpy rescue(&m, &LoginViewModel::networkRescueRequested);
    fake.push(activeClient(), state("authorizationStateWaitOtherDeviceConfirmation", {{"link", ""}}));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitQrCode));
    EXPECT_EQ(m.step(), LoginViewModel::QrStep);
    EXPECT_TRUE(m.refusesPop());
    EXPECT_TRUE(m.backButtonShown());

    // A link that arrives in time cancels it.
    clock.advance(10s);
    fake.push(activeClient(),
              state("authorizationStateWaitOtherDeviceConfirmation", {{"link", "tg://login?token=AQ"}}));
    ASSERT_TRUE(waitUntil([&] { return m.qrLink() == "tg://login?token=AQ"; }));
    clock.advance(20s);
    EXPECT_EQ(m.errorText(), "");

    // A refresh that stays busy holds the timer back until it ends.
    fake.push(activeClient(), state("authorizationStateWaitOtherDeviceConfirmation", {{"link", ""}}));
    ASSERT_TRUE(waitUntil([&] { return m.qrLink().isEmpty(); }));
    // The delayed answer keeps the model busy while the clock jumps by 20 s, more than the limit.
    fake.delay("requestQrCodeAuthentication", 300);
    fake.answer("requestQrCodeAuthentication", ok());
    m.refreshQrCode();
    EXPECT_TRUE(m.busy());
    clock.advance(20s);
    EXPECT_EQ(m.errorText(), "");
    ASSERT_TRUE(waitIdle());
    clock.advance(14s);
    EXPECT_EQ(m.errorText(), "");
    clock.advance(1s);
    EXPECT_EQ(m.errorText(), "Connection timed out. Check your network or set up a proxy.");
    EXPECT_TRUE(m.showNetworkHint());
    // The rescue opens once, after the frame.
    ASSERT_TRUE(waitUntil([&] { return rescue.count() == 1; }));
    EXPECT_TRUE(m.openingNetworkPage());
    m.openNetworkRescue();
    EXPECT_EQ(rescue.count(), 1);

    // A successful rescue repeats the QR request.
    const int before = sent("requestQrCodeAuthentication");
    m.networkPageClosed(true);
    ASSERT_TRUE(waitUntil([&] { return !m.openingNetworkPage(); }));
    EXPECT_EQ(sent("requestQrCodeAuthentication"), before + 1);

    // The platform's back action on the QR step gives a fresh login slot.
    ASSERT_TRUE(waitIdle());
    const int slot = client->activeSlot();
    m.back();
    EXPECT_NE(client->activeSlot(), slot);
    EXPECT_FALSE(m.forcePhone());
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
    EXPECT_EQ(m.step(), LoginViewModel::PhoneStep);
}

// The options depend on the step and on whether there is another account to return to. On the code
// step back() asks for the sheet; on phone entry of an added account it leaves directly.
TEST_F(LoginViewModelTest, BackOptions)
{
    LoginViewModel &m = atCodeStep();
    const auto actions = [&] {
        QStringList list;
        for (const QVariant &o : m.backOptions())
            list << o.toMap().value("action").toString();
        return list;
    };
    QSignalSpy sheet(&m, &LoginViewModel::backOptionsRequested);
    EXPECT_EQ(actions(), QStringList{"reenterPhone"});
    m.back();
    EXPECT_EQ(sheet.count(), 1);
    // This action is not among those offered, so choosing it changes nothing.
    m.chooseBackOption("switchAccount");
    EXPECT_TRUE(m.step() == LoginViewModel::CodeStep);

    // Adding a second account: phone entry goes straight back, a later step offers both.
    const int first = activeClient();
    // Only the first client is signed in; any other gets a 401. The id is captured by value, so
    // the handler does not depend on the local variable.
    fake.respond("getMe", [first](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
        if (clientId != first)
            return QJsonObject{{"@type", "error"}, {"code", 401}, {"message", "Unauthorized"}};
        return QJsonObject{{"@type", "user"}, {"id", 7}, {"first_name", "Ann"}, {"last_name", ""}};
    });
    store->addAccount(auth.get());
    const int added = store->activeSlot();
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
    EXPECT_TRUE(m.backButtonShown());
    leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode"));
    m.editPhone("+1 555 010 0199");
    m.requestCode();
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(actions(), (QStringList{"reenterPhone", "backToAccount"}));
    m.showPhoneEntry();
    EXPECT_EQ(actions(), QStringList{"backToAccount"});
    m.back();
    EXPECT_NE(store->activeSlot(), added);
    // The override may be cleared after back() returns, so this waits for it.
    EXPECT_TRUE(waitUntil([&] { return !m.forcePhone(); }));
}
