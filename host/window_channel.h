#pragma once

#include "platform/channel_registry.h"

class QWindow;

// "vesk/window": full screen of the main window.
namespace WindowChannel {

inline const QString kName = QStringLiteral("vesk/window");

MethodHandler handler();

// The focused window, else the visible main window, else none.
QWindow *targetWindow();
bool isFullScreen();
// A missing or non-boolean argument counts as false.
void setFullScreen(const QVariant &wanted);

} // namespace WindowChannel
