/*
 * Drives the session backup, session import, API credentials and QR scanner pages with simulated
 * mouse and key input, and checks the items on screen together with the view model behind them. A
 * page test hands its view model to keep(), shows it with page() and, where the model loads
 * something, waits for that to end before it looks at items. The keychain is the in-memory one
 * from the fixture, and the session restorer is a lambda that records what it gets. Dialogs and
 * sheets appear some time after the click, so tests poll popupItem() for them.
 */
#include "backup_ui_fixture.h"

#include "auth/account_backup_service.h"
#include "auth/account_backup_view_model.h"
#include "auth/api_credentials_view_model.h"
#include "auth/qr_login_scanner_view_model.h"
#include "auth/session_import_sheet_state.h"
#include "components/view_fixture.h"
#include "support/quick_settle.h"
#include "support/test_wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QSignalSpy>

namespace {

class BackupViewsTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        keychain.install();
        // Answers 2 without waiting on anything, so an import finishes without a sign-in and the
        // tests can read the string it was given from restored.
        service.setSessionRestorer([this](QString session) -> QCoro::Task<int> {
            restored << session;
            co_return 2;
        });
    }
    void TearDown() override
    {
        // The pages go before their models.
        ViewTest::TearDown();
        models.clear();
        // The registry is shared by the whole process; what this test put there would otherwise
        // still be found by the next one.
        ChannelRegistry::shared().clear();
    }

    // Takes the model over and hands back its concrete pointer. The pointer stays good until
    // TearDown(), because a growing vector moves the unique_ptrs and not the objects they own.
    template <typename T> T *keep(std::unique_ptr<T> model)
    {
        T *raw = model.get();
        models.push_back(std::move(model));
        return raw;
    }

    // Shows the page's QML over a toast overlay with the object as "testModel".
    QQuickItem *page(const QString &element, QObject *model, QSize size = {420, 720})
    {
        // Set before the QML is loaded, because the page's model binding looks up testModel as
        // soon as it is evaluated.
        view->engine()->rootContext()->setContextProperty(QStringLiteral("testModel"), model);
        return show(QStringLiteral("import Vesk.Auth\nItem {\n %1 { anchors.fill: parent; model: testModel }\n"
                                   " ToastHost {}\n}\n")
                        .arg(element),
                    size);
    }

    // Writes the window to <output>/auth/<name>.png.
    void snap(const QString &name)
    {
        EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
        const QImage image = view->grabWindow();
        const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/auth");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
    }

    // Sends one key click per character to the window, which passes it to the focused item, so a
    // field has to be clicked first.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(view.get(), c.toLatin1());
    }

    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
    }

    // Finds an item by name inside a popup found by name. Either one missing gives null, which
    // lets a test poll until the dialog is up or check that the sheet is still there.
    QQuickItem *popupItem(const char *popup, const char *name) const
    {
        QObject *p = view->contentItem()->findChild<QObject *>(QString::fromLatin1(popup));
        return p ? p->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }

    // Makes the page's model in one of its two forms: true is the settings form with the
    // management rows, which stays open after a restore; false is the login form, which closes
    // after a restore and has setReturnsTrueOnBack() switched on.
    std::unique_ptr<AccountBackupViewModel> backupModel(bool settings)
    {
        auto m = std::make_unique<AccountBackupViewModel>();
        m->setService(&service);
        m->setShowManagement(settings);
        m->setCloseAfterRestore(!settings);
        m->setReturnsTrueOnBack(!settings);
        return m;
    }

    // Emptied in TearDown() and not left to the destructors: members go in reverse order, so
    // service would be destroyed before the models that hold a pointer to it.
    std::vector<std::unique_ptr<QObject>> models;
    FakeKeychain keychain;
    AccountBackupService service{nullptr, prefs};
    QStringList restored;
};

} // namespace

TEST_F(BackupViewsTest, BackupPageFromTheSettingsListsSessionsAndDeletesThroughTheDialog)
{
    keychain.items = {{"7", FakeKeychain::record("7", "2025-03-01T08:15:30.000Z", "Ann Lee", 7)},
                      {"9", FakeKeychain::record("9", "2025-03-02T09:00:00.000Z", "", 0)}};
    auto *m = keep(backupModel(true));
    ASSERT_TRUE(page("AccountBackupView", m));
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    EXPECT_TRUE(find("backupSwitch")->isVisible());
    EXPECT_TRUE(find("copySessionRow")->isVisible());
    EXPECT_TRUE(find("backupRows")->isVisible());
    EXPECT_FALSE(find("emptyCard")->isVisible());
    // Record 9 was made with an empty name and user id 0, which leaves both out of its JSON, so
    // the row falls back to the record's id.
    EXPECT_EQ(find("backupName")->property("text").toString(), "9");
    theme->setMode(AppearanceMode::Light);
    snap("account-backup-settings-light");
    theme->setMode(AppearanceMode::Dark);
    snap("account-backup-settings-dark");
    theme->setMode(AppearanceMode::Light);

    click(find("deleteButton"));
    ASSERT_TRUE(waitUntil([&] { return popupItem("confirmDialog", "confirmButton") != nullptr; }));
    snap("account-backup-delete-dialog");
    click(popupItem("confirmDialog", "confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return m->backups().size() == 1; }));
    EXPECT_EQ(keychain.items.size(), 1);
}

TEST_F(BackupViewsTest, BackupPageFromLoginImportsThroughTheSheetAndClosesWithoutAValue)
{
    auto *m = keep(backupModel(false));
    ASSERT_TRUE(page("AccountBackupView", m));
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    EXPECT_FALSE(find("backupSwitch")->isVisible());
    EXPECT_FALSE(find("copySessionRow")->isVisible());
    EXPECT_TRUE(find("loadSessionRow")->isVisible());
    EXPECT_TRUE(find("emptyCard")->isVisible());
    snap("account-backup-login-empty");

    QSignalSpy closed(m, &AccountBackupViewModel::closeRequested);
    click(find("loadSessionRow"));
    ASSERT_TRUE(waitUntil([&] { return popupItem("sessionImportSheet", "sessionField") != nullptr; }));
    // The sheet must have stopped moving, since click() aims at where the button is at that
    // moment.
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    QQuickItem *field = popupItem("sessionImportSheet", "sessionField");
    const int hints = field->property("inputMethodHints").toInt();
    EXPECT_TRUE(hints & Qt::ImhSensitiveData);
    EXPECT_TRUE(hints & Qt::ImhNoPredictiveText);

    // A blank submit keeps the sheet open; paste of an empty clipboard changes nothing.
    QGuiApplication::clipboard()->clear();
    click(popupItem("sessionImportSheet", "pasteButton"));
    click(popupItem("sessionImportSheet", "confirmButton"));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    ASSERT_TRUE(popupItem("sessionImportSheet", "sessionField"));
    EXPECT_TRUE(restored.isEmpty());

    QGuiApplication::clipboard()->setText("  c2Vzc2lvbi1wYXN0ZWQ  ");
    click(popupItem("sessionImportSheet", "pasteButton"));
    // Two spaces on either side went in and the field holds the bare string, so the trimming
    // happens at the paste, before the submit.
    EXPECT_EQ(field->property("text").toString(), "c2Vzc2lvbi1wYXN0ZWQ");
    snap("session-import-sheet");
    click(popupItem("sessionImportSheet", "confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return popupItem("confirmDialog", "cancelButton") != nullptr; }));
    // Exactly one entry: the blank submit further up added nothing, and the pasted string arrived
    // unchanged.
    EXPECT_EQ(restored, QStringList{"c2Vzc2lvbi1wYXN0ZWQ"});
    snap("account-backup-fresh-session-dialog");
    click(popupItem("confirmDialog", "cancelButton"));
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    // Cancelling this dialog still closes the page, but with an invalid QVariant, so the caller
    // gets no result.
    EXPECT_FALSE(closed[0][0].isValid());
}

// Without a keyring that answers, the page says so in place of the empty list.
TEST_F(BackupViewsTest, BackupPageSaysSoWithoutAKeyring)
{
    keychain.supported = false;
    auto *m = keep(backupModel(true));
    ASSERT_TRUE(page("AccountBackupView", m));
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    EXPECT_TRUE(m->keyringMissing());
    QQuickItem *empty = find("emptyCard");
    ASSERT_TRUE(empty && empty->isVisible());
    QStringList texts;
    for (QQuickItem *child : empty->findChildren<QQuickItem *>())
        texts << child->property("text").toString();
    EXPECT_TRUE(texts.contains("No system keyring answers here, so sessions cannot be backed up."))
        << texts.join('|').toStdString();
}

TEST_F(BackupViewsTest, TheSheetStateAnswersOnce)
{
    SessionImportSheetState state;
    QSignalSpy finished(&state, &SessionImportSheetState::finished);
    state.setText("   ");
    state.submit();
    EXPECT_TRUE(finished.isEmpty());
    state.setText("  abc ");
    state.submit();
    // The submit has already answered, so this dismiss must not emit a second time.
    state.dismiss();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].value<std::optional<QString>>(), std::optional<QString>("abc"));
}

TEST_F(BackupViewsTest, ApiCredentialsPageFiltersTheIdAndSaves)
{
    auto *m = keep(std::make_unique<ApiCredentialsViewModel>());
    m->setPreferences(prefs);
    ASSERT_TRUE(page("ApiCredentialsView", m, {420, 560}));
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    EXPECT_TRUE(find("credentialsList")->isVisible());
    EXPECT_FALSE(find("loadingIndicator")->isVisible());
    EXPECT_FALSE(find("apiIdField")->isEnabled()) << "fields follow the switch";
    snap("api-credentials-off");

    click(find("customApiSwitch"));
    ASSERT_TRUE(m->enabled());
    // Switched on with both fields empty, the button is dimmed to 0.4; it goes to 1.0 once id and
    // hash are filled.
    EXPECT_DOUBLE_EQ(find("saveButton")->opacity(), 0.4);
    click(find("apiIdField"));
    type("12a3");
    EXPECT_EQ(find("apiIdField")->property("text").toString(), "123");
    click(find("apiHashField"));
    type("0123abcd");
    EXPECT_EQ(m->apiHashText(), "0123abcd");
    EXPECT_DOUBLE_EQ(find("saveButton")->opacity(), 1.0);
    snap("api-credentials-filled");

    QSignalSpy closed(m, &ApiCredentialsViewModel::closeRequested);
    click(find("saveButton"));
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    EXPECT_EQ(prefs->getString("vesk.api_credentials.api_id"), "123");
}

TEST_F(BackupViewsTest, ScannerPageShowsTheCameraFailureAndAsksBeforeApproving)
{
    auto *m = keep(std::make_unique<QrLoginScannerViewModel>());
    // Swapped before the page is shown, so that the page starts with the factory that yields no
    // camera.
    withoutCamera(*m->scanner());
    ASSERT_TRUE(page("QrLoginScannerView", m, {420, 720}));
    EXPECT_TRUE(find("cameraFailed")->isVisible());
    EXPECT_FALSE(find("torchButton")->property("tappable").toBool());
    snap("qr-login-scanner");
    EXPECT_DOUBLE_EQ(find("scannerFrame")->width(), 420 * 0.68);

    // Feeds a scanned login link straight into the model, as there is no camera to read one.
    m->handleCapture({ScannedBarcode{QStringLiteral("tg://login?token=abc"), std::nullopt}});
    ASSERT_TRUE(waitUntil([&] { return popupItem("confirmDialog", "cancelButton") != nullptr; }));
    EXPECT_TRUE(m->busy());
    EXPECT_FALSE(find("cameraSwitchButton")->property("tappable").toBool());
    snap("qr-login-scanner-confirm");
    click(popupItem("confirmDialog", "cancelButton"));
    ASSERT_TRUE(waitUntil([&] { return !m->busy(); }));

    QSignalSpy closed(m, &QrLoginScannerViewModel::closeRequested);
    click(find("closeButton"));
    ASSERT_EQ(closed.size(), 1);
    // Nothing was approved, so the page closes with false, a valid value unlike the backup page's
    // empty one.
    EXPECT_EQ(closed[0][0], QVariant(false));
}
