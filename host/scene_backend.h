#pragma once

#include <QString>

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

// Makes the choice; runs after the application object exists and before the first window.
Choice apply();

} // namespace SceneBackend
