#pragma once

// The menu-bar status item's host side.
class HostStatusTray {
public:
    // Brings the main window back: restored if minimised, shown, raised and activated.
    static void activateMainWindow();
};
