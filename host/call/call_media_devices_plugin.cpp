/*
 * Puts off loading the real call devices until one is asked for. The object handed out forwards
 * each request to real(), which runs the loader the first time and keeps the result; the desktop
 * version supplies a loader that looks up a create function in a plug-in.
 */
#include "call_media_devices_plugin.h"

#include "call_media_channel.h"
#include "desktop_call_media_devices.h"
#include "platform/library_plugin.h"

#include <QLoggingCategory>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcCallMedia)

namespace {

class DeferredDevices final : public CallMediaDevices {
public:
    explicit DeferredDevices(CallMediaDevicesLoader loader) : m_loader(std::move(loader)) {}

    void requestMicrophoneAccess(std::function<void(bool)> done) override
    {
        real().requestMicrophoneAccess(std::move(done));
    }
    std::shared_ptr<CallAudioDevice> createAudioDevice() override { return real().createAudioDevice(); }
    std::unique_ptr<CallCameraSource> createCamera() override { return real().createCamera(); }
    std::unique_ptr<CallScreenSource> createScreenCapture() override { return real().createScreenCapture(); }
    void listScreenSources(std::function<void(QString, QList<CallScreenSourceInfo>)> done) override
    {
        real().listScreenSources(std::move(done));
    }
    std::shared_ptr<CallTextureSink> createTexture() override { return real().createTexture(); }

private:
    CallMediaDevices &real()
    {
        std::call_once(m_once,
                       [this] {
                           if (m_loader)
                               m_devices = m_loader();
                           if (!m_devices) {
                               qCWarning(lcCallMedia)
                                   << "the call devices are not available: calls have no microphone, camera or screen";
                               m_devices = unconnectedCallMediaDevices();
                           }
                           // Frees whatever the loader captured, as it will not run again.
                           m_loader = nullptr;
                       });
        return *m_devices;
    }

    CallMediaDevicesLoader m_loader;
    std::once_flag m_once;
    std::shared_ptr<CallMediaDevices> m_devices;
};

} // namespace

std::shared_ptr<CallMediaDevices> deferredCallMediaDevices(CallMediaDevicesLoader loader)
{
    return std::make_shared<DeferredDevices>(std::move(loader));
}

std::shared_ptr<CallMediaDevices> desktopCallMediaDevices()
{
    return deferredCallMediaDevices([]() -> std::shared_ptr<CallMediaDevices> {
        const auto create
            = resolvePluginFunction<CallDevicesCreateFunction>(kCallDevicesPluginName, kCallDevicesCreateSymbol);
        // A missing function and a create function that returns null both end as a null pointer,
        // which makes real() choose the unconnected devices.
        CallMediaDevices *devices = create ? create() : nullptr;
        // Takes ownership of the raw pointer; the devices are deleted through their virtual
        // destructor.
        return std::shared_ptr<CallMediaDevices>(devices);
    });
}
