#pragma once

#include <QString>

#include <optional>

// Which scene graph draws the windows. Where OpenGL itself draws on the processor (Mesa's
// llvmpipe and the like, on machines with no GPU), every frame through it redraws the whole
// window; Qt Quick's software renderer redraws only what changed, so it is chosen there.
namespace SceneBackend {

enum class Choice {
    // Qt's own choice (the hardware path, or what the environment asks for).
    Default,
    // Qt Quick's software scene graph.
    Software,
};

// A backend the user asked for (QT_QUICK_BACKEND, or Qt's older QMLSCENE_DEVICE) always
// wins; otherwise a software rasterizer gets the software scene graph.
Choice choose(const QString &requestedBackend, const QString &glRenderer);

// The backend the environment asks for, empty when it asks for none.
QString requestedBackend();

// GL_RENDERER of the process's OpenGL, read once through a context made current on a small
// offscreen surface; empty where there is no OpenGL.
QString probeGlRenderer();

// What this machine's graphics look like from outside OpenGL: the variables that steer Qt's
// platform and Mesa's driver choice, the GPU device nodes and the Qt version. A probe's
// verdict holds while this text stays the same.
QString graphicsSetup();

// The renderer remembered in the file for this setup; nothing when the file is missing,
// unreadable, or written for another setup.
std::optional<QString> rememberedRenderer(const QString &file, const QString &setup);
// Keeps a software rasterizer's name for this setup; any other renderer removes the file, so
// a machine with a GPU is probed at every start, as it would be without it.
void rememberRenderer(const QString &file, const QString &setup, const QString &renderer);
// The file in the app's cache folder (the application's names must be set).
QString rememberedRendererFile();

// What was settled before the application object existed.
struct Plan {
    // The user named a backend: Qt decides, nothing is probed.
    QString requested;
    // A software rasterizer seen at an earlier start on this setup: the software scene graph
    // again, without loading OpenGL to ask.
    std::optional<QString> rememberedRenderer;
    // The graphics setup the verdict was looked up for; empty when the user named a backend.
    QString setup;
};

// Runs before the application object: reads the remembered verdict and, unless it names a
// software rasterizer, shares OpenGL contexts application-wide (the mini apps' web engine
// draws through contexts shared with the window's, and asks for that before the application
// exists). The application's names must be set.
Plan prepare();

// Makes the choice; runs after the application object exists and before the first window.
Choice apply(const Plan &plan);

} // namespace SceneBackend
