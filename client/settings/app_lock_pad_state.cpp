/*
 * Collects the digits typed on the PIN pad and offers them to the lock after each digit once
 * enough are entered, so no confirm key is needed. A wrong entry stays until it reaches the
 * longest length, as the PIN may be longer. The forgot path is separate: openForgot() must come
 * before confirmReset(), which switches the lock off and then runs the sign-out hook shared by all
 * pads.
 */
#include "app_lock_pad_state.h"

#include "app_lock_controller.h"

#include "l10n/app_strings.h"

using namespace Qt::StringLiterals;

namespace {
std::function<void()> &signOutHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

AppLockPadState::AppLockPadState(QObject *parent) : QObject(parent) {}

void AppLockPadState::setSignOut(std::function<void()> signOut) { signOutHook() = std::move(signOut); }

AppLockController &AppLockPadState::controller() const
{
    return m_controller ? *m_controller : AppLockController::shared();
}

void AppLockPadState::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

QString AppLockPadState::extraDots() const
{
    // Six digits give two extra dots; from eight on it stays at four.
    const int shown = std::min(digitCount(), 8);
    return shown > 4 ? QString(shown - 4, QChar(0x00B7)) : QString();
}

void AppLockPadState::append(const QString &digit)
{
    // isDigit() also accepts digits of other scripts; the comparison with '9' leaves the ASCII
    // ones.
    if (m_busy || m_showForgot || m_entered.size() >= kMaxDigits || digit.size() != 1 || !digit.at(0).isDigit()
        || digit.at(0).unicode() > u'9')
        return;
    m_entered += digit;
    emit changed();
    if (m_entered.size() < kFirstTry)
        return;
    AppLockController &lock = controller();
    // Asked first because verifyPin() returns false both for a wait and for a wrong PIN.
    if (!lock.canTry(m_entered)) {
        // Too many failed tries: this one waits, and the entry starts again.
        const qint64 seconds = (lock.retryInMs() + 999) / 1000;
        m_entered.clear();
        emit changed();
        prompts().toast(AppStrings::t(u"appLockTryAgainIn"_s, {{u"value1"_s, QString::number(seconds)}}));
        return;
    }
    if (lock.verifyPin(m_entered)) {
        m_busy = true;
        m_entered.clear();
        emit changed();
        return;
    }
    if (m_entered.size() >= kMaxDigits)
        fail();
}

void AppLockPadState::fail()
{
    m_entered.clear();
    emit changed();
    prompts().toast(u"appLockWrongPin"_s);
}

void AppLockPadState::backspace()
{
    if (m_busy || m_showForgot || m_entered.isEmpty())
        return;
    m_entered.chop(1);
    emit changed();
}

void AppLockPadState::openForgot()
{
    if (m_busy)
        return;
    m_entered.clear();
    m_showForgot = true;
    emit changed();
}

void AppLockPadState::cancelForgot()
{
    if (m_busy || !m_showForgot)
        return;
    m_showForgot = false;
    emit changed();
}

void AppLockPadState::confirmReset()
{
    if (m_busy || !m_showForgot)
        return;
    m_busy = true;
    emit changed();
    // disable() emits changed, and a listener may destroy this pad in response, so it is checked
    // before going on.
    QPointer<AppLockPadState> self(this);
    controller().disable();
    // The account's local data goes with it; other signed-in accounts stay.
    if (self && signOutHook())
        signOutHook()();
}
