#pragma once

#include "auth/auth_manager.h"
#include "tdlib/td_client_fixture.h"

#include <QJsonObject>
#include <memory>

// A TdClient and an AuthManager over the scripted TDLib.
class AuthTest : public TdClientTest {
protected:
    void TearDown() override
    {
        // Lets pending time limits of a fake clock end before it goes.
        waitUntil([] { return false; }, 30);
    }

    static QJsonObject state(const QString &type, QJsonObject fields = {})
    {
        fields.insert("@type", type);
        return QJsonObject{{"@type", "updateAuthorizationState"}, {"authorization_state", fields}};
    }

    static QJsonObject ok() { return QJsonObject{{"@type", "ok"}}; }
    static QJsonObject error(int code, const QString &message)
    {
        return QJsonObject{{"@type", "error"}, {"code", code}, {"message", message}};
    }

    // Answers the request type with ok after pushing the state update to the asking client.
    void leadsTo(const QString &type, const QJsonObject &update)
    {
        fake.respond(type, [this, update](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
            fake.push(clientId, update);
            return ok();
        });
    }

    int activeClient() const { return client->activeClientId(); }

    AuthManager &startedAuth()
    {
        make();
        auth = std::make_unique<AuthManager>(client.get(), prefs);
        auth->start();
        EXPECT_TRUE(waitUntil([&] { return auth->step() == AuthManager::AuthWaitPhoneNumber; }));
        return *auth;
    }

    bool waitStep(AuthManager::AuthStep step)
    {
        return waitUntil([&] { return auth->step() == step; });
    }
    bool waitIdle()
    {
        return waitUntil([&] { return !auth->isBusy(); });
    }

    std::unique_ptr<AuthManager> auth;
};
