/*
 * Shows desktop notifications over D-Bus and passes the service's signals on as activated and
 * closed, carrying the id that show() returned. show() first learns whether the service reads
 * markup, asking once and keeping the answer, then escapes the body to suit and sends it.
 */
#include "freedesktop_notification_service.h"

#include <QCoro/QCoroDBus>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <stdexcept>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

} // namespace

QDBusPendingCall FreedesktopNotificationService::notifyCall(const QString &title, const QString &body)
{
    // Id 0 asks for a new notification instead of replacing one, and -1 leaves the expiry time to
    // the service. The "default" action is the one invoked by clicking the notification itself, so
    // its label can be empty.
    return m_proxy.asyncCall(QStringLiteral("Notify"), QStringLiteral("Vesk"), uint(0), QString(), title, body,
                             QStringList{kDefaultAction, QString()}, QVariantMap{}, int(-1));
}

QDBusPendingCall FreedesktopNotificationService::capabilitiesCall()
{
    return m_proxy.asyncCall(QStringLiteral("GetCapabilities"));
}

FreedesktopNotificationsProxy::FreedesktopNotificationsProxy(const QDBusConnection &connection, QObject *parent)
    : QDBusAbstractInterface(kService, kPath, kInterface.toLatin1().constData(), connection, parent)
{}

FreedesktopNotificationService::FreedesktopNotificationService(const QDBusConnection &connection, QObject *parent)
    : NotificationService(parent),
      m_proxy(connection)
{
    connect(&m_proxy, &FreedesktopNotificationsProxy::ActionInvoked, this,
            &FreedesktopNotificationService::onActionInvoked);
    connect(&m_proxy, &FreedesktopNotificationsProxy::NotificationClosed, this,
            [this](uint id, uint) { emit closed(id); });
}

void FreedesktopNotificationService::onActionInvoked(uint id, const QString &actionKey)
{
    // Other action keys are ignored, as "default" is the only action sent.
    if (actionKey == kDefaultAction)
        emit activated(id);
}

QString FreedesktopNotificationService::bodyFor(const QString &text, bool serviceReadsMarkup)
{
    // For a service that reads markup "a < b" is sent as "a &lt; b"; for any other the entity
    // would show up literally.
    return serviceReadsMarkup ? text.toHtmlEscaped() : text;
}

QCoro::Task<bool> FreedesktopNotificationService::readsMarkup()
{
    if (m_readsMarkup)
        co_return *m_readsMarkup;
    QDBusPendingReply<QStringList> reply = co_await capabilitiesCall();
    // A service that does not say is taken to read markup, so text is never taken as markup.
    const bool markup = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
    // The fallback for a failed call is kept as well, so the service is not asked again.
    m_readsMarkup = markup;
    co_return markup;
}

QCoro::Task<quint32> FreedesktopNotificationService::show(QString title, QString body)
{
    const bool markup = co_await readsMarkup();
    QDBusPendingReply<uint> reply = co_await notifyCall(title, bodyFor(body, markup));
    // A refused notification has no id to return, so the D-Bus error name and message reach the
    // awaiting caller as an exception.
    if (reply.isError())
        throw std::runtime_error((reply.error().name() + QLatin1Char(' ') + reply.error().message()).toStdString());
    co_return reply.value();
}
