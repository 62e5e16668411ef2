/*
 * Runs TdClient against TDLib itself: one test follows the login states up to the phone number
 * step, the other starts a separate program and watches how it exits.
 */
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(RealTdLib, ClientReachesThePhoneNumberStep)
{
    // Declared before the client, so the directory is removed after the client that keeps its
    // files there is gone.
    QTemporaryDir dir;
    auto prefs = std::make_shared<MemoryPreferences>();
    TdClient client(scriptedClientOptions(prefs, dir.path()));
    QStringList states;
    // Subscribed before start(), because the first state checked below could otherwise be missed.
    client.updates().subscribe(&client, {"updateAuthorizationState"}, [&](const QJsonObject &update) {
        states << update.value("authorization_state").toObject().value("@type").toString();
    });
    awaitTask(client.start());
    ASSERT_TRUE(waitUntil([&] { return states.contains("authorizationStateWaitPhoneNumber"); }, 30000))
        << states.join(", ").toStdString();
    EXPECT_EQ(states.first(), "authorizationStateWaitTdlibParameters");

    // A synchronous request answered by the library itself.
    const auto answer = client.execute(QJsonObject{{"@type", "getTextEntities"}, {"text", "see https://example.org"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value("@type"), "textEntities");

    EXPECT_TRUE(client.shutdown());
}

TEST(RealTdLib, ProcessWithALiveClientExitsCleanly)
{
    const QString probe = qEnvironmentVariable("VESK_EXIT_PROBE");
    // The path of the probe program comes from the environment; without it the test fails and is
    // not skipped.
    ASSERT_FALSE(probe.isEmpty());
    // Repeated, since a crash at exit can depend on how threads happen to be timed.
    for (int run = 0; run < 20; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(probe, {});
        ASSERT_TRUE(process.waitForFinished(60000)) << run;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << run << process.readAll().toStdString();
        EXPECT_EQ(process.exitCode(), 0) << run << process.readAll().toStdString();
    }
}
