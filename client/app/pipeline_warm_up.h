#pragma once

#include <QPointer>
#include <QQuickItem>

#include <functional>

class QQuickView;

// Draws, hidden under the launch colour, one small item of each kind that the first
// screens draw, so that a GPU driver that compiles its shaders on first use (a software
// rasteriser does) compiles them while the views are still being built instead of in the
// views' first frame. With Qt Quick's software renderer there is nothing to compile.
namespace PipelineWarmUp {

// After the window's next frame has been synchronised, calls then on the UI thread; the
// warm-up frame renders meanwhile. Calls then at once when there is nothing to warm up.
void start(QQuickView &view, std::function<void()> then);

// Calls then once the warm-up frame is on screen, or at once when none is being drawn.
// Views that go into the window before would make the UI thread wait for that frame.
void whenDrawn(QQuickView &view, std::function<void()> then);

// Removes the warm-up items from the window, if any.
void finish(QQuickView &view);

} // namespace PipelineWarmUp
