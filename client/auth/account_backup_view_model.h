#pragma once

#include "account_backup_list_model.h"
#include "account_backup_service.h"
#include "account_store.h"
#include "auth_manager.h"
#include "components/screen_prompts.h"

#include "tdlib/td_session_string.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <optional>

// The account backup screen: the saved keychain sessions, restoring and deleting them,
// importing a pasted session string, and (from the settings) the backup switch, backing up
// now and copying the active session. All actions share one busy flag.
class AccountBackupViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Show the switch, the back-up-now row and the copy row.
    Q_PROPERTY(bool showManagement READ showManagement WRITE setShowManagement NOTIFY flagsChanged)
    // Close after a successful restore or import.
    Q_PROPERTY(bool closeAfterRestore READ closeAfterRestore WRITE setCloseAfterRestore NOTIFY flagsChanged)
    // Going back closes with the result true.
    Q_PROPERTY(bool returnsTrueOnBack READ returnsTrueOnBack WRITE setReturnsTrueOnBack NOTIFY flagsChanged)
    // List only backups of users not signed in here.
    Q_PROPERTY(bool restorableOnly READ restorableOnly WRITE setRestorableOnly NOTIFY flagsChanged)
    // The sign-in controller whose state is read again after a restore.
    Q_PROPERTY(AuthManager *authManager READ authManager WRITE setAuthManager NOTIFY flagsChanged)
    // The account list that is rebuilt after a restore and mints fresh sessions.
    Q_PROPERTY(AccountStore *accountStore READ accountStore WRITE setAccountStore NOTIFY flagsChanged)
    // The page whose window shows the dialogs, toasts and the import sheet.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY flagsChanged)
    // The list is being read.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // An action runs.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The backup preference as last read or set.
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    // No system keyring answered the last read: nothing can be backed up here.
    Q_PROPERTY(bool keyringMissing READ keyringMissing NOTIFY loadingChanged)
    // The rows shown, newest first.
    Q_PROPERTY(AccountBackupListModel *backups READ backupModel CONSTANT)
public:
    using SheetRunner = std::function<QCoro::Task<std::optional<QString>>()>;
    using FreshSessionMaker = std::function<QCoro::Task<TdFreshSessionResult>(int slot)>;

    explicit AccountBackupViewModel(QObject *parent = nullptr);
    ~AccountBackupViewModel() override;

    // Test seams: the service (the shared one unless set), the dialogs and toasts (those
    // of the page unless set), the import sheet (the page's unless set). Not owned.
    void setService(AccountBackupService *service) { m_service = service; }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    void setSheetRunner(SheetRunner runner) { m_sheetRunner = std::move(runner); }
    // Mints the fresh session of a restored slot; the account list's unless set.
    void setFreshSessionMaker(FreshSessionMaker maker) { m_freshSessionMaker = std::move(maker); }

    bool showManagement() const { return m_showManagement; }
    void setShowManagement(bool value);
    bool closeAfterRestore() const { return m_closeAfterRestore; }
    void setCloseAfterRestore(bool value);
    bool returnsTrueOnBack() const { return m_returnsTrueOnBack; }
    void setReturnsTrueOnBack(bool value);
    bool restorableOnly() const { return m_restorableOnly; }
    void setRestorableOnly(bool value);
    AuthManager *authManager() const { return m_auth; }
    void setAuthManager(AuthManager *auth);
    AccountStore *accountStore() const { return m_store; }
    void setAccountStore(AccountStore *store);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    bool loading() const { return m_loading; }
    bool keyringMissing() const { return m_keyringMissing; }
    bool busy() const { return m_busy; }
    bool enabled() const { return m_enabled; }
    const QList<AccountSessionBackup> &backups() const { return m_backups; }
    AccountBackupListModel *backupModel() const { return m_rows; }
    bool isClosed() const { return m_closed; }

    // Reads the preference and the list again.
    Q_INVOKABLE void load();
    Q_INVOKABLE void setBackupEnabled(bool value);
    Q_INVOKABLE void backupActive();
    Q_INVOKABLE void copySession();
    Q_INVOKABLE void loadSession();
    Q_INVOKABLE void restore(const QString &backupId);
    Q_INVOKABLE void deleteBackup(const QString &backupId);
    // The back control: closes with true when returnsTrueOnBack, else with no value.
    Q_INVOKABLE void back();

    // "1023 B", "1.0 KB", "10 KB", "1.0 MB".
    static QString formatBytes(qint64 bytes);
    // Whether a failed restore reads as a session that is revoked or no longer valid.
    static bool isInvalidSessionError(const std::exception &error);
    // The row's subtitle: creation time in local time, short format of the locale, " · ", size.
    static QString subtitleOf(const AccountSessionBackup &backup, const QLocale &locale);

signals:
    void flagsChanged();
    void loadingChanged();
    void busyChanged();
    void enabledChanged();
    void backupsChanged();
    // The screen asks to close with the result (true, or invalid for no value).
    void closeRequested(const QVariant &result);

private:
    AccountBackupService &service() const;
    ScreenPrompts &prompts();
    bool shown() const { return !m_closed; }
    void setLoading(bool value);
    void setBusy(bool value);
    // Ends a busy flow: its failure, if any, as a toast.
    void endBusy(const std::exception_ptr &failure);
    void setEnabledValue(bool value);
    void setBackups(QList<AccountSessionBackup> backups);
    void close(const QVariant &result);
    std::optional<AccountSessionBackup> backupById(const QString &id) const;

    QCoro::Task<> runLoad();
    QCoro::Task<> runSetEnabled(bool value);
    QCoro::Task<> runBackupActive();
    QCoro::Task<> runCopySession();
    QCoro::Task<> runLoadSession();
    QCoro::Task<> runRestore(AccountSessionBackup backup);
    QCoro::Task<> runDelete(AccountSessionBackup backup);
    QCoro::Task<> handleRestoredSlot(int slot, QString messageKey);
    QCoro::Task<bool> handleInvalidSavedSession(AccountSessionBackup backup, std::exception_ptr error);

    AccountBackupService *m_service = nullptr;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    SheetRunner m_sheetRunner;
    FreshSessionMaker m_freshSessionMaker;
    QPointer<AuthManager> m_auth;
    QPointer<AccountStore> m_store;
    QLocale m_locale;

    bool m_showManagement = false;
    bool m_closeAfterRestore = false;
    bool m_returnsTrueOnBack = false;
    bool m_restorableOnly = false;
    bool m_loading = true;
    bool m_keyringMissing = false;
    bool m_busy = false;
    bool m_enabled = true;
    bool m_closed = false;
    QList<AccountSessionBackup> m_backups;
    AccountBackupListModel *m_rows;
};
