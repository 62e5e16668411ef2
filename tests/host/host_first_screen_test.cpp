#include "vesk_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What the running program has mapped.
QString mapsOf(const QProcess &process)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
}

} // namespace

// The libraries of features that the first screen does not use load with their first use:
// the real program at its first screen has none of them mapped.
TEST(HostFirstScreen, MapsNoLibraryOfAFeatureNotYetUsed)
{
    QTemporaryDir home;
    QProcess vesk;
    QByteArray output;
    ASSERT_TRUE(startVesk(vesk, isolatedEnvironment(home.path()), output)) << output.toStdString();
    const QString text = mapsOf(vesk);
    vesk.terminate();
    ASSERT_TRUE(waitForExit(vesk, output, 30000)) << output.toStdString();

    ASSERT_TRUE(text.contains(QStringLiteral("libQt6Quick.so"))) << "the maps were read from the program";
    const QStringList laterLibraries = {
        QStringLiteral("libphonenumber.so"), // phone-number metadata
        QStringLiteral("libprotobuf.so"),
        QStringLiteral("/libcrypto.so"), // session strings
        QStringLiteral("libQt6Multimedia.so"), // playback, recording and the camera
        QStringLiteral("libVeskMediaEngine.so"),
        QStringLiteral("libVeskVoiceCapture.so"),
        QStringLiteral("libVeskCallDevices.so"), // the call devices: sound server, camera, X11 capture
        QStringLiteral("libpulse.so"),
        QStringLiteral("libwebrtc_audio_processing"),
        QStringLiteral("libVeskQrScanner.so"), // the QR camera and reader
        QStringLiteral("libZXing.so"),
        QStringLiteral("libVeskQrEncoder.so"), // QR codes drawn
        QStringLiteral("libqrencode.so"),
        QStringLiteral("librlottie.so"), // animated stickers
        QStringLiteral("libVeskTgsRenderer.so"),
        QStringLiteral("libavcodec.so"), // video stickers
        QStringLiteral("/plugins/imageformats/"), // pictures other than the app's own SVGs
        QStringLiteral("libAppShell.so"), // the signed-in views and their components
        QStringLiteral("libVeskChats.so"),
        QStringLiteral("libVeskChatConversation.so"),
        QStringLiteral("libVeskChatComposer.so"),
        QStringLiteral("libQt6Positioning.so"), // the user's position, shared from the composer
        QStringLiteral("/QtQuick/Controls/"), // a control style: the first screen uses bare templates
        QStringLiteral("libQt6QuickShapes.so"), // shapes: the first screen's glyphs are drawn as SVG
        QStringLiteral("libQt6WebEngineCore.so"), // the mini apps' web view
        QStringLiteral("libQt6WebEngineQuick.so"),
        QStringLiteral("libQt6WebChannel.so"),
    };
    for (const QString &library : laterLibraries)
        EXPECT_FALSE(text.contains(library)) << library.toStdString() << " is mapped at the first screen";
}

// The real program signed in over the scripted account: the signed-in views load with their
// library, and the chat list they show asks for the chats.
TEST(HostFirstScreen, SignedInViewsLoadWithTheirLibraryAtSignIn)
{
    QTemporaryDir home;
    saveApiCredentials(home.path());
    {
        SettingsPreferences prefs(preferencesPath(home.path()));
        prefs.setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
        prefs.setBool(QStringLiteral("growthFeatures.promptSeen"), true);
    }
    const QString journal = home.path() + QStringLiteral("/requests.jsonl");
    QProcessEnvironment env = isolatedEnvironment(home.path());
    env.insert(QStringLiteral("VESK_FAKE_WORLD"), QStringLiteral("standard"));
    env.insert(QStringLiteral("VESK_FAKE_TD_JOURNAL"), journal);
    QProcess vesk;
    QByteArray output;
    ASSERT_TRUE(launchVesk(vesk, env));
    const auto journalHas = [&](const char *text) {
        QFile file(journal);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    };
    // The output is read as it comes, so that the program never waits on a full pipe.
    const bool listed = waitUntil(
        [&] {
            output += vesk.readAll();
            return journalHas("\"@type\":\"loadChats\"");
        },
        60000);
    const QString text = mapsOf(vesk);
    vesk.terminate();
    ASSERT_TRUE(waitForExit(vesk, output, 30000)) << output.toStdString();

    ASSERT_TRUE(listed) << "the chat list never asked for the chats\n" << output.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("libAppShell.so")));
    EXPECT_TRUE(text.contains(QStringLiteral("libVeskChatConversation.so")));
    EXPECT_TRUE(text.contains(QStringLiteral("libVeskMiniapp.so")));
    EXPECT_FALSE(text.contains(QStringLiteral("libQt6WebEngineCore.so"))) << "the web engine waits for a mini app";
    EXPECT_FALSE(output.contains("signed-in views cannot be shown")) << output.toStdString();
}

// The signed-in first screen, the chat list with its rows, maps no plug-in of a feature it
// does not draw: the scripted account's avatars are PNG files, which need no image plug-in
// (only the rows' WEBP emoji statuses do), and the conversation, the players and the QR
// scanner are made from their addresses later.
TEST(HostFirstScreen, SignedInFirstScreenMapsNoPluginItDoesNotDraw)
{
    QTemporaryDir home;
    saveApiCredentials(home.path());
    {
        SettingsPreferences prefs(preferencesPath(home.path()));
        prefs.setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
        prefs.setBool(QStringLiteral("growthFeatures.promptSeen"), true);
    }
    QProcessEnvironment env = isolatedEnvironment(home.path());
    env.insert(QStringLiteral("VESK_FAKE_WORLD"), QStringLiteral("standard"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("vesk.startup.info=true;vesk.components.memory.debug=true"));
    QProcess vesk;
    QByteArray output;
    ASSERT_TRUE(launchVesk(vesk, env));
    const bool shown = waitUntil([&] { return outputContains(vesk, output, "mark first-screen"); }, 60000);
    // The rows' avatars are drawn by the time the start's memory is trimmed, a while after.
    const bool settled = shown && waitUntil([&] { return outputContains(vesk, output, "trimmed;"); }, 60000);
    const QString text = mapsOf(vesk);
    vesk.terminate();
    ASSERT_TRUE(waitForExit(vesk, output, 30000)) << output.toStdString();

    ASSERT_TRUE(shown) << "the chat list never showed its rows\n" << output.toStdString();
    ASSERT_TRUE(settled) << "the start's memory was never trimmed\n" << output.toStdString();
    ASSERT_TRUE(text.contains(QStringLiteral("libAppShell.so"))) << "the maps were read from the signed-in program";
    const QStringList laterLibraries = {
        QStringLiteral("/plugins/imageformats/"), // the avatars are PNG files
        QStringLiteral("libQt6Multimedia.so"), // players, recorders and the QR camera, made at first use
        QStringLiteral("/qml/QtMultimedia/"),
        QStringLiteral("libQt6WebEngineCore.so"), // the mini apps' web view
    };
    // The one image plug-in it draws with: the rows' emoji statuses are WEBP stills.
    QStringList mapped = text.split(u'\n');
    mapped.removeIf([](const QString &line) { return line.contains(QStringLiteral("/imageformats/libqwebp.so")); });
    const QString others = mapped.join(u'\n');
    for (const QString &library : laterLibraries)
        EXPECT_FALSE(others.contains(library)) << library.toStdString() << " is mapped at the signed-in first screen";
}
