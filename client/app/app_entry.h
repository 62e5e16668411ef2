#pragma once

class QQuickView;

namespace vesk {

// The app library's start entry: runs the app in the host's main view. The host has
// registered its platform channels before it calls this.
void startApp(QQuickView &view);

} // namespace vesk
