// The desktop call devices load as a plug-in at their first use.
#include "call_media_devices_plugin.h"
#include "fake_call_devices.h"

#include <QFile>
#include <gtest/gtest.h>
#include <utility>

namespace {

QByteArray mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // A list that can't be opened gives an empty array, in which no library is found. That alone
    // would satisfy the checks for absence, so the test first looks for libVeskPlatform.so.
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

const char *const kDeviceLibraries[] = {"libVeskCallDevices.so", "libpulse.so",  "libwebrtc_audio_processing",
                                        "libQt6Multimedia.so",   "libXrandr.so", "libXfixes.so"};

} // namespace

TEST(CallDevicesPlugin, DeviceLibrariesLoadOnlyWithTheFirstDeviceUse)
{
    // Survives a repetition by gtest in the same process: the exchange returns false in the first
    // run and true in the second, where the "not mapped" half could no longer hold.
    static bool repeated = false;
    if (std::exchange(repeated, true))
        GTEST_SKIP() << "the plug-in stays loaded from an earlier repetition in this process";
    const std::shared_ptr<CallMediaDevices> devices = desktopCallMediaDevices();
    const QByteArray before = mappedFiles();
    ASSERT_TRUE(before.contains("libVeskPlatform.so")) << "the maps were read";
    for (const char *library : kDeviceLibraries)
        EXPECT_FALSE(before.contains(library)) << library << " is mapped before a call used a device";

    const std::shared_ptr<CallTextureSink> texture = devices->createTexture();
    ASSERT_TRUE(texture);
    const QByteArray after = mappedFiles();
    for (const char *library : {"libVeskCallDevices.so", "libpulse.so", "libQt6Multimedia.so"})
        EXPECT_TRUE(after.contains(library)) << library << " is not mapped after the first device use";
    const QByteArray frame = i420Frame(3, 3);
    EXPECT_TRUE(texture->update(reinterpret_cast<const uint8_t *>(frame.constData()), size_t(frame.size()), 3, 3, 0));
    EXPECT_EQ(texture->width(), 3);
    texture->dispose();
}

TEST(CallDevicesPlugin, AMissingPluginLeavesUnconnectedDevicesAndLoadsOnce)
{
    int loads = 0;
    const std::shared_ptr<CallMediaDevices> devices = deferredCallMediaDevices([&loads] {
        // Counts the loads and returns null, as a failed load would. The four uses below leave the
        // count at 1, so a null result is remembered, not tried again.
        ++loads;
        return std::shared_ptr<CallMediaDevices>();
    });
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(devices->createAudioDevice());
    EXPECT_FALSE(devices->createCamera());
    QString error;
    devices->listScreenSources([&error](QString e, QList<CallScreenSourceInfo>) { error = e; });
    EXPECT_EQ(error, "screen capture is not available");
    EXPECT_TRUE(devices->createTexture());
    EXPECT_EQ(loads, 1);
}
