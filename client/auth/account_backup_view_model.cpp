/*
 * Turns the screen's actions into coroutines that ask the user where needed, call
 * AccountBackupService and report the outcome as a toast or dialog. A flow can outlive the object
 * or the screen while it waits, so it tests a QPointer to itself, and shown() for screen updates,
 * once it resumes. The busy flag is taken after the confirmation or import sheet, not before, and
 * is therefore tested again at that point. Switching, saving and deleting end in runLoad, which
 * reads the state back from the service and rebuilds the rows.
 */
#include "account_backup_view_model.h"

#include "account_store.h"
#include "auth_manager.h"
#include "secret_clipboard.h"
#include "session_import_sheet_state.h"

#include "l10n/app_strings.h"

#include <QStringList>

namespace {

AppStrings::Args value1(const QString &value) { return {{QStringLiteral("value1"), value}}; }

// Turning backups off deletes every saved session, so it is asked first.
const QString kDisableTitle = QStringLiteral("accountBackupDisableTitle");
const QString kDisableMessage = QStringLiteral("accountBackupDisableMessage");

// An exception_ptr can be read only by rethrowing it. The pointer must not be null, since
// rethrowing null is undefined; callers test the failure first.
QString textOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Same precondition as textOf. Anything not derived from std::exception counts as not invalid, so
// it ends up as a plain toast.
bool isInvalid(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return AccountBackupViewModel::isInvalidSessionError(e);
    } catch (...) {
        return false;
    }
}

} // namespace

AccountBackupViewModel::AccountBackupViewModel(QObject *parent)
    : QObject(parent),
      m_rows(new AccountBackupListModel(this))
{}

AccountBackupViewModel::~AccountBackupViewModel() = default;

// Resolved on each call, so a service given later through setService is used from the next action
// on.
AccountBackupService &AccountBackupViewModel::service() const
{
    return m_service ? *m_service : AccountBackupService::shared();
}

ScreenPrompts &AccountBackupViewModel::prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

// Like the setters below, it signals only a real change, so a binding that writes the same value
// back causes no further notifications.
void AccountBackupViewModel::setShowManagement(bool value)
{
    if (value == m_showManagement)
        return;
    m_showManagement = value;
    emit flagsChanged();
}

void AccountBackupViewModel::setCloseAfterRestore(bool value)
{
    if (value == m_closeAfterRestore)
        return;
    m_closeAfterRestore = value;
    emit flagsChanged();
}

void AccountBackupViewModel::setReturnsTrueOnBack(bool value)
{
    if (value == m_returnsTrueOnBack)
        return;
    m_returnsTrueOnBack = value;
    emit flagsChanged();
}

void AccountBackupViewModel::setRestorableOnly(bool value)
{
    if (value == m_restorableOnly)
        return;
    // Changing the filter does not read the list again; the next load() applies it.
    m_restorableOnly = value;
    emit flagsChanged();
}

void AccountBackupViewModel::setAuthManager(AuthManager *auth)
{
    if (auth == m_auth)
        return;
    m_auth = auth;
    emit flagsChanged();
}

void AccountBackupViewModel::setAccountStore(AccountStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    emit flagsChanged();
}

void AccountBackupViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit flagsChanged();
}

// Loading starts out true, so the first load emits nothing here and the first signal comes when it
// ends.
void AccountBackupViewModel::setLoading(bool value)
{
    if (value == m_loading)
        return;
    m_loading = value;
    emit loadingChanged();
}

void AccountBackupViewModel::setBusy(bool value)
{
    if (value == m_busy)
        return;
    m_busy = value;
    emit busyChanged();
}

void AccountBackupViewModel::setEnabledValue(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    emit enabledChanged();
}

// Keeps the full records, session strings included, in m_backups for later restore and delete,
// while the rows get only an id and display texts. The model is filled before backupsChanged, so
// listeners find both in step.
void AccountBackupViewModel::setBackups(QList<AccountSessionBackup> backups)
{
    m_backups = std::move(backups);
    QList<AccountBackupRow> rows;
    for (const AccountSessionBackup &backup : std::as_const(m_backups)) {
        AccountBackupRow row;
        row.id = backup.id;
        row.displayName = backup.displayName();
        // A backup without a user id leaves this text of the row unset.
        if (backup.userId)
            row.userIdText
                = AppStrings::t(QStringLiteral("accountBackupUserId"), value1(QString::number(*backup.userId)));
        row.subtitle = subtitleOf(backup, m_locale);
        rows << row;
    }
    m_rows->setRows(std::move(rows));
    emit backupsChanged();
}

// Returns a copy, so a flow that waits on a dialog keeps its record even when a reload replaces
// m_backups meanwhile.
std::optional<AccountSessionBackup> AccountBackupViewModel::backupById(const QString &id) const
{
    for (const AccountSessionBackup &backup : m_backups) {
        if (backup.id == id)
            return backup;
    }
    return std::nullopt;
}

QString AccountBackupViewModel::formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    const double k = bytes / 1024.0;
    if (k < 1024)
        return QString::number(k, 'f', k < 10 ? 1 : 0) + QStringLiteral(" KB");
    const double m = k / 1024.0;
    return QString::number(m, 'f', m < 10 ? 1 : 0) + QStringLiteral(" MB");
}

bool AccountBackupViewModel::isInvalidSessionError(const std::exception &error)
{
    // The exception type decides first; the text is searched only for other errors.
    if (dynamic_cast<const TdSessionRestoreException *>(&error))
        return true;
    // The text is lowercased before the search, so a new marker must be written in lower case or
    // it can never match. A marker may stand anywhere: "Session has been revoked" matches the
    // second one.
    static const QStringList markers{
        QStringLiteral("session is invalid"),       QStringLiteral("has been revoked"),
        QStringLiteral("requires reauthorization"), QStringLiteral("not authorized"),
        QStringLiteral("request aborted"),          QStringLiteral("authorizationstatewaitphonenumber"),
    };
    const QString text = failureText(error).toLower();
    for (const QString &marker : markers) {
        if (text.contains(marker))
            return true;
    }
    return false;
}

QString AccountBackupViewModel::subtitleOf(const AccountSessionBackup &backup, const QLocale &locale)
{
    return locale.toString(backup.createdAt.toLocalTime(), QLocale::ShortFormat) + QStringLiteral(" · ")
        + formatBytes(backup.sizeBytes());
}

// The first close wins. The flag is set before the signal, so a handler that closes again returns
// at once. Nothing sets it back: from here on shown() is false and waiting flows stop updating the
// screen.
void AccountBackupViewModel::close(const QVariant &result)
{
    if (m_closed)
        return;
    m_closed = true;
    emit closeRequested(result);
}

void AccountBackupViewModel::back() { close(m_returnsTrueOnBack ? QVariant(true) : QVariant()); }

// The task is dropped, not awaited; a QCoro task starts at once and runs on without its handle.
// Nobody would see an exception from it, so runLoad catches service failures itself.
void AccountBackupViewModel::load() { runLoad(); }

// Reads the preference, the keyring support and the list, then shows them together. Service
// failures become a toast here and do not reach callers that await it.
QCoro::Task<> AccountBackupViewModel::runLoad()
{
    QPointer<AccountBackupViewModel> self(this);
    // Copied before the first wait, so a flag changed during the load does not affect this one.
    const bool restorableOnly = m_restorableOnly;
    setLoading(true);
    std::exception_ptr failure;
    try {
        AccountBackupService &backups = service();
        const bool enabled = co_await backups.isEnabled();
        const bool supported = co_await backups.isSupported();
        // This property is notified by loadingChanged, so the setLoading(false) at the end is what
        // makes bindings read it again.
        if (self)
            m_keyringMissing = !supported;
        // One await a statement: GCC 12 mis-builds awaits in both arms of "?:".
        QList<AccountSessionBackup> list;
        if (restorableOnly)
            list = co_await backups.listRestorableBackups();
        else
            list = co_await backups.listBackups();
        // Reached only when all reads succeeded; after a failure the previous switch state and
        // rows stay as they were.
        if (self && shown()) {
            setEnabledValue(enabled);
            setBackups(std::move(list));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !shown())
        co_return;
    if (failure)
        prompts().toast(textOf(failure));
    setLoading(false);
}

void AccountBackupViewModel::setBackupEnabled(bool value)
{
    if (m_busy || value == m_enabled)
        return;
    runSetEnabled(value);
}

QCoro::Task<> AccountBackupViewModel::runSetEnabled(bool value)
{
    QPointer<AccountBackupViewModel> self(this);
    // Only turning off is confirmed. The switch value has not been touched yet, so declining
    // leaves the preference and the list alone.
    if (!value) {
        ConfirmDialogOptions options;
        options.message = kDisableMessage;
        options.confirmText = QStringLiteral("chatDelete");
        options.destructive = true;
        const bool confirmed = co_await prompts().confirm(kDisableTitle, options);
        if (!self || !confirmed || !shown() || m_busy)
            co_return;
    }
    // Fixed before the service call, since showManagement could change while it is awaited.
    const bool backUpNow = value && m_showManagement;
    // The new state, and for turning off an empty list, shows before the service has answered; the
    // runLoad that follows replaces it with what was read.
    setEnabledValue(value);
    setBusy(true);
    if (!value)
        setBackups({});
    std::exception_ptr failure;
    try {
        AccountBackupService &backups = service();
        co_await backups.setEnabled(value);
        if (backUpNow)
            co_await backups.backupActiveAccountIfEnabled();
        if (self)
            co_await runLoad();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !shown())
        co_return;
    endBusy(failure);
}

// A null failure means success and only releases the busy flag. Call it after checking self and
// shown(), as it uses the prompts.
void AccountBackupViewModel::endBusy(const std::exception_ptr &failure)
{
    if (failure)
        prompts().toast(textOf(failure));
    setBusy(false);
}

void AccountBackupViewModel::backupActive()
{
    if (m_busy || !m_enabled)
        return;
    runBackupActive();
}

QCoro::Task<> AccountBackupViewModel::runBackupActive()
{
    QPointer<AccountBackupViewModel> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        // This call can throw, unlike backupActiveAccountIfEnabled, so a backup the user asked for
        // reports its failure.
        const AccountSessionBackup saved = co_await service().backupActiveAccount();
        if (self)
            co_await runLoad();
        // Tested again because runLoad waits too, and the object or screen may have gone during
        // it.
        if (self && shown())
            prompts().toast(
                AppStrings::t(QStringLiteral("accountBackupSaved"), value1(formatBytes(saved.sizeBytes()))));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !shown())
        co_return;
    endBusy(failure);
}

void AccountBackupViewModel::copySession()
{
    if (m_busy)
        return;
    runCopySession();
}

QCoro::Task<> AccountBackupViewModel::runCopySession()
{
    QPointer<AccountBackupViewModel> self(this);
    ConfirmDialogOptions options;
    options.message = QStringLiteral("accountBackupCopyPyrogramMessage");
    options.confirmText = QStringLiteral("accountBackupCopyPyrogramSession");
    const bool confirmed = co_await prompts().confirm(QStringLiteral("accountBackupCopyPyrogramTitle"), options);
    if (!self || !confirmed || !shown() || m_busy)
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        const AccountSessionBackup exported = co_await service().exportActiveSession();
        // If the screen was closed during the export, the clipboard is left untouched.
        if (self && shown()) {
            SecretClipboard::copy(exported.sessionString);
            prompts().toast(QStringLiteral("accountBackupCopied"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !shown())
        co_return;
    endBusy(failure);
}

void AccountBackupViewModel::loadSession()
{
    if (m_busy)
        return;
    runLoadSession();
}

// The sheet gives no value when nothing was entered; that, or text of blanks only, ends the flow
// silently. Otherwise the trimmed text is restored into a slot.
QCoro::Task<> AccountBackupViewModel::runLoadSession()
{
    QPointer<AccountBackupViewModel> self(this);
    std::optional<QString> value;
    if (m_sheetRunner)
        value = co_await m_sheetRunner();
    else
        value = co_await SessionImportSheetState::show(page());
    if (!self || !value || value->trimmed().isEmpty() || !shown() || m_busy)
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        const int slot = co_await service().restoreSessionString(value->trimmed());
        // The dialogs in handleRestoredSlot can stay open for long; resetting first means this
        // variable does not hold the credential meanwhile.
        value.reset();
        if (self)
            co_await handleRestoredSlot(slot, QStringLiteral("accountBackupImported"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !shown())
        co_return;
    // The try also covers handleRestoredSlot, so a failed account refresh or fresh session is
    // reported here as well. An invalid session gets a dialog with one button, as there is no
    // saved backup to delete.
    if (failure) {
        if (isInvalid(failure)) {
            ConfirmDialogOptions options;
            options.message = QStringLiteral("accountBackupInvalidImportedMessage");
            options.confirmText = QStringLiteral("confirmOk");
            options.showCancel = false;
            co_await prompts().confirm(QStringLiteral("accountBackupInvalidTitle"), options);
        } else {
            prompts().toast(textOf(failure));
        }
    }
    if (self && shown())
        setBusy(false);
}

// An id no longer in the list is ignored.
void AccountBackupViewModel::restore(const QString &backupId)
{
    if (const std::optional<AccountSessionBackup> backup = backupById(backupId))
        runRestore(*backup);
}

// The backup is taken by value so that it lives in the coroutine frame; a reference could dangle
// at the first wait.
QCoro::Task<> AccountBackupViewModel::runRestore(AccountSessionBackup backup)
{
    QPointer<AccountBackupViewModel> self(this);
    ConfirmDialogOptions options;
    options.message = QStringLiteral("accountBackupRestoreMessage");
    options.confirmText = QStringLiteral("accountBackupRestore");
    const bool confirmed = co_await prompts().confirm(QStringLiteral("accountBackupRestoreTitle"), options);
    if (!self || !confirmed || !shown() || m_busy)
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        const int slot = co_await service().restore(backup);
        if (self)
            co_await handleRestoredSlot(slot, QStringLiteral("accountBackupRestored"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const bool handled = co_await handleInvalidSavedSession(backup, failure);
        if (!self || !shown())
            co_return;
        // Handled is also true when the user declined to delete the backup, so the same failure is
        // not reported twice.
        if (!handled)
            prompts().toast(textOf(failure));
    }
    if (self && shown())
        setBusy(false);
}

void AccountBackupViewModel::deleteBackup(const QString &backupId)
{
    if (const std::optional<AccountSessionBackup> backup = backupById(backupId))
        runDelete(*backup);
}

QCoro::Task<> AccountBackupViewModel::runDelete(AccountSessionBackup backup)
{
    QPointer<AccountBackupViewModel> self(this);
    ConfirmDialogOptions options;
    options.message = QStringLiteral("accountBackupDeleteMessage");
    options.confirmText = QStringLiteral("chatDelete");
    options.destructive = true;
    const bool confirmed = co_await prompts().confirm(QStringLiteral("accountBackupDeleteTitle"), options);
    if (!self || !confirmed || !shown() || m_busy)
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        // The row is not removed by hand; it disappears when runLoad reads the list again.
        co_await service().deleteBackup(backup);
        if (self)
            co_await runLoad();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !shown())
        co_return;
    endBusy(failure);
}

// Follows a successful restore: refreshes the app's account state, announces the slot, offers a
// fresh session and may close the screen. Exceptions pass to the caller's catch.
QCoro::Task<> AccountBackupViewModel::handleRestoredSlot(int slot, QString messageKey)
{
    QPointer<AccountBackupViewModel> self(this);
    // Both refreshes come before any shown() test, so they happen even if the screen was closed
    // during the restore.
    if (m_auth)
        m_auth->reloadAuthState();
    if (QPointer<AccountStore> store = m_store)
        co_await store->refresh();
    if (!self)
        co_return;
    if (shown())
        prompts().toast(AppStrings::t(messageKey, value1(QString::number(slot))));
    ConfirmDialogOptions options;
    options.message = QStringLiteral("accountBackupFreshSessionMessage");
    options.confirmText = QStringLiteral("accountBackupFreshSessionCreate");
    options.cancelText = QStringLiteral("accountBackupFreshSessionUseRestored");
    const bool confirmed = co_await prompts().confirm(QStringLiteral("accountBackupFreshSessionTitle"), options);
    if (!self)
        co_return;
    // m_store is tested only now because it is a QPointer and may have become null behind the
    // dialog. The test also ensures that the else branch below has a store.
    if (shown() && confirmed && (m_freshSessionMaker || m_store)) {
        TdFreshSessionResult result;
        if (m_freshSessionMaker)
            result = co_await m_freshSessionMaker(slot);
        else
            result = co_await m_store->createFreshSessionFromRestoredSlot(slot, m_auth);
        if (!self || !shown())
            co_return;
        // The ready message names the slot in the result, not the restored slot that was passed
        // in.
        prompts().toast(result.needsInteractiveLogin
                            ? AppStrings::t(QStringLiteral("accountBackupFreshSessionInteractive"))
                            : AppStrings::t(QStringLiteral("accountBackupFreshSessionReady"),
                                            value1(QString::number(result.slot))));
    }
    // Declining the fresh session still closes the screen; an exception while making it skips this
    // and leaves the screen open.
    if (shown() && m_closeAfterRestore)
        close(QVariant());
}

// Answers whether the failure was dealt with here. False means it is not an invalid session and
// the caller must show it; true covers deleting, declining and a screen that has gone.
QCoro::Task<bool> AccountBackupViewModel::handleInvalidSavedSession(AccountSessionBackup backup,
                                                                    std::exception_ptr error)
{
    if (!isInvalid(error))
        co_return false;
    QPointer<AccountBackupViewModel> self(this);
    ConfirmDialogOptions options;
    options.message = AppStrings::t(QStringLiteral("accountBackupInvalidMessage"), value1(backup.displayName()));
    options.confirmText = QStringLiteral("accountBackupDeleteInvalidSession");
    options.destructive = true;
    const bool confirmed = co_await prompts().confirm(QStringLiteral("accountBackupInvalidTitle"), options);
    if (!self || !shown() || !confirmed)
        co_return true;
    std::exception_ptr failure;
    try {
        // Calls the service directly, as runRestore already holds the busy flag and runDelete
        // would ask again and then stop on it. A failed deletion gets its own toast below.
        co_await service().deleteBackup(backup);
        if (self)
            co_await runLoad();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && shown() && failure)
        prompts().toast(textOf(failure));
    co_return true;
}
