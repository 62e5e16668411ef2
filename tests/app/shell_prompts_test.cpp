#include "app/push_device_registrar.h"
#include "app/shell/app_review_prompt.h"
#include "app/shell/growth_features_prompt.h"
#include "desktop/desktop_fixture.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "support/fake_clock.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// A client over the scripted world, a window for the prompts and a fast clock.
class ShellPromptsTest : public TwoAccountWorld {
protected:
    void SetUp() override
    {
        startAccounts(1);
        window.resize(400, 300);
        context.setParentItem(window.contentItem());
    }
    void TearDown() override
    {
        ChannelRegistry::shared().clear();
        client->shutdown();
    }

    void sendSucceeded() { client->emitLocalUpdate(QJsonObject{{"@type", "updateMessageSendSucceeded"}}); }

    FakeClock clock;
    QQuickWindow window;
    QQuickItem context;
};

} // namespace

// The tenth successful send asks, the ninth does not; "Not now" pauses the question for 14
// days; "Rate" ends it for good even though this system has no review to show.
TEST_F(ShellPromptsTest, ReviewPromptCountsSuccessfulSends)
{
    qint64 now = 1'700'000'000'000;
    QList<bool> answers;
    int asks = 0;
    AppReviewPrompt::Config config;
    config.prefs = prefs;
    config.now = [&] { return now; };
    config.ask = [&](QQuickItem *) -> QCoro::Task<bool> {
        ++asks;
        co_return answers.isEmpty() ? false : answers.takeFirst();
    };
    auto owned = std::make_unique<AppReviewPrompt>(config);
    AppReviewPrompt &prompt = *owned;
    prompt.setContext(&context);
    prompt.start(client.get());
    prompt.start(client.get()); // idempotent: one subscription

    const auto sends = [&](int count) {
        for (int i = 0; i < count; ++i)
            sendSucceeded();
        QCoreApplication::processEvents();
        return waitUntil([&] { return !owned || (!owned->isScheduled() && !owned->isShowing()); });
    };
    ASSERT_TRUE(sends(9));
    EXPECT_EQ(prefs->getInt(AppReviewPrompt::kSentCountKey), 9);
    EXPECT_EQ(asks, 0);
    answers << false;
    ASSERT_TRUE(sends(1));
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(prefs->getInt(AppReviewPrompt::kLastDeclinedKey), now);

    now += AppReviewPrompt::kDeclinePauseMs - 1;
    ASSERT_TRUE(sends(3));
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(prefs->getInt(AppReviewPrompt::kSentCountKey), 13);
    now += 1;
    answers << true;
    ASSERT_TRUE(sends(1));
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(prefs->getBool(AppReviewPrompt::kRequestedKey), true);

    ASSERT_TRUE(sends(5));
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(prefs->getInt(AppReviewPrompt::kSentCountKey), 14); // no longer counted

    // Other updates are not sends; without a window nothing is asked.
    owned.reset();
    AppReviewPrompt fresh(config);
    prefs->remove(AppReviewPrompt::kRequestedKey);
    prefs->remove(AppReviewPrompt::kLastDeclinedKey);
    QQuickItem loose;
    fresh.setContext(&loose);
    fresh.start(client.get());
    client->emitLocalUpdate(QJsonObject{{"@type", "updateMessageSendFailed"}});
    ASSERT_TRUE(sends(1));
    EXPECT_EQ(asks, 2);
}

// The sheet comes once per installation: a close writes the flag and a tile's page is
// asked for after the sheet has gone; without a view in a window it is not tried again.
TEST_F(ShellPromptsTest, FeatureSheetShowsOnce)
{
    GrowthFeaturesPrompt prompt(prefs);
    QSignalSpy pages(&prompt, &GrowthFeaturesPrompt::pageRequested);
    prompt.start(&context);
    ASSERT_TRUE(waitUntil([&] { return prompt.sheetShown(); }));
    EXPECT_FALSE(prefs->containsKey(GrowthFeaturesPrompt::kSeenKey));
    prompt.closeSheet(QStringLiteral("proxy"));
    ASSERT_TRUE(waitUntil([&] { return !prompt.sheetShown(); }));
    EXPECT_EQ(prefs->getBool(GrowthFeaturesPrompt::kSeenKey), true);
    ASSERT_TRUE(waitUntil([&] { return pages.count() == 1; }));
    EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("proxy"));

    GrowthFeaturesPrompt again(prefs);
    again.start(&context);
    ASSERT_TRUE(waitUntil([&] { return clock.sleeping() == 0; }));
    EXPECT_FALSE(again.sheetShown());

    prefs->remove(GrowthFeaturesPrompt::kSeenKey);
    GrowthFeaturesPrompt unmounted(prefs);
    QQuickItem loose;
    unmounted.start(&loose);
    ASSERT_TRUE(waitUntil([&] { return clock.sleeping() == 0; }));
    loose.setParentItem(window.contentItem());
    unmounted.start(&loose);
    ASSERT_TRUE(waitUntil([&] { return clock.sleeping() == 0; }));
    EXPECT_FALSE(unmounted.sheetShown());
    EXPECT_FALSE(prefs->containsKey(GrowthFeaturesPrompt::kSeenKey));
}

namespace {

// Two signed-in accounts and a host end of "vesk/push" that has no token at first.
class PushRegistrarTest : public TwoAccountWorld {
protected:
    void SetUp() override
    {
        startAccounts(2);
        ChannelRegistry::shared().setHostHandler(
            PushDeviceRegistrar::kChannel, [this](MethodCall call) -> QCoro::Task<QVariant> {
                if (call.method == u"registerForRemoteNotifications")
                    co_return hostToken;
                throw PlatformException(QStringLiteral("MethodNotImplemented"), call.method);
            });
        fakeTd().answer("getAuthorizationState", QJsonObject{{"@type", "authorizationStateReady"}});
        fakeTd().respond("registerDevice", [this](int, const QJsonObject &) -> std::optional<QJsonObject> {
            if (failRegister)
                return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "PUSH_TOKEN_INVALID"}};
            return QJsonObject{{"@type", "pushReceiverId"}, {"id", 1}};
        });
    }
    void TearDown() override
    {
        ChannelRegistry::shared().clear();
        client->shutdown();
    }
    void deliver(const QVariant &token)
    {
        awaitTask(
            ChannelRegistry::shared().callApp(PushDeviceRegistrar::kChannel, {QStringLiteral("deviceToken"), token}));
    }
    QList<FakeTdRequest> registrations() const { return fakeTd().requestsOf("registerDevice"); }

    QVariant hostToken;
    bool failRegister = false;
};

} // namespace

// Nothing is sent until the host has a token; each ready account registers it with the
// other accounts' ids; the same token again sends nothing; a failure keeps no signature.
TEST_F(PushRegistrarTest, RegistersEveryReadyAccount)
{
    PushDeviceRegistrar registrar(client.get());
    awaitTask(registrar.start());
    EXPECT_TRUE(registrations().isEmpty());

    const qint64 me = fakeTd().world().meUserId();
    QSignalSpy passes(&registrar, &PushDeviceRegistrar::passFinished);
    deliver(QStringLiteral("  ")); // blank: ignored
    EXPECT_FALSE(registrar.deviceToken());
    deliver(QStringLiteral("  0a1b2c \n"));
    ASSERT_TRUE(waitUntil([&] { return passes.count() == 1; }));
    const QList<FakeTdRequest> sent = registrations();
    ASSERT_EQ(sent.size(), 2);
    QSet<qint64> others;
    for (const FakeTdRequest &request : sent) {
        const QJsonObject token = request.request.value("device_token").toObject();
        EXPECT_EQ(token.value("@type").toString(), QStringLiteral("deviceTokenApplePush"));
        EXPECT_EQ(token.value("device_token").toString(), QStringLiteral("0a1b2c"));
        EXPECT_FALSE(token.value("is_app_sandbox").toBool(true));
        const QJsonArray ids = request.request.value("other_user_ids").toArray();
        ASSERT_EQ(ids.size(), 1);
        others.insert(ids.at(0).toInteger());
    }
    EXPECT_EQ(others, (QSet<qint64>{me, me + 1}));
    EXPECT_EQ(registrar.lastSignature(), QStringLiteral("0a1b2c|false|%1,%2").arg(me).arg(me + 1));

    deliver(QStringLiteral("0a1b2c"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return !registrar.isBusy(); }));
    EXPECT_EQ(registrations().size(), 2);

    // A new token whose registration fails keeps no signature, so the next trigger retries.
    failRegister = true;
    deliver(QStringLiteral("ffee"));
    ASSERT_TRUE(waitUntil([&] { return !registrar.isBusy() && registrations().size() == 3; }));
    EXPECT_FALSE(registrar.lastSignature());
    failRegister = false;
    client->emitLocalUpdate(QJsonObject{{"@type", "updateAuthorizationState"},
                                        {"authorization_state", QJsonObject{{"@type", "authorizationStateReady"}}}});
    ASSERT_TRUE(waitUntil([&] { return registrar.lastSignature().has_value(); }));
    EXPECT_EQ(registrations().size(), 5);
}

TEST(PushDeviceRegistrar, Signature)
{
    EXPECT_EQ(PushDeviceRegistrar::signature(QStringLiteral("tok"), {7, 3}), QStringLiteral("tok|false|3,7"));
    EXPECT_EQ(PushDeviceRegistrar::signature(QStringLiteral("tok"), {3, 3}), QStringLiteral("tok|false|3"));
}

// A slot whose client does not answer within the limit is left out of the pass and of its
// signature; the other account registers alone.
TEST_F(PushRegistrarTest, AnAccountThatDoesNotAnswerIsLeftOut)
{
    const int silent = *client->clientId(1);
    fakeTd().respond("getAuthorizationState",
                     [silent](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
                         if (clientId == silent)
                             return std::nullopt;
                         return QJsonObject{{"@type", "authorizationStateReady"}};
                     });
    hostToken = QStringLiteral("beef");
    PushDeviceRegistrar registrar(client.get());
    QSignalSpy passes(&registrar, &PushDeviceRegistrar::passFinished);
    registrar.start();
    ASSERT_TRUE(waitUntil([&] { return passes.count() == 1; }));
    const QList<FakeTdRequest> sent = registrations();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).clientId, *client->clientId(0));
    EXPECT_TRUE(sent.at(0).request.value("other_user_ids").toArray().isEmpty());
    EXPECT_EQ(registrar.lastSignature(), QStringLiteral("beef|false|%1").arg(fakeTd().world().meUserId()));
}
