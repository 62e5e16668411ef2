#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
class TdClient;

// One account's session as kept in the keychain. The session string is a full account
// credential: never logged or shown.
struct AccountSessionBackup {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<qint64> userId;
    QDateTime createdAt;
    QString sessionString;

    int sizeBytes() const { return static_cast<int>(sessionString.toUtf8().size()); }
    QString displayName() const { return name.trimmed().isEmpty() ? id : name; }

    // The stored record: compact JSON with its keys in a fixed order.
    QByteArray encode(int slot) const;
    // Nothing for bytes that are not a record of this format.
    static std::optional<AccountSessionBackup> decode(const QByteArray &bytes);
    // "2025-03-01T08:15:30.123Z"
    static QString timestampText(const QDateTime &time);
};

// Backs signed-in accounts up as session strings through the host's keychain channel,
// lists, restores and deletes the backups.
class AccountBackupService {
public:
    // The session string of a signed-in slot's account.
    using SessionExporter = std::function<QCoro::Task<QString>(int slot, qint64 userId)>;
    // Restores a session string into a slot, makes it active and answers the slot.
    using SessionRestorer = std::function<QCoro::Task<int>(QString sessionString)>;

    static AccountBackupService &shared();
    // The client the shared one works with; the app gives it before the start.
    void setClient(TdClient *client);

    // Without a store, Preferences::shared(); the app gives the shared service its client.
    explicit AccountBackupService(TdClient *client = nullptr, std::shared_ptr<Preferences> prefs = {});

    void setSessionExporter(SessionExporter exporter) { m_exporter = std::move(exporter); }
    void setSessionRestorer(SessionRestorer restorer) { m_restorer = std::move(restorer); }

    QCoro::Task<bool> isSupported();
    QCoro::Task<bool> isEnabled();
    QCoro::Task<> setEnabled(bool enabled);
    // Never fails; a failure is one line on standard error.
    QCoro::Task<> backupActiveAccountIfEnabled();
    QCoro::Task<AccountSessionBackup> backupActiveAccount();
    QCoro::Task<AccountSessionBackup> exportActiveSession();
    QCoro::Task<QList<AccountSessionBackup>> listBackups();
    QCoro::Task<QList<AccountSessionBackup>> listRestorableBackups();
    QCoro::Task<int> restore(AccountSessionBackup backup);
    QCoro::Task<int> restoreSessionString(QString sessionString);
    QCoro::Task<> deleteBackup(AccountSessionBackup backup);
    QCoro::Task<> deleteAccountId(QString id);
    QCoro::Task<> deleteAll();

private:
    struct Exported {
        int slot = 0;
        AccountSessionBackup backup;
    };

    TdClient &client() const;
    Preferences &prefs() const;
    QCoro::Task<Exported> exportActiveAccountSession();
    QCoro::Task<> runAutomaticBackup(int slot);

    QPointer<TdClient> m_client;
    std::shared_ptr<Preferences> m_prefs;
    SessionExporter m_exporter;
    SessionRestorer m_restorer;
    QSet<int> m_inFlightSlots;
};
