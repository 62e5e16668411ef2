#include "app_delegate.h"
#include "quit_signals.h"
#include "single_instance_guard.h"

#include "app/quit_deadline.h"
#include "platform/startup_marks.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartupMarks::mark("main");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION_NAME));

    // However busy the UI thread is, a quit that has begun ends within this limit.
    QuitDeadline quitDeadline(QuitDeadline::kProcessLimit);
    QuitDeadline::install(&quitDeadline);
    // Signals that end a session quit like the keyboard does, so TDLib closes cleanly.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &QCoreApplication::quit);

    SingleInstanceGuard guard(SingleInstanceGuard::defaultKey());
    if (!guard.claim())
        return 0;

    AppDelegate delegate;
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &delegate, &AppDelegate::handleReopen);
    delegate.launch();
    return app.exec();
}
