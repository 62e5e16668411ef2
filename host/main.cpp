#include "app_delegate.h"
#include "single_instance_guard.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION_NAME));

    SingleInstanceGuard guard(SingleInstanceGuard::defaultKey());
    if (!guard.claim())
        return 0;

    AppDelegate delegate;
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &delegate, &AppDelegate::handleReopen);
    delegate.launch();
    return app.exec();
}
