/*
 * Runs the real QML login view with simulated mouse and key events, and checks both ends: what the
 * named items show and what reaches the fake TDLib. Items are found by objectName and polled for,
 * because a step's controls appear some time after the state behind them changes. The reply to a
 * request is scripted before the click or key that sends it. The model's clock is manual, so the
 * countdown text stays fixed while real time passes.
 */
#include "auth_test_fixture.h"
#include "support/fake_clock.h"

#include "auth/account_backup_service.h"
#include "auth/account_store.h"
#include "auth/login_view_model.h"
#include "settings/proxy_auto_switch.h"
#include "settings/proxy_view_model.h"
#include "support/quick_settle.h"
#include "theme/theme_controller.h"

#include <QJSValue>
#include <QSignalSpy>
#include <functional>

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

// The login screen offscreen over the scripted TDLib: each step is walked through its
// controls, and each is written as a screenshot under the test output.
class LoginViewQmlTest : public AuthTest {
protected:
    // The appearance is stored before the theme controller is built from the preferences, so the
    // screenshots are meant to come out light on every machine. The model is complete and started
    // before the view that shows it is loaded.
    void SetUp() override
    {
        AuthTest::SetUp();
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        startedAuth();
        store = std::make_unique<AccountStore>(prefs, client.get());
        backup = std::make_unique<AccountBackupService>(client.get(), prefs);
        model = std::make_unique<LoginViewModel>();
        model->setClient(client.get());
        model->setBackupService(backup.get());
        model->setPreferences(prefs);
        model->setClock(&clock);
        model->setAuth(auth.get());
        model->setAccountStore(store.get());
        model->start();

        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Makes the root item follow the window's size, which the small-window test depends on.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Has to come before setSource(), which creates the root object and applies these
        // properties. The variant holds a plain pointer; the fixture keeps ownership.
        view->setInitialProperties({{"model", QVariant::fromValue(model.get())}});
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Auth/LoginView.qml")));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // loaded view. The message carries the first QML error.
        ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
        view->resize(480, 760);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The view goes first because its QML uses the model. The model goes next, before the base
    // fixture is torn down, because it was given pointers to the client and auth that come from
    // there.
    void TearDown() override
    {
        view.reset();
        model.reset();
        AuthTest::TearDown();
    }

    QQuickItem *find(const char *name) const { return findIn(view->rootObject(), QString::fromLatin1(name)); }
    // Searches depth first through the visual children and returns the first match, so a name used
    // twice gives the earlier item. A null start returns null, which covers a view without a root.
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }
    // An item shown on screen now.
    QQuickItem *shown(const char *name)
    {
        QQuickItem *item = nullptr;
        // The item is looked up again on each try, since it may not exist yet or may have been
        // replaced. After a timeout the failure is reported, and the result may be null or a
        // hidden item.
        waitUntil(
            [&] {
                item = find(name);
                return item && item->isVisible() && item->width() > 0;
            },
            3000);
        EXPECT_TRUE(item && item->isVisible()) << name;
        return item;
    }

    // The click goes to the item's centre, converted to window coordinates. On null the ASSERT
    // leaves only this helper, and the calling test goes on.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
    }
    // Clicks into a field and types the text.
    void type(const char *field, const QString &text)
    {
        QQuickItem *item = shown(field);
        click(item);
        keys(text);
    }
    // The keys go to whatever has focus in the window. toLatin1() turns a character outside
    // Latin-1 into 0, so pass plain text only.
    void keys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(view.get(), c.toLatin1());
    }
    // Does not wait, and gives an empty string for a missing item. Call it after the step is known
    // to have arrived.
    QString textOf(const char *name) { return find(name) ? find(name)->property("text").toString() : QString(); }

    // Waits until the view has settled so that no transition is caught halfway. The picture is not
    // compared with anything; the test checks that it could be saved.
    void shot(const QString &name)
    {
        EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
        const QImage image = view->grabWindow();
        const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/auth");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + QStringLiteral("/login-") + name + QStringLiteral(".png"))) << name.toStdString();
    }

    FakeClock clock{FakeClock::Mode::Manual, FakeClock::Shared::No};
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<AccountBackupService> backup;
    std::unique_ptr<LoginViewModel> model;
    std::unique_ptr<QQuickView> view;
};

TEST_F(LoginViewQmlTest, PhoneCodeAndPasswordToReady)
{
    shown("phoneField");
    shot("phone-empty");
    // A short number keeps "Get code" disabled.
    type("phoneField", "447946");
    // The field and the model have to agree after each round of typing, because the model regroups
    // the digits and the field takes its text back.
    EXPECT_EQ(textOf("phoneField"), model->phoneText());
    EXPECT_FALSE(model->canRequestCode());
    click(shown("getCodeButton"));
    EXPECT_EQ(fake.requestsOf("setAuthenticationPhoneNumber").size(), 0);

    // No new click into the field: it keeps the focus through the click on the button, and the
    // digits are appended, making 4479460958.
    keys("0958");
    EXPECT_EQ(model->phoneText(), "+44 7946 0958");
    EXPECT_EQ(textOf("phoneField"), "+44 7946 0958");
    shot("phone");

    QJsonObject info{{"@type", "authenticationCodeInfo"},
                     {"phone_number", "+44 7946 0958"},
                     {"type", QJsonObject{{"@type", "authenticationCodeTypeSms"}, {"length", 5}}}};
    leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode", {{"code_info", info}}));
    click(shown("getCodeButton"));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    EXPECT_EQ(fake.requestsOf("setAuthenticationPhoneNumber").at(0).request.value("phone_number"), "+4479460958");
    EXPECT_EQ(textOf("codePrompt"), "Enter the SMS code sent to +44 7946 0958.");
    // However long the step took to appear, the manual clock has not moved, so the label still
    // shows the full 60 seconds.
    EXPECT_EQ(textOf("resendButton"), "Resend code (60s)");
    shot("code");

    // A wrong code: the step stays and shows why.
    fake.answer("checkAuthenticationCode", error(400, "PHONE_CODE_INVALID"));
    type("codeField", "00000");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(shown("errorText")->property("text").toString(), "Incorrect verification code");
    shot("code-wrong");

    leadsTo("checkAuthenticationCode", state("authorizationStateWaitPassword", {{"password_hint", "pet"}}));
    // The rejected code stays in the field, so its five digits are deleted one by one. The new
    // reply is already scripted, because the fifth digit typed next sends the code at once.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(view.get(), Qt::Key_Backspace);
    keys("12345");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPassword));
    EXPECT_EQ(fake.requestsOf("checkAuthenticationCode").last().request.value("code"), "12345");

    // An empty password cannot be sent.
    shown("passwordField");
    EXPECT_FALSE(model->canSubmitPassword());
    // The button is clicked although it should do nothing; the count shows that no empty password
    // goes out.
    click(shown("verifyButton"));
    EXPECT_EQ(fake.requestsOf("checkAuthenticationPassword").size(), 0);
    type("passwordField", " s3cret");
    EXPECT_EQ(model->passwordText(), " s3cret");
    shot("password");
    leadsTo("checkAuthenticationPassword", state("authorizationStateReady"));
    click(shown("verifyButton"));
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    EXPECT_EQ(fake.requestsOf("checkAuthenticationPassword").at(0).request.value("password"), " s3cret");
}

// This code state carries no code info, so the length is unknown and five digits count as
// complete: "11111" is sent without a button press.
TEST_F(LoginViewQmlTest, RegistrationOfANewAccount)
{
    leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode"));
    leadsTo("checkAuthenticationCode", state("authorizationStateWaitRegistration"));
    type("phoneField", "15550100123");
    click(shown("getCodeButton"));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    type("codeField", "11111");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitRegistration));
    shown("firstNameField");
    EXPECT_FALSE(model->canRegister());
    type("firstNameField", "Ann");
    shot("registration");
    leadsTo("registerUser", state("authorizationStateReady"));
    click(shown("registerButton"));
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    EXPECT_EQ(fake.requestsOf("registerUser").at(0).request.value("first_name"), "Ann");
    // Compared as a JSON value, so the field has to be present as an empty string although the
    // last name was never touched.
    EXPECT_EQ(fake.requestsOf("registerUser").at(0).request.value("last_name"), "");
}

TEST_F(LoginViewQmlTest, QrLoginShowsTheCodeAndGoesBackToPhoneEntry)
{
    leadsTo("requestQrCodeAuthentication",
            state("authorizationStateWaitOtherDeviceConfirmation", {{"link", "tg://login?token=AQIDBAUGBwgJ"}}));
    click(shown("qrLoginButton"));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitQrCode));
    QQuickItem *code = shown("qrCode");
    // The smallest QR code has 21 modules on a side, so more than 20 means that a code was really
    // built from the link.
    EXPECT_GT(code->property("modules").toInt(), 20);
    EXPECT_TRUE(shown("backButton"));
    shot("qr");

    // Unlike re-entry from the code step, leaving the QR step brings the auth state itself back to
    // waiting for a phone number.
    click(shown("reenterPhoneButton"));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
    shown("phoneField");
}

TEST_F(LoginViewQmlTest, FlagOpensTheCountryPicker)
{
    type("phoneField", "442079460958");
    click(shown("countryButton"));
    QQuickItem *picker = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            picker = view->rootObject()->findChild<QQuickItem *>("countryPickerView");
            return picker || view->rootObject()->findChild<QObject *>("countryPickerView");
        },
        3000));
    // A Qt Quick popup is a QObject but not an item, so it is fetched as a plain QObject and read
    // through its properties. The walk in findIn() could not meet it.
    QObject *popup = view->rootObject()->findChild<QObject *>("countryPickerView");
    ASSERT_TRUE(popup);
    // The popup may exist before it opens, so finding it is not enough.
    EXPECT_TRUE(waitUntil([&] { return popup->property("visible").toBool(); }, 3000));
    shot("country-picker");

    // Picking a row reaches the model: the number takes the country's code.
    keys(QStringLiteral("Germany"));
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    QQuickItem *row = nullptr;
    // A std::function, because the lambda has to call itself. It matches the visible "+49" text; a
    // click at the centre of that text lands on its row.
    std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
        if (item->isVisible() && item->property("text").toString() == u"+49")
            row = item;
        for (QQuickItem *child : item->childItems())
            look(child);
    };
    // The list needs time to react to the typed name, so the tree is searched again until the row
    // turns up.
    ASSERT_TRUE(waitUntil(
        [&] {
            look(content);
            return row != nullptr;
        },
        3000));
    click(row);
    EXPECT_TRUE(waitUntil([&] { return model->phoneText().startsWith(u"+49"); }, 3000))
        << qPrintable(model->phoneText());
    EXPECT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }, 3000));
}

TEST_F(LoginViewQmlTest, ProxyButtonOpensTheProxyScreenInSignInMode)
{
    QObject *root = view->rootObject();
    const QMetaObject *meta = root->metaObject();
    // The signal is declared in QML, so there is no C++ member pointer for it. It is found by its
    // signature, in which untyped QML parameters are QVariant.
    const int index = meta->indexOfSignal("pageRequested(QVariant,QVariant,QVariant)");
    ASSERT_GE(index, 0);
    QSignalSpy requested(root, meta->method(index));
    click(shown("proxyButton"));
    ASSERT_TRUE(waitUntil([&] { return requested.count() == 1; }));
    // takeFirst() also empties the spy, so the wait for a count of 1 at the end can be met only by
    // a second request.
    const QList<QVariant> args = requested.takeFirst();
    // The page comes as a component (a bare name would be looked up beside the content view).
    auto *pageComponent = qobject_cast<QQmlComponent *>(args.at(0).value<QObject *>());
    ASSERT_TRUE(pageComponent) << args.at(0).typeName();
    // A JavaScript object arrives wrapped in a QJSValue and has to be converted before it can be
    // read as a map.
    const QVariantMap properties = args.at(1).value<QJSValue>().toVariant().toMap();
    EXPECT_EQ(properties, (QVariantMap{{"loginMode", true}, {"guideFromLogin", false}, {"showBack", true}}));

    // The page takes those properties.
    prefs->setStringList("vesk.proxy.catalog.sources", {});
    ProxyAutoSwitch autoSwitch(client.get(), prefs);
    ProxyViewModel proxyModel;
    proxyModel.setClient(client.get());
    proxyModel.setPreferences(prefs);
    proxyModel.setAutoSwitcher(&autoSwitch);
    // The model lives on the stack, so the QML engine must not take ownership and delete it. The
    // page is declared later and is therefore destroyed first.
    QQmlEngine::setObjectOwnership(&proxyModel, QQmlEngine::CppOwnership);
    ASSERT_TRUE(pageComponent->isReady()) << pageComponent->errorString().toStdString();
    QVariantMap initial = properties;
    initial.insert("model", QVariant::fromValue(&proxyModel));
    std::unique_ptr<QObject> page(pageComponent->createWithInitialProperties(initial));
    ASSERT_TRUE(page) << pageComponent->errorString().toStdString();
    EXPECT_EQ(page->objectName(), "proxyView");
    EXPECT_TRUE(page->property("loginMode").toBool());
    EXPECT_TRUE(page->property("showBack").toBool());
    EXPECT_FALSE(page->property("guideFromLogin").toBool());
    // The page passes its mode on to the model; setting the property on the page alone would not
    // be enough.
    EXPECT_TRUE(proxyModel.loginMode());
    EXPECT_GE(page->metaObject()->indexOfSignal("finished(QVariant)"), 0);
    ASSERT_TRUE(waitUntil([&] { return !proxyModel.loading() && !proxyModel.catalogLoading(); }));

    // Closing the page lets the login screen open it again.
    QJSValue onClosed = args.at(2).value<QJSValue>();
    ASSERT_TRUE(onClosed.isCallable());
    onClosed.call({QJSValue()});
    click(shown("proxyButton"));
    EXPECT_TRUE(waitUntil([&] { return requested.count() == 1; }));
}

// No mouse: each step has its first field focused when it appears, and Enter submits.
TEST_F(LoginViewQmlTest, KeyboardAloneGoesFromPhoneNumberToPassword)
{
    QQuickItem *phone = shown("phoneField");
    ASSERT_TRUE(waitUntil([&] { return phone->hasActiveFocus(); }, 3000));
    // Six digits are too few, so Return must send nothing. The five digits typed later join them
    // to make 15550100123.
    keys("155501");
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(fake.requestsOf("setAuthenticationPhoneNumber").size(), 0) << "too short";
    leadsTo("setAuthenticationPhoneNumber", state("authorizationStateWaitCode"));
    keys("00123");
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    EXPECT_EQ(fake.requestsOf("setAuthenticationPhoneNumber").at(0).request.value("phone_number"), "+15550100123");

    QQuickItem *code = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The focus sits on the inner text input and not on the "codeField" item that the
            // mouse tests click.
            code = find("codeTextInput");
            return code && code->hasActiveFocus();
        },
        3000));
    leadsTo("checkAuthenticationCode", state("authorizationStateWaitPassword"));
    // The fifth digit submits the code, so this step needs no Enter.
    keys("12345");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPassword));

    QQuickItem *password = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            password = find("inputFieldText");
            return password && password->hasActiveFocus();
        },
        3000));
    keys("pw");
    leadsTo("checkAuthenticationPassword", state("authorizationStateReady"));
    // Key_Enter is the keypad's key and Key_Return the main one; the phone step used Return, so
    // both are covered.
    QTest::keyClick(view.get(), Qt::Key_Enter);
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    EXPECT_EQ(fake.requestsOf("checkAuthenticationPassword").at(0).request.value("password"), "pw");
}

// Offline TDLib does not answer a QR request: the QR step shows its waiting state at once,
// Escape returns to phone entry, and the screen says that TDLib is still connecting.
TEST_F(LoginViewQmlTest, QrStepWaitsWhileTdlibDoesNotAnswerAndConnectionStateShows)
{
    fake.push(client->activeClientId(),
              QJsonObject{{"@type", "updateConnectionState"},
                          {"state", QJsonObject{{"@type", "connectionStateConnecting"}}}});
    QQuickItem *connection = shown("connectionState");
    ASSERT_TRUE(connection);
    EXPECT_EQ(model->connectionText(), "Connecting…");

    fake.neverAnswer("requestQrCodeAuthentication");
    click(shown("qrLoginButton"));
    // Waits on the model, because without an answer the auth state never reaches the QR step. The
    // model shows the step as soon as the request is made.
    ASSERT_TRUE(waitUntil([&] { return model->step() == LoginViewModel::QrStep; }, 3000));
    EXPECT_TRUE(shown("qrWaiting"));
    EXPECT_TRUE(shown("backButton"));
    EXPECT_FALSE(model->qrActionShown());
    shot("qr-waiting-offline");

    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return model->step() == LoginViewModel::PhoneStep; }, 3000));
    shown("phoneField");

    fake.push(
        client->activeClientId(),
        QJsonObject{{"@type", "updateConnectionState"}, {"state", QJsonObject{{"@type", "connectionStateReady"}}}});
    ASSERT_TRUE(waitUntil([&] { return model->connectionText().isEmpty(); }, 3000));
    // The pointer from the start of the test is used again: the item is hidden when the connection
    // is ready, not destroyed.
    EXPECT_FALSE(connection->isVisible());
}

// At the smallest window the QR step keeps its refresh button and the way back above the
// window's bottom edge.
TEST_F(LoginViewQmlTest, QrStepFitsASmallWindow)
{
    view->resize(800, 600);
    fake.neverAnswer("requestQrCodeAuthentication");
    click(shown("qrLoginButton"));
    ASSERT_TRUE(waitUntil([&] { return model->step() == LoginViewModel::QrStep; }, 3000));
    QQuickItem *refresh = shown("refreshQrButton");
    ASSERT_TRUE(refresh);
    // A visible item may not be laid out yet, so its height is awaited before positions are
    // measured.
    ASSERT_TRUE(waitUntil([&] { return refresh->height() > 0 && refresh->window(); }, 3000));
    shot("qr-small-window");
    for (const char *name : {"refreshQrButton", "reenterPhoneButton"}) {
        QQuickItem *item = shown(name);
        ASSERT_TRUE(item);
        // Scene coordinates start at the window's top left, so the bottom of the mapped rectangle
        // can be compared directly with the view's height, whatever the item's parents are.
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_LE(rect.bottom(), view->height()) << name << " lies under the bottom edge";
    }
}
