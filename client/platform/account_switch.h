#pragma once

#include <functional>

// State kept for the active account by components that load after the account store (the
// emoji and sticker stores, with the signed-in views) is dropped when the active account
// changes. Each shared store registers its reset once made; the account store runs them.
// UI thread only.
namespace AccountSwitch {

// Runs reset, for the life of the process, whenever the active account changes.
void onActiveAccountChanged(std::function<void()> reset);
// Runs every registered reset, in the order they were registered.
void activeAccountChanged();

} // namespace AccountSwitch
