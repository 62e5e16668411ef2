#pragma once

#include "crash_reporter.h"

#include <QCoro/QCoroTask>

class QQuickView;
class VeskAppState;

// The app library's start: launch screen, crash reporter, bootstrap, root view.
namespace AppStartup {

// Starts the app in the host's view and returns once the root view runs.
void start(QQuickView &view);

void configureCrashReporter(CrashReporter::Options &options);
// Tags the crash-report scope with the build identity; failures are only logged.
QCoro::Task<> initTelemetry();
// The root view's state, once the app runs.
VeskAppState *rootState();

} // namespace AppStartup
