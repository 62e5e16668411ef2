/*
 * Holds one bus connection for its lifetime and links calls by id: Notify records a call and
 * returns the id that click or dismiss later signals back on.
 */
#include "notification_server.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kConnectionName = QStringLiteral("vesk-test-notification-server");

} // namespace

NotificationServer::NotificationServer(QStringList capabilities)
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)),
      m_capabilities(std::move(capabilities))
{
    // The object goes up before the name, so a client that sees the name finds the object ready.
    m_registered = m_connection.isConnected()
        && m_connection.registerObject(kPath, this, QDBusConnection::ExportScriptableContents)
        && m_connection.registerService(kService);
}

NotificationServer::~NotificationServer()
{
    if (m_connection.isConnected()) {
        m_connection.unregisterService(kService);
        m_connection.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(kConnectionName);
}

uint NotificationServer::Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                                const QString &body, const QStringList &actions, const QVariantMap &, int)
{
    // A replacing call keeps its id and is still appended: replacesId 0, 1, 0 gives ids 1, 1, 2.
    const uint id = replacesId ? replacesId : m_nextId++;
    m_notifications << Notification{id, appName, summary, body, actions};
    emit notified(id);
    return id;
}

QStringList NotificationServer::GetCapabilities() { return m_capabilities; }

// Reason 3 means closed by this call, 2 dismissed by the user.
void NotificationServer::CloseNotification(uint id) { emit NotificationClosed(id, 3); }

void NotificationServer::click(quint32 id)
{
    // Sent before the close, for a client that forgets closed ids.
    emit ActionInvoked(id, QStringLiteral("default"));
    emit NotificationClosed(id, 2);
}

void NotificationServer::dismiss(quint32 id) { emit NotificationClosed(id, 2); }
