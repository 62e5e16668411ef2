#pragma once

#include "account_session_backup_keychain.h"

#include <QString>
#include <QVariant>
#include <memory>

// "vesk/secure_store": small secrets of the app (a proxy's password and secret) kept in the
// freedesktop Secret Service, one item per key, under a service of their own.
//   "read" {"key"} → the text, or null when none is stored
//   "write" {"key", "value"} → null
//   "delete" {"key"} → null (none stored is no error)
// Failures: "secure_store_unavailable" when no Secret Service is reachable (the app then
// keeps the values for the session only), "secure_store_failed" otherwise.
class SecureStoreChannel {
public:
    inline static const QString kName = QStringLiteral("vesk/secure_store");
    inline static const QString kDefaultService = QStringLiteral("dev.vesk.app.securestore");

    explicit SecureStoreChannel(QString service = kDefaultService) : m_store(std::move(service)) {}

    static MethodHandler handler(std::shared_ptr<const SecureStoreChannel> channel);
    QVariant handle(const MethodCall &call) const;

private:
    AccountSessionBackupKeychain m_store;
};
