#include "host_status_tray.h"

#include "main_window.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

Q_LOGGING_CATEGORY(lcHostTray, "vesk.host.tray")

void HostStatusTray::activateMainWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    QWindow *target = nullptr;
    for (QWindow *window : windows) {
        if (qobject_cast<MainWindow *>(window)) {
            target = window;
            break;
        }
    }
    if (!target && !windows.isEmpty())
        target = windows.first();
    if (!target)
        return;
    const Qt::WindowStates states = target->windowStates();
    if (states.testFlag(Qt::WindowMinimized))
        target->setWindowStates(states & ~Qt::WindowMinimized);
    target->show();
    target->raise();
    target->requestActivate();
    qCInfo(lcHostTray).noquote() << "🪟 [Vesk] main window brought to the front";
}
