#include "app_delegate.h"
#include "quit_signals.h"
#include "scene_backend.h"
#include "single_instance_guard.h"

#include "app/quit_deadline.h"
#include "platform/startup_marks.h"

#include <QApplication>
#include <QStyleHints>

int main(int argc, char *argv[])
{
    StartupMarks::mark("main");
    // Set first: the scene graph's remembered choice lives in the app's cache folder.
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION_NAME));
    const SceneBackend::Plan scenePlan = SceneBackend::prepare();
    QApplication app(argc, argv);
    // Qt's own cursor blink redraws the whole window twice a second for as long as a field has
    // focus; the app's fields blink through CursorBlink, which stops after a while of no input
    // and in an inactive window. Other fields show a steady cursor.
    QGuiApplication::styleHints()->setCursorFlashTime(0);

    // However busy the UI thread is, a quit that has begun ends within this limit.
    QuitDeadline quitDeadline(QuitDeadline::kProcessLimit);
    QuitDeadline::install(&quitDeadline);
    // Signals that end a session quit like the keyboard does, so TDLib closes cleanly.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &QCoreApplication::quit);

    SingleInstanceGuard guard(SingleInstanceGuard::defaultKey());
    if (!guard.claim())
        return 0;

    // Before the first window: on a machine whose OpenGL draws on the processor the windows
    // draw with the software scene graph.
    SceneBackend::apply(scenePlan);

    AppDelegate delegate;
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &delegate, &AppDelegate::handleReopen);
    delegate.launch();
    return app.exec();
}
