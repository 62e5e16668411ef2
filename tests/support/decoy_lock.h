#pragma once

#include "components/decoy_state.h"
#include "platform/preferences.h"
#include "settings/app_lock_controller.h"
#include "settings/ghost_mode_controller.h"

#include <memory>

// The shared app lock with a PIN ("1111") and a decoy PIN ("2222") over a store of its own,
// installed as the app's decoy state for the screens that read it; switched off and taken
// out again at the end.
class DecoyLock {
public:
    DecoyLock()
    {
        DecoyState::install(&AppLockController::shared());
        AppLockController::setHashIterations(16);
        AppLockController &lock = AppLockController::shared();
        lock.initialize(m_prefs);
        lock.setPin(QStringLiteral("1111"));
        lock.setDecoyPin(QStringLiteral("2222"));
    }
    ~DecoyLock()
    {
        leave();
        AppLockController::shared().disable();
        AppLockController::setHashIterations(0);
        DecoyState::install(nullptr);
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

// A decoy state that a test switches.
class FakeDecoyState : public DecoyState {
public:
    bool decoyActive() const override { return m_active; }
    void set(bool active)
    {
        if (m_active == active)
            return;
        m_active = active;
        emit decoyActiveChanged();
    }

private:
    bool m_active = false;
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
