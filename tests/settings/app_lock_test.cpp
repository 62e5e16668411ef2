// The app lock: its controller, the PIN pad, the gate and the settings page.
#include "platform/preferences.h"
#include "settings/app_lock_controller.h"
#include "settings/app_lock_gate_state.h"
#include "settings/app_lock_pad_state.h"
#include "settings/app_lock_settings_state.h"
#include "support/fake_clock.h"
#include "support/recording_prompts.h"
#include "support/test_wait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using Result = AppLockController::SetResult;

namespace {

const QString kEnabled = AppLockController::kEnabledKey;
const QString kPin = AppLockController::kPinHashKey;
const QString kDecoy = AppLockController::kDecoyHashKey;

// The unsalted hex digest is the older stored form. Tests seed the preferences with it, or check
// that a new hash is not it.
QString sha256(const QString &pin)
{
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

class AppLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A cheap work factor keeps the tests quick; the stored form is the same.
        AppLockController::setHashIterations(64);
        lock.initialize(prefs);
    }
    // The iteration count is static, so it would otherwise stay at 64 for tests outside this
    // fixture.
    void TearDown() override { AppLockController::setHashIterations(0); }

    // PIN a, optionally decoy b, locked again.
    void setUpPins(const QString &pin, const QString &decoy = {})
    {
        // The PIN goes first because the decoy is checked against it. Setting a PIN leaves the
        // controller open, hence the explicit lock() at the end.
        ASSERT_EQ(lock.setPin(pin), Result::Set);
        if (!decoy.isEmpty())
            ASSERT_EQ(lock.setDecoyPin(decoy), Result::Set);
        lock.lock();
    }

    // Manual time moves only when a test calls advance, so waits can be compared to the
    // millisecond. The clock is declared before the lock, so it is built first and destroyed last.
    FakeClock clock{FakeClock::Mode::Manual};
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    AppLockController lock;
};

} // namespace

TEST_F(AppLockTest, StartsLockedOnlyWithTheSwitchAndAHash)
{
    // enabled is optional so that a missing key can be told from a stored false. Only a stored
    // true together with a hash locks; either one alone leaves the lock off.
    struct Case {
        std::optional<bool> enabled;
        bool withHash;
        bool locked;
    } cases[] = {{true, false, false}, {std::nullopt, true, false}, {false, true, false}, {true, true, true}};
    for (const Case &c : cases) {
        auto store = std::make_shared<MemoryPreferences>();
        if (c.enabled)
            store->setBool(kEnabled, *c.enabled);
        if (c.withHash)
            store->setString(kPin, AppLockController::hashPin("1234"));
        AppLockController controller;
        controller.initialize(store);
        EXPECT_EQ(controller.enabled(), c.locked);
        EXPECT_EQ(controller.locked(), c.locked);
        EXPECT_FALSE(controller.decoyActive());
    }
    // The legacy "quisto." keys are read too.
    auto legacy = std::make_shared<MemoryPreferences>();
    legacy->setBool("quisto.appLock.enabled", true);
    legacy->setString("quisto.appLock.pinHash", AppLockController::hashPin("1234"));
    AppLockController controller;
    controller.initialize(legacy);
    EXPECT_TRUE(controller.locked());
}

TEST_F(AppLockTest, ValidPins)
{
    for (const char *pin : {"1234", "12345678901234567890"})
        EXPECT_TRUE(AppLockController::isValidPin(pin)) << pin;
    // Only ASCII digits count. The full-width digits would pass QChar::isDigit, so a check built
    // on that would let them in. Spaces and signs are not stripped here, and three digits are one
    // too few.
    for (const char *pin : {"123", "12a4", " 1234", "-1234", "１２３４", ""})
        EXPECT_FALSE(AppLockController::isValidPin(QString::fromUtf8(pin))) << pin;
}

TEST_F(AppLockTest, PinsAreStoredAsSaltedSlowHashes)
{
    ASSERT_EQ(lock.setPin("1234"), Result::Set);
    const QString stored = prefs->getString(kPin).value_or(QString());
    // The prefix carries the 64 iterations from SetUp and a 4 that agrees with the four digits of
    // "1234". Changing either the work factor or the PIN in this test changes the expected text.
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$64$4$")) << stored.toStdString();
    EXPECT_NE(stored, sha256("1234"));
    EXPECT_FALSE(stored.contains("1234$"));
    // A new salt each time: the same PIN never hashes the same.
    EXPECT_NE(AppLockController::hashPin("1234"), AppLockController::hashPin("1234"));
    // Hashing again and comparing would fail because of the fresh salt, so pinMatches has to work
    // from the salt kept in the stored text.
    EXPECT_TRUE(AppLockController::pinMatches("1234", stored));
    EXPECT_FALSE(AppLockController::pinMatches("1235", stored));
    // Damaged stored forms match nothing.
    for (const QString &bad : {QString(), QString("pbkdf2-sha256$0$4$00$00"), stored.left(stored.size() - 2),
                               QString(stored).replace("$4$", "$x$")})
        EXPECT_FALSE(AppLockController::pinMatches("1234", bad)) << bad.toStdString();
}

TEST_F(AppLockTest, AnOlderPlainHashOpensOnceAndIsReplaced)
{
    prefs->setBool(kEnabled, true);
    prefs->setString(kPin, sha256("4321"));
    prefs->setString(kDecoy, sha256("9999"));
    // SetUp has already initialized the lock from empty preferences, so it must read them again to
    // see the seeded values.
    lock.initialize(prefs);
    ASSERT_TRUE(lock.locked());
    EXPECT_FALSE(lock.verifyPin("4322"));
    // The stored digest cannot be turned back into a PIN, so the new hash can be made only when
    // the right digits are typed. The failed "4322" gives no such chance.
    ASSERT_TRUE(lock.verifyPin("4321"));
    const QString upgraded = prefs->getString(kPin).value_or(QString());
    EXPECT_TRUE(upgraded.startsWith("pbkdf2-sha256$")) << upgraded.toStdString();
    EXPECT_TRUE(AppLockController::pinMatches("4321", upgraded));
    // The decoy is replaced when it is first used.
    lock.lock();
    ASSERT_TRUE(lock.verifyPin("9999"));
    EXPECT_TRUE(lock.decoyActive());
    EXPECT_TRUE(prefs->getString(kDecoy).value_or(QString()).startsWith("pbkdf2-sha256$"));
}

TEST_F(AppLockTest, DecoyStateAndItsRefusals)
{
    setUpPins("1111", "2222");
    // This temporary controller was never initialized, so it has no lock to open, whatever PIN is
    // given.
    EXPECT_FALSE(AppLockController().verifyPin("1111")) << "a controller with the lock off opens nothing";
    ASSERT_TRUE(lock.verifyPin("2222"));
    EXPECT_TRUE(lock.decoyActive());
    EXPECT_FALSE(lock.locked());
    // In the decoy state the lock cannot be changed or removed.
    const QString pin = prefs->getString(kPin).value_or(QString());
    EXPECT_EQ(lock.setPin("3333"), Result::Refused);
    EXPECT_EQ(lock.setDecoyPin("4444"), Result::Refused);
    // disable() reports nothing, so its refusal shows only in the lock staying enabled and the
    // stored PIN hash staying the same.
    lock.disable();
    EXPECT_TRUE(lock.enabled());
    EXPECT_EQ(prefs->getString(kPin), pin);
    // Locking leaves the decoy state; the real PIN opens normally.
    lock.lock();
    EXPECT_TRUE(lock.locked());
    EXPECT_FALSE(lock.decoyActive());
    // The spy is made after the first lock(), so it sees only the repeated one.
    QSignalSpy changed(&lock, &AppLockController::changed);
    lock.lock();
    EXPECT_EQ(changed.size(), 0) << "locking a locked controller does not notify";
    ASSERT_TRUE(lock.verifyPin("1111"));
    EXPECT_FALSE(lock.decoyActive());

    // A decoy equal to the PIN is refused; a PIN set to the decoy drops the decoy.
    EXPECT_EQ(lock.setDecoyPin("1111"), Result::EqualsPin);
    EXPECT_EQ(lock.setPin("2222"), Result::Set);
    EXPECT_FALSE(lock.hasDecoyPin());
    EXPECT_FALSE(prefs->containsKey(kDecoy));
    // Removing a decoy that is not there still answers that it is gone.
    EXPECT_EQ(lock.setDecoyPin(""), Result::Set);

    // Now that the real PIN has opened the lock, disable() works. It stores the switch as false
    // instead of removing it, but does remove the hash.
    lock.disable();
    EXPECT_FALSE(lock.enabled());
    EXPECT_EQ(prefs->getBool(kEnabled), std::optional<bool>(false));
    EXPECT_FALSE(prefs->containsKey(kPin));
}

TEST_F(AppLockTest, APinThatBeginsTheOtherIsRefused)
{
    // The pad tries the entry at each digit from the fourth on, so a shorter PIN that begins a
    // longer one would always open first. A longer new PIN can be cut and checked against the
    // stored hash: "5678" from "56789" does not match "1234", so it is allowed. A shorter new one
    // cannot be compared with the start of a PIN known only by its hash, so "5678" against
    // "123456" is refused although they differ.
    struct Case {
        const char *pin;
        const char *decoy;
        Result decoyResult;
    } cases[] = {
        {"123456", "1234", Result::PrefixConflict}, // the decoy would open first
        {"1234", "123456", Result::PrefixConflict}, // the PIN would open first
        {"123456", "123457", Result::Set}, // same length: no beginning of the other
        {"1234", "56789", Result::Set}, // longer and does not begin with it
        {"123456", "5678", Result::PrefixConflict}, // shorter: its hash cannot tell, refused
    };
    for (const Case &c : cases) {
        auto store = std::make_shared<MemoryPreferences>();
        AppLockController controller;
        controller.initialize(store);
        ASSERT_EQ(controller.setPin(c.pin), Result::Set);
        EXPECT_EQ(controller.setDecoyPin(c.decoy), c.decoyResult) << c.pin << " / " << c.decoy;
    }
    // Setting the PIN checks against the decoy the same way.
    ASSERT_EQ(lock.setPin("9999"), Result::Set);
    ASSERT_EQ(lock.setDecoyPin("1234"), Result::Set);
    // The first four digits of "12345" match the decoy "1234", so the PIN is refused. "123" fails
    // the length rule instead, and after both refusals the old PIN "9999" is still the stored one.
    EXPECT_EQ(lock.setPin("12345"), Result::PrefixConflict);
    EXPECT_EQ(lock.setPin("123"), Result::Invalid);
    EXPECT_TRUE(AppLockController::pinMatches("9999", prefs->getString(kPin).value_or(QString())));
    // Both stay reachable from the pad's tries.
    lock.lock();
    EXPECT_TRUE(lock.verifyPin("1234"));
    EXPECT_TRUE(lock.decoyActive());
}

TEST_F(AppLockTest, FailedTriesMakeTheNextWaitLonger)
{
    setUpPins("123456");
    // One entry typed on through its digits counts once.
    EXPECT_FALSE(lock.verifyPin("9999"));
    EXPECT_FALSE(lock.verifyPin("99999"));
    EXPECT_EQ(lock.retryInMs(), 0);
    // With 9999 already counted, these four make five failed entries, the last one that costs no
    // wait.
    for (const char *pin : {"8888", "7777", "6666", "5555"})
        EXPECT_FALSE(lock.verifyPin(pin));
    EXPECT_EQ(lock.retryInMs(), 0) << "five failed entries are free";
    // The sixth entry earns the first wait, and each further failure doubles it: 4444 gives 1000
    // ms, 3333 gives 2000 and 2222 gives 4000.
    EXPECT_FALSE(lock.verifyPin("4444"));
    EXPECT_EQ(lock.retryInMs(), 1000);
    // While it lasts even the right PIN is not checked, but the failed try may be typed on.
    EXPECT_FALSE(lock.canTry("123456"));
    EXPECT_FALSE(lock.verifyPin("123456"));
    // "44445" continues the entry that has just failed, so it is still allowed. "123456" would be
    // a new entry and has to wait.
    EXPECT_TRUE(lock.canTry("44445"));
    clock.advance(1000ms);
    EXPECT_FALSE(lock.verifyPin("3333"));
    EXPECT_EQ(lock.retryInMs(), 2000);
    clock.advance(2000ms);
    EXPECT_FALSE(lock.verifyPin("2222"));
    EXPECT_EQ(lock.retryInMs(), 4000);
    // A restart keeps the count and the wait it earns.
    AppLockController restarted;
    // The second controller shares only the preferences and the clock with the first, so the count
    // must have been stored for the wait to survive.
    restarted.initialize(prefs);
    EXPECT_EQ(restarted.retryInMs(), 4000);
    clock.advance(4000ms);
    ASSERT_TRUE(restarted.verifyPin("123456"));
    EXPECT_FALSE(prefs->containsKey(AppLockController::kFailedTriesKey));
    restarted.lock();
    // If the old count had been kept, this failure would be the ninth and earn a wait. After the
    // opening it is the first again.
    EXPECT_FALSE(restarted.verifyPin("1111"));
    EXPECT_EQ(restarted.retryInMs(), 0) << "an opening clears the count";
}

TEST_F(AppLockTest, PadTriesFromTheFourthDigitAndReportsOnlyAtTwelve)
{
    // In the last case two backspaces on an empty entry do nothing, 1235 is tried and fails
    // without a toast, "<" removes the 5, and the 4 completes 1234. The twelve nines are tried
    // from the fourth digit on but give only one toast, at the twelfth.
    struct Case {
        const char *pin;
        QString keys;
        bool opens;
        QStringList toasts;
    } cases[] = {
        {"1234", "123", false, {}},
        {"1234", "1234", true, {}},
        {"123456", "1234", false, {}},
        {"123456", "123456", true, {}},
        {"1234", "999999999999", false, {"appLockWrongPin"}},
        // Backspace on nothing, then a correction.
        {"1234", "<<1235<4", true, {}},
    };
    for (const Case &c : cases) {
        auto store = std::make_shared<MemoryPreferences>();
        AppLockController controller;
        controller.initialize(store);
        ASSERT_EQ(controller.setPin(c.pin), Result::Set);
        controller.lock();
        RecordingPrompts prompts;
        AppLockPadState pad;
        pad.setController(&controller);
        pad.setPrompts(&prompts);
        for (QChar key : c.keys) {
            if (key == u'<')
                pad.backspace();
            else
                pad.append(QString(key));
        }
        EXPECT_EQ(!controller.locked(), c.opens) << c.keys.toStdString();
        EXPECT_EQ(pad.busy(), c.opens);
        EXPECT_EQ(prompts.toasts, c.toasts) << c.keys.toStdString();
        // An entry that is merely too short, such as "123", gives no toast and keeps its digits,
        // so only cases that ended in a toast are checked for an empty pad.
        if (!c.opens && !c.toasts.isEmpty())
            EXPECT_EQ(pad.digitCount(), 0) << "a wrong entry clears the dots";
        // The entry never holds more than 12 digits.
        for (int i = 0; i < 20; ++i)
            pad.append("0");
        EXPECT_LE(pad.digitCount(), 12);
    }
}

TEST_F(AppLockTest, PadDotsForgotAndReset)
{
    setUpPins("12345678901");
    RecordingPrompts prompts;
    AppLockPadState pad;
    pad.setController(&lock);
    pad.setPrompts(&prompts);
    // Four circles fill first and further digits show as small dots, at most four of them: five
    // digits give one dot, but ten digits give four, not six.
    const struct {
        int digits;
        int circles;
        QString extra;
    } dots[] = {{0, 0, ""}, {4, 4, ""}, {5, 4, "·"}, {10, 4, "····"}};
    int typed = 0;
    for (const auto &d : dots) {
        // typed carries over from row to row, so each row adds only the digits still missing. The
        // sequence 9, 8, 7 and so on never begins the PIN, and ten digits stay below the twelve at
        // which the pad clears itself.
        while (typed < d.digits)
            pad.append(QString::number(9 - (typed++ % 9)));
        EXPECT_EQ(pad.filledCircles(), d.circles) << d.digits;
        EXPECT_EQ(pad.extraDots(), d.extra) << d.digits;
    }
    // "Forgot PIN?" drops the digits; Cancel comes back to an empty pad that ignores nothing.
    pad.openForgot();
    EXPECT_TRUE(pad.showForgot());
    EXPECT_EQ(pad.digitCount(), 0);
    pad.append("1");
    pad.backspace();
    EXPECT_EQ(pad.digitCount(), 0);
    pad.cancelForgot();
    EXPECT_FALSE(pad.showForgot());

    int signOuts = 0;
    // The hook is static and captures a local by reference, so it must be set back to nullptr
    // before the test ends. The second confirmReset must not sign out again.
    AppLockPadState::setSignOut([&] { ++signOuts; });
    pad.openForgot();
    pad.confirmReset();
    pad.confirmReset();
    AppLockPadState::setSignOut(nullptr);
    EXPECT_EQ(signOuts, 1);
    EXPECT_FALSE(lock.enabled());
    EXPECT_FALSE(prefs->containsKey(kPin));
}

TEST_F(AppLockTest, PadShowsTheWaitAfterTooManyTries)
{
    setUpPins("1234");
    RecordingPrompts prompts;
    AppLockPadState pad;
    pad.setController(&lock);
    pad.setPrompts(&prompts);
    // The entries are 5555, 6666, 7777, 8888, 5555 and 6666. Emptying the pad between them makes
    // each a new entry instead of a continuation, so the sixth starts the wait.
    for (int entry = 0; entry < 6; ++entry) {
        for (int i = 0; i < 4; ++i)
            pad.append(QString::number(5 + entry % 4));
        for (int i = 0; i < 4; ++i)
            pad.backspace();
    }
    ASSERT_GT(lock.retryInMs(), 0);
    // During the wait even the right PIN leaves the lock shut, adds a toast and empties the pad.
    // Without the emptying, typing it again after the wait would give 12341234 instead of 1234.
    for (const char *digit : {"1", "2", "3", "4"})
        pad.append(digit);
    EXPECT_TRUE(lock.locked());
    EXPECT_EQ(pad.digitCount(), 0);
    ASSERT_FALSE(prompts.toasts.isEmpty());
    EXPECT_TRUE(prompts.toasts.last().contains("1")) << prompts.toasts.last().toStdString();
    clock.advance(1000ms);
    for (const char *digit : {"1", "2", "3", "4"})
        pad.append(digit);
    EXPECT_FALSE(lock.locked());
}

TEST_F(AppLockTest, TheGateLocksWhenTheAppBecomesInactive)
{
    setUpPins("1234");
    ASSERT_TRUE(lock.verifyPin("1234"));
    AppLockGateState gate;
    gate.setController(&lock);
    QSignalSpy shown(&gate, &AppLockGateState::changed);
    EXPECT_FALSE(gate.padShown());
    // Neither state locks: the app being active, or its being reported as hidden, leaves the gate
    // open. Inactive and suspended do lock.
    for (Qt::ApplicationState state : {Qt::ApplicationActive, Qt::ApplicationHidden})
        lock.onLifecycle(state);
    EXPECT_FALSE(gate.padShown());
    lock.onLifecycle(Qt::ApplicationInactive);
    EXPECT_TRUE(gate.padShown());
    ASSERT_TRUE(lock.verifyPin("1234"));
    lock.onLifecycle(Qt::ApplicationSuspended);
    EXPECT_TRUE(gate.padShown());
    // The pad is shown, hidden by the right PIN and shown again, which makes three changes at
    // least. Extra signals are tolerated.
    EXPECT_GE(shown.size(), 3);
}

namespace {

// The settings page with its PIN dialog answered from a list: a text per dialog, or none
// for Cancel.
class AppLockPageTest : public AppLockTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, so that the page is given a lock that already has its
        // preferences and the cheap work factor.
        AppLockTest::SetUp();
        page.setController(&lock);
        page.setPrompts(&prompts);
        answerer = QObject::connect(&page, &AppLockSettingsState::pinDialogChanged, &page, [this] {
            // The signal fires on closing as well as on opening, and a closing dialog must not use
            // up an answer.
            if (!page.pinDialogOpen())
                return;
            titles << page.pinDialogTitle();
            if (answers.isEmpty() || !answers.first()) {
                // A list that has run out cancels just as an empty optional does, so an unexpected
                // extra dialog is closed instead of leaving the page waiting.
                if (!answers.isEmpty())
                    answers.removeFirst();
                page.cancelPin();
            } else {
                // takeFirst removes the answer before submitPin runs, so a dialog opened from
                // within that call already finds the next answer.
                page.submitPin(*answers.takeFirst());
            }
        });
    }

    // The prompts resume from the event loop.
    void flush()
    {
        // Each resumed step may post further events, so one pass might not reach the end of a flow
        // with several dialogs.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // The page keeps pointers to the prompts and to the base fixture's lock. Both are built before
    // it, so both outlive it.
    RecordingPrompts prompts;
    AppLockSettingsState page;
    QList<std::optional<QString>> answers;
    QStringList titles;
    QMetaObject::Connection answerer;
};

} // namespace

TEST_F(AppLockPageTest, SwitchingOnAsksTwiceAndAMismatchLeavesTheLockOff)
{
    answers = {"1234", "1235"};
    page.setLockEnabled(true);
    flush();
    EXPECT_EQ(titles, (QStringList{"appLockSetPin", "appLockConfirmPin"}));
    EXPECT_EQ(prompts.toasts, QStringList{"appLockMismatch"});
    EXPECT_FALSE(lock.enabled());

    answers = {"1234", "1234"};
    prompts.toasts.clear();
    page.setLockEnabled(true);
    flush();
    EXPECT_TRUE(page.shownEnabled());
    EXPECT_FALSE(lock.locked());
    EXPECT_EQ(prompts.toasts, QStringList{"appLockUnlocked"});

    // Cancelling the switch-off keeps the lock and both PINs.
    answers = {"5678"};
    // Unlike the PIN, the decoy is asked for once: the single answer is enough, and a second
    // dialog would have been cancelled by the empty list.
    page.setDecoyEnabled(true);
    flush();
    ASSERT_TRUE(page.hasDecoyPin());
    // prompts.answers feeds the yes-or-no questions, while the fixture's own answers feeds the PIN
    // dialogs.
    prompts.answers = {false};
    page.setLockEnabled(false);
    flush();
    EXPECT_TRUE(lock.enabled());
    EXPECT_TRUE(lock.hasDecoyPin());
    // Changing the PIN to the decoy removes the decoy.
    answers = {"5678", "5678"};
    page.changePin();
    flush();
    EXPECT_FALSE(page.hasDecoyPin());
    prompts.answers = {true};
    page.setLockEnabled(false);
    flush();
    EXPECT_FALSE(lock.enabled());
}

TEST_F(AppLockPageTest, TheDialogRefusesBadPinsAndTheDecoyMayNotBeThePin)
{
    ASSERT_EQ(lock.setPin("1234"), Result::Set);
    answers = {"1234"};
    page.setDecoyEnabled(true);
    flush();
    EXPECT_EQ(prompts.toasts, QStringList{"appLockWrongPin"});
    EXPECT_FALSE(page.hasDecoyPin());
    // "12345" begins with the PIN "1234", so it gets the conflict toast, unlike an exact match,
    // which is reported as a wrong PIN.
    answers = {"12345"};
    prompts.toasts.clear();
    page.setDecoyEnabled(true);
    flush();
    EXPECT_EQ(prompts.toasts, QStringList{"appLockPinConflict"});

    // Three digits: OK says "Wrong PIN", Enter does nothing, and the dialog stays.
    answers = {};
    // Without the automatic answers the dialog stays open, and the test can call submitPin and
    // enterPin itself.
    QObject::disconnect(answerer);
    page.setDecoyEnabled(true);
    flush();
    ASSERT_TRUE(page.pinDialogOpen());
    prompts.toasts.clear();
    EXPECT_FALSE(page.submitPin("123"));
    EXPECT_FALSE(page.enterPin("123"));
    EXPECT_TRUE(page.pinDialogOpen());
    EXPECT_EQ(prompts.toasts, QStringList{"appLockWrongPin"});
    // Spaces around the digits are dropped here, although isValidPin itself refuses them.
    EXPECT_TRUE(page.enterPin(" 9876 "));
    EXPECT_FALSE(page.pinDialogOpen());
    // The dialog closes at once, but the decoy is checked only after the waiting flow has had a
    // chance to resume from the event loop.
    flush();
    EXPECT_TRUE(page.hasDecoyPin());
}

TEST_F(AppLockPageTest, InTheDecoyStateThePageShowsTheLockOffAndChangesNothing)
{
    setUpPins("1111", "2222");
    ASSERT_TRUE(lock.verifyPin("2222"));
    EXPECT_FALSE(page.shownEnabled());
    // A yes and two matching PINs are ready, so any action that got through would have what it
    // needs to change the lock. The empty titles and questions show that nothing was even asked.
    prompts.answers = {true};
    answers = {"3333", "3333"};
    page.setLockEnabled(false);
    flush();
    page.setLockEnabled(true);
    flush();
    page.changePin();
    flush();
    page.setDecoyEnabled(false);
    flush();
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_TRUE(lock.enabled());
    EXPECT_TRUE(lock.hasDecoyPin());
}
