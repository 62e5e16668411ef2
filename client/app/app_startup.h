#pragma once

#include "crash_reporter.h"

#include <QCoro/QCoroTask>

class QQuickView;
class VeskAppState;

// The app library's start: launch screen, crash reporter, bootstrap, root view.
namespace AppStartup {

// The exit status of a run whose TDLib clients did not close in time.
constexpr int kShutdownFailedStatus = 1;

// Starts the app in the host's view and returns once the root view runs. From then on,
// quitting the application closes every TDLib client first (closeTdLib).
void start(QQuickView &view);

// Closes every TDLib client of the process within the client's time limit. True when each
// reported closed, or when none was started.
bool closeTdLib();

void configureCrashReporter(CrashReporter::Options &options);
// Tags the crash-report scope with the build identity; failures are only logged.
QCoro::Task<> initTelemetry();
// The root view's state, once the app runs.
VeskAppState *rootState();

} // namespace AppStartup
