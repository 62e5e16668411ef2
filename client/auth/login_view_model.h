#pragma once

#include "account_store.h"
#include "auth_manager.h"
#include "settings/proxy_config.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class AccountBackupService;
class Clock;
class Preferences;
class TdClient;

// The login screen's state: which step it shows, the phone, code, password and name
// texts, the QR-link time-out, the resend countdown, the forced phone entry, the way back
// and the pages it opens. Every sign-in action goes to the AuthManager, every account
// change to the AccountStore; the screen itself never talks to TDLib.
class LoginViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The app's sign-in controller.
    Q_PROPERTY(AuthManager *auth READ auth WRITE setAuth NOTIFY changed)
    // The app's account list.
    Q_PROPERTY(AccountStore *accountStore READ accountStore WRITE setAccountStore NOTIFY changed)

    // The step the screen shows.
    Q_PROPERTY(Step step READ step NOTIFY changed)
    // An action is in flight: buttons show a spinner and ignore taps.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The failure text under the step; empty when there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The network-rescue button follows the error text.
    Q_PROPERTY(bool showNetworkHint READ showNetworkHint NOTIFY changed)

    // The phone number as shown, formatted.
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY phoneTextChanged)
    // Flag of the country the number's calling code belongs to; empty when none.
    Q_PROPERTY(QString countryFlag READ countryFlag NOTIFY phoneTextChanged)
    // "Get code" is enabled: at least 7 digits.
    Q_PROPERTY(bool canRequestCode READ canRequestCode NOTIFY phoneTextChanged)

    // The QR-login action of the top row is shown.
    Q_PROPERTY(bool qrActionShown READ qrActionShown NOTIFY changed)
    // The restore action of the top row is shown.
    Q_PROPERTY(bool restoreActionShown READ restoreActionShown NOTIFY changed)
    // Badge of the restore action: the restorable backup count, "99+" above 99, empty at 0.
    Q_PROPERTY(QString restoreBadgeText READ restoreBadgeText NOTIFY changed)
    // The saved proxy is loaded and usable.
    Q_PROPERTY(bool proxyUsable READ proxyUsable NOTIFY changed)
    // The back button of the top row is shown.
    Q_PROPERTY(bool backButtonShown READ backButtonShown NOTIFY changed)
    // The QR step is shown: the screen refuses to be popped.
    Q_PROPERTY(bool refusesPop READ refusesPop NOTIFY changed)
    // The actions of the back sheet: maps of "action", "key" and "args".
    Q_PROPERTY(QVariantList backOptions READ backOptions NOTIFY changed)

    // The login link of the QR step; empty while it is awaited.
    Q_PROPERTY(QString qrLink READ qrLink NOTIFY changed)

    // The code step's prompt as a string-table key and its arguments.
    Q_PROPERTY(QString codePromptKey READ codePromptKey NOTIFY changed)
    Q_PROPERTY(QVariantMap codePromptArgs READ codePromptArgs NOTIFY changed)
    // Expected code length: TDLib's, or 5 when it gives none.
    Q_PROPERTY(int codeLength READ codeLength NOTIFY changed)
    // Most characters the code input takes; 0 for no limit.
    Q_PROPERTY(int codeInputLimit READ codeInputLimit NOTIFY changed)
    // Digits only.
    Q_PROPERTY(bool codeNumeric READ codeNumeric NOTIFY changed)
    // The code as typed.
    Q_PROPERTY(QString codeText READ codeText NOTIFY codeTextChanged)
    // "Log In" is enabled.
    Q_PROPERTY(bool canSubmitCode READ canSubmitCode NOTIFY codeTextChanged)
    // The review relay fetches the code: the step shows only the prompt and a spinner.
    Q_PROPERTY(bool fetchingReviewCode READ fetchingReviewCode NOTIFY changed)
    // Whole seconds until a resend is allowed.
    Q_PROPERTY(int resendRemaining READ resendRemaining NOTIFY changed)
    // " (42s)" while the countdown runs, else empty.
    Q_PROPERTY(QString resendSuffix READ resendSuffix NOTIFY changed)
    // The resend action reacts to taps.
    Q_PROPERTY(bool canResend READ canResend NOTIFY changed)

    // The hint of the password step; empty when there is none.
    Q_PROPERTY(QString passwordHint READ passwordHint NOTIFY changed)
    // The two-step password as typed.
    Q_PROPERTY(QString passwordText READ passwordText WRITE setPasswordText NOTIFY passwordTextChanged)
    // "Verify" is enabled.
    Q_PROPERTY(bool canSubmitPassword READ canSubmitPassword NOTIFY passwordTextChanged)

    // The registration names as typed.
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY namesChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY namesChanged)
    // "Complete registration" is enabled.
    Q_PROPERTY(bool canRegister READ canRegister NOTIFY namesChanged)

    // A proxy or rescue page opened from here is on screen.
    Q_PROPERTY(bool openingNetworkPage READ openingNetworkPage NOTIFY changed)
    // While TDLib is not connected: what it is doing ("Connecting…"); empty once ready.
    Q_PROPERTY(QString connectionText READ connectionText NOTIFY connectionTextChanged)
public:
    enum Step { PhoneStep, CredentialsNotice, RegistrationStep, PasswordStep, CodeStep, FreshSessionWait, QrStep };
    Q_ENUM(Step)

    static constexpr int kMinPhoneDigits = 7;
    static constexpr int kDefaultCodeLength = 5;
    static constexpr int kResendWaitMs = 60'000;
    static constexpr int kQrLinkTimeoutMs = 15'000;

    // What the step selection looks at.
    struct StepInputs {
        AuthManager::AuthStep step = AuthManager::AuthInitializing;
        bool forcePhone = false;
        std::optional<int> replacementSourceSlot;
        std::optional<int> replacementSlot;
        int activeSlot = 0;
    };
    static Step stepFor(const StepInputs &in);
    // The prompt key and its arguments for a code info.
    static QPair<QString, QVariantMap> codePrompt(const AuthCodeInfo &info);
    static int codeLengthOf(const AuthCodeInfo &info);
    // 0 (no limit) for a word or phrase code of unknown length.
    static int codeInputLimitOf(const AuthCodeInfo &info);
    // Whether a complete code is sent by itself: not for a non-numeric code of unknown length.
    static bool codeAutoSubmits(const AuthCodeInfo &info);
    // Digits only when numeric, then cut to the limit.
    static QString filterCode(const QString &text, bool numeric, int limit);
    static QString badgeText(int count);
    static QString resendSuffixFor(int remaining);

    explicit LoginViewModel(QObject *parent = nullptr);
    ~LoginViewModel() override;

    // Defaults: the client of the engine that made it, AccountBackupService::shared(),
    // Preferences::shared(),
    // Clock::shared().
    void setClient(TdClient *client) { m_client = client; }
    void setBackupService(AccountBackupService *service) { m_backup = service; }
    void setPreferences(std::shared_ptr<Preferences> prefs) { m_prefs = std::move(prefs); }
    void setClock(Clock *clock) { m_clock = clock; }

    AuthManager *auth() const { return m_auth; }
    void setAuth(AuthManager *auth);
    AccountStore *accountStore() const { return m_store; }
    void setAccountStore(AccountStore *store);

    Step step() const;
    bool busy() const;
    QString errorText() const;
    bool showNetworkHint() const;
    QString phoneText() const { return m_phoneText; }
    QString countryFlag() const;
    bool canRequestCode() const;
    bool qrActionShown() const;
    bool restoreActionShown() const { return phoneEntryShown(); }
    QString restoreBadgeText() const { return badgeText(m_restorableBackupCount); }
    int restorableBackupCount() const { return m_restorableBackupCount; }
    bool proxyUsable() const { return m_proxy && m_proxy->isUsable(); }
    bool backButtonShown() const;
    bool refusesPop() const { return qrShown(); }
    QVariantList backOptions() const;
    QString qrLink() const;
    QString codePromptKey() const;
    QVariantMap codePromptArgs() const;
    int codeLength() const;
    int codeInputLimit() const;
    bool codeNumeric() const;
    QString codeText() const { return m_codeText; }
    bool canSubmitCode() const { return !m_codeText.isEmpty(); }
    bool fetchingReviewCode() const;
    int resendRemaining() const { return m_resendRemaining; }
    QString resendSuffix() const { return resendSuffixFor(m_resendRemaining); }
    bool canResend() const { return m_resendRemaining == 0 && !busy(); }
    QString passwordHint() const;
    QString passwordText() const { return m_passwordText; }
    void setPasswordText(const QString &text);
    bool canSubmitPassword() const { return !m_passwordText.isEmpty(); }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &text);
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &text);
    bool canRegister() const { return !m_firstName.isEmpty(); }
    bool openingNetworkPage() const { return m_networkPage != NetworkPage::None; }
    QString connectionText() const;
    // The text for a TDLib connection state type; empty when connected.
    static QString connectionTextFor(const QString &stateType);
    bool forcePhone() const { return m_forcePhone; }
    bool forcePhoneSubmitted() const { return m_forcePhoneSubmitted; }

    void classBegin() override {}
    void componentComplete() override { start(); }

    // Loads the saved proxy and the restorable backup count; neither is awaited.
    Q_INVOKABLE void start();

    // Phone step. Takes the field's new text; true when the field must show phoneText
    // instead, with the cursor at its end.
    Q_INVOKABLE bool editPhone(const QString &text);
    Q_INVOKABLE void requestCode();
    Q_INVOKABLE void showCountrySheet();
    // The picker's choice: the calling code of the chosen country.
    Q_INVOKABLE void selectCountry(const QString &dialCode);

    // QR step and the top row.
    Q_INVOKABLE void requestQrLogin();
    Q_INVOKABLE void refreshQrCode();
    Q_INVOKABLE void showPhoneEntry();
    Q_INVOKABLE void back();
    Q_INVOKABLE void chooseBackOption(const QString &action);

    // Code step. Takes the input's new text.
    Q_INVOKABLE void editCode(const QString &text);
    Q_INVOKABLE void submitCode();
    Q_INVOKABLE void resendCode();

    Q_INVOKABLE void submitPassword();
    Q_INVOKABLE void completeRegistration();

    // Pages. The view opens the page a request signal names and reports when it closed.
    Q_INVOKABLE void openProxySetup();
    Q_INVOKABLE void disableProxy();
    Q_INVOKABLE void openNetworkRescue();
    // result: the page's result (true after a successful rescue).
    Q_INVOKABLE void networkPageClosed(const QVariant &result);
    Q_INVOKABLE void openAccountRestore();
    // result: true when the restore page was left by its back control.
    Q_INVOKABLE void accountRestoreClosed(const QVariant &result);
    Q_INVOKABLE void openApiSetup();
    // The credentials page saved new credentials.
    Q_INVOKABLE void apiCredentialsSaved();
    Q_INVOKABLE void openTerms();

signals:
    void connectionTextChanged();
    void changed();
    void phoneTextChanged();
    void codeTextChanged();
    void passwordTextChanged();
    void namesChanged();

    void countryPickerRequested();
    void backOptionsRequested();
    void proxySetupRequested(bool guideFromLogin);
    void networkRescueRequested();
    void accountRestoreRequested();
    void apiSetupRequested();
    void termsRequested();

private:
    enum class NetworkPage { None, Proxy, Rescue };

    TdClient &client() const;
    AccountBackupService &backupService() const;
    Clock &clock() const;
    AuthManager::AuthStep authStep() const;
    AuthCodeInfo codeInfo() const;
    bool phoneEntryShown() const;
    bool qrShown() const;
    bool inVerificationStep() const;
    bool addingAccount() const;
    std::optional<int> otherConfiguredSlot() const;

    // The build pass: runs the sync steps, then tells the view.
    void refresh();
    void maybeRecoverClosedAuth();
    void syncForcePhone();
    void syncQrWaiting();
    void scheduleClearForcePhone();
    void maybeOpenProxyGuide();
    void syncQrLinkTimeout();
    void syncResendCountdown();
    void startResendCountdown(bool notify);
    void stopResendCountdown();
    void updateResendRemaining(bool notify);
    QCoro::Task<> runQrLinkTimer(int generation);
    QCoro::Task<> runResendTicks(int generation);
    QCoro::Task<> loadProxy();
    QCoro::Task<> disableProxyTask();
    QCoro::Task<> loadRestorableBackupCount();
    QCoro::Task<> closeNetworkPage(NetworkPage page, bool succeeded);

    QPointer<AuthManager> m_auth;
    QPointer<AccountStore> m_store;
    QMetaObject::Connection m_authConnection;
    QMetaObject::Connection m_storeConnection;
    TdClient *m_client = nullptr;
    AccountBackupService *m_backup = nullptr;
    std::shared_ptr<Preferences> m_prefs;
    Clock *m_clock = nullptr;

    QString m_phoneText = QStringLiteral("+");
    QString m_codeText;
    QString m_passwordText;
    QString m_firstName;
    QString m_lastName;

    std::optional<ProxyConfig> m_proxy;
    int m_restorableBackupCount = 0;
    NetworkPage m_networkPage = NetworkPage::None;
    bool m_forcePhone = false;
    bool m_forcePhoneSubmitted = false;
    // A QR login was asked for and TDLib has not answered yet (offline, still
    // connecting): the QR step shows its waiting state meanwhile.
    bool m_qrWaiting = false;
    // The last "updateConnectionState" state type.
    QString m_connectionState;
    bool m_connectionFollowed = false;

    bool m_qrTimerRunning = false;
    int m_qrTimerGeneration = 0;
    std::optional<qint64> m_resendDeadline;
    int m_resendRemaining = 0;
    bool m_resendTicking = false;
    int m_resendGeneration = 0;

    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_recoverScheduled = false;
};
