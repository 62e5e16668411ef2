#pragma once

#include "platform/channel_registry.h"

#include <QPointer>

class AppDelegate;

// "vesk/push": remote-notification registration. This platform has no remote push
// service, so no token ever arrives from the system.
namespace PushChannel {

inline const QString kName = QStringLiteral("vesk/push");

MethodHandler handler(AppDelegate *delegate);

} // namespace PushChannel
