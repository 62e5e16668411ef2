#include "app_delegate.h"
#include "main_window.h"
#include "screenshot.h"

#include "app/launch_screen.h"
#include "auth/api_credentials_config.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/quick_view.h"
#include "support/test_wait.h"

#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every mouse event that reaches the window, so the test can show there were none.
class MouseCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

QQuickItem *shown(QQuickWindow &window, const char *name)
{
    return quicktest::findIn(window.contentItem(), QString::fromLatin1(name), true);
}

void typeText(QQuickWindow &window, const char *text) { quicktest::settledType(&window, text); }

// The item that has the keyboard, by object name (or its nearest named ancestor's).
QString focusName(QQuickWindow &window)
{
    for (QQuickItem *item = window.activeFocusItem(); item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            return item->objectName();
    }
    return {};
}

// Whether the keyboard is on the named item or inside it.
bool focusWithin(QQuickWindow &window, const char *name)
{
    for (QQuickItem *item = window.activeFocusItem(); item; item = item->parentItem()) {
        if (item->objectName() == QLatin1StringView(name))
            return true;
    }
    return false;
}

} // namespace

// A first launch taken from the terms to the code step with the keyboard alone: Enter
// accepts the terms, the credentials are typed and saved with Enter, the phone number is
// typed and Enter asks for the code.
TEST(HostKeyboard, FirstLaunchToTheCodeStepWithoutTheMouse)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    auto prefs = std::make_shared<MemoryPreferences>();
    Preferences::setShared(prefs);
    fakeTd().respond(
        "setAuthenticationPhoneNumber", [](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
            const QJsonObject codeInfo{{"@type", "authenticationCodeInfo"},
                                       {"phone_number", "+15550100"},
                                       {"type", QJsonObject{{"@type", "authenticationCodeTypeSms"}, {"length", 5}}},
                                       {"timeout", 60}};
            fakeTd().push(clientId,
                          QJsonObject{{"@type", "updateAuthorizationState"},
                                      {"authorization_state",
                                       QJsonObject{{"@type", "authorizationStateWaitCode"}, {"code_info", codeInfo}}}});
            return QJsonObject{{"@type", "ok"}};
        });

    AppDelegate delegate;
    delegate.launch();
    MainWindow *window = delegate.mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return window->rootObject() != nullptr; }));
    MouseCounter mouse;
    window->installEventFilter(&mouse);
    ASSERT_TRUE(waitUntil([] { return !LaunchScreen::shared().isHeld(); }));
    // The sheet is made when it first shows, after the splash's frame.
    QObject *sheet = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (sheet = window->rootObject()->findChild<QObject *>("termsSheet")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
    ASSERT_TRUE(waitUntil([&] { return focusName(*window) == "acceptButton"; })) << focusName(*window).toStdString();

    quicktest::settledKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return prefs->getBool("vesk.terms.accepted.v2") == std::optional<bool>(true); }));

    // No credentials yet: the login screen's notice has the keyboard and Enter opens the page.
    ASSERT_TRUE(waitUntil([&] { return focusName(*window) == "configureApiButton"; }))
        << focusName(*window).toStdString();
    quicktest::settledKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusName(*window) == "customApiRow"; })) << focusName(*window).toStdString();
    quicktest::settledKey(window, Qt::Key_Space);
    quicktest::settledKey(window, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return focusName(*window) == "apiIdField"; })) << focusName(*window).toStdString();
    typeText(*window, "12345");
    quicktest::settledKey(window, Qt::Key_Tab);
    typeText(*window, "0123456789abcdef0123456789abcdef");
    quicktest::settledKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ApiCredentialsConfig::fromPrefs(*prefs).isUsable(); }));

    // Sign-in starts; the phone field takes the keyboard when the step appears.
    ASSERT_TRUE(waitUntil([&] { return shown(*window, "phoneField") && focusName(*window) == "phoneField"; }))
        << focusName(*window).toStdString();
    typeText(*window, "15550100");
    quicktest::settledKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return !fakeTd().requestsOf("setAuthenticationPhoneNumber").isEmpty(); }));
    const QString number
        = fakeTd().requestsOf("setAuthenticationPhoneNumber").constFirst().request.value("phone_number").toString();
    EXPECT_EQ(QString(number).remove(QRegularExpression(QStringLiteral("[^0-9]"))), "15550100") << number.toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(*window, "codeField") && focusWithin(*window, "codeField"); }))
        << focusName(*window).toStdString();
    EXPECT_EQ(mouse.count, 0);
    writeScreenshotSet(*window, "12-code-step");

    // The password step, for its pictures.
    const int client = fakeTd().requestsOf("setAuthenticationPhoneNumber").constFirst().clientId;
    fakeTd().push(client,
                  QJsonObject{{"@type", "updateAuthorizationState"},
                              {"authorization_state",
                               QJsonObject{{"@type", "authorizationStateWaitPassword"},
                                           {"password_hint", "pet"},
                                           {"has_recovery_email_address", true}}}});
    ASSERT_TRUE(waitUntil([&] { return shown(*window, "passwordField") != nullptr; }));
    writeScreenshotSet(*window, "13-password-step");
    Preferences::setShared(nullptr);
}
