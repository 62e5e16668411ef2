/*
 * Keeps the switch in memory: initialize() loads it, and setEnabled() changes it, notifies, then
 * writes it to a store if there is one.
 */
#include "ghost_mode_controller.h"

#include "platform/preferences.h"
#include "platform/prefs_migration.h"

const QString GhostModeController::kKey = QStringLiteral("vesk.ghostMode.enabled");

GhostModeController::GhostModeController(QObject *parent) : QObject(parent) {}

GhostModeController &GhostModeController::shared()
{
    static auto *instance = new GhostModeController;
    return *instance;
}

void GhostModeController::initialize(std::shared_ptr<Preferences> prefs)
{
    m_prefs = std::move(prefs);
    m_enabled = m_prefs ? PrefsMigration::getBool(*m_prefs, kKey).value_or(false) : false;
}

void GhostModeController::setEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    emit changed();
    // Without a store from initialize(), the shared one is tried; m_enabled has changed and been
    // announced even when neither exists.
    if (const std::shared_ptr<Preferences> store = m_prefs ? m_prefs : Preferences::shared())
        store->setBool(kKey, value);
}
