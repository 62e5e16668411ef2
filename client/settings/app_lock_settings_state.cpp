/*
 * Turns switch flips on the page into coroutines that ask for PINs or a confirmation and then
 * change the lock's controller. promptPin publishes the dialog through properties and waits;
 * submitPin, enterPin and cancelPin end it through closeDialog, which stores the answer and wakes
 * the waiting prompt. The controller's changed signal is passed on as this class's own, so the
 * page's bindings read the controller afresh. Since the object can be destroyed during a wait, the
 * coroutines hold a QPointer to it and stop when it is null.
 */
#include "app_lock_settings_state.h"

#include "app_lock_controller.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

AppLockSettingsState::AppLockSettingsState(QObject *parent) : QObject(parent) { setController(nullptr); }

AppLockSettingsState::~AppLockSettingsState() = default;

void AppLockSettingsState::setController(AppLockController *controller)
{
    // Dropping the old connection first keeps a replaced controller from still refreshing the
    // page.
    disconnect(m_controllerConnection);
    m_controller = controller;
    m_controllerConnection
        = connect(&this->controller(), &AppLockController::changed, this, &AppLockSettingsState::changed);
    emit changed();
}

AppLockController &AppLockSettingsState::controller() const
{
    // Without a given controller, or once that one is destroyed and the QPointer clears, the
    // shared one answers.
    return m_controller ? *m_controller : AppLockController::shared();
}

bool AppLockSettingsState::shownEnabled() const { return !controller().decoyActive() && controller().enabled(); }

bool AppLockSettingsState::hasDecoyPin() const { return controller().hasDecoyPin(); }

void AppLockSettingsState::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void AppLockSettingsState::setLockEnabled(bool value)
{
    if (controller().decoyActive()) {
        // Nothing was changed, but the page's switch may have moved; the signal makes it read
        // shownEnabled again, which is false here.
        emit changed();
        return;
    }
    if (value)
        switchOn();
    else
        switchOff();
}

void AppLockSettingsState::changePin()
{
    if (!controller().decoyActive())
        switchOn();
}

void AppLockSettingsState::setDecoyEnabled(bool value)
{
    if (controller().decoyActive()) {
        emit changed();
        return;
    }
    if (value) {
        askDecoy();
    } else {
        controller().setDecoyPin(QString());
    }
}

// Takes the result as an int because the header only forward-declares AppLockController and so
// cannot name its nested SetResult.
void AppLockSettingsState::reportRefusal(int result)
{
    using R = AppLockController::SetResult;
    prompts().toast(R(result) == R::PrefixConflict ? u"appLockPinConflict"_s : u"appLockWrongPin"_s);
}

QCoro::Task<> AppLockSettingsState::switchOn()
{
    QPointer<AppLockSettingsState> self(this);
    const std::optional<QString> pin = co_await promptNewPin();
    if (!self)
        co_return;
    if (pin) {
        const AppLockController::SetResult result = controller().setPin(*pin);
        if (result == AppLockController::SetResult::Set)
            prompts().toast(u"appLockUnlocked"_s);
        else
            reportRefusal(int(result));
    }
    // A cancelled prompt leaves the switch showing the controller's state again.
    emit changed();
}

QCoro::Task<> AppLockSettingsState::switchOff()
{
    QPointer<AppLockSettingsState> self(this);
    ConfirmDialogOptions options;
    options.destructive = true;
    const bool confirmed = co_await prompts().confirm(u"appLockTitle"_s, options);
    if (!self)
        co_return;
    if (confirmed)
        controller().disable();
    emit changed();
}

QCoro::Task<> AppLockSettingsState::askDecoy()
{
    QPointer<AppLockSettingsState> self(this);
    const std::optional<QString> pin = co_await promptPin(u"appLockEnterPin"_s, u"appLockDecoyTitle"_s);
    if (!self)
        co_return;
    if (pin) {
        const AppLockController::SetResult result = controller().setDecoyPin(*pin);
        if (result != AppLockController::SetResult::Set)
            reportRefusal(int(result));
    }
    emit changed();
}

QCoro::Task<std::optional<QString>> AppLockSettingsState::promptNewPin()
{
    QPointer<AppLockSettingsState> self(this);
    const std::optional<QString> first = co_await promptPin(u"appLockEnterPin"_s, u"appLockSetPin"_s);
    if (!self || !first)
        co_return std::nullopt;
    const std::optional<QString> second = co_await promptPin(u"appLockEnterPin"_s, u"appLockConfirmPin"_s);
    if (!self || !second)
        co_return std::nullopt;
    // An entry of 1234 followed by 1243 ends here with a toast, and switchOn gets the same empty
    // result as after a cancel.
    if (*first != *second) {
        prompts().toast(u"appLockMismatch"_s);
        co_return std::nullopt;
    }
    co_return first;
}

QCoro::Task<std::optional<QString>> AppLockSettingsState::promptPin(QString hint, QString title)
{
    QPointer<AppLockSettingsState> self(this);
    // One dialog at a time: an earlier one still open is cancelled.
    if (m_dialogOpen)
        closeDialog(std::nullopt);
    // m_answer has two levels: the outer optional is empty while the dialog is open, the inner one
    // is empty after a cancel. Clearing it before the dialog opens keeps a former answer from
    // ending this wait at once.
    m_answer.reset();
    m_dialogOpen = true;
    m_dialogHint = hint;
    m_dialogTitle = title;
    emit pinDialogChanged();
    // The answer may come while the dialog is told to open.
    while (self && !m_answer)
        co_await qCoro(this, &AppLockSettingsState::pinDialogClosed);
    if (!self)
        co_return std::nullopt;
    const std::optional<QString> pin = *m_answer;
    m_answer.reset();
    co_return pin;
}

void AppLockSettingsState::closeDialog(std::optional<QString> pin)
{
    if (!m_dialogOpen)
        return;
    // Flag and answer are set before the signals go out, so a prompt woken by pinDialogClosed
    // finds its answer and a second close returns early without replacing it.
    m_dialogOpen = false;
    m_answer = pin;
    emit pinDialogChanged();
    emit pinDialogClosed();
}

bool AppLockSettingsState::submitPin(const QString &text)
{
    const QString pin = text.trimmed();
    if (!AppLockController::isValidPin(pin)) {
        prompts().toast(u"appLockWrongPin"_s);
        return false;
    }
    closeDialog(pin);
    return true;
}

bool AppLockSettingsState::enterPin(const QString &text)
{
    const QString pin = text.trimmed();
    if (!AppLockController::isValidPin(pin))
        return false;
    closeDialog(pin);
    return true;
}

void AppLockSettingsState::cancelPin() { closeDialog(std::nullopt); }
