#pragma once

#include "platform/channel_registry.h"

#include <QVariant>

// "vesk/app_info": the processor architecture and the app's version.
namespace AppInfoChannel {

inline const QString kName = QStringLiteral("vesk/app_info");

MethodHandler handler();
// {"abis": [machine], "version": text, "sdkInt": 0}.
QVariantMap info();

} // namespace AppInfoChannel
