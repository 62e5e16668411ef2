/*
 * Creates the main window once, decides whether closing it ends the program, and passes push
 * registration results on to the app. launch() settles the quit rule before the window exists,
 * then sets the window up and shows it. The push methods work without a channel too: they then
 * send nothing.
 */
#include "app_delegate.h"

#include "host_status_tray.h"
#include "main_window.h"
#include "notifications/notification_controller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSystemTrayIcon>

Q_LOGGING_CATEGORY(lcAppDelegate, "vesk.host.delegate")

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::shouldTerminateAfterLastWindowClosed(bool trayAvailable) { return !trayAvailable; }

bool AppDelegate::shouldTerminateAfterLastWindowClosed()
{
    return shouldTerminateAfterLastWindowClosed(QSystemTrayIcon::isSystemTrayAvailable());
}

void AppDelegate::launch()
{
    // A repeated call keeps the existing window and its connections, so one notification click is
    // not handled twice.
    if (m_window)
        return;
    QGuiApplication::setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
    m_window = std::make_unique<MainWindow>();
    // Queued, so the quit runs from the event loop after the code that emitted the signal has
    // returned.
    connect(m_window.get(), &MainWindow::quitRequested, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::QueuedConnection);
    m_window->setUp(this);
    m_window->show();
    // A click on a notification brings the window back, hidden to the tray or minimised.
    connect(&NotificationController::shared(), &NotificationController::clicked, this,
            [] { HostStatusTray::activateMainWindow(); });
}

bool AppDelegate::handleReopen()
{
    HostStatusTray::activateMainWindow();
    return true;
}

void AppDelegate::registerForRemoteNotifications()
{
    qCDebug(lcAppDelegate) << "no remote push service on this platform; no device token will arrive";
}

void AppDelegate::didRegisterForRemoteNotifications(const QByteArray &deviceToken)
{
    const QString token = hexToken(deviceToken);
    // Stored whether or not a channel is set, so the token can still be read later; bytes 0x0A
    // 0xFF are kept as "0aff".
    m_apnsDeviceToken = token;
    if (m_pushChannel)
        m_pushChannel->invokeMethod(QStringLiteral("deviceToken"), token);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(const QString &description)
{
    if (m_pushChannel)
        m_pushChannel->invokeMethod(QStringLiteral("registrationError"), description);
}

QString AppDelegate::hexToken(const QByteArray &deviceToken) { return QString::fromLatin1(deviceToken.toHex()); }
