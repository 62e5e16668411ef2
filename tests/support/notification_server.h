#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A freedesktop notification server for tests: owns org.freedesktop.Notifications on the
// session bus through a connection of its own, records every Notify call, and emits the
// signals a real server emits when the user clicks or dismisses a notification.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        quint32 id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };

    explicit NotificationServer(QStringList capabilities = {QStringLiteral("body"), QStringLiteral("actions")});
    ~NotificationServer() override;

    // Whether it owns the service name (false without a session bus).
    bool isRegistered() const { return m_registered; }
    const QList<Notification> &notifications() const { return m_notifications; }

    // The user clicks the notification's body.
    void click(quint32 id);
    // The user dismisses it.
    void dismiss(quint32 id);

public slots:
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &hints,
                             int expireTimeout);
    Q_SCRIPTABLE QStringList GetCapabilities();
    Q_SCRIPTABLE void CloseNotification(uint id);

signals:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    // A Notify call arrived.
    void notified(quint32 id);

private:
    QDBusConnection m_connection;
    QStringList m_capabilities;
    QList<Notification> m_notifications;
    uint m_nextId = 1;
    bool m_registered = false;
};
