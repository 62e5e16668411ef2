/*
 * Gives the account tests a started TDLib client with scripted answers, and builds view models on
 * top of it. SetUp has to finish before make is called, since make hands the client to the new
 * model. Afterwards sent and count read back the requests by their type, in support of checks on
 * what was or was not sent.
 */
#pragma once

#include "components/view_fixture.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/recording_prompts.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QTemporaryDir>

inline QJsonObject tdOk() { return {{"@type", "ok"}}; }
inline QJsonObject tdError(const char *message = "REFUSED", int code = 400)
{
    return {{"@type", "error"}, {"code", code}, {"message", QString::fromLatin1(message)}};
}

// The account pages over the scripted TDLib: a started client, recorded prompts and short
// time limits.
class AccountPagesTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        ASSERT_TRUE(waitUntil([&] { return client->activeClientId() != 0; }));
    }
    void TearDown() override
    {
        ViewTest::TearDown();
        // The models hold a bare pointer to the client, so they go before it.
        models.clear();
        client.reset();
    }

    template <typename T> T *make()
    {
        auto m = std::make_unique<T>();
        m->setClient(client.get());
        m->setPrompts(&prompts);
        m->setTimeLimit(std::chrono::milliseconds(2000));
        T *raw = m.get();
        // The fixture's unique_ptr owns the model; without this call the QML engine could claim it
        // and delete it as well.
        QQmlEngine::setObjectOwnership(raw, QQmlEngine::CppOwnership);
        models.push_back(std::move(m));
        return raw;
    }

    QList<QJsonObject> sent(const QString &type) const
    {
        QList<QJsonObject> out;
        for (const FakeTdRequest &r : fake.requestsOf(type))
            out << r.request;
        return out;
    }
    int count(const QString &type) const { return int(fake.requestsOf(type).size()); }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::unique_ptr<TdClient> client;
    RecordingPrompts prompts;
    std::vector<std::unique_ptr<QObject>> models;
};
