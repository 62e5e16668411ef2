#pragma once

#include "platform/channel_registry.h"

// "vesk/native_translation": on-device translation, which this platform does not have.
namespace NativeTranslationChannel {

inline const QString kName = QStringLiteral("vesk/native_translation");

MethodHandler handler();

} // namespace NativeTranslationChannel
