#pragma once

#include <QString>

class QWindow;

// Hands the desktop's proof that the user started the program again to the window that comes
// to the front for it, so that the desktop lets it take the focus: the activation token on
// Wayland, the startup id on X11 (which also ends that start's busy cursor).
namespace StartupActivation {
// Call before the window is activated.
void prepare(QWindow *window, const QString &activationToken, const QString &startupId);
} // namespace StartupActivation
