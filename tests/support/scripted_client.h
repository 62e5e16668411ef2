#pragma once

#include "fake_td_control.h"
#include "tdlib/td_client.h"
#include "test_wait.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <utility>

class Preferences;

// Options for a TdClient over the scripted TDLib as the app makes one once credentials are
// set: the store, the data directory and the test API pair. savedProxy: where the test keeps
// a saved proxy of its own.
inline TdClient::Options scriptedClientOptions(std::shared_ptr<Preferences> prefs, QString appSupportPath,
                                               std::function<QCoro::Task<TdProxySetting>()> savedProxy = {})
{
    TdClient::Providers providers;
    providers.credentials = [] { return TdApiCredentials{12345, QStringLiteral("0123456789abcdef0123456789abcdef")}; };
    providers.savedProxy = std::move(savedProxy);
    return TdClient::Options{std::move(prefs), std::move(appSupportPath), std::move(providers)};
}

// Runs until every update pushed to the client before now has been handled and the events it
// posted have run.
inline void settleUpdates(TdClient &client, FakeTdControl &fake)
{
    bool seen = false;
    const int id = client.updates().subscribe(nullptr, {"updateTestMarker"}, [&](const QJsonObject &) { seen = true; });
    fake.push(client.activeClientId(), QJsonObject{{"@type", "updateTestMarker"}});
    waitUntil([&] { return seen; });
    client.updates().unsubscribe(id);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
