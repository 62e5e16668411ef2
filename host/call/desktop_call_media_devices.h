#pragma once

#include "call_media_devices.h"

// The call-media plug-in's devices over this desktop's real ones: duplex audio through the
// sound server with the echo canceller, the camera through Qt Multimedia, screen sources and
// capture on X11, and video textures published to the app's texture registry. Made on the
// main thread, like everything it makes.
class DesktopCallMediaDevices final : public CallMediaDevices {
public:
    void requestMicrophoneAccess(std::function<void(bool granted)> done) override;
    std::shared_ptr<CallAudioDevice> createAudioDevice() override;
    std::unique_ptr<CallCameraSource> createCamera() override;
    std::unique_ptr<CallScreenSource> createScreenCapture() override;
    void listScreenSources(std::function<void(QString error, QList<CallScreenSourceInfo>)> done) override;
    std::shared_ptr<CallTextureSink> createTexture() override;
};

// The devices live in a plug-in of their own (PulseAudio, X11 capture and Qt Multimedia load
// with it), loaded beside the app's libraries at the first call.
inline constexpr char kCallDevicesPluginName[] = "libVeskCallDevices.so";
inline constexpr char kCallDevicesCreateSymbol[] = "vesk_create_call_media_devices";
using CallDevicesCreateFunction = CallMediaDevices *(*)();
