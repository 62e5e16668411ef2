#include "app_delegate.h"
#include "main_window.h"
#include "screenshot.h"

#include "app/launch_screen.h"
#include "auth/api_credentials_config.h"
#include "components/toast.h"
#include "platform/channel_registry.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/quick_settle.h"
#include "support/test_wait.h"
#include "theme/theme_controller.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QQuickItem *findItem(QObject *root, const char *name)
{
    return root ? root->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
}

void click(QQuickWindow &window, QQuickItem *item)
{
    ASSERT_TRUE(item);
    quicktest::waitUntilSettled(&window);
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

void typeText(QQuickWindow &window, const char *text) { quicktest::settledType(&window, text); }

bool isOpened(QObject *popup) { return popup && popup->property("opened").toBool(); }

double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast of an empty field's placeholder against the field, as drawn in dark mode:
// the field's most common colour is its background, the pixel furthest from it the text.
double darkPlaceholderContrast(QQuickWindow &window, QQuickItem *field)
{
    ThemeController *theme = ThemeController::current();
    const AppearanceMode::Value mode = theme->mode();
    theme->setMode(AppearanceMode::Dark);
    EXPECT_TRUE(quicktest::waitUntilSettled(&window));
    const QImage image = window.grabWindow();
    theme->setMode(mode);
    const QRectF box = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    const qreal dpr = image.devicePixelRatio();
    const QRect area = QRect((box.topLeft() * dpr).toPoint(), (box.size() * dpr).toSize()).intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) & 0xffffff];
    }
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const double lb = luminance(background);
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double l = luminance(it.key());
        best = std::max(best, (std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05));
    }
    return best;
}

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
    ASSERT_TRUE(waitUntil([&] { return window->rootObject() != nullptr; })) << "root view did not load";
    EXPECT_GE(window->width(), 720);
    EXPECT_GE(window->height(), 480);

    ASSERT_TRUE(waitUntil([] { return !LaunchScreen::shared().isHeld(); }));
    // The sheet is made when it first shows, after the splash's frame.
    QObject *sheet = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (sheet = window->rootObject()->findChild<QObject *>("termsSheet")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return isOpened(sheet); }));
    writeScreenshotSet(*window, "01-terms-gate");

    click(*window, findItem(sheet, "termsRow"));
    QPointer<QObject> page;
    ASSERT_TRUE(waitUntil([&] {
        page = window->rootObject()->findChild<QObject *>("legalDocumentView");
        return isOpened(page);
    }));
    QQuickItem *text = findItem(page, "documentText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->property("text").toString().contains("Vesk Terms of Service"));
    // Shown as stored, its lines 1.45 apart.
    EXPECT_EQ(text->property("textFormat").toInt(), 0);
    auto *document = text->property("textDocument").value<QQuickTextDocument *>();
    ASSERT_TRUE(document && document->textDocument());
    ASSERT_TRUE(waitUntil([&] { return document->textDocument()->lastBlock().blockFormat().lineHeight() == 145; }));
    EXPECT_EQ(document->textDocument()->firstBlock().blockFormat().lineHeightType(),
              int(QTextBlockFormat::ProportionalHeight));
    writeScreenshotSet(*window, "02-terms-of-service");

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
    writeScreenshotSet(*window, "03-missing-credentials");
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
    writeScreenshotSet(*window, "04-api-credentials");
    click(*window, findItem(credentials, "saveButton"));
    EXPECT_TRUE(waitUntil([&] { return ApiCredentialsConfig::fromPrefs(*prefs).isUsable(); }));

    // Sign-in starts over TDLib and reaches the phone-number step.
    ASSERT_TRUE(waitUntil([] { return !fakeTd().requestsOf("setTdlibParameters").isEmpty(); }));
    QPointer<QQuickItem> phone;
    ASSERT_TRUE(waitUntil([&] {
        phone = findShown(*window, "phoneField");
        return phone && phone->isVisible();
    }));
    // The splash fades out as the login screen fades in.
    QPointer<QQuickItem> splash = findItem(window->rootObject(), "splashView");
    EXPECT_TRUE(waitUntil([&] { return !splash || !splash->isVisible(); }));
    // One login screen all along: account-list notifications do not rebuild it.
    EXPECT_EQ(window->rootObject()->findChildren<QQuickItem *>("loginView").size(), 1);
    // The login screen takes the window's whole width.
    QQuickItem *login = findShown(*window, "loginView");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->mapToScene(QPointF(0, 0)).x(), 0);
    EXPECT_EQ(login->width(), window->width());
    ASSERT_TRUE(quicktest::waitUntilSettled(window));
    writeScreenshotSet(*window, "05-phone-number-step");

    // The restore action opens the account backup page over the login screen; back returns.
    click(*window, findItem(login, "restoreButton"));
    QPointer<QQuickItem> backups;
    ASSERT_TRUE(waitUntil([&] {
        backups = findShown(*window, "accountBackupView");
        return backups && backups->isVisible();
    }));
    // Input reaches the page once the push transition is over.
    ASSERT_TRUE(waitUntil([&] { return !stack->property("busy").toBool(); }));
    writeScreenshotSet(*window, "06-account-restore");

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
    quicktest::settledKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return toasts->rowCount() > 0; }));
    EXPECT_FALSE(toasts->index(0).data(ToastCenter::MessageRole).toString().isEmpty());
    QQuickItem *toast = findShown(*window, "toast");
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->isVisible());
    ASSERT_TRUE(quicktest::waitUntilSettled(window));
    writeScreenshot(*window, "07-import-failure-toast");

    // Escape leaves the restore page (it has the keyboard since it opened).
    ASSERT_TRUE(waitUntil([&] { return !isOpened(importSheet); }));
    ASSERT_TRUE(waitUntil([&] { return backups && backups->hasActiveFocus(); }));
    quicktest::settledKey(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !backups || !backups->isVisible(); }));
    EXPECT_TRUE(phone && phone->isVisible());

    // The proxy screen, its form and the network rescue from the login screen; Escape
    // backs out of each.
    const auto openFromLogin = [&](const char *button, const char *view) -> QPointer<QQuickItem> {
        click(*window, findShown(*window, button));
        QPointer<QQuickItem> opened;
        EXPECT_TRUE(waitUntil([&] {
            opened = findShown(*window, view);
            return opened && !stack->property("busy").toBool();
        })) << view;
        return opened;
    };
    const auto escapeFrom = [&](QPointer<QQuickItem> &item) {
        quicktest::settledKey(window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !item || !item->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return !stack->property("busy").toBool(); }));
    };
    QPointer<QQuickItem> proxies = openFromLogin("proxyButton", "proxyView");
    ASSERT_TRUE(proxies);
    writeScreenshotSet(*window, "08-proxy-screen");
    QPointer<QQuickItem> form = openFromLogin("addProxyRow", "proxyEditView");
    ASSERT_TRUE(form);
    writeScreenshotSet(*window, "09-proxy-form");
    // An empty field's placeholder (the port: the server field has the caret) reads in dark mode.
    QQuickItem *port = findShown(*window, "portField");
    ASSERT_TRUE(port);
    ASSERT_TRUE(port->property("text").toString().isEmpty());
    ASSERT_FALSE(port->hasActiveFocus());
    const double contrast = darkPlaceholderContrast(*window, port);
    qInfo("dark placeholder contrast %.2f:1", contrast);
    EXPECT_GE(contrast, 4.5);
    escapeFrom(form);
    if (findShown(*window, "guideRescueButton")) {
        QPointer<QQuickItem> rescue = openFromLogin("guideRescueButton", "networkRescueWizard");
        ASSERT_TRUE(rescue);
        writeScreenshotSet(*window, "10-network-rescue");
        escapeFrom(rescue);
    }
    escapeFrom(proxies);
    QPointer<QQuickItem> countries = openFromLogin("countryButton", "countryPickerTopBar");
    ASSERT_TRUE(countries);
    writeScreenshotSet(*window, "11-country-picker");
    escapeFrom(countries);
    EXPECT_TRUE(phone && phone->isVisible());

    // Without a tray, closing the window quits.
    QSignalSpy quit(window, &MainWindow::quitRequested);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(quit.count(), 1);
    Preferences::setShared(nullptr);
}
