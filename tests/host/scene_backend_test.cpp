// The choice of scene graph before the first window: the pure rule, and the real program
// under a private X server, whose OpenGL is whatever Mesa offers there.
#include "scene_backend.h"
#include "vesk_process.h"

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

namespace {

// Starts the program in the window and returns its output up to its first screen.
QByteArray firstScreenOutput(const XServer &x, const QString &requestedBackend)
{
    QTemporaryDir home;
    QProcessEnvironment env = windowedEnvironment(home.path(), x);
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

    // A backend the user names is left to Qt, and no probe runs.
    const QByteArray asked = firstScreenOutput(x, QStringLiteral("rhi"));
    EXPECT_TRUE(asked.contains("scene graph backend asked for: rhi")) << asked.toStdString();
    EXPECT_FALSE(asked.contains("(software scene graph)"));
}
