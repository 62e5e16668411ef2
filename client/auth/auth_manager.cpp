/*
 * Turns TDLib's authorization states into one sign-in step and sends the requests that move
 * sign-in along. start() checks the credentials, subscribes and starts the client; after that each
 * state goes through onUpdate() and handle() to setStep(). User actions go through run(), which
 * shows failures but leaves the step to the state that TDLib sends next. A generation counter lets
 * newer work disown the answer of an older request. Changes are made to the members first, and
 * publish() then signals what differs from the last published snapshot.
 */
#include "auth_manager.h"

#include "account_backup_service.h"
#include "api_credentials_config.h"
#include "platform/time_limit.h"
#include "review_login_code_service.h"

#include "l10n/app_strings.h"
#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QMetaEnum>

Q_LOGGING_CATEGORY(lcAuth, "vesk.auth")

namespace {

// The limit run() sets for a request; reload() uses the shorter one below.
constexpr std::chrono::seconds kActionLimit(20);
constexpr std::chrono::seconds kReloadLimit(8);

const QLatin1StringView kType("@type");

} // namespace

// The part after the dot is the enumerator's name from the meta-object, so renaming an enumerator
// changes the text. A value outside the enum gives the prefix alone.
QString AuthCode::text(DeliveryMethod method)
{
    return QStringLiteral("AuthCodeDeliveryMethod.")
        + QString::fromLatin1(QMetaEnum::fromType<DeliveryMethod>().valueToKey(static_cast<int>(method)));
}

QString AuthCode::text(ActionKind kind)
{
    return QStringLiteral("AuthActionKind.")
        + QString::fromLatin1(QMetaEnum::fromType<ActionKind>().valueToKey(static_cast<int>(kind)));
}

// Known type names are matched exactly, others by a part of the name. Without an object or a type
// the name is empty, nothing matches, and the result is an unknown method with length 0 that still
// counts as numeric.
AuthCodeInfo AuthCodeInfo::fromTd(const std::optional<QJsonObject> &codeInfo)
{
    AuthCodeInfo info;
    const QJsonObject object = codeInfo.value_or(QJsonObject());
    const std::optional<QJsonObject> typeObject = TdJson::obj(object, QLatin1StringView("type"));
    const QJsonObject type = typeObject.value_or(QJsonObject());
    const QString name = codeInfo && typeObject ? type.value(kType).toString() : QString();

    using M = AuthCodeDeliveryMethod;
    static const QHash<QString, M> exact{
        {"authenticationCodeTypeTelegramMessage", M::telegramMessage},
        {"authenticationCodeTypeSms", M::sms},
        {"authenticationCodeTypeSmsWord", M::sms},
        {"authenticationCodeTypeSmsPhrase", M::sms},
        {"authenticationCodeTypeCall", M::call},
        {"authenticationCodeTypeFlashCall", M::flashCall},
        {"authenticationCodeTypeMissedCall", M::missedCall},
        {"authenticationCodeTypeFragment", M::fragment},
        {"authenticationCodeTypeFirebaseAndroid", M::firebase},
        {"authenticationCodeTypeFirebaseIos", M::firebase},
        {"authenticationCodeTypeEmailAddress", M::email},
        {"emailAddressAuthenticationCodeInfo", M::email},
    };
    const QString lower = name.toLower();
    if (const auto it = exact.constFind(name); it != exact.cend()) {
        info.deliveryMethod = *it;
    } else {
        // The order matters: "missedcall" and "flashcall" must come before "call", which both
        // contain. A new name with "MissedCall" in it would otherwise be taken for a plain call.
        static const QList<QPair<QString, M>> bySubstring{
            {"telegram", M::telegramMessage}, {"sms", M::sms},     {"missedcall", M::missedCall},
            {"flashcall", M::flashCall},      {"call", M::call},   {"fragment", M::fragment},
            {"firebase", M::firebase},        {"email", M::email},
        };
        info.deliveryMethod = M::unknown;
        for (const auto &[needle, method] : bySubstring) {
            if (lower.contains(needle)) {
                info.deliveryMethod = method;
                break;
            }
        }
    }
    info.length = static_cast<int>(TdJson::integer(type, QLatin1StringView("length")).value_or(0));
    // Word and phrase codes are delivered as sms, so the method alone can't tell them from digit
    // codes; the type name has to be checked as well.
    info.isNumeric = !(lower.contains(QLatin1StringView("word")) || lower.contains(QLatin1StringView("phrase"))
                       || info.deliveryMethod == M::email);
    // A missing or non-string value becomes nothing, which stays distinct from an empty string.
    const auto text = [](const QJsonObject &o, const char *key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1StringView(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    // The phone number and the timeout sit in the outer object; the prefix, pattern, url and
    // length sit in its nested type.
    info.phoneNumber = text(object, "phone_number");
    info.phoneNumberPrefix = text(type, "phone_number_prefix");
    info.pattern = text(type, "pattern");
    info.url = text(type, "url");
    if (const auto timeout = TdJson::integer(object, QLatin1StringView("timeout")))
        info.timeout = static_cast<int>(*timeout);
    return info;
}

// m_published is declared last, so snapshot() reads members that already have their starting
// values. The first publish() then signals only real departures from them.
AuthManager::AuthManager(TdClient *client, std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_prefs(std::move(prefs)),
      m_published(snapshot())
{}

// Defined here because the header only forward-declares ReviewLoginCodeService, and the unique_ptr
// needs the full type to delete it.
AuthManager::~AuthManager() = default;

TdClient &AuthManager::client() const { return TdClient::given(m_client); }

AuthManager::Snapshot AuthManager::snapshot() const
{
    // The values are matched by position, so they must keep the order of Snapshot's fields. Two
    // swapped bools would still compile.
    return {m_step,      m_qrLink, m_passwordHint,    m_codeInfo,
            m_errorText, m_isBusy, m_showNetworkHint, m_isFetchingReviewCode};
}

void AuthManager::publish()
{
    const Snapshot now = snapshot();
    // The stored snapshot is replaced before any signal goes out. A slot that leads back into
    // publish() then compares against the new state and doesn't repeat these signals.
    const Snapshot before = std::exchange(m_published, now);
    bool any = false;
    if (now.step != before.step || now.qrLink != before.qrLink || now.passwordHint != before.passwordHint
        || !(now.codeInfo == before.codeInfo)) {
        any = true;
        emit stepChanged();
    }
    if (now.errorText != before.errorText) {
        any = true;
        emit errorTextChanged();
    }
    if (now.isBusy != before.isBusy) {
        any = true;
        emit isBusyChanged();
    }
    if (now.showNetworkHint != before.showNetworkHint) {
        any = true;
        emit showNetworkHintChanged();
    }
    if (now.isFetchingReviewCode != before.isFetchingReviewCode) {
        any = true;
        emit isFetchingReviewCodeChanged();
    }
    if (any)
        emit changed();
}

// Drops the data that belongs to other steps, so a caller must set the link, hint or code details
// before calling this with the matching step. The error text is not touched and can outlive a step
// change.
void AuthManager::setStep(AuthStep step)
{
    m_step = step;
    if (step != AuthWaitQrCode)
        m_qrLink.clear();
    if (step != AuthWaitPassword)
        m_passwordHint.clear();
    if (step != AuthWaitCode)
        m_codeInfo = AuthCodeInfo();
    publish();
}

void AuthManager::start()
{
    if (m_started)
        return;
    m_started = true;
    startAfterCredentialCheck();
}

QCoro::Task<> AuthManager::startAfterCredentialCheck()
{
    // The manager may be destroyed while the client starts; this pointer turns null then.
    QPointer<AuthManager> self(this);
    std::shared_ptr<Preferences> prefs = m_prefs ? m_prefs : Preferences::shared();
    const ApiCredentialsConfig config = ApiCredentialsConfig::fromPrefs(*prefs);
    // Start goes on with the user's usable credentials or the build's own.
    if (!config.isUsable() && !client().hasApiCredentials()) {
        // m_started stays true here, so another start() does nothing; retryStart() clears it
        // first.
        setStep(AuthMissingCredentials);
        co_return;
    }
    // Subscribing before the client starts keeps its first states from being missed. An existing
    // subscription is kept, so an update isn't handled twice.
    if (!m_subscription)
        m_subscription
            = client().updates().subscribe(this, {QStringLiteral("updateAuthorizationState")}, &AuthManager::onUpdate);
    try {
        co_await client().start();
    } catch (const std::exception &error) {
        if (self)
            logStartFailure(error);
    }
}

void AuthManager::logStartFailure(const std::exception &error)
{
    qCWarning(lcAuth).noquote() << "🔑 [Vesk] TDLib start failed:" << failureText(error);
}

void AuthManager::retryStart()
{
    // In any other step the start has already gone past the credential check, or has not reached
    // it, and is left alone.
    if (m_step != AuthMissingCredentials)
        return;
    m_started = false;
    setStep(AuthInitializing);
    start();
}

void AuthManager::onUpdate(const QJsonObject &update)
{
    if (update.value(kType).toString() != QLatin1StringView("updateAuthorizationState"))
        return;
    if (const auto state = TdJson::obj(update, QLatin1StringView("authorization_state"))) {
        // Counted before handling, so a reload() still waiting for its answer knows that the
        // answer is out of date.
        ++m_stateUpdates;
        handle(*state, true);
    }
}

void AuthManager::handle(const QJsonObject &state, bool fromUpdate)
{
    const QString type = state.value(kType).toString();
    qCDebug(lcAuth).noquote() << "🔑 [Vesk] authorizationState → " + (type.isEmpty() ? QStringLiteral("nil") : type);
    // A new state settles the action in flight. If run() took generation 5, this makes it 6, and
    // the late answer or failure is dropped. run() then no longer clears the busy flag, so it is
    // cleared here.
    if (m_isBusy) {
        ++m_generation;
        m_isBusy = false;
    }
    if (type == QLatin1StringView("authorizationStateWaitTdlibParameters")) {
        // The client manager answers this state itself when it arrives as an update.
        if (!fromUpdate)
            client().sendParametersForActiveClient();
    } else if (type == QLatin1StringView("authorizationStateWaitPhoneNumber")) {
        setStep(AuthWaitPhoneNumber);
    } else if (type == QLatin1StringView("authorizationStateWaitOtherDeviceConfirmation")) {
        m_qrLink = state.value(QLatin1StringView("link")).toString();
        setStep(AuthWaitQrCode);
    } else if (type == QLatin1StringView("authorizationStateWaitCode")) {
        // Set before setStep(), which publishes the step and its details together.
        m_codeInfo = AuthCodeInfo::fromTd(TdJson::obj(state, QLatin1StringView("code_info")));
        setStep(AuthWaitCode);
        // submitPhone() set this flag for a number whose code comes from the relay, so the code is
        // submitted without the user typing it.
        if (m_reviewCodeViaRelay)
            submitReviewCodeFromRelay();
    } else if (type == QLatin1StringView("authorizationStateWaitPassword")) {
        m_passwordHint = state.value(QLatin1StringView("password_hint")).toString();
        setStep(AuthWaitPassword);
    } else if (type == QLatin1StringView("authorizationStateWaitRegistration")) {
        setStep(AuthWaitRegistration);
    } else if (type == QLatin1StringView("authorizationStateReady")) {
        // Cleared before setStep() so that the ready step is published without an old failure
        // text.
        m_errorText.reset();
        setStep(AuthReady);
        startBackup();
    } else if (type == QLatin1StringView("authorizationStateLoggingOut")) {
        setStep(AuthLoggingOut);
    } else if (type == QLatin1StringView("authorizationStateClosed")) {
        setStep(AuthClosed);
    }
    // Other states leave the step; a busy flag cleared above is still published.
    publish();
}

AccountBackupService &AuthManager::backupService() const
{
    return m_backup ? *m_backup : AccountBackupService::shared();
}

QCoro::Task<> AuthManager::startBackup()
{
    AccountBackupService &backup = backupService();
    try {
        co_await backup.backupActiveAccountIfEnabled();
    } catch (const std::exception &error) {
        // A failed backup is only logged; the user stays signed in.
        logBackupFailure(error);
    }
}

void AuthManager::logBackupFailure(const std::exception &error)
{
    qCWarning(lcAuth).noquote() << "🔑 [Vesk] account backup check failed:" << failureText(error);
}

// Emits nothing itself; the change shows at the next publish(). With the last failed action gone,
// retryLastFailedAction() has nothing to repeat until another failure is recorded.
void AuthManager::clearActionState()
{
    m_errorText.reset();
    m_lastFailedAction.reset();
    m_showNetworkHint = false;
    m_proxyGuidePending = false;
}

// Sends one request and tracks it as the current action. The request is taken by value because it
// must outlive the caller while the coroutine waits. Success only ends the busy state; the step
// changes when the matching authorization state arrives.
QCoro::Task<> AuthManager::run(QJsonObject request, AuthActionKind kind)
{
    QPointer<AuthManager> self(this);
    // Each call takes a new number. If this one gets 3 and a second action gets 4, the answer to 3
    // finds a mismatch and changes nothing.
    const int mine = ++m_generation;
    m_isBusy = true;
    clearActionState();
    publish();
    // Read before the request is moved into the query below.
    const QString type = request.value(kType).toString();
    try {
        co_await awaitWithin(client().query(std::move(request)), kActionLimit, type);
        if (!self || m_generation != mine)
            co_return;
        m_isBusy = false;
        publish();
    } catch (const std::exception &error) {
        // An outdated failure must not put its text under a newer step or action.
        if (!self || m_generation != mine)
            co_return;
        // The failure is recorded before the busy flag drops, so one publish() carries both and no
        // idle state without an error appears in between.
        report(error, kind);
        m_isBusy = false;
        publish();
    }
}

// Records the failure for the screen and for a retry, but leaves publishing to the caller. The
// network check comes first, so a TDLib error that looks like a connection problem gets the
// general hint instead of its own text.
void AuthManager::report(const std::exception &error, AuthActionKind kind)
{
    m_lastFailedAction = kind;
    const bool network = isNetworkLikeError(error);
    m_showNetworkHint = network;
    // The proxy guide is meant for requests that get a login under way. A timeout while checking a
    // password shows the network hint but leaves the guide off.
    m_proxyGuidePending = network
        && (kind == AuthActionKind::phone || kind == AuthActionKind::qr || kind == AuthActionKind::resendCode);
    if (network)
        m_errorText = AppStrings::t(QStringLiteral("authNetworkHint"));
    else if (const auto *td = dynamic_cast<const TdError *>(&error))
        m_errorText = friendlyText(td->message());
    else
        m_errorText = failureText(error);
}

bool AuthManager::isNetworkLikeError(const std::exception &error)
{
    if (dynamic_cast<const TimeoutError *>(&error))
        return true;
    // TDLib's own message, without the code in front.
    const auto *td = dynamic_cast<const TdError *>(&error);
    // Upper case makes the word search below ignore case: "Connection closed" matches CONNECTION.
    const QString text = (td ? td->message() : failureText(error)).toUpper();
    // These prefixes mark a complaint about what the user entered, so they are ruled out before
    // the words are searched for.
    if (text.startsWith(QLatin1StringView("PHONE_")) || text.startsWith(QLatin1StringView("PASSWORD_")))
        return false;
    for (const char *word : {"NETWORK", "CONNECTION", "PROXY", "TIMEOUT", "TIMED OUT"}) {
        if (text.contains(QLatin1StringView(word)))
            return true;
    }
    return false;
}

QString AuthManager::friendlyText(const QString &message)
{
    // This code is found anywhere in the message, while those in the table must be the whole
    // message. Text that matches neither is returned unchanged.
    if (message.contains(QLatin1StringView("AUTH_KEY_DUPLICATED")))
        return AppStrings::t(QStringLiteral("authSessionDuplicated"));
    static const QHash<QString, QString> keys{
        {"PHONE_NUMBER_INVALID", "authInvalidPhoneNumber"},
        {"PHONE_CODE_INVALID", "authInvalidVerificationCode"},
        {"PHONE_CODE_EXPIRED", "authCodeExpiredRetry"},
        {"PASSWORD_HASH_INVALID", "authInvalidPassword"},
    };
    const auto it = keys.constFind(message);
    return it == keys.cend() ? message : AppStrings::t(*it);
}

void AuthManager::reloadAuthState()
{
    // Disowns an action still in flight, so its late result can't disturb the reloaded state.
    ++m_generation;
    m_isBusy = false;
    clearActionState();
    setStep(AuthInitializing);
    const QString type = QStringLiteral("getAuthorizationState");
    // The client id is read now and passed along, which ties the answer to the slot that is active
    // at this moment.
    reload(QJsonObject{{kType, type}}, type, client().activeClientId());
}

// The answer or failure is applied whatever the generation, but only while the client it
// was asked of is still the active one: a slot left behind never sets the step. A state
// update that came while it was asked is newer than the answer, so the answer is dropped.
QCoro::Task<> AuthManager::reload(QJsonObject request, QString type, int clientId)
{
    QPointer<AuthManager> self(this);
    const quint64 updatesBefore = m_stateUpdates;
    try {
        const QJsonObject state
            = co_await awaitWithin(client().queryTo(std::move(request), clientId), kReloadLimit, type);
        if (!self || client().activeClientId() != clientId || m_stateUpdates != updatesBefore)
            co_return;
        // Passed as not coming from an update, so a client that still waits for its parameters is
        // sent them by handle().
        handle(state, false);
    } catch (const std::exception &error) {
        // Without the same checks here, a late timeout could throw the user back to the phone step
        // after an update had already moved sign-in on.
        if (!self || client().activeClientId() != clientId || m_stateUpdates != updatesBefore)
            co_return;
        reloadFailed(error);
    }
}

// Falls back to phone entry so that the screen doesn't stay on the initializing step. No error
// text is set; the reason goes to the debug log.
void AuthManager::reloadFailed(const std::exception &error)
{
    qCDebug(lcAuth).noquote() << "Auth state reload failed: " + failureText(error);
    client().sendParametersForActiveClient();
    setStep(AuthWaitPhoneNumber);
}

void AuthManager::submitPhone(const QString &phoneNumber)
{
    const QString number = phoneNumber.trimmed();
    // Kept so that retryLastFailedAction() can send the same number again.
    m_lastPhoneNumber = number;
    ReviewLoginCodeService &review = reviewService();
    // Both routes are worked out anew for each number, so a choice made for an earlier one doesn't
    // linger. A mock session number takes precedence and is not marked for the relay.
    m_mockSessionPhone = review.isMockSessionPhone(number) ? std::optional<QString>(number) : std::nullopt;
    m_reviewCodeViaRelay = !m_mockSessionPhone && review.isReviewPhone(number);
    if (m_mockSessionPhone) {
        enterMockReviewCodeStep();
        return;
    }
    run(QJsonObject{{kType, QStringLiteral("setAuthenticationPhoneNumber")}, {"phone_number", number}},
        AuthActionKind::phone);
}

void AuthManager::submitCode(const QString &code)
{
    // On the mock route the code goes to the session restore as typed, not to TDLib's code check.
    if (m_mockSessionPhone) {
        restoreMockReviewSession(*m_mockSessionPhone, code);
        return;
    }
    run(QJsonObject{{kType, QStringLiteral("checkAuthenticationCode")}, {"code", code.trimmed()}},
        AuthActionKind::other);
}

// The password is sent untrimmed, since spaces can be part of it.
void AuthManager::submitPassword(const QString &password)
{
    run(QJsonObject{{kType, QStringLiteral("checkAuthenticationPassword")}, {"password", password}},
        AuthActionKind::other);
}

void AuthManager::registerUser(const QString &firstName, const QString &lastName)
{
    run(QJsonObject{{kType, QStringLiteral("registerUser")}, {"first_name", firstName}, {"last_name", lastName}},
        AuthActionKind::other);
}

void AuthManager::resendCode()
{
    // On the mock route submitPhone() asked TDLib for no code, so there is none to send again.
    if (m_mockSessionPhone)
        return;
    // TDLib asks why the code is sent again.
    run(QJsonObject{{kType, QStringLiteral("resendAuthenticationCode")},
                    {"reason", QJsonObject{{kType, QStringLiteral("resendCodeReasonUserRequest")}}}},
        AuthActionKind::resendCode);
}

// The link is not taken from the reply. It arrives with the state that waits for confirmation on
// another device, where handle() stores it.
void AuthManager::requestQrLogin()
{
    run(QJsonObject{{kType, QStringLiteral("requestQrCodeAuthentication")}, {"other_user_ids", QJsonArray()}},
        AuthActionKind::qr);
}

// Clears what was tied to the previous number, so that submitCode() goes to TDLib again, and
// disowns a request in flight. The step and the last phone number are kept.
void AuthManager::preparePhoneReentry()
{
    m_reviewCodeViaRelay = false;
    m_mockSessionPhone.reset();
    m_isFetchingReviewCode = false;
    ++m_generation;
    m_isBusy = false;
    clearActionState();
    publish();
}

// Records the same result as a network failure of the QR request, though no request threw. A retry
// then asks for a new link. The generation is left alone, so a request still running can report
// its own result.
void AuthManager::reportQrLinkTimeout()
{
    m_lastFailedAction = AuthActionKind::qr;
    m_showNetworkHint = true;
    m_proxyGuidePending = true;
    m_errorText = AppStrings::t(QStringLiteral("authNetworkHint"));
    publish();
}

// Hands the guide out once: the next call returns false until another failure sets the flag. The
// flag is not part of the snapshot, so nothing is published.
bool AuthManager::consumeProxyGuide() { return std::exchange(m_proxyGuidePending, false); }

void AuthManager::retryLastFailedAction()
{
    if (!m_lastFailedAction)
        return;
    switch (*m_lastFailedAction) {
    case AuthActionKind::phone:
        // Going through submitPhone() picks the route for the number again instead of repeating
        // the raw request.
        if (m_lastPhoneNumber && !m_lastPhoneNumber->trimmed().isEmpty())
            submitPhone(*m_lastPhoneNumber);
        break;
    case AuthActionKind::qr:
        requestQrLogin();
        break;
    case AuthActionKind::resendCode:
        resendCode();
        break;
    // Codes, passwords and names are not kept, so the user has to enter them again.
    case AuthActionKind::other:
        break;
    }
}
