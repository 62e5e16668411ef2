#pragma once

#include "platform/channel_registry.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// The host's tray item: the icon with the unread badge, the tooltip, and a menu of the
// signed-in accounts with the open and quit rows. The app feeds it over "vesk/desktop_tray";
// its rows call back into the app on the same channel.
class HostStatusTray : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("vesk/desktop_tray");
    // The icon's logical size, and the size with room for the badge.
    static constexpr int kIconSize = 18;
    static constexpr int kBadgedWidth = 22;
    static constexpr int kAvatarSize = 20;
    // Images are drawn at this many pixels a logical point.
    static constexpr int kPixelRatio = 2;

    static HostStatusTray &shared();
    explicit HostStatusTray(QObject *parent = nullptr);
    ~HostStatusTray() override;

    // The channel handler: "update" and "showApp"; any other method is not implemented.
    MethodHandler handler();
    // Binds to the channel; makes the tray item on the next turn of the event loop when the
    // desktop has a tray.
    void attach(bool trayAvailable);

    // One channel call; throws UnknownMethod for a method it does not know.
    QVariant handle(const MethodCall &call);

    const QVariantList &accounts() const { return m_accounts; }
    int unreadCount() const { return m_unreadCount; }
    const QString &openLabel() const { return m_openLabel; }
    const QString &quitLabel() const { return m_quitLabel; }
    // "Vesk", and with a count of at least 1 the count in parentheses after it; never capped.
    QString toolTip() const;
    // The icon as it is shown now.
    QImage currentIcon() const;
    // The tray item, when the desktop has a tray and it was made.
    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }
    // The menu as it is shown now (rebuilt on every change).
    QMenu *menu() const { return m_menu.get(); }

    // A new menu for the current state: the accounts with separators between them, a
    // separator, the open row and the quit row.
    std::unique_ptr<QMenu> buildMenu();

    // What ends the process after "quitApp" (the application's quit unless set).
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

    // The rows' actions.
    void switchAccount(const QVariant &slot);
    void openApp();
    void quitApp();

    // Drawing.
    static QImage makeTemplateIcon();
    // base itself when count <= 0; else a 22 × 18 image with the red badge at its bottom
    // right ("99+" above 99).
    static QImage iconWithBadge(const QImage &base, int count);
    static QImage avatarImage(const QString &path, const QString &name);
    // An icon that holds the image at each of its resolutions as a pixmap of ratio 1: the
    // tray host exports an icon's pixmaps by their pixel size and paints them as they are.
    static QIcon iconOf(const QImage &image);

    // Brings the main window back: restored if minimised, shown, raised and activated.
    static void activateMainWindow();

signals:
    // The icon, the tooltip or the menu changed.
    void appearanceChanged();

private:
    void createTrayItem();
    void refreshAppearance();
    void fillMenu(QMenu &menu);
    void callApp(const QString &method, const QVariant &arguments = {});

    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    bool m_attached = false;
    QVariantList m_accounts;
    int m_unreadCount = 0;
    QString m_openLabel;
    QString m_quitLabel;
    QImage m_baseIcon;
    std::function<void()> m_terminate;
};
