#pragma once

#include "platform/channel_registry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

// "vesk/account_backup": keeps the app's account session backups in the freedesktop Secret
// Service, one item per backup id (attributes "service" and "account"), and gives their bytes
// back unchanged; the secret is the bytes as base64 text.
//
// The service is spoken to directly over D-Bus: QtKeychain cannot list the items of a service.
// The items are those libsecret makes for the schema "dev.vesk.app.AccountSessionBackup", so
// its users see them too; secrets cross the bus encrypted unless the service only offers
// plain transfers.
// Every operation is one synchronous attempt on the calling thread over one service session
// kept for the process, so a service that never answers holds the caller for kReplyLimitMs
// at the most. There is no second,
// device-only store to fall back to here. No call ever shows a prompt: a locked collection
// fails with kInteractionNotAllowed instead of waiting for the user; a service that does not
// answer a call within kReplyLimitMs counts as no service (kNotAvailable).
class AccountSessionBackupKeychain {
public:
    inline static const QString kName = QStringLiteral("vesk/account_backup");
    inline static const QString kDefaultService = QStringLiteral("dev.vesk.app.sessionsbackup");

    // How long one call waits for the service's answer.
    static constexpr int kReplyLimitMs = 3000;

    explicit AccountSessionBackupKeychain(QString service = kDefaultService) : m_service(std::move(service)) {}

    const QString &service() const { return m_service; }

    // The channel handler over one store that lives as long as the handler.
    static MethodHandler handler(std::shared_ptr<const AccountSessionBackupKeychain> keychain);
    // Answers one call; a failure is the platform error "account_backup_failed".
    QVariant handle(const MethodCall &call) const;

    // The operations below throw AccountSessionBackupError.
    // True when a Secret Service answers on the session bus.
    bool isSupported() const;
    // Stores or replaces the backup of an id in the default collection.
    void save(const QString &id, const QByteArray &data) const;
    // The bytes stored under an id, or nothing.
    std::optional<QByteArray> read(const QString &id) const;
    // The bytes of every backup of the service, in the order the service lists them.
    QList<QByteArray> getAllSessions() const;
    // Removes the backup of an id; none stored is not an error.
    void deleteSession(const QString &id) const;
    // Removes every backup of the service and nothing else.
    void deleteAllSessions() const;

private:
    QString m_service;
};
