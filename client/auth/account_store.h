#pragma once

#include "account_list_model.h"
#include "auth_manager.h"
#include "tdlib/td_session_string.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class AccountBackupService;
class Preferences;
class TdClient;

// The app-wide list of signed-in accounts, and every change of the active account:
// switching, adding, cancelling an add, removing and logging out.
class AccountStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the app")
    // The active slot as the store last saw it.
    Q_PROPERTY(int activeSlot READ activeSlot NOTIFY changed)
    // The signed-in accounts, in slot order.
    Q_PROPERTY(AccountListModel *accounts READ accountModel CONSTANT)
    // Slot of an unfinished add, or -1.
    Q_PROPERTY(int pendingSlot READ pendingSlotOrNone NOTIFY changed)
    // Name of the account to go back to during an add; empty when none.
    Q_PROPERTY(QString returnAccountName READ returnAccountNameOrEmpty NOTIFY changed)
    // Restored slot that a freshly minted session is to replace, or -1.
    Q_PROPERTY(int replacementSourceSlot READ replacementSourceSlotOrNone NOTIFY changed)
    // Slot of that freshly minted session, or -1.
    Q_PROPERTY(int replacementSlot READ replacementSlotOrNone NOTIFY changed)
public:
    // Without a client every request fails with a StateError.
    explicit AccountStore(std::shared_ptr<Preferences> prefs, TdClient *client = nullptr, QObject *parent = nullptr);
    ~AccountStore() override;

    // The service whose backup goes when an account logs out; the shared one unless set.
    void setBackupService(AccountBackupService *service) { m_backup = service; }

    int activeSlot() const { return m_activeSlot; }
    const QList<AccountSummary> &accounts() const { return m_accounts->rows(); }
    AccountListModel *accountModel() const { return m_accounts; }
    std::optional<int> pendingSlot() const { return m_pendingSlot; }
    int pendingSlotOrNone() const { return m_pendingSlot.value_or(-1); }
    int pendingReturnSlot() const { return m_pendingReturnSlot; }
    std::optional<QString> returnAccountName() const;
    QString returnAccountNameOrEmpty() const { return returnAccountName().value_or(QString()); }
    std::optional<int> replacementSourceSlot() const { return m_replacementSourceSlot; }
    int replacementSourceSlotOrNone() const { return m_replacementSourceSlot.value_or(-1); }
    std::optional<int> replacementSlot() const { return m_replacementSlot; }
    int replacementSlotOrNone() const { return m_replacementSlot.value_or(-1); }

    QCoro::Task<> refresh();
    Q_INVOKABLE void switchTo(int slot, AuthManager *auth);
    Q_INVOKABLE void addAccount(AuthManager *auth);
    Q_INVOKABLE void cancelAddAccount(AuthManager *auth);
    QCoro::Task<> removeAccount(int slot, AuthManager *auth);
    // True when the service confirmed the log-out; the account's local data and backup
    // are removed either way.
    QCoro::Task<bool> logOutAccount(int slot, AuthManager *auth);
    QCoro::Task<bool> logOutActive(AuthManager *auth);
    // logOutActive, not awaited (the settings' Log Out).
    Q_INVOKABLE void startLogOutActive(AuthManager *auth);
    QCoro::Task<> recoverPendingAddOnStartup(AuthManager *auth);
    Q_INVOKABLE bool resetActiveLoginToPhone(AuthManager *auth);
    // Mints a new session for a restored slot's account in a new, active slot; the restored
    // slot goes once the new session is signed in. A failure leaves the store unchanged.
    QCoro::Task<TdFreshSessionResult> createFreshSessionFromRestoredSlot(int slot, AuthManager *auth);

signals:
    void changed();

private:
    TdClient &client() const;
    void onUpdate(const QJsonObject &update);
    void syncUnreadCounts();
    void activeAccountChanged();
    // Takes over an active slot that the client changed by itself (a restore, a fresh session).
    void followClientActiveSlot();
    void persistPending();
    void clearPending();
    void makeActive(int slot, AuthManager *auth);
    int replaceActiveWithFreshLogin();
    QCoro::Task<std::optional<AccountSummary>> summaryForSlot(int slot, int clientId);
    QCoro::Task<bool> slotIsReady(int slot);
    QCoro::Task<std::optional<int>> nextReadySlotAfter(int slot);
    QCoro::Task<std::optional<qint64>> userIdOfSlot(int slot);
    QCoro::Task<> deleteBackupOf(qint64 userId);
    QCoro::Task<> removePendingSessionReplacementSource();
    QCoro::Task<> removeReplacementSourceQuietly();

    std::shared_ptr<Preferences> m_prefs;
    QPointer<TdClient> m_client;
    AccountBackupService *m_backup = nullptr;
    int m_activeSlot = 0;
    AccountListModel *m_accounts;
    // The store itself is changing the client's active slot.
    bool m_settingActive = false;
    QSet<qint64> m_loggedInUserIds;
    std::optional<int> m_pendingSlot;
    int m_pendingReturnSlot = 0;
    std::optional<int> m_replacementSourceSlot;
    std::optional<int> m_replacementSlot;
    bool m_removingReplacementSource = false;
    int m_refreshGeneration = 0;
};
