#pragma once

#include "call_video_frames.h"
#include "desktop_screen_source.h"

#include <memory>
#include <optional>

// The pixels of one shared display or window.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // Grabs the source with the cursor drawn in, as 32-bit B, G, R, X rows that stay valid
    // until the next grab; false once the source is gone.
    virtual bool grab(CallVideoFrames::Plane &pixels, int &width, int &height) = 0;
};

// The desktop's displays and windows. One instance is used from one thread only.
class ScreenSystem {
public:
    virtual ~ScreenSystem() = default;
    // Set when sharing cannot work on this desktop at all.
    virtual std::optional<DesktopScreenCaptureError> unsupported() const = 0;
    // What is on screen now; false with the error when the system cannot be asked.
    virtual bool query(QList<ScreenDisplayInfo> &displays, QList<ScreenWindowInfo> &windows,
                       DesktopScreenCaptureError &error)
        = 0;
    virtual std::unique_ptr<ScreenGrabber> openDisplay(const ScreenDisplayInfo &display) = 0;
    virtual std::unique_ptr<ScreenGrabber> openWindow(uint64_t window) = 0;
};

// X11: monitors by XRandR, windows by the window manager's client list, pixels by XShm
// (plain XGetImage where shared memory is not available), the cursor by XFixes.
std::unique_ptr<ScreenSystem> makeX11ScreenSystem();
