#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class Preferences;
class TdClient;
class AccountBackupService;
class ReviewLoginCodeService;

// How a login code was sent.
class AuthCode {
    Q_GADGET
public:
    enum class DeliveryMethod { telegramMessage, sms, call, flashCall, missedCall, fragment, firebase, email, unknown };
    Q_ENUM(DeliveryMethod)
    // The kind of sign-in action, remembered for the last failed one.
    enum class ActionKind { phone, qr, resendCode, other };
    Q_ENUM(ActionKind)

    // "AuthCodeDeliveryMethod.sms" and the like.
    static QString text(DeliveryMethod method);
    static QString text(ActionKind kind);
};
using AuthCodeDeliveryMethod = AuthCode::DeliveryMethod;
using AuthActionKind = AuthCode::ActionKind;

// What TDLib says about the login code it is waiting for.
struct AuthCodeInfo {
    Q_GADGET
    // How the code was sent.
    Q_PROPERTY(AuthCode::DeliveryMethod deliveryMethod MEMBER deliveryMethod)
    // Number of characters; 0 when unknown.
    Q_PROPERTY(int length MEMBER length)
    // Digits only.
    Q_PROPERTY(bool isNumeric MEMBER isNumeric)
    // Where the code went, or nothing.
    Q_PROPERTY(QVariant phoneNumber READ phoneNumberValue)
    // Seconds until a new code may be asked for, or nothing.
    Q_PROPERTY(QVariant timeout READ timeoutValue)
public:
    AuthCodeDeliveryMethod deliveryMethod = AuthCodeDeliveryMethod::unknown;
    int length = 0;
    bool isNumeric = true;
    std::optional<QString> phoneNumber;
    std::optional<QString> phoneNumberPrefix;
    std::optional<QString> pattern;
    std::optional<QString> url;
    std::optional<int> timeout;

    QVariant phoneNumberValue() const { return phoneNumber ? QVariant(*phoneNumber) : QVariant(); }
    QVariant timeoutValue() const { return timeout ? QVariant(*timeout) : QVariant(); }
    bool operator==(const AuthCodeInfo &) const = default;

    // From a TDLib "code_info" object (authenticationCodeInfo or an e-mail code info).
    static AuthCodeInfo fromTd(const std::optional<QJsonObject> &codeInfo);
};

// The app-wide sign-in controller: TDLib's authorization states of the active account slot
// become one sign-in step; the login screens' actions run here, with their time limits and
// failure texts.
class AuthManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The current sign-in step.
    Q_PROPERTY(AuthStep step READ step NOTIFY stepChanged)
    // The login link of the QR step; empty otherwise.
    Q_PROPERTY(QString qrLink READ qrLink NOTIFY stepChanged)
    // The password hint of the password step; empty otherwise.
    Q_PROPERTY(QString passwordHint READ passwordHint NOTIFY stepChanged)
    // The code details of the code step.
    Q_PROPERTY(AuthCodeInfo codeInfo READ codeInfo NOTIFY stepChanged)
    // The failure text under the current step; empty when there is none.
    Q_PROPERTY(QString errorText READ errorTextOrEmpty NOTIFY errorTextChanged)
    // An action is in flight.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    // The last failure looked like a network problem.
    Q_PROPERTY(bool showNetworkHint READ showNetworkHint NOTIFY showNetworkHintChanged)
    // The review code is being fetched from the relay.
    Q_PROPERTY(bool isFetchingReviewCode READ isFetchingReviewCode NOTIFY isFetchingReviewCodeChanged)
public:
    enum AuthStep {
        AuthInitializing,
        AuthMissingCredentials,
        AuthWaitPhoneNumber,
        AuthWaitQrCode,
        AuthWaitCode,
        AuthWaitPassword,
        AuthWaitRegistration,
        AuthReady,
        AuthLoggingOut,
        AuthClosed,
    };
    Q_ENUM(AuthStep)

    // Without a store, Preferences::shared(); without a client every request fails.
    explicit AuthManager(TdClient *client = nullptr, std::shared_ptr<Preferences> prefs = {},
                         QObject *parent = nullptr);
    ~AuthManager() override;

    // The service that backs an account up when it is signed in; the shared one unless set.
    void setBackupService(AccountBackupService *service) { m_backup = service; }
    // The review relay client; one over a new HTTP client of this manager unless set.
    void setReviewService(std::unique_ptr<ReviewLoginCodeService> service);

    AuthStep step() const { return m_step; }
    QString qrLink() const { return m_qrLink; }
    QString passwordHint() const { return m_passwordHint; }
    AuthCodeInfo codeInfo() const { return m_codeInfo; }
    std::optional<QString> errorText() const { return m_errorText; }
    QString errorTextOrEmpty() const { return m_errorText.value_or(QString()); }
    bool isBusy() const { return m_isBusy; }
    bool showNetworkHint() const { return m_showNetworkHint; }
    bool isFetchingReviewCode() const { return m_isFetchingReviewCode; }
    int generation() const { return m_generation; }
    std::optional<AuthActionKind> lastFailedAction() const { return m_lastFailedAction; }
    std::optional<QString> lastPhoneNumber() const { return m_lastPhoneNumber; }
    bool proxyGuidePending() const { return m_proxyGuidePending; }
    bool reviewCodeViaRelay() const { return m_reviewCodeViaRelay; }
    std::optional<QString> mockSessionPhone() const { return m_mockSessionPhone; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void retryStart();
    Q_INVOKABLE void reloadAuthState();
    Q_INVOKABLE void submitPhone(const QString &phoneNumber);
    Q_INVOKABLE void submitCode(const QString &code);
    Q_INVOKABLE void submitPassword(const QString &password);
    // "register" is a C++ keyword.
    Q_INVOKABLE void registerUser(const QString &firstName, const QString &lastName);
    Q_INVOKABLE void resendCode();
    Q_INVOKABLE void requestQrLogin();
    Q_INVOKABLE void preparePhoneReentry();
    Q_INVOKABLE void reportQrLinkTimeout();
    Q_INVOKABLE bool consumeProxyGuide();
    Q_INVOKABLE void retryLastFailedAction();

    // The friendly text of a TDLib error message.
    static QString friendlyText(const QString &tdErrorMessage);
    // Whether a failure looks like a network problem.
    static bool isNetworkLikeError(const std::exception &error);

signals:
    void stepChanged();
    void errorTextChanged();
    void isBusyChanged();
    void showNetworkHintChanged();
    void isFetchingReviewCodeChanged();
    // Any of the above.
    void changed();

private:
    struct Snapshot {
        AuthStep step;
        QString qrLink;
        QString passwordHint;
        AuthCodeInfo codeInfo;
        std::optional<QString> errorText;
        bool isBusy;
        bool showNetworkHint;
        bool isFetchingReviewCode;
    };

    // The text of a TDLib, app or other failure.
    TdClient &client() const;
    QCoro::Task<> startAfterCredentialCheck();
    void onUpdate(const QJsonObject &update);
    void handle(const QJsonObject &state, bool fromUpdate);
    void setStep(AuthStep step);
    QCoro::Task<> run(QJsonObject request, AuthActionKind kind);
    QCoro::Task<> reload(QJsonObject request, QString type, int clientId);
    void reloadFailed(const std::exception &error);
    void logStartFailure(const std::exception &error);
    void report(const std::exception &error, AuthActionKind kind);
    void clearActionState();
    QCoro::Task<> startBackup();
    void logBackupFailure(const std::exception &error);
    ReviewLoginCodeService &reviewService();
    AccountBackupService &backupService() const;
    void enterMockReviewCodeStep();
    QCoro::Task<> submitReviewCodeFromRelay();
    QCoro::Task<> restoreMockReviewSession(QString phone, QString code);
    QCoro::Task<> mintFreshReviewSession(int restoredSlot, int mine);
    void reviewRestoreFailed(const std::exception &error);
    // Emits the signals of what changed since the last call.
    void publish();
    Snapshot snapshot() const;

    QPointer<TdClient> m_client;
    std::shared_ptr<Preferences> m_prefs;
    AccountBackupService *m_backup = nullptr;
    bool m_started = false;
    // The router subscription to authorization states; 0 before start.
    int m_subscription = 0;

    AuthStep m_step = AuthInitializing;
    QString m_qrLink;
    QString m_passwordHint;
    AuthCodeInfo m_codeInfo;
    std::optional<QString> m_errorText;
    bool m_isBusy = false;
    int m_generation = 0;
    // State updates taken in so far; a reload answered after one of them is older than it.
    quint64 m_stateUpdates = 0;
    bool m_isFetchingReviewCode = false;
    std::optional<AuthActionKind> m_lastFailedAction;
    std::optional<QString> m_lastPhoneNumber;
    bool m_showNetworkHint = false;
    bool m_proxyGuidePending = false;
    std::unique_ptr<ReviewLoginCodeService> m_review;
    bool m_reviewCodeViaRelay = false;
    std::optional<QString> m_mockSessionPhone;
    Snapshot m_published;
};
