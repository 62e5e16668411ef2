#pragma once

#include "notification_service.h"

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <optional>

// The D-Bus proxy of org.freedesktop.Notifications; its signals are the service's.
class FreedesktopNotificationsProxy : public QDBusAbstractInterface {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    FreedesktopNotificationsProxy(const QDBusConnection &connection, QObject *parent = nullptr);

signals:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

// Notifications through the freedesktop notification service on the session bus.
class FreedesktopNotificationService : public NotificationService {
    Q_OBJECT
public:
    explicit FreedesktopNotificationService(const QDBusConnection &connection = QDBusConnection::sessionBus(),
                                            QObject *parent = nullptr);

    QCoro::Task<quint32> show(QString title, QString body) override;

    // Text for a body of a service that reads markup: the text, escaped.
    static QString bodyFor(const QString &text, bool serviceReadsMarkup);

private:
    void onActionInvoked(uint id, const QString &actionKey);
    QCoro::Task<bool> readsMarkup();
    QDBusPendingCall notifyCall(const QString &title, const QString &body);
    QDBusPendingCall capabilitiesCall();

    FreedesktopNotificationsProxy m_proxy;
    std::optional<bool> m_readsMarkup;
};
