/*
 * Drives the backup screen's view model through a real backup service, with a fake keychain below
 * it and scripted prompts above it. Each test fills the keychain, sets a restorer if it needs one,
 * and then calls model(), which wires everything together and waits for the first load. Actions
 * run asynchronously, so tests wait for a question, a toast or the busy flag before checking
 * results. The same view model serves the settings page and the login page, and model() picks
 * between the two.
 */
#include "auth_test_fixture.h"
#include "backup_ui_fixture.h"

#include "auth/account_backup_service.h"
#include "auth/account_backup_view_model.h"
#include "auth/account_store.h"
#include "auth/secret_clipboard.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

namespace {

QJsonObject me(qint64 id)
{
    return {{"@type", "user"}, {"id", id}, {"first_name", "Ann"}, {"phone_number", "15550100"}};
}

} // namespace

// Holds the service, the view model and a model tester. They are declared so that destruction runs
// the other way round: tester, view model, service.
class BackupViewModelTest : public AuthTest {
protected:
    void SetUp() override
    {
        AuthTest::SetUp();
        keychain.install();
        useService(nullptr);
    }
    void TearDown() override
    {
        // The tester watches the list model owned by the view model, so it goes first.
        tester.reset();
        vm.reset();
        ChannelRegistry::shared().clear();
        AuthTest::TearDown();
    }

    // Call this before restorer() and model(): a new service has no restorer, and the view model
    // is handed a plain pointer to the service that exists when model() runs.
    void useService(TdClient *td)
    {
        service = std::make_unique<AccountBackupService>(td, prefs);
        service->setSessionExporter([this](int, qint64) -> QCoro::Task<QString> { co_return QString(exported); });
    }

    // Builds a fresh view model, which ends the life of the one returned earlier. True gives the
    // settings page; false gives the login page, which lists restorable backups only, closes after
    // a restore and returns true on back.
    AccountBackupViewModel &model(bool settings = true)
    {
        tester.reset();
        vm = std::make_unique<AccountBackupViewModel>();
        // Fatal mode stops the test on the first inconsistent row signal from the list, so each
        // test using model() also checks the model's insert, remove and reset notifications.
        tester = std::make_unique<QAbstractItemModelTester>(vm->backupModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        vm->setService(service.get());
        vm->setPrompts(&prompts);
        vm->setShowManagement(settings);
        vm->setCloseAfterRestore(!settings);
        vm->setReturnsTrueOnBack(!settings);
        vm->setRestorableOnly(!settings);
        vm->load();
        // Loading is asynchronous, and returning earlier would let a test act on an empty list.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading(); }));
        return *vm;
    }

    // This is also true when an action has not started yet, so tests whose action may begin late
    // wait for a question or another sign of it first.
    bool idle()
    {
        return waitUntil([&] { return !vm->busy(); });
    }

    void restorer(std::function<QCoro::Task<int>(QString)> f) { service->setSessionRestorer(std::move(f)); }

    FakeKeychain keychain;
    FakePrompts prompts;
    std::unique_ptr<AccountBackupService> service;
    std::unique_ptr<AccountBackupViewModel> vm;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QString exported = QStringLiteral("c2Vzc2lvbi1zZWNyZXQ");
};

TEST_F(BackupViewModelTest, FormatsSizes)
{
    // The unit is chosen before rounding: 1048575 bytes is still below one MB, so it shows as
    // "1024 KB". Below ten units there is one decimal, judged on the exact value: 10239 bytes is
    // 9.999 KB and prints "10.0 KB", while 10240 prints "10 KB".
    const QList<QPair<qint64, QString>> cases{
        {0, "0 B"},       {1023, "1023 B"},     {1024, "1.0 KB"},    {10239, "10.0 KB"},
        {10240, "10 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {10485760, "10 MB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(AccountBackupViewModel::formatBytes(bytes), text) << bytes;
}

TEST_F(BackupViewModelTest, ClassifiesInvalidSessionErrors)
{
    struct Case {
        std::function<void()> raise;
        bool invalid;
    };
    // A restore exception counts whatever its text, and the match on "revoked" ignores case. A
    // malformed string and a server error such as 500 do not count, since they say nothing about
    // whether the session is still valid.
    const Case cases[] = {
        {[] { throw TdSessionRestoreException("anything"); }, true},
        {[] { throw StateError("The session has been REVOKED"); }, true},
        {[] { throw TdError(401, "Not authorized"); }, true},
        {[] { throw StateError("stuck in authorizationStateWaitPhoneNumber"); }, true},
        {[] { throw StateError("Request aborted"); }, true},
        {[] { throw FormatError("Session string is too short"); }, false},
        {[] { throw TdError(500, "Internal"); }, false},
    };
    for (const Case &c : cases) {
        try {
            // Throwing and catching by reference keeps the concrete exception type, which the
            // classifier needs. A stored std::exception copy would lose it.
            c.raise();
        } catch (const std::exception &e) {
            EXPECT_EQ(AccountBackupViewModel::isInvalidSessionError(e), c.invalid) << e.what();
        }
    }
}

TEST_F(BackupViewModelTest, RowsShowNameOrIdUserIdLineAndSubtitle)
{
    // The second record has a blank name and user id 0, so its row falls back to the id "9" and
    // leaves out the user id line.
    keychain.items = {{"7", FakeKeychain::record("7", "2025-03-01T08:15:30.000Z", "Ann", 7)},
                      {"9", FakeKeychain::record("9", "2025-03-02T08:15:30.000Z", "  ", 0)}};
    AccountBackupViewModel &m = model();
    EXPECT_TRUE(m.enabled());
    const AccountBackupListModel &rows = *m.backupModel();
    ASSERT_EQ(rows.count(), 2);
    const AccountBackupRow first = rows.at(0);
    const AccountBackupRow second = rows.at(1);
    EXPECT_EQ(first.displayName, "9") << "newest first; a blank name shows the id";
    EXPECT_TRUE(first.userIdText.isEmpty());
    EXPECT_EQ(second.displayName, "Ann");
    EXPECT_EQ(second.userIdText, "User ID: 7");
    // The expected date is built with the machine's own locale and time zone, so the check holds
    // anywhere. The 10 B is the length of the session string in the fake record.
    const QDateTime created = QDateTime::fromString("2025-03-01T08:15:30.000Z", Qt::ISODateWithMs);
    EXPECT_EQ(second.subtitle, QLocale().toString(created.toLocalTime(), QLocale::ShortFormat) + " · 10 B");
}

TEST_F(BackupViewModelTest, SwitchingOffAsksFirstThenEmptiesAndDeletesAll)
{
    keychain.items = {{"7", FakeKeychain::record("7", "2025-03-01T08:15:30.000Z")}};
    AccountBackupViewModel &m = model();

    prompts.answers = {false};
    m.setBackupEnabled(false);
    // Waiting for the question first matters, because idle() alone could succeed before the action
    // has begun.
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 1; }));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(m.enabled());
    EXPECT_EQ(m.backups().size(), 1);
    EXPECT_FALSE(keychain.calls.contains("deleteAllSessions"));
    EXPECT_TRUE(prompts.questions[0].options.destructive);
    // The question is asked in the user's language.
    for (const QString &text : {prompts.questions[0].title, prompts.questions[0].options.message})
        EXPECT_NE(AppStrings::tForLocale("de", text), AppStrings::tForLocale("en", text)) << text.toStdString();

    // The scripted answers are used up, and the fake then agrees to the question. The switch and
    // the list change at once, while the deletion in the keychain is finished by the time the
    // model is idle.
    m.setBackupEnabled(false);
    EXPECT_FALSE(m.enabled());
    EXPECT_TRUE(m.backups().isEmpty()) << "emptied at once";
    ASSERT_TRUE(idle());
    EXPECT_TRUE(keychain.items.isEmpty());
    EXPECT_EQ(prefs->getBool("vesk.accountBackup.enabled"), false);

    // Back-up-now does nothing while off.
    m.backupActive();
    EXPECT_FALSE(m.busy());
    EXPECT_FALSE(keychain.calls.contains("saveSession"));
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

TEST_F(BackupViewModelTest, SwitchingOnFromSettingsBacksUpAtOnceAndBackUpNowSaves)
{
    started();
    useService(client.get());
    fake.answer("getMe", me(42));
    // The preference must be written before model(), because the load reads the switch from it.
    prefs->setBool("vesk.accountBackup.enabled", false);
    AccountBackupViewModel &m = model();
    EXPECT_FALSE(m.enabled());

    m.setBackupEnabled(true);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(prompts.questions.isEmpty()) << "only switching off asks";
    EXPECT_TRUE(m.enabled());
    ASSERT_EQ(keychain.items.size(), 1);
    ASSERT_EQ(m.backups().size(), 1);

    m.backupActive();
    ASSERT_TRUE(idle());
    // There is one toast for two backups: the one made by switching on stays silent, and the
    // explicit one reports its size, 19 characters.
    EXPECT_EQ(prompts.toasts, QStringList{"Session saved (19 B)"});
}

TEST_F(BackupViewModelTest, FailuresEndInTheirTextAndClearBusy)
{
    keychain.supported = false;
    AccountBackupViewModel &m = model();
    m.backupActive();
    // Busy must be cleared after the failure, or copySession would be refused and its own message
    // would not appear.
    ASSERT_TRUE(idle());
    m.copySession();
    ASSERT_TRUE(idle());
    EXPECT_EQ(prompts.toasts,
              (QStringList{"Account session backup is not available on this platform",
                           "Account session export is not available on this platform"}));
}

TEST_F(BackupViewModelTest, CopyingPutsTheSessionOnTheClipboardOnlyAndClearsItLater)
{
    started();
    useService(client.get());
    fake.answer("getMe", me(42));
    // In manual mode time stands still until advance(), so the pending clipboard wipe can be
    // observed and then triggered.
    FakeClock clock{FakeClock::Mode::Manual};
    AccountBackupViewModel &m = model();
    QClipboard *clipboard = QGuiApplication::clipboard();

    prompts.answers = {false};
    m.copySession();
    ASSERT_TRUE(idle());
    EXPECT_EQ(prompts.titles(), QStringList{"accountBackupCopyPyrogramTitle"});
    EXPECT_NE(clipboard->text(), exported) << "declined";

    m.copySession();
    // The sleeper is the delayed wipe of the clipboard. The model is already idle while it is
    // pending, so the user is not blocked for those 60 seconds.
    ASSERT_TRUE(waitUntil([&] { return clock.sleeping() == 1; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(clipboard->text(), exported);
    EXPECT_EQ(prompts.toasts, QStringList{"accountBackupCopied"});
    EXPECT_EQ(clock.lastSleep(), std::chrono::seconds(60));
    clock.advance(std::chrono::seconds(60));
    ASSERT_TRUE(waitUntil([&] { return clock.sleeping() == 0; }));
    EXPECT_TRUE(clipboard->text().isEmpty());

    // Something copied in between is left alone.
    SecretClipboard::copy(exported);
    // When the delay ends, the clipboard is wiped only if it still holds the secret, so the later
    // copy survives.
    clipboard->setText("a later copy");
    clock.advance(std::chrono::seconds(60));
    ASSERT_TRUE(waitUntil([&] { return clock.sleeping() == 0; }));
    EXPECT_EQ(clipboard->text(), "a later copy");
}

TEST_F(BackupViewModelTest, RevokedRestoreOffersDeletionAndDecliningKeepsIt)
{
    keychain.items = {{"7", FakeKeychain::record("7", "2025-03-01T08:15:30.000Z", "Ann")}};
    // The co_return after the throw makes the lambda a coroutine. The exception then travels
    // inside the task and surfaces when it is awaited, not at the call itself.
    restorer([](QString) -> QCoro::Task<int> {
        throw TdSessionRestoreException("The session is no longer valid");
        co_return 0;
    });
    AccountBackupViewModel &m = model();

    // The first answer confirms the restore and the second declines the deletion offered after it
    // failed. Such a failure leads to that question instead of a toast.
    prompts.answers = {true, false};
    m.restore("7");
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 2; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(prompts.titles(), (QStringList{"accountBackupRestoreTitle", "accountBackupInvalidTitle"}));
    EXPECT_EQ(prompts.questions[1].options.message,
              "The saved session for Ann is no longer valid or may have been revoked. Delete this saved session from "
              "the system keyring?");
    EXPECT_EQ(prompts.questions[1].options.confirmText, "accountBackupDeleteInvalidSession");
    EXPECT_TRUE(prompts.toasts.isEmpty());
    EXPECT_EQ(m.backups().size(), 1);

    prompts.answers = {true, true};
    m.restore("7");
    // Questions add up over the test, so the second round brings the count from two to four.
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 4; }));
    ASSERT_TRUE(waitUntil([&] { return !m.busy() && m.backups().isEmpty(); }));
    EXPECT_TRUE(keychain.items.isEmpty());
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

TEST_F(BackupViewModelTest, OtherRestoreFailuresToastTheirText)
{
    keychain.items = {{"7", FakeKeychain::record("7", "2025-03-01T08:15:30.000Z")}};
    restorer([](QString) -> QCoro::Task<int> {
        throw TdError(500, "Internal");
        co_return 0;
    });
    AccountBackupViewModel &m = model();
    // Status 500 does not mark the session as invalid, so the error text is shown as a toast
    // instead of an offer to delete the backup.
    m.restore("7");
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"TDLib error 500: Internal"});
    EXPECT_TRUE(idle());
}

TEST_F(BackupViewModelTest, RestoreFromLoginReloadsOffersAFreshSessionAndCloses)
{
    started();
    useService(client.get());
    fake.answer("getMe", me(42));
    AuthManager auth(client.get(), prefs);
    AccountStore store(prefs, client.get());
    keychain.items = {{"5", FakeKeychain::record("5", "2025-03-01T08:15:30.000Z")}};
    QString restored;
    restorer([&](QString session) -> QCoro::Task<int> {
        restored = session;
        co_return 3;
    });
    QList<int> minted;
    struct Case {
        bool fresh;
        TdFreshSessionResult result;
        QStringList toasts;
    };
    // Declining the fresh session leaves one toast. Accepting adds a second, whose text depends on
    // whether the new session in slot 4 is complete or still needs a login step.
    const Case cases[] = {
        {false, {}, {"Restored to account slot 3"}},
        {true, {4, false}, {"Restored to account slot 3", "Created a new session in slot 4"}},
        {true,
         {4, true},
         {"Restored to account slot 3", "Continue the login step to finish creating the new session."}},
    };
    for (const Case &c : cases) {
        prompts.toasts.clear();
        AccountBackupViewModel &m = model(false);
        m.setAuthManager(&auth);
        m.setAccountStore(&store);
        // The maker receives the slot that was just restored. It is called in the two cases that
        // accept, hence slot 3 twice in minted.
        m.setFreshSessionMaker([&, c](int slot) -> QCoro::Task<TdFreshSessionResult> {
            minted << slot;
            co_return c.result;
        });
        ASSERT_EQ(m.backups().size(), 1) << "42 is signed in, 5 is not";
        QSignalSpy closed(&m, &AccountBackupViewModel::closeRequested);
        prompts.answers = {true, c.fresh};
        m.restore("5");
        // The close request comes last, so once it has arrived the toasts are complete.
        ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; })) << c.fresh;
        EXPECT_FALSE(closed[0][0].isValid()) << "a restore closes without a value";
        EXPECT_EQ(prompts.toasts, c.toasts);
        EXPECT_EQ(prompts.questions.last().title, "accountBackupFreshSessionTitle");
        EXPECT_EQ(prompts.questions.last().options.cancelText, "accountBackupFreshSessionUseRestored");
    }
    EXPECT_EQ(restored, "c2Vzc2lvbg");
    EXPECT_EQ(minted, (QList<int>{3, 3}));
    EXPECT_FALSE(fake.requestsOf("getAuthorizationState").isEmpty()) << "sign-in state read again";
}

TEST_F(BackupViewModelTest, LoginBackYieldsTrueSettingsBackYieldsNothing)
{
    for (bool settings : {false, true}) {
        AccountBackupViewModel &m = model(settings);
        QSignalSpy closed(&m, &AccountBackupViewModel::closeRequested);
        m.back();
        // A second back is ignored, so the page cannot be closed twice.
        m.back();
        ASSERT_EQ(closed.size(), 1);
        EXPECT_EQ(closed[0][0], settings ? QVariant() : QVariant(true));
    }
}

TEST_F(BackupViewModelTest, ImportFlows)
{
    struct Case {
        std::optional<QString> submitted;
        QStringList toasts;
        QStringList titles;
    };
    // No value means the sheet was dismissed, and blank text is treated the same way. The 18
    // base64 characters of the third case decode to 13 bytes, which fails the size check.
    // Surrounding spaces are trimmed before the string reaches the restorer.
    const Case cases[] = {
        {std::nullopt, {}, {}},
        {"   ", {}, {}},
        {"bm90LWEtc2Vzc2lvbg", {"TDLib session string decoded size is 13, expected 271"}, {}},
        {"revoked", {}, {"accountBackupInvalidTitle"}},
        {"  good  ", {"Imported to account slot 2"}, {"accountBackupFreshSessionTitle"}},
    };
    for (const Case &c : cases) {
        prompts.toasts.clear();
        prompts.questions.clear();
        prompts.answers = {false};
        // A new service drops the restorer of the previous case. The malformed string must run
        // without one, so that the service's own validation produces the error.
        useService(nullptr);
        if (c.submitted && c.submitted->trimmed() != "bm90LWEtc2Vzc2lvbg") {
            restorer([](QString session) -> QCoro::Task<int> {
                if (session == "revoked")
                    throw StateError("The session has been revoked");
                EXPECT_EQ(session, "good");
                co_return 2;
            });
        }
        AccountBackupViewModel &m = model();
        int sheets = 0;
        m.setSheetRunner([&]() -> QCoro::Task<std::optional<QString>> {
            ++sheets;
            co_return c.submitted;
        });
        m.loadSession();
        ASSERT_TRUE(waitUntil([&] { return sheets == 1; }));
        ASSERT_TRUE(idle());
        // The result is ignored on purpose: for the dismissed and blank cases nothing should
        // appear, and the 100 ms merely give a stray toast or question time to show up.
        waitUntil([&] { return !prompts.toasts.isEmpty() || !prompts.questions.isEmpty(); }, 100);
        ASSERT_TRUE(idle());
        EXPECT_EQ(prompts.toasts, c.toasts) << c.submitted.value_or("none").toStdString();
        EXPECT_EQ(prompts.titles(), c.titles) << c.submitted.value_or("none").toStdString();
        if (c.titles == QStringList{"accountBackupInvalidTitle"}) {
            // An imported string has no stored backup behind it, so the prompt is a plain notice
            // without a cancel button and not an offer to delete.
            EXPECT_FALSE(prompts.questions[0].options.showCancel);
            EXPECT_EQ(prompts.questions[0].options.message, "accountBackupInvalidImportedMessage");
        }
    }
}

TEST_F(BackupViewModelTest, RestoreOrDeleteWhileBusyAsksAndThenDoesNothing)
{
    keychain.items = {{"7", FakeKeychain::record("7", "2025-03-01T08:15:30.000Z")}};
    Gate gate;
    int restores = 0;
    // The gate holds the restore open, which keeps the model busy for as long as the test needs.
    restorer([&](QString) -> QCoro::Task<int> {
        ++restores;
        co_await gate.wait();
        co_return 1;
    });
    AccountBackupViewModel &m = model();
    prompts.answers = {true};
    m.restore("7");
    ASSERT_TRUE(waitUntil([&] { return gate.waiting; }));
    EXPECT_TRUE(m.busy());

    // The action rows and the switch refuse at once; the row buttons ask first.
    m.copySession();
    m.setBackupEnabled(false);
    EXPECT_EQ(prompts.questions.size(), 1);
    // Both row actions are confirmed here, so it is the busy check after the question, not a
    // refusal by the user, that stops them.
    prompts.answers = {true, true};
    m.deleteBackup("7");
    m.restore("7");
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 3; }));
    // The condition cannot become true, so this simply waits 50 ms in which a wrongly started
    // restore or delete would show.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(restores, 1);
    EXPECT_FALSE(keychain.calls.contains("deleteSession"));
    EXPECT_EQ(keychain.items.size(), 1);

    // Once released, the restore succeeds and asks about a fresh session. The answer has to be in
    // place before the gate opens.
    prompts.answers = {false};
    gate.release();
    ASSERT_TRUE(idle());
}

TEST_F(BackupViewModelTest, DeleteRemovesTheBackupAfterConfirmation)
{
    keychain.items = {{"7", FakeKeychain::record("7", "2025-03-01T08:15:30.000Z")},
                      {"8", FakeKeychain::record("8", "2025-03-02T08:15:30.000Z")}};
    AccountBackupViewModel &m = model();
    prompts.answers = {false};
    m.deleteBackup("7");
    ASSERT_TRUE(idle());
    EXPECT_EQ(keychain.items.size(), 2);
    // The declined answer is used up, so this second request is confirmed and the backup goes.
    m.deleteBackup("7");
    ASSERT_TRUE(waitUntil([&] { return m.backups().size() == 1; }));
    EXPECT_EQ(m.backups()[0].id, "8");
    EXPECT_TRUE(prompts.questions.last().options.destructive);
    EXPECT_EQ(prompts.questions.last().options.confirmText, "chatDelete");
}

TEST_F(BackupViewModelTest, AResultAfterTheScreenIsGoneIsDropped)
{
    keychain.items = {{"7", FakeKeychain::record("7", "2025-03-01T08:15:30.000Z")}};
    Gate gate;
    restorer([&](QString) -> QCoro::Task<int> {
        co_await gate.wait();
        throw TdError(500, "late");
    });
    AccountBackupViewModel &m = model();
    m.restore("7");
    ASSERT_TRUE(waitUntil([&] { return gate.waiting; }));
    // The view model goes away while its restore is suspended, but the service lives on and the
    // restore still ends, with an error. That late error must not reach the prompts or touch the
    // destroyed model.
    vm.reset();
    gate.release();
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(prompts.toasts.isEmpty());
}
