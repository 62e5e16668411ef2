/*
 * Puts two switches in front of the controllers that hold their values; nothing is cached here, so
 * the getters read the controllers directly. Switching on may first wait for a confirmation in a
 * coroutine, while switching off is applied at once. Each path that ends with this object alive
 * emits changed(), so QML rereads the real value.
 */
#include "feature_settings_state.h"

#include "clean_mode_controller.h"
#include "ghost_mode_controller.h"

using namespace Qt::StringLiterals;

FeatureSettingsState::FeatureSettingsState(QObject *parent) : QObject(parent) { setControllers(nullptr, nullptr); }

void FeatureSettingsState::setControllers(CleanModeController *clean, GhostModeController *ghost)
{
    // Both old connections are dropped before the pointers change, or a replaced controller would
    // keep triggering changed().
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_clean = clean;
    m_ghost = ghost;
    // Connecting through the accessors means that a null argument follows the shared controller.
    m_connections = {connect(&this->clean(), &CleanModeController::changed, this, &FeatureSettingsState::changed),
                     connect(&this->ghost(), &GhostModeController::changed, this, &FeatureSettingsState::changed)};
    emit changed();
}

CleanModeController &FeatureSettingsState::clean() const { return m_clean ? *m_clean : CleanModeController::shared(); }

GhostModeController &FeatureSettingsState::ghost() const { return m_ghost ? *m_ghost : GhostModeController::shared(); }

bool FeatureSettingsState::cleanMode() const { return clean().enabled(); }

bool FeatureSettingsState::ghostMode() const { return ghost().enabled(); }

void FeatureSettingsState::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void FeatureSettingsState::setCleanMode(bool value) { switchClean(value); }

void FeatureSettingsState::setGhostMode(bool value) { switchGhost(value); }

QCoro::Task<> FeatureSettingsState::switchClean(bool value)
{
    QPointer<FeatureSettingsState> self(this);
    // The introduction is asked for until it is confirmed once; declining does not mark it as
    // seen, so the next attempt asks again.
    if (value && !clean().introSeen()) {
        ConfirmDialogOptions options;
        options.message = u"cleanModeIntro"_s;
        options.confirmText = u"cleanModeEnable"_s;
        const bool confirmed = co_await prompts().confirm(u"cleanModeTitle"_s, options);
        // The dialog can outlive this object, so members are off limits until this check.
        if (!self)
            co_return;
        if (!confirmed) {
            // The mode has not changed, but the switch on the page may already have moved; the
            // signal makes it read the old value again.
            emit changed();
            co_return;
        }
        clean().markIntroSeen();
    }
    clean().setEnabled(value);
    emit changed();
}

QCoro::Task<> FeatureSettingsState::switchGhost(bool value)
{
    QPointer<FeatureSettingsState> self(this);
    // Asks on each move from off to on; a call with true while the mode is already on skips the
    // dialog.
    if (value && !ghost().enabled()) {
        ConfirmDialogOptions options;
        options.message = u"ghostModeIntro"_s;
        options.confirmText = u"ghostModeEnable"_s;
        const bool confirmed = co_await prompts().confirm(u"ghostModeTitle"_s, options);
        if (!self)
            co_return;
        if (!confirmed) {
            emit changed();
            co_return;
        }
    }
    ghost().setEnabled(value);
    if (value)
        prompts().toast(u"ghostModeEnabledToast"_s);
    emit changed();
}
