#pragma once

#include "platform/preferences.h"
#include "settings/app_lock_controller.h"
#include "settings/ghost_mode_controller.h"

#include <memory>

// The shared app lock with a PIN ("1111") and a decoy PIN ("2222") over a store of its own,
// for the screens that read its decoy state; switched off again at the end.
class DecoyState {
public:
    DecoyState()
    {
        AppLockController::setHashIterations(16);
        AppLockController &lock = AppLockController::shared();
        lock.initialize(m_prefs);
        lock.setPin(QStringLiteral("1111"));
        lock.setDecoyPin(QStringLiteral("2222"));
    }
    ~DecoyState()
    {
        leave();
        AppLockController::shared().disable();
        AppLockController::setHashIterations(0);
    }
    void enter()
    {
        AppLockController::shared().lock();
        AppLockController::shared().verifyPin(QStringLiteral("2222"));
    }
    void leave()
    {
        AppLockController::shared().lock();
        AppLockController::shared().verifyPin(QStringLiteral("1111"));
    }

private:
    std::shared_ptr<MemoryPreferences> m_prefs = std::make_shared<MemoryPreferences>();
};

// Ghost mode of the shared controller over a store of its own, off again at the end.
class GhostModeOn {
public:
    GhostModeOn()
    {
        GhostModeController::shared().initialize(m_prefs);
        GhostModeController::shared().setEnabled(true);
    }
    ~GhostModeOn() { GhostModeController::shared().setEnabled(false); }

private:
    std::shared_ptr<MemoryPreferences> m_prefs = std::make_shared<MemoryPreferences>();
};
