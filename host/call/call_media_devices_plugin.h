#pragma once

#include "call_media_devices.h"

#include <functional>
#include <memory>

// Devices that make the real ones at their first use, not before: the heavy libraries of
// the call devices stay out of the host's start. The loader runs once; when it gives none
// (the plug-in is missing), the unconnected devices stand in.
using CallMediaDevicesLoader = std::function<std::shared_ptr<CallMediaDevices>()>;
std::shared_ptr<CallMediaDevices> deferredCallMediaDevices(CallMediaDevicesLoader loader);

// The desktop devices of the call-devices plug-in, loaded at their first use.
std::shared_ptr<CallMediaDevices> desktopCallMediaDevices();
