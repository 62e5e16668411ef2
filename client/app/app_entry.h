#pragma once

class QGuiApplication;

namespace vesk {

// The app library's start entry: opens the main view and starts the client. Returns the
// application's exit code.
int runApp(QGuiApplication &app);

} // namespace vesk
