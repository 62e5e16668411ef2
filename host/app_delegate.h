#pragma once

#include "host_method_channel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class MainWindow;

// The application's delegate: sets the application up, owns the main window and relays
// push registration to the app.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // With a tray the app outlives its window, which the tray brings back; without one
    // there is no way back to a hidden window, so closing the last window quits.
    static bool shouldTerminateAfterLastWindowClosed(bool trayAvailable);
    static bool shouldTerminateAfterLastWindowClosed();

    // Creates the main window, which registers the channels and starts the app, and
    // shows it. The window's quit requests quit the application.
    void launch();
    MainWindow *mainWindow() const { return m_window.get(); }

    // A later start of the program: brings the main window back. Always true.
    bool handleReopen();

    const std::optional<QString> &apnsDeviceToken() const { return m_apnsDeviceToken; }
    const std::optional<HostMethodChannel> &pushChannel() const { return m_pushChannel; }
    void setPushChannel(HostMethodChannel channel) { m_pushChannel = std::move(channel); }

    // Asks the system for remote notifications; this platform has none, so no token
    // follows.
    void registerForRemoteNotifications();
    // The system delivered a device token.
    void didRegisterForRemoteNotifications(const QByteArray &deviceToken);
    // The system could not register.
    void didFailToRegisterForRemoteNotifications(const QString &description);

    // Two lower-case hexadecimal digits a byte, no separators.
    static QString hexToken(const QByteArray &deviceToken);

private:
    std::optional<QString> m_apnsDeviceToken;
    std::optional<HostMethodChannel> m_pushChannel;
    std::unique_ptr<MainWindow> m_window;
};
