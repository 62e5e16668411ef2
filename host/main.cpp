#include "app_delegate.h"
#include "command_line.h"
#include "host_status_tray.h"
#include "main_window.h"
#include "quit_signals.h"
#include "scene_backend.h"
#include "single_instance_guard.h"
#include "startup_activation.h"

#include "app/quit_deadline.h"
#include "chat/links/incoming_links.h"
#include "platform/startup_marks.h"

#include <QApplication>
#include <QIcon>
#include <QStyleHints>
#include <cstdio>

namespace {

void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vesk"));
    QCoreApplication::setApplicationName(QStringLiteral("Vesk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESK_VERSION_NAME));
}

int answerWithoutWindow(int argc, char *argv[], CommandLine::Action action)
{
    QCoreApplication core(argc, argv);
    const QString text = action == CommandLine::Action::Help ? CommandLine::helpText() : CommandLine::versionText();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    StartupMarks::mark("main");
    // Set first: the scene graph's remembered choice lives in the app's cache folder.
    setIdentity();
    // --help and --version answer without a display.
    const CommandLine early = CommandLine::parseEarly(argc, argv);
    if (early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version)
        return answerWithoutWindow(argc, argv, early.action);

    // The desktop's proof of this start, read before Qt takes it for the first window: a
    // later start hands it to the running program's window instead.
    const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    const SceneBackend::Plan scenePlan = SceneBackend::prepare();
    // The Wayland app id and the X11 window class name the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("dev.vesk.Vesk"));
    QApplication app(argc, argv);
    const CommandLine commandLine = CommandLine::parse(QCoreApplication::arguments());
    if (commandLine.action == CommandLine::Action::Error) {
        std::fprintf(stderr, "Vesk: %s\nTry 'Vesk --help'.\n", commandLine.error.toLocal8Bit().constData());
        return 2;
    }
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("dev.vesk.Vesk"), QIcon(QStringLiteral(":/vesk/host/AppIcon.svg"))));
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
    if (!guard.claim({commandLine.links, activationToken, startupId}))
        return 0;

    // Before the first window: on a machine whose OpenGL draws on the processor the windows
    // draw with the software scene graph.
    SceneBackend::apply(scenePlan);

    AppDelegate delegate;
    QObject::connect(&guard, &SingleInstanceGuard::requested, &delegate,
                     [&delegate](const SingleInstanceGuard::Request &request) {
                         StartupActivation::prepare(delegate.mainWindow(), request.activationToken, request.startupId);
                         delegate.handleReopen();
                         for (const QString &link : request.links)
                             IncomingLinks::shared().add(link);
                     });
    for (const QString &link : commandLine.links)
        IncomingLinks::shared().add(link);
    delegate.launch();
    return app.exec();
}
