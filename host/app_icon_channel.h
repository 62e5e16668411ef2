#pragma once

#include "platform/channel_registry.h"

// "vesk/app_icon": alternate app icons, which this platform does not have.
namespace AppIconChannel {

inline const QString kName = QStringLiteral("vesk/app_icon");

MethodHandler handler();

} // namespace AppIconChannel
