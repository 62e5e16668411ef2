/*
 * Answers read, write and delete calls for small text secrets by passing them to a keychain store.
 * Each call has its method name checked first, then its key, and only then is the store asked.
 * Errors raised by the store are caught in one place and become one of two platform error codes,
 * so the caller can tell an unreachable store from any other failure.
 */
#include "secure_store_channel.h"

#include "account_session_backup_error.h"
#include "host_method_channel.h"
#include "platform/platform_exception.h"

namespace {

// A non-empty text argument, or the argument failure.
QString textArgument(const QVariant &arguments, const char *key, bool allowEmpty = false)
{
    // Arguments that are not a map give an invalid QVariant, which fails the type check below just
    // as a missing key does.
    const QVariant value
        = arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap().value(QLatin1String(key)) : QVariant();
    if (value.typeId() != QMetaType::QString || (!allowEmpty && value.toString().isEmpty()))
        throw PlatformException(QStringLiteral("secure_store_failed"),
                                QStringLiteral("Invalid secure store arguments"));
    return value.toString();
}

} // namespace

MethodHandler SecureStoreChannel::handler(std::shared_ptr<const SecureStoreChannel> channel)
{
    // The lambda holds a share of the channel, so the store lives as long as the handler.
    return syncMethodHandler(kName,
                             [channel = std::move(channel)](const MethodCall &call) { return channel->handle(call); });
}

QVariant SecureStoreChannel::handle(const MethodCall &call) const
{
    const bool known = call.method == u"read" || call.method == u"write" || call.method == u"delete";
    if (!known)
        throw UnknownMethod{};
    const QString key = textArgument(call.arguments, "key");
    try {
        if (call.method == u"read") {
            const std::optional<QByteArray> bytes = m_store.read(key);
            // A null result means nothing is stored; a stored empty text comes back as an empty
            // string instead.
            return bytes ? QVariant(QString::fromUtf8(*bytes)) : QVariant();
        }
        if (call.method == u"write") {
            // The value may be empty, the key may not.
            m_store.save(key, textArgument(call.arguments, "value", true).toUtf8());
            return {};
        }
        m_store.deleteSession(key);
        return {};
    } catch (const AccountSessionBackupError &e) {
        // Both the kind and the status must match; a keychain error with another status is
        // reported as secure_store_failed.
        const bool unreachable = e.kind() == AccountSessionBackupError::Kind::Keychain
            && e.status() == AccountSessionBackupError::kNotAvailable;
        throw PlatformException(unreachable ? QStringLiteral("secure_store_unavailable")
                                            : QStringLiteral("secure_store_failed"),
                                e.description());
    }
}
