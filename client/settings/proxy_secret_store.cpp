/*
 * Keeps named secrets either in a process-wide hash or with the host over a method channel.
 * ChannelSecretStore sends each call to the host first. Once the host turns out to be unavailable,
 * markUnavailable sets a flag that is not cleared again, and from then on that store reads and
 * writes m_session alone. Other platform errors go on to the caller, apart from a failed write,
 * which also falls back to the session.
 */
#include "proxy_secret_store.h"

#include "platform/method_channel.h"
#include "platform/platform_exception.h"

#include <QLoggingCategory>
#include <QVariantMap>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace {
std::shared_ptr<ProxySecretStore> &sharedStore()
{
    // Made on first use and handed out by reference so that setShared can replace it. Callers of
    // shared() hold their own pointer and keep the old store after a swap.
    static std::shared_ptr<ProxySecretStore> store = std::make_shared<ChannelSecretStore>();
    return store;
}

// The host's answer when no secret store is reachable on this machine.
const QString kUnavailable = QStringLiteral("secure_store_unavailable");
// Its answer when the store is there but cannot keep a value (a keyring without a
// default collection, a locked one): a write then keeps the value for the session.
const QString kFailed = QStringLiteral("secure_store_failed");

const MethodChannel &channel()
{
    static const MethodChannel c(QStringLiteral("vesk/secure_store"));
    return c;
}
} // namespace

std::shared_ptr<ProxySecretStore> ProxySecretStore::shared() { return sharedStore(); }

void ProxySecretStore::setShared(std::shared_ptr<ProxySecretStore> store)
{
    // Null brings back a fresh ChannelSecretStore, which has no session values and tries the host
    // again.
    sharedStore() = store ? std::move(store) : std::make_shared<ChannelSecretStore>();
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString name)
{
    const auto it = m_values.constFind(name);
    co_return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemorySecretStore::write(QString name, QString value)
{
    m_values.insert(name, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString name)
{
    m_values.remove(name);
    co_return;
}

void ChannelSecretStore::markUnavailable()
{
    // Several calls may reach this, so the flag is tested first and the warning is logged once per
    // store.
    if (!m_unavailable)
        qCWarning(lcSettings) << "secure store unavailable; proxy secrets are kept for this session only";
    m_unavailable = true;
}

QCoro::Task<std::optional<QString>> ChannelSecretStore::read(QString name)
{
    if (!m_unavailable) {
        try {
            QVariantMap arguments;
            arguments.insert(QStringLiteral("key"), name);
            QCoro::Task<QVariant> call = channel().invokeMethod(QStringLiteral("read"), arguments);
            const QVariant value = co_await std::move(call);
            // An invalid or null answer means no such secret and becomes nullopt. An empty string
            // from the host is still a value.
            co_return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt;
        } catch (const MethodNotImplemented &) {
            markUnavailable();
        } catch (const PlatformException &e) {
            if (e.code() != kUnavailable)
                throw;
            markUnavailable();
        }
    }
    const auto it = m_session.constFind(name);
    co_return it == m_session.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> ChannelSecretStore::write(QString name, QString value)
{
    if (!m_unavailable) {
        try {
            QVariantMap arguments;
            arguments.insert(QStringLiteral("key"), name);
            arguments.insert(QStringLiteral("value"), value);
            QCoro::Task<QVariant> call = channel().invokeMethod(QStringLiteral("write"), arguments);
            co_await std::move(call);
            co_return;
        } catch (const MethodNotImplemented &) {
            markUnavailable();
        } catch (const PlatformException &e) {
            // Unlike read and remove, a write also accepts kFailed. Marking the store unavailable
            // then matters: later reads go to m_session and find this value instead of asking the
            // host, which did not keep it.
            if (e.code() != kUnavailable && e.code() != kFailed)
                throw;
            markUnavailable();
        }
    }
    m_session.insert(name, value);
}

QCoro::Task<> ChannelSecretStore::remove(QString name)
{
    if (!m_unavailable) {
        try {
            QVariantMap arguments;
            arguments.insert(QStringLiteral("key"), name);
            QCoro::Task<QVariant> call = channel().invokeMethod(QStringLiteral("delete"), arguments);
            co_await std::move(call);
            co_return;
        } catch (const MethodNotImplemented &) {
            markUnavailable();
        } catch (const PlatformException &e) {
            // A kFailed is passed on here, so the caller does not take a failed deletion for a
            // finished one.
            if (e.code() != kUnavailable)
                throw;
            markUnavailable();
        }
    }
    m_session.remove(name);
}
