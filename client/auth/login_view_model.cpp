/*
 * Works out what the login screen shows from the sign-in controller, the account store and a few
 * local flags, and passes the screen's actions on once their guards hold. A change in the
 * controller or the store runs refresh(), which brings the flags and timers into line and then
 * emits changed(), while step() and the related getters compute their answer when read. State
 * changes that must not happen inside such a pass are posted to the event loop. The member
 * coroutines check a QPointer to the view model after waiting, and the two timers also compare a
 * generation number, so a replaced timer ends by itself. A substitute client has to be given
 * before the first setAuth(), because the connection updates are subscribed to there, once.
 */
#include "login_view_model.h"

#include "account_backup_service.h"
#include "account_store.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "phone_input_format.h"
#include "platform/clock.h"
#include "platform/first_screen_gate.h"
#include "settings/proxy_auto_switch.h"
#include "tdlib/td_client.h"

#include <QJsonObject>

#include <QLoggingCategory>
#include <QTimer>
#include <chrono>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

namespace {

// Only a real boolean counts: a page that closes with no result, a number or the string "true" is
// taken as not succeeded.
bool isTrue(const QVariant &value) { return value.typeId() == QMetaType::Bool && value.toBool(); }

// Started without being awaited, so it holds the client through a QPointer of its own and logs
// failures here, where no caller would see them.
QCoro::Task<> applySavedProxy(QPointer<TdClient> client)
{
    if (!client)
        co_return;
    try {
        co_await client->applySavedProxyToActive();
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "saved proxy not applied:" << e.what();
    }
}

} // namespace

LoginViewModel::LoginViewModel(QObject *parent) : QObject(parent) {}

LoginViewModel::~LoginViewModel() = default;

// ---- Pure rules ----

QString LoginViewModel::connectionTextFor(const QString &stateType)
{
    // The names are TDLib's connection state types. A type not listed here gives an empty text, so
    // the screen shows no connection line.
    if (stateType == u"connectionStateWaitingForNetwork")
        return AppStrings::t(QStringLiteral("loginWaitingForNetwork"));
    if (stateType == u"connectionStateConnectingToProxy")
        return AppStrings::t(QStringLiteral("loginConnectingToProxy"));
    if (stateType == u"connectionStateConnecting")
        return AppStrings::t(QStringLiteral("loginConnecting"));
    return {};
}

QString LoginViewModel::connectionText() const { return connectionTextFor(m_connectionState); }

LoginViewModel::Step LoginViewModel::stepFor(const StepInputs &in)
{
    // Forced phone entry outranks every controller step, even missing credentials. That lets the
    // user correct the number while the controller still stands at a later step.
    if (in.forcePhone)
        return PhoneStep;
    switch (in.step) {
    case AuthManager::AuthMissingCredentials:
        return CredentialsNotice;
    case AuthManager::AuthWaitRegistration:
        return RegistrationStep;
    case AuthManager::AuthWaitPassword:
        return PasswordStep;
    case AuthManager::AuthWaitCode:
        return CodeStep;
    case AuthManager::AuthWaitQrCode:
        // An empty replacementSlot never equals the active slot. With source 0 and replacement 2,
        // active slot 2 gives FreshSessionWait, while active slot 0 gives QrStep.
        if (in.replacementSourceSlot && in.replacementSlot == in.activeSlot)
            return FreshSessionWait;
        return QrStep;
    // Steps without a screen of their own, such as initializing, ready and closed, fall back to
    // the phone step.
    default:
        return PhoneStep;
    }
}

QPair<QString, QVariantMap> LoginViewModel::codePrompt(const AuthCodeInfo &info)
{
    // A detail the code info lacks becomes an empty argument, so the prompt can still be built.
    const auto value = [](const std::optional<QString> &text) { return text.value_or(QString()); };
    switch (info.deliveryMethod) {
    case AuthCodeDeliveryMethod::telegramMessage:
        return {QStringLiteral("loginCodeSentToTelegramDevices"), {}};
    case AuthCodeDeliveryMethod::sms:
        return {QStringLiteral("loginCodeSentBySms"), {{"value1", value(info.phoneNumber)}}};
    case AuthCodeDeliveryMethod::call:
        return {QStringLiteral("loginCodeSentByPhoneCall"), {{"value1", value(info.phoneNumber)}}};
    case AuthCodeDeliveryMethod::flashCall:
        return {QStringLiteral("loginCodeSentByFlashCall"), {{"value1", value(info.pattern)}}};
    case AuthCodeDeliveryMethod::missedCall:
        // The second argument goes through codeLengthOf(), so the prompt names 5 digits when no
        // length was given, the same number the input uses.
        return {QStringLiteral("loginCodeSentByMissedCall"),
                {{"value1", value(info.phoneNumberPrefix)}, {"value2", QString::number(codeLengthOf(info))}}};
    case AuthCodeDeliveryMethod::fragment:
        return {QStringLiteral("loginCodeSentByFragment"), {}};
    case AuthCodeDeliveryMethod::firebase:
        return {QStringLiteral("loginCodeSentByFirebase"), {}};
    case AuthCodeDeliveryMethod::email:
        return {QStringLiteral("loginCodeSentByEmail"), {}};
    case AuthCodeDeliveryMethod::unknown:
        break;
    }
    return {QStringLiteral("loginCodeSentFallback"), {}};
}

int LoginViewModel::codeLengthOf(const AuthCodeInfo &info)
{
    // Zero or a negative length means unknown and becomes the default: 0 gives 5, 6 stays 6.
    return info.length > 0 ? info.length : kDefaultCodeLength;
}

int LoginViewModel::codeInputLimitOf(const AuthCodeInfo &info)
{
    // A word or phrase code of unknown length would be cut by a guessed limit.
    return codeAutoSubmits(info) ? codeLengthOf(info) : 0;
}

// A numeric code of unknown length still counts, with the default of 5. So numeric with length 0
// gives a limit of 5, a word code of length 8 gives 8, and a word code of length 0 gives no limit
// and no automatic sending.
bool LoginViewModel::codeAutoSubmits(const AuthCodeInfo &info) { return info.isNumeric || info.length > 0; }

QString LoginViewModel::filterCode(const QString &text, bool numeric, int limit)
{
    // Non-digits go before the cut, so separators use up none of the limit: "12-34 56" with limit
    // 5 becomes "12345". A limit of 0 leaves the length alone.
    QString out = numeric ? PhoneInputFormat::digits(text) : text;
    if (limit > 0 && out.size() > limit)
        out.truncate(limit);
    return out;
}

QString LoginViewModel::badgeText(int count)
{
    // Zero and negative counts give no badge; 99 is still shown as "99", and 100 becomes "99+".
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString LoginViewModel::resendSuffixFor(int remaining)
{
    return remaining > 0 ? QStringLiteral(" (%1s)").arg(remaining) : QString();
}

// ---- Sources ----

TdClient &LoginViewModel::client() const
{
    // Given by the creator, else the client of the engine that made it.
    TdClient *own = m_client;
    return TdClient::given(own ? own : ClientContext::of(this));
}

AccountBackupService &LoginViewModel::backupService() const
{
    return m_backup ? *m_backup : AccountBackupService::shared();
}

Clock &LoginViewModel::clock() const { return m_clock ? *m_clock : Clock::shared(); }

void LoginViewModel::setAuth(AuthManager *auth)
{
    if (auth == m_auth)
        return;
    // The old controller must stop triggering passes before it is replaced. On the first call the
    // connection is still empty and disconnecting it does nothing.
    disconnect(m_authConnection);
    m_auth = auth;
    if (auth)
        m_authConnection = connect(auth, &AuthManager::changed, this, &LoginViewModel::refresh);
    // The subscription is made once, with the first non-null controller, and stays when the
    // controller is swapped later; a second one would handle each update twice.
    if (auth && !m_connectionFollowed) {
        m_connectionFollowed = true;
        // The app follows the state from its start; the screen picks up from there.
        if (!m_client)
            m_connectionState = ProxyAutoSwitch::shared().lastConnectionState();
        client().updates().subscribe(this, {"updateConnectionState"}, [this](const QJsonObject &update) {
            const QString type
                = update.value(QLatin1StringView("state")).toObject().value(QLatin1StringView("@type")).toString();
            // A repeated state is dropped, so the view is told only about real changes.
            if (type == m_connectionState)
                return;
            m_connectionState = type;
            emit connectionTextChanged();
        });
    }
    refresh();
}

void LoginViewModel::setAccountStore(AccountStore *store)
{
    if (store == m_store)
        return;
    disconnect(m_storeConnection);
    m_store = store;
    if (store)
        m_storeConnection = connect(store, &AccountStore::changed, this, &LoginViewModel::refresh);
    refresh();
}

void LoginViewModel::start()
{
    // Not awaited: the first pass below runs without the saved proxy if loading takes time, and
    // loadProxy() emits changed() once it is there.
    loadProxy();
    // Listing the backups reads the keyring on the UI thread: after the first screen.
    FirstScreenGate::later(this, [this] { loadRestorableBackupCount(); });
    refresh();
}

// ---- Derived values ----

AuthManager::AuthStep LoginViewModel::authStep() const
{
    // Without a controller, or after it was destroyed, the screen behaves as if sign-in were still
    // initializing.
    return m_auth ? m_auth->step() : AuthManager::AuthInitializing;
}

AuthCodeInfo LoginViewModel::codeInfo() const { return m_auth ? m_auth->codeInfo() : AuthCodeInfo(); }

LoginViewModel::Step LoginViewModel::step() const
{
    // Checked before the forced phone entry, so a QR request made from that entry shows its
    // waiting state at once. phoneEntryShown() and qrShown() follow the same order and have to
    // change together with this.
    if (m_qrWaiting)
        return QrStep;
    // Without a store no slot can be a replacement, so a QR step is never turned into
    // FreshSessionWait.
    if (!m_store)
        return stepFor({authStep(), m_forcePhone, std::nullopt, std::nullopt, 0});
    return stepFor({authStep(), m_forcePhone, m_store->replacementSourceSlot(), m_store->replacementSlot(),
                    m_store->activeSlot()});
}

bool LoginViewModel::busy() const { return m_auth && m_auth->isBusy(); }
QString LoginViewModel::errorText() const { return m_auth ? m_auth->errorTextOrEmpty() : QString(); }
bool LoginViewModel::showNetworkHint() const { return m_auth && m_auth->showNetworkHint(); }
QString LoginViewModel::qrLink() const { return m_auth ? m_auth->qrLink() : QString(); }
QString LoginViewModel::passwordHint() const { return m_auth ? m_auth->passwordHint() : QString(); }
bool LoginViewModel::fetchingReviewCode() const { return m_auth && m_auth->isFetchingReviewCode(); }

QString LoginViewModel::countryFlag() const
{
    return PhoneInputFormat::detectCountry(PhoneInputFormat::digits(m_phoneText)).flag;
}

// The calling code counts too: "+1 234 567" has seven digits and is enough.
bool LoginViewModel::canRequestCode() const { return PhoneInputFormat::digits(m_phoneText).size() >= kMinPhoneDigits; }

bool LoginViewModel::phoneEntryShown() const
{
    // Narrower than step() == PhoneStep, which also covers initializing and closed: the QR and
    // restore actions stay hidden until a number can really be entered.
    return !m_qrWaiting && (m_forcePhone || authStep() == AuthManager::AuthWaitPhoneNumber);
}

bool LoginViewModel::qrShown() const
{
    return m_qrWaiting || (!m_forcePhone && authStep() == AuthManager::AuthWaitQrCode);
}

bool LoginViewModel::inVerificationStep() const
{
    switch (authStep()) {
    case AuthManager::AuthWaitCode:
    case AuthManager::AuthWaitPassword:
    case AuthManager::AuthWaitRegistration:
    case AuthManager::AuthWaitQrCode:
        return true;
    default:
        return false;
    }
}

bool LoginViewModel::addingAccount() const
{
    // The slot being added must also be the active one; a pending slot elsewhere does not make
    // this an add-account login.
    return m_store && m_store->pendingSlot() && *m_store->pendingSlot() == m_store->activeSlot();
}

std::optional<int> LoginViewModel::otherConfiguredSlot() const
{
    const TdClient &c = client();
    // The first configured slot in the client's order that is not active; switchAccount goes to
    // this one.
    for (const int slot : c.configuredSlots()) {
        if (slot != c.activeSlot())
            return slot;
    }
    return std::nullopt;
}

bool LoginViewModel::qrActionShown() const
{
    if (!phoneEntryShown())
        return false;
    switch (authStep()) {
    case AuthManager::AuthWaitPhoneNumber:
    case AuthManager::AuthWaitCode:
    case AuthManager::AuthWaitPassword:
    case AuthManager::AuthWaitRegistration:
        return true;
    default:
        return false;
    }
}

bool LoginViewModel::backButtonShown() const
{
    // Three reasons are enough on their own: a QR request to abandon, a later step to leave, or a
    // second configured slot to go to.
    return m_qrWaiting || (inVerificationStep() && !m_forcePhone) || client().configuredSlots().size() >= 2;
}

QVariantList LoginViewModel::backOptions() const
{
    const auto option = [](const char *action, const char *key, const QVariantMap &args = {}) {
        return QVariantMap{{"action", QString::fromLatin1(action)}, {"key", QString::fromLatin1(key)}, {"args", args}};
    };
    QVariantList options;
    if (inVerificationStep() && !m_forcePhone)
        options.append(option("reenterPhone", "loginReenterPhoneNumber"));
    // Returning from an account being added wins over switching, so the sheet offers at most one
    // of the two.
    if (addingAccount()) {
        const std::optional<QString> name = m_store->returnAccountName();
        options.append(name ? option("backToAccount", "loginBackToAccount", {{"value1", *name}})
                            : option("backToAccount", "loginBackToPreviousAccount"));
    } else if (otherConfiguredSlot()) {
        options.append(option("switchAccount", "loginSwitchAccount"));
    }
    return options;
}

QString LoginViewModel::codePromptKey() const { return codePrompt(codeInfo()).first; }
QVariantMap LoginViewModel::codePromptArgs() const { return codePrompt(codeInfo()).second; }
int LoginViewModel::codeLength() const { return codeLengthOf(codeInfo()); }
int LoginViewModel::codeInputLimit() const { return codeInputLimitOf(codeInfo()); }
bool LoginViewModel::codeNumeric() const { return codeInfo().isNumeric; }

void LoginViewModel::setPasswordText(const QString &text)
{
    if (text == m_passwordText)
        return;
    m_passwordText = text;
    emit passwordTextChanged();
}

void LoginViewModel::setFirstName(const QString &text)
{
    if (text == m_firstName)
        return;
    m_firstName = text;
    emit namesChanged();
}

void LoginViewModel::setLastName(const QString &text)
{
    if (text == m_lastName)
        return;
    m_lastName = text;
    emit namesChanged();
}

// ---- The build pass ----

void LoginViewModel::refresh()
{
    // The sync steps can cause signals that lead back here. A nested call only asks for one more
    // round, which keeps passes from overlapping and loses no change.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;
        maybeRecoverClosedAuth();
        syncForcePhone();
        // Runs before syncQrLinkTimeout(), which reads m_qrWaiting: a wait that ends here stops
        // its timer in the same round.
        syncQrWaiting();
        maybeOpenProxyGuide();
        syncQrLinkTimeout();
        syncResendCountdown();
    } while (m_refreshAgain);
    // Cleared before the signal, so a handler of changed() that causes another refresh gets a full
    // pass.
    m_refreshing = false;
    emit changed();
}

void LoginViewModel::maybeRecoverClosedAuth()
{
    if (authStep() != AuthManager::AuthClosed || m_recoverScheduled)
        return;
    // Several passes may see the closed state before the event loop runs; the flag keeps it to one
    // reset.
    m_recoverScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_recoverScheduled = false;
        // The controller may have left the closed state, or the store may be gone, since this was
        // posted.
        if (authStep() != AuthManager::AuthClosed || !m_store)
            return;
        m_store->resetActiveLoginToPhone(m_auth);
        m_forcePhone = false;
        m_forcePhoneSubmitted = false;
        refresh();
    });
}

void LoginViewModel::syncForcePhone()
{
    if (!m_forcePhone)
        return;
    const AuthManager::AuthStep s = authStep();
    // The controller itself now waits for a number, so the forced entry is no longer needed and
    // the screen stays on the phone step when it goes.
    if (s == AuthManager::AuthWaitPhoneNumber && !busy()) {
        scheduleClearForcePhone();
        return;
    }
    // Until the user submits something, the controller's step is the old one they chose to leave,
    // so it must not end the forced entry. While a request runs, its outcome is still open.
    if (!m_forcePhoneSubmitted || busy())
        return;
    if (!errorText().isEmpty()) {
        // The submission failed: the phone step stays up with the error, and only a new submission
        // may end the forced entry.
        m_forcePhoneSubmitted = false;
        return;
    }
    switch (s) {
    // The submission got through without an error, so the controller's step is shown once the
    // forced entry is cleared.
    case AuthManager::AuthReady:
    case AuthManager::AuthWaitRegistration:
    case AuthManager::AuthWaitPassword:
    case AuthManager::AuthWaitCode:
    case AuthManager::AuthWaitQrCode:
        m_forcePhoneSubmitted = false;
        scheduleClearForcePhone();
        break;
    default:
        break;
    }
}

void LoginViewModel::scheduleClearForcePhone()
{
    // Deferred so the step does not change in the middle of a pass. Several calls may be queued;
    // the first clears the flag and the others find nothing to do.
    QTimer::singleShot(0, this, [this] {
        if (!m_forcePhone)
            return;
        m_forcePhone = false;
        m_forcePhoneSubmitted = false;
        refresh();
    });
}

void LoginViewModel::maybeOpenProxyGuide()
{
    if (!m_auth || !m_auth->consumeProxyGuide())
        return;
    // Opening the page emits signals of its own, so it waits until the pass is over. By then
    // another network page may be open, and that one stays.
    QTimer::singleShot(0, this, [this] {
        if (m_networkPage == NetworkPage::None)
            openNetworkRescue();
    });
}

void LoginViewModel::syncQrWaiting()
{
    if (!m_qrWaiting)
        return;
    const AuthManager::AuthStep now = authStep();
    const bool stillBefore = now == AuthManager::AuthWaitPhoneNumber || now == AuthManager::AuthWaitCode
        || now == AuthManager::AuthWaitPassword || now == AuthManager::AuthWaitRegistration;
    // TDLib's own QR step takes over, or the request failed (its error shows under the
    // phone step), or sign-in went elsewhere.
    if (!stillBefore || (!busy() && !errorText().isEmpty()))
        m_qrWaiting = false;
}

void LoginViewModel::syncQrLinkTimeout()
{
    // A QR step that already has its link, or whose request is still running, is not timed; a
    // request TDLib has not answered is.
    const bool waiting = m_qrWaiting || (authStep() == AuthManager::AuthWaitQrCode && qrLink().isEmpty() && !busy());
    if (waiting) {
        if (!m_qrTimerRunning) {
            m_qrTimerRunning = true;
            // The flag keeps later passes from restarting the wait, so the 15 seconds count from
            // its start and not from the latest refresh.
            runQrLinkTimer(++m_qrTimerGeneration);
        }
    } else if (m_qrTimerRunning) {
        m_qrTimerRunning = false;
        // The sleeping coroutine cannot be cancelled; the new number makes it return without
        // reporting when it wakes.
        ++m_qrTimerGeneration;
    }
}

QCoro::Task<> LoginViewModel::runQrLinkTimer(int generation)
{
    QPointer<LoginViewModel> self(this);
    co_await clock().sleep(std::chrono::milliseconds(kQrLinkTimeoutMs));
    if (!self || generation != m_qrTimerGeneration)
        co_return;
    // Cleared before reporting, so a pass that still finds the link missing can start a new wait.
    m_qrTimerRunning = false;
    if (m_auth && (m_qrWaiting || (authStep() == AuthManager::AuthWaitQrCode && qrLink().isEmpty())))
        m_auth->reportQrLinkTimeout();
}

void LoginViewModel::syncResendCountdown()
{
    // The deadline stays set after the countdown has reached zero, so passes in the same code step
    // do not start it again. Leaving the step resets it, and the next code step counts afresh.
    if (m_forcePhone || authStep() != AuthManager::AuthWaitCode)
        stopResendCountdown();
    else if (!m_resendDeadline)
        startResendCountdown(false);
}

void LoginViewModel::startResendCountdown(bool notify)
{
    // Ends the tick loop of an earlier countdown, so two loops never run side by side.
    ++m_resendGeneration;
    m_resendDeadline = clock().nowMs() + kResendWaitMs;
    updateResendRemaining(notify);
    if (m_resendRemaining > 0)
        runResendTicks(m_resendGeneration);
}

void LoginViewModel::stopResendCountdown()
{
    ++m_resendGeneration;
    m_resendDeadline.reset();
    m_resendRemaining = 0;
}

void LoginViewModel::updateResendRemaining(bool notify)
{
    if (!m_resendDeadline)
        return;
    const qint64 ms = *m_resendDeadline - clock().nowMs();
    // Rounded up, so the resend opens only when the full time has passed: 59,001 ms shows 60,
    // 59,000 ms shows 59, and 1 ms still shows 1.
    const int remaining = ms > 0 ? int((ms + 999) / 1000) : 0;
    if (remaining == m_resendRemaining)
        return;
    m_resendRemaining = remaining;
    // At zero the new number ends the tick loop, which has nothing left to count.
    if (remaining == 0)
        ++m_resendGeneration;
    // Off when called from refresh(), which emits changed() itself at the end of the pass.
    if (notify)
        emit changed();
}

QCoro::Task<> LoginViewModel::runResendTicks(int generation)
{
    QPointer<LoginViewModel> self(this);
    while (true) {
        co_await clock().sleep(std::chrono::seconds(1));
        if (!self || generation != m_resendGeneration)
            co_return;
        // The time left is read from the deadline and not counted down, so late or skipped ticks
        // cause no drift.
        updateResendRemaining(true);
    }
}

// ---- Phone step ----

bool LoginViewModel::editPhone(const QString &text)
{
    const QString formatted = PhoneInputFormat::formatAsYouType(text);
    const bool reformatted = formatted != text;
    // Also emitted when the stored text stays the same but the field shows something else, for
    // example after a typed character was dropped; otherwise the field would keep it.
    if (formatted != m_phoneText || reformatted) {
        m_phoneText = formatted;
        emit phoneTextChanged();
    }
    return reformatted;
}

void LoginViewModel::requestCode()
{
    if (!m_auth || !canRequestCode() || busy() || step() != PhoneStep)
        return;
    // Set before submitting, because the controller's changes can run syncForcePhone() during the
    // call, and it ends the forced entry only for a submitted number.
    if (m_forcePhone)
        m_forcePhoneSubmitted = true;
    m_auth->submitPhone(u'+' + PhoneInputFormat::digits(m_phoneText));
}

void LoginViewModel::showCountrySheet() { emit countryPickerRequested(); }

void LoginViewModel::selectCountry(const QString &dialCode)
{
    const QString code = PhoneInputFormat::digits(dialCode);
    if (code.isEmpty())
        return;
    // Swaps the calling code and keeps the rest: with "+49 151" on screen and 43 chosen, 49 is cut
    // from 49151 and 43151 is formatted again.
    const QString digits = PhoneInputFormat::digits(m_phoneText);
    const QString detected = PhoneInputFormat::detectCountry(digits).dialCode;
    // Without a detected calling code, the typed digits are kept as the national part.
    const QString national = !detected.isEmpty() && digits.startsWith(detected) ? digits.mid(detected.size()) : digits;
    const QString formatted = PhoneInputFormat::formatAsYouType(u'+' + code + national);
    if (formatted == m_phoneText)
        return;
    m_phoneText = formatted;
    emit phoneTextChanged();
}

// ---- QR, phone re-entry and the way back ----

void LoginViewModel::requestQrLogin()
{
    if (!m_auth || busy() || !qrActionShown())
        return;
    if (m_forcePhone) {
        m_forcePhoneSubmitted = true;
        refresh();
    }
    m_auth->requestQrLogin();
    // Until TDLib answers, the QR step waits for its link.
    if (busy() && authStep() != AuthManager::AuthWaitQrCode) {
        // The controller is still at an earlier step, so without this flag the old step would stay
        // on screen. syncQrWaiting() takes it back.
        m_qrWaiting = true;
        refresh();
    }
}

void LoginViewModel::refreshQrCode()
{
    if (m_auth && !busy() && step() == QrStep)
        m_auth->requestQrLogin();
}

void LoginViewModel::showPhoneEntry()
{
    if (!m_auth || !m_store)
        return;
    // The code and password belong to the login being left and must not turn up in the next one.
    if (!m_codeText.isEmpty()) {
        m_codeText.clear();
        emit codeTextChanged();
    }
    setPasswordText({});
    stopResendCountdown();
    m_qrWaiting = false;
    // The store's changes arrive while the flag is not set yet; one pass at the end.
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    // Passes asked for during this call are only noted. One run in between would see the reset
    // login together with the old flag.
    m_forcePhone = m_store->resetActiveLoginToPhone(m_auth);
    m_forcePhoneSubmitted = false;
    // Put back, not simply cleared: inside an outer pass the flag has to stay set, and the refresh
    // below then asks that pass for another round.
    m_refreshing = wasRefreshing;
    refresh();
}

void LoginViewModel::back()
{
    if (!m_store || !backButtonShown())
        return;
    // From the QR step back goes straight to the number, and from the phone entry of an added
    // account straight to the earlier account. Elsewhere the sheet asks.
    if (qrShown())
        showPhoneEntry();
    else if (addingAccount() && phoneEntryShown())
        m_store->cancelAddAccount(m_auth);
    else
        emit backOptionsRequested();
}

void LoginViewModel::chooseBackOption(const QString &action)
{
    bool offered = false;
    // The options are worked out afresh, since the login may have moved on while the sheet was
    // open; an action no longer offered is ignored.
    for (const QVariant &option : backOptions())
        offered = offered || option.toMap().value("action").toString() == action;
    if (!offered || !m_store)
        return;
    if (action == u"reenterPhone") {
        showPhoneEntry();
        return;
    }
    if (action == u"backToAccount") {
        m_store->cancelAddAccount(m_auth);
    } else if (const std::optional<int> slot = otherConfiguredSlot()) {
        m_store->switchTo(*slot, m_auth);
    }
    // The forced entry belonged to the login just left and would otherwise cover the step of the
    // account now active.
    m_forcePhone = false;
    m_forcePhoneSubmitted = false;
    refresh();
}

// ---- Code, password and registration ----

void LoginViewModel::editCode(const QString &text)
{
    const AuthCodeInfo info = codeInfo();
    const QString filtered = filterCode(text, info.isNumeric, codeInputLimitOf(info));
    // As in editPhone(), the signal is also needed when only the field differs from the stored
    // code, so that refused characters disappear from it.
    if (filtered != m_codeText || filtered != text) {
        m_codeText = filtered;
        emit codeTextChanged();
    }
    const QString trimmed = filtered.trimmed();
    // A full code is sent without a tap: five digits when the length is 5 or a numeric code has
    // none. The busy check avoids a second submission while one is running.
    if (m_auth && !busy() && step() == CodeStep && codeAutoSubmits(info) && trimmed.size() == codeLengthOf(info))
        m_auth->submitCode(trimmed);
}

void LoginViewModel::submitCode()
{
    if (m_auth && canSubmitCode() && !busy() && step() == CodeStep)
        m_auth->submitCode(m_codeText);
}

void LoginViewModel::resendCode()
{
    if (!m_auth || !canResend() || step() != CodeStep)
        return;
    m_auth->resendCode();
    // Starts a full wait right after the request, without waiting for its outcome, and signals
    // here because no pass is certain to follow.
    startResendCountdown(true);
}

void LoginViewModel::submitPassword()
{
    if (m_auth && canSubmitPassword() && !busy() && step() == PasswordStep)
        m_auth->submitPassword(m_passwordText);
}

void LoginViewModel::completeRegistration()
{
    if (m_auth && canRegister() && !busy() && step() == RegistrationStep)
        m_auth->registerUser(m_firstName, m_lastName);
}

// ---- Pages ----

void LoginViewModel::openProxySetup()
{
    // One network page at a time: requests are ignored until closeNetworkPage() has set the state
    // back to None.
    if (m_networkPage != NetworkPage::None)
        return;
    m_networkPage = NetworkPage::Proxy;
    emit changed();
    emit proxySetupRequested(false);
}

void LoginViewModel::openNetworkRescue()
{
    if (m_networkPage != NetworkPage::None)
        return;
    m_networkPage = NetworkPage::Rescue;
    emit changed();
    emit networkRescueRequested();
}

void LoginViewModel::networkPageClosed(const QVariant &result)
{
    if (m_networkPage == NetworkPage::None)
        return;
    closeNetworkPage(m_networkPage, isTrue(result));
}

QCoro::Task<> LoginViewModel::closeNetworkPage(NetworkPage page, bool succeeded)
{
    QPointer<LoginViewModel> self(this);
    // The page may have changed the proxy, so it is read again before the retry. Until this
    // finishes the page still counts as open, and no other can be opened.
    co_await loadProxy();
    if (!self)
        co_return;
    // Only a successful rescue repeats the failed action; closing the proxy page never does.
    if (page == NetworkPage::Rescue && succeeded && m_auth)
        m_auth->retryLastFailedAction();
    m_networkPage = NetworkPage::None;
    emit changed();
}

void LoginViewModel::disableProxy()
{
    if (proxyUsable())
        disableProxyTask();
}

QCoro::Task<> LoginViewModel::disableProxyTask()
{
    QPointer<LoginViewModel> self(this);
    try {
        co_await ProxyConfig::disable(m_prefs);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "proxy not switched off:" << e.what();
    }
    if (!self)
        co_return;
    // Runs even if switching off failed: the client is then given whatever is saved, and the
    // reload below shows that same state.
    applySavedProxy(QPointer<TdClient>(&client()));
    co_await loadProxy();
}

QCoro::Task<> LoginViewModel::loadProxy()
{
    QPointer<LoginViewModel> self(this);
    ProxyConfig config = co_await ProxyConfig::load(m_prefs);
    // The view model may have been destroyed while the settings were read; its members must not be
    // touched then.
    if (!self)
        co_return;
    m_proxy = std::move(config);
    emit changed();
}

void LoginViewModel::openAccountRestore()
{
    if (restoreActionShown() && !busy())
        emit accountRestoreRequested();
}

void LoginViewModel::accountRestoreClosed(const QVariant &result)
{
    // Reloaded whatever the result, as the number of backups may have changed while the page was
    // open.
    loadRestorableBackupCount();
    if (isTrue(result))
        showPhoneEntry();
}

QCoro::Task<> LoginViewModel::loadRestorableBackupCount()
{
    QPointer<LoginViewModel> self(this);
    int count = 0;
    try {
        count = int((co_await backupService().listRestorableBackups()).size());
    } catch (const std::exception &) {
        // A list that cannot be read counts as empty: the badge disappears and the login carries
        // on.
        count = 0;
    }
    if (!self)
        co_return;
    if (count != m_restorableBackupCount) {
        m_restorableBackupCount = count;
        emit changed();
    }
}

void LoginViewModel::openApiSetup() { emit apiSetupRequested(); }

void LoginViewModel::apiCredentialsSaved()
{
    // The controller starts again with the saved credentials; its changes then bring the screen to
    // the next step through refresh().
    if (m_auth)
        m_auth->retryStart();
}

void LoginViewModel::openTerms() { emit termsRequested(); }
