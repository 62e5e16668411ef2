#include "app_delegate.h"
#include "main_window.h"
#include "screenshot.h"

#include "app/launch_screen.h"
#include "components/toast.h"
#include "auth/api_credentials_config.h"
#include "platform/channel_registry.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/test_wait.h"

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QQuickItem *findItem(QObject *root, const char *name)
{
    return root ? root->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
}

void click(QQuickWindow &window, QQuickItem *item)
{
    ASSERT_TRUE(item);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre);
}

// An item on screen: searched through the visual tree, so views a stack has let go of and
// not yet deleted are not found.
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

void typeText(QQuickWindow &window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(&window, *c);
}

bool isOpened(QObject *popup) { return popup && popup->property("opened").toBool(); }

} // namespace

// The whole host over the scripted TDLib: terms gate on a first launch, the legal page
// from it, acceptance, the API credentials a fresh install needs, then the login screen's
// phone-number step and the account restore page from it.
TEST(HostEndToEnd, FirstLaunchGoesThroughTermsAndCredentialsToThePhoneNumberStep)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // No API credentials: neither the user's nor the build's.
    auto prefs = std::make_shared<MemoryPreferences>();
    Preferences::setShared(prefs);

    AppDelegate delegate;
    delegate.launch();
    MainWindow *window = delegate.mainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(LaunchScreen::shared().isHeld());
    EXPECT_TRUE(ChannelRegistry::shared().hasHostHandler("vesk/window"));
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    ASSERT_TRUE(window->rootObject()) << "root view did not load";
    EXPECT_GE(window->width(), 720);
    EXPECT_GE(window->height(), 480);

    ASSERT_TRUE(waitUntil([] { return !LaunchScreen::shared().isHeld(); }));
    QObject *sheet = window->rootObject()->findChild<QObject *>("termsSheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return isOpened(sheet); }));
    writeScreenshot(*window, "01-terms-gate");

    click(*window, findItem(sheet, "termsRow"));
    QPointer<QObject> page;
    ASSERT_TRUE(waitUntil([&] {
        page = window->rootObject()->findChild<QObject *>("legalDocumentView");
        return isOpened(page);
    }));
    QQuickItem *text = findItem(page, "documentText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->property("text").toString().contains("Vesk Terms of Service"));
    writeScreenshot(*window, "02-terms-of-service");

    click(*window, findItem(page, "backButton"));
    ASSERT_TRUE(waitUntil([&] { return !page; }));
    EXPECT_TRUE(isOpened(sheet));

    click(*window, findItem(sheet, "acceptButton"));
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_EQ(prefs->getBool("vesk.terms.accepted.v2"), std::optional<bool>(true));

    // Without API credentials the login screen asks for them; once saved, sign-in starts.
    QObject *stack = window->rootObject()->findChild<QObject *>("contentStack");
    ASSERT_TRUE(stack);
    QPointer<QQuickItem> configure;
    ASSERT_TRUE(waitUntil([&] {
        configure = findShown(*window, "configureApiButton");
        return configure && configure->isVisible();
    }));
    EXPECT_TRUE(fakeTd().requestsOf("setTdlibParameters").isEmpty());
    writeScreenshot(*window, "03-missing-credentials");
    click(*window, configure);
    QPointer<QQuickItem> credentials;
    ASSERT_TRUE(waitUntil([&] {
        credentials = findShown(*window, "apiCredentialsView");
        return credentials && credentials->isVisible() && !stack->property("busy").toBool();
    }));
    click(*window, findItem(credentials, "customApiSwitch"));
    click(*window, findItem(credentials, "apiIdField"));
    typeText(*window, "12345");
    click(*window, findItem(credentials, "apiHashField"));
    typeText(*window, "0123456789abcdef0123456789abcdef");
    writeScreenshot(*window, "04-api-credentials");
    click(*window, findItem(credentials, "saveButton"));
    EXPECT_TRUE(waitUntil([&] { return ApiCredentialsConfig::fromPrefs(*prefs).isUsable(); }));

    // Sign-in starts over TDLib and reaches the phone-number step.
    ASSERT_TRUE(waitUntil([] { return !fakeTd().requestsOf("setTdlibParameters").isEmpty(); }));
    QPointer<QQuickItem> phone;
    ASSERT_TRUE(waitUntil([&] {
        phone = findShown(*window, "phoneField");
        return phone && phone->isVisible();
    }));
    QQuickItem *splash = findItem(window->rootObject(), "splashView");
    EXPECT_TRUE(!splash || !splash->isVisible());
    // One login screen all along: account-list notifications do not rebuild it.
    EXPECT_EQ(window->rootObject()->findChildren<QQuickItem *>("loginView").size(), 1);
    // The login screen takes the window's whole width.
    QQuickItem *login = findShown(*window, "loginView");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->mapToScene(QPointF(0, 0)).x(), 0);
    EXPECT_EQ(login->width(), window->width());
    QTest::qWait(50);
    writeScreenshot(*window, "05-phone-number-step");

    // The restore action opens the account backup page over the login screen; back returns.
    click(*window, findItem(login, "restoreButton"));
    QPointer<QQuickItem> backups;
    ASSERT_TRUE(waitUntil([&] {
        backups = findShown(*window, "accountBackupView");
        return backups && backups->isVisible();
    }));
    // Input reaches the page once the push transition is over.
    ASSERT_TRUE(waitUntil([&] { return !stack->property("busy").toBool(); }));
    writeScreenshot(*window, "06-account-restore");

    // A malformed session string: the sheet reports it with a toast of the real root view.
    ToastCenter *toasts = ToastCenter::forWindow(window);
    ASSERT_TRUE(toasts) << "the root view has no toast host";
    click(*window, findItem(backups, "loadSessionRow"));
    QPointer<QObject> importSheet;
    ASSERT_TRUE(waitUntil([&] {
        importSheet = window->contentItem()->findChild<QObject *>("sessionImportSheet");
        return isOpened(importSheet);
    }));
    typeText(*window, "not a session string");
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return toasts->rowCount() > 0; }));
    EXPECT_FALSE(toasts->index(0).data(ToastCenter::MessageRole).toString().isEmpty());
    QQuickItem *toast = findShown(*window, "toast");
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->isVisible());
    QTest::qWait(300);
    writeScreenshot(*window, "07-import-failure-toast");

    // Escape leaves the restore page (it has the keyboard since it opened).
    ASSERT_TRUE(waitUntil([&] { return !isOpened(importSheet); }));
    ASSERT_TRUE(waitUntil([&] { return backups && backups->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !backups || !backups->isVisible(); }));
    EXPECT_TRUE(phone && phone->isVisible());

    // Without a tray, closing the window quits.
    QSignalSpy quit(window, &MainWindow::quitRequested);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(quit.count(), 1);
    Preferences::setShared(nullptr);
}
