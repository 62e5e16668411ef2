#include "vesk_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The libraries of features that the first screen does not use load with their first use:
// the real program at its first screen has none of them mapped.
TEST(HostFirstScreen, MapsNoLibraryOfAFeatureNotYetUsed)
{
    QTemporaryDir home;
    QProcess vesk;
    QByteArray output;
    ASSERT_TRUE(startVesk(vesk, isolatedEnvironment(home.path()), output)) << output.toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(vesk.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(maps.readAll());
    vesk.terminate();
    ASSERT_TRUE(waitForExit(vesk, output, 30000)) << output.toStdString();

    ASSERT_TRUE(text.contains(QStringLiteral("libQt6Quick.so"))) << "the maps were read from the program";
    const QStringList laterLibraries = {
        QStringLiteral("libphonenumber.so"), // phone-number metadata
        QStringLiteral("libprotobuf.so"),
        QStringLiteral("/libcrypto.so"),          // session strings
        QStringLiteral("libQt6Multimedia.so"),    // playback, recording and the camera
        QStringLiteral("libVeskMediaEngine.so"),
        QStringLiteral("libVeskVoiceCapture.so"),
        QStringLiteral("libVeskQrScanner.so"),    // the QR camera and reader
        QStringLiteral("libZXing.so"),
        QStringLiteral("libVeskQrEncoder.so"),    // QR codes drawn
        QStringLiteral("libqrencode.so"),
        QStringLiteral("librlottie.so"),          // animated stickers
        QStringLiteral("libVeskTgsRenderer.so"),
        QStringLiteral("libavcodec.so"),          // video stickers
        QStringLiteral("/plugins/imageformats/"), // pictures other than the app's own SVGs
    };
    for (const QString &library : laterLibraries)
        EXPECT_FALSE(text.contains(library)) << library.toStdString() << " is mapped at the first screen";
}
