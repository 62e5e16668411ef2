// The choice of scene graph before the first window: the pure rule, and the real program
// under a private X server, whose OpenGL is whatever Mesa offers there.
#include "scene_backend.h"
#include "vesk_process.h"

#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "components/window_scene.h"
#include <gtest/gtest.h>

TEST(SceneBackend, SoftwareRasterizersGetTheSoftwareSceneGraphUnlessTheUserAsked)
{
    using SceneBackend::Choice;
    const struct {
        const char *requested;
        const char *renderer;
        Choice choice;
    } cases[] = {
        {"", "llvmpipe (LLVM 15.0.6, 256 bits)", Choice::Software},
        {"", "softpipe", Choice::Software},
        {"", "Software Rasterizer", Choice::Software},
        {"", "Google SwiftShader", Choice::Software},
        {"", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Choice::Default},
        {"", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", Choice::Default},
        // No OpenGL at all: Qt falls back by itself.
        {"", "", Choice::Default},
        // What the user set wins, whatever the renderer.
        {"rhi", "llvmpipe (LLVM 15.0.6, 256 bits)", Choice::Default},
        {"software", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Choice::Default},
        {"  ", "llvmpipe (LLVM 15.0.6, 256 bits)", Choice::Software},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SceneBackend::choose(QString::fromLatin1(c.requested), QString::fromLatin1(c.renderer)), c.choice)
            << c.requested << " / " << c.renderer;
}

TEST(SceneBackend, OnlyASoftwareRasterizerIsRememberedAndOnlyForTheSameSetup)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cache/scene-renderer.json"));
    const QString setup = QStringLiteral("qt 6.4.2\nDISPLAY=:1\ndri \nnvidia ");
    const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_FALSE(SceneBackend::rememberedRenderer(file, setup)) << "no file yet";

    SceneBackend::rememberRenderer(file, setup, llvmpipe);
    EXPECT_EQ(SceneBackend::rememberedRenderer(file, setup), llvmpipe);
    // A GPU node that appears, another display: probed again.
    EXPECT_FALSE(SceneBackend::rememberedRenderer(
        file, QString(setup).replace(QStringLiteral("dri "), QStringLiteral("dri card0 renderD128"))));
    EXPECT_FALSE(
        SceneBackend::rememberedRenderer(file, QString(setup).replace(QStringLiteral(":1"), QStringLiteral(":0"))));

    // A hardware renderer on this setup now: nothing is remembered, so every start probes.
    SceneBackend::rememberRenderer(file, setup, QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    EXPECT_FALSE(QFile::exists(file));
    SceneBackend::rememberRenderer(file, setup, llvmpipe);
    SceneBackend::rememberRenderer(file, setup, QString());
    EXPECT_FALSE(QFile::exists(file)) << "no OpenGL at all is not remembered either";

    // What is not ours, or names no software rasterizer, is no verdict.
    const struct {
        const char *text;
    } unreadable[] = {{""}, {"not json"}, {"[1,2]"}, {"{\"renderer\":\"llvmpipe\"}"}};
    for (const auto &c : unreadable) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.text);
        out.close();
        EXPECT_FALSE(SceneBackend::rememberedRenderer(file, setup)) << c.text;
    }
    SceneBackend::rememberRenderer(file, setup, llvmpipe);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    saved.close();
    QFile edited(file);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(QByteArray(text).replace("llvmpipe (LLVM 15.0.6, 256 bits)", "AMD Radeon RX 6600"));
    edited.close();
    EXPECT_FALSE(SceneBackend::rememberedRenderer(file, setup));
}

TEST(SceneBackend, TheSetupNamesWhatSteersTheDriverChoice)
{
    const QString setup = SceneBackend::graphicsSetup();
    for (const char *part : {"qt ", "DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=", "GALLIUM_DRIVER=", "dri ", "nvidia "})
        EXPECT_TRUE(setup.contains(QLatin1String(part))) << part;
    const QByteArray before = qgetenv("GALLIUM_DRIVER");
    const bool wasSet = qEnvironmentVariableIsSet("GALLIUM_DRIVER");
    qputenv("GALLIUM_DRIVER", before + "softpipe");
    EXPECT_NE(SceneBackend::graphicsSetup(), setup);
    if (wasSet)
        qputenv("GALLIUM_DRIVER", before);
    else
        qunsetenv("GALLIUM_DRIVER");
    EXPECT_EQ(SceneBackend::graphicsSetup(), setup);
}

namespace {

// Starts the program in the window and returns its output up to its first screen.
QByteArray firstScreenOutput(const XServer &x, const QString &requestedBackend, const QString &homePath = {})
{
    QTemporaryDir temporaryHome;
    const QString home = homePath.isEmpty() ? temporaryHome.path() : homePath;
    QProcessEnvironment env = windowedEnvironment(home, x);
    env.remove("QT_QUICK_BACKEND");
    env.remove("QMLSCENE_DEVICE");
    if (!requestedBackend.isEmpty())
        env.insert("QT_QUICK_BACKEND", requestedBackend);
    env.insert("QT_LOGGING_RULES", "vesk.host.scene.info=true;vesk.components.info=true");
    QProcess vesk;
    QByteArray output;
    const bool shown = startVesk(vesk, env, output);
    vesk.terminate();
    waitForExit(vesk, output);
    EXPECT_TRUE(shown) << output.toStdString();
    return output;
}

} // namespace

TEST(SceneBackend, TheProgramFollowsTheRendererAndTheUsersSetting)
{
    XServer x;
    REQUIRE_X(x);
    const QByteArray chosen = firstScreenOutput(x, {});
    ASSERT_TRUE(chosen.contains("OpenGL renderer:")) << chosen.toStdString();
    if (chosen.contains("OpenGL renderer: none"))
        GTEST_SKIP() << "this X server offers no OpenGL";
    const QString renderer
        = QString::fromUtf8(chosen).section(QStringLiteral("OpenGL renderer: "), 1).section(u'\n', 0, 0);
    const bool software = WindowSceneState::isSoftwareRasterizer(renderer);
    EXPECT_EQ(chosen.contains("(software scene graph)"), software) << chosen.toStdString();

    // The next start on this machine takes a software rasterizer's verdict from the cache
    // folder instead of loading OpenGL to ask again; a GPU's is asked at every start.
    QTemporaryDir home;
    const QByteArray first = firstScreenOutput(x, {}, home.path());
    const QByteArray second = firstScreenOutput(x, {}, home.path());
    EXPECT_FALSE(first.contains("remembered")) << first.toStdString();
    EXPECT_EQ(second.contains("(software scene graph) (remembered from an earlier start)"), software)
        << second.toStdString();
    EXPECT_EQ(second.contains("(software scene graph)"), software) << second.toStdString();

    // A backend the user names is left to Qt, and no probe runs.
    const QByteArray asked = firstScreenOutput(x, QStringLiteral("rhi"));
    EXPECT_TRUE(asked.contains("scene graph backend asked for: rhi")) << asked.toStdString();
    EXPECT_FALSE(asked.contains("(software scene graph)"));
}
