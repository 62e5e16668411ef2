// Starts a real TDLib client on a temporary directory, waits until it asks for a phone
// number, and quits the way the app does.
#include "platform/preferences.h"
#include "support/scripted_client.h"
#include "tdlib/td_client.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto prefs = std::make_shared<MemoryPreferences>();
    TdClient client(scriptedClientOptions(prefs, dir.path()));
    int rc = 2;
    client.updates().subscribe(&app, {"updateAuthorizationState"}, [&](const QJsonObject &update) {
        if (update.value("authorization_state").toObject().value("@type") == "authorizationStateWaitPhoneNumber") {
            rc = 0;
            app.quit();
        }
    });
    QTimer::singleShot(30000, &app, [&] { app.exit(1); });
    client.start();
    const int loop = app.exec();
    return loop != 0 ? loop : rc;
}
