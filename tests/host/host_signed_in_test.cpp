#include "app_delegate.h"
#include "host_status_tray.h"
#include "main_window.h"
#include "screenshot.h"

#include "app/app_startup.h"
#include "app/launch_screen.h"
#include "app/vesk_app_state.h"
#include "auth/api_credentials_config.h"
#include "notifications/notification_controller.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/notification_server.h"
#include "support/quick_settle.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QQuickItem *findShown(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findShown(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *findShown(QQuickWindow &window, const char *name)
{
    return findShown(window.contentItem(), QString::fromLatin1(name));
}

void click(QQuickWindow &window, QQuickItem *item)
{
    ASSERT_TRUE(item);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre);
}

int depthOf(QQuickItem *navigator) { return navigator ? navigator->property("depth").toInt() : 0; }

} // namespace

// The whole host over the scripted world with two signed-in accounts: the main tab view,
// its tabs and navigators, the unread badge, a notification of a background message that
// opens its chat, and the tray menu that switches accounts.
TEST(HostSignedIn, MainViewBadgeNotificationsAndTheTrayOverTwoAccounts)
{
    NotificationServer server;
    ASSERT_TRUE(server.isRegistered()) << "no session bus";
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
    // The features sheet would come up over the window 3 s in and take the clicks.
    prefs->setBool(QStringLiteral("growthFeatures.promptSeen"), true);
    prefs->setBool(QStringLiteral("showChannelsTab"), true);
    ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
    // A second signed-in slot: its session file is all the slot list asks for.
    const QString account1 = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/tdlib/account-1";
    ASSERT_TRUE(QDir().mkpath(account1));
    QFile binlog(account1 + "/td.binlog");
    ASSERT_TRUE(binlog.open(QIODevice::WriteOnly));
    binlog.write(QByteArray(64, 'x'));
    binlog.close();
    prefs->setStringList(QStringLiteral("sintrel.accountSlots"), {"0", "1"});
    prefs->setInt(QStringLiteral("sintrel.activeSlot"), 0);
    Preferences::setShared(prefs);
    fakeTd().world().load(standardWorld());
    // The two accounts differ by name.
    fakeTd().respond("getMe", [](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
        QJsonObject me = fakeTd().world().user(world::kMe);
        const bool second = TdClient::shared().clientId(1) == clientId;
        me.insert("first_name", second ? "Sam" : "Alex");
        me.insert("last_name", second ? "Second" : "Morgan");
        if (second)
            me.insert("id", world::kMe + 1000);
        return me;
    });

    AppDelegate delegate;
    delegate.launch();
    MainWindow *window = delegate.mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return window->rootObject() != nullptr; }));
    QPointer<QQuickItem> tabs;
    ASSERT_TRUE(waitUntil([&] {
        tabs = findShown(*window, "mainTabView");
        return tabs && !LaunchScreen::shared().isHeld();
    }));
    for (const char *entry : {"tabEntry0", "tabEntry1", "tabEntry2", "tabEntry3"})
        EXPECT_TRUE(findShown(*window, entry)) << entry;
    EXPECT_FALSE(findShown(*window, "tabEntry4"));

    // The badge shows the world's unread messages and follows a new one.
    const int worldUnread
        = fakeTd().world().unreadMessageCount(td::chatListMain()).value("unread_unmuted_count").toInt();
    ASSERT_GT(worldUnread, 0);
    QPointer<QQuickItem> badge;
    ASSERT_TRUE(waitUntil([&] {
        badge = findShown(*window, "tabBadge");
        return badge && badge->property("count").toInt() == worldUnread;
    }));
    ASSERT_TRUE(quicktest::waitUntilSettled(window));
    writeScreenshot(*window, "signed-in-01-main-tabs");

    // A message while the window is in the background: one notification; its click opens
    // the chat's place in the Messages tab.
    NotificationController::shared().setForeground(false);
    fakeTd().world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana),
                                         td::textContent(td::formattedText("Are you coming tonight?")));
    ASSERT_TRUE(waitUntil([&] { return server.notifications().size() == 1; }));
    const QString danaTitle = fakeTd().world().chat(world::kDanaChat).value("title").toString();
    EXPECT_EQ(server.notifications().first().summary, danaTitle);
    EXPECT_EQ(server.notifications().first().body, "Are you coming tonight?");
    ASSERT_TRUE(waitUntil([&] { return badge && badge->property("count").toInt() == worldUnread + 1; }));
    NotificationController::shared().setForeground(true);

    click(*window, findShown(*window, "tabEntry2")); // Contacts
    server.click(server.notifications().first().id);
    QPointer<QQuickItem> page;
    ASSERT_TRUE(waitUntil([&] {
        page = findShown(*window, "chatPlacePage");
        return page && page->property("chatId").toLongLong() == world::kDanaChat;
    }));
    EXPECT_EQ(page->property("title").toString(), danaTitle);
    ASSERT_TRUE(quicktest::waitUntilSettled(window));
    writeScreenshot(*window, "signed-in-02-chat-from-notification");

    // Tab switches keep each navigator's pages.
    QPointer<QQuickItem> messages = findShown(*window, "tabNavigator0");
    ASSERT_TRUE(messages);
    EXPECT_EQ(depthOf(messages), 2);
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return findShown(*window, "tabShell2") != nullptr; }));
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return findShown(*window, "chatPlacePage") != nullptr; }));
    EXPECT_EQ(depthOf(messages), 2);

    // The tray menu lists both accounts, the active one checked, and switches.
    HostStatusTray &tray = HostStatusTray::shared();
    auto names = [&] {
        QStringList list;
        std::unique_ptr<QMenu> menu = tray.buildMenu();
        for (QAction *action : menu->actions()) {
            if (action->objectName() == "trayAccount")
                list << (action->isChecked() ? "*" : "") + action->text().section(" (", 0, 0);
        }
        return list;
    };
    ASSERT_TRUE(waitUntil([&] { return names() == QStringList{"*Alex Morgan", "Sam Second"}; }));
    // The tray hears of the count through the app's own channel, after the badge. The
    // chat opened from the notification reached its newest message and was read.
    auto unreadNow
        = [] { return fakeTd().world().unreadMessageCount(td::chatListMain()).value("unread_unmuted_count").toInt(); };
    EXPECT_TRUE(waitUntil([&] { return fakeTd().world().chat(world::kDanaChat).value("unread_count").toInt() == 0; }));
    EXPECT_LT(unreadNow(), worldUnread + 1);
    EXPECT_TRUE(waitUntil([&] {
        return tray.unreadCount() == unreadNow() && badge && badge->property("count").toInt() == unreadNow();
    })) << tray.unreadCount()
        << " unread in the tray, " << unreadNow() << " expected";
    {
        std::unique_ptr<QMenu> menu = tray.buildMenu();
        QAction *second = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->objectName() == "trayAccount" && action->text().startsWith("Sam"))
                second = action;
        }
        ASSERT_TRUE(second);
        second->trigger();
    }
    ASSERT_TRUE(waitUntil([&] { return TdClient::shared().activeSlot() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return names() == QStringList{"Alex Morgan", "*Sam Second"}; }));
    // The other account's main view, built anew: its list, no chat pushed.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *view = findShown(*window, "mainTabView");
        return view && view != tabs && !findShown(*window, "chatPlacePage");
    }));
    ASSERT_TRUE(quicktest::waitUntilSettled(window));
    writeScreenshot(*window, "signed-in-03-second-account");
    Preferences::setShared(nullptr);
}
