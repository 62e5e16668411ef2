#pragma once

#include "platform/channel_registry.h"

// "vesk/system_picture_in_picture": the system's picture-in-picture, not supported.
namespace SystemPictureInPictureChannel {

inline const QString kName = QStringLiteral("vesk/system_picture_in_picture");

MethodHandler handler();

} // namespace SystemPictureInPictureChannel
