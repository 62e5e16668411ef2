// Starts a real TDLib client on a temporary directory, waits until it asks for a phone
// number, and quits the way the app does.
#include "app/td_client_providers.h"
#include "auth/api_credentials_config.h"
#include "platform/preferences.h"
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
    ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
    TdClient client(TdClientProviders::options(prefs, dir.path()));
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
