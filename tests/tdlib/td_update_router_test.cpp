/*
 * Tests the routing of TDLib updates to listeners by the text in "@type". Callbacks are subscribed
 * for a list of types, updates are delivered by hand, and a log or counters are compared right
 * after, which relies on the callbacks running inside deliver(). A subscription ends through its
 * id or with the destruction of its context object, and both ways are covered, as are changes made
 * by a callback while it runs.
 */
#include "tdlib/td_update_router.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace {

QJsonObject update(const char *type, int n = 0) { return {{"@type", type}, {"n", n}}; }

} // namespace

TEST(TdUpdateRouterTest, DeliversOnlyToSubscribersOfTheTypeInSubscriptionOrder)
{
    TdUpdateRouter router;
    QStringList log;
    QObject a, b;
    router.subscribe(&a, {"updateNewMessage", "updateChatPosition"},
                     [&](const QJsonObject &u) { log << "a:" + u.value("@type").toString(); });
    router.subscribe(&b, {"updateNewMessage"},
                     [&](const QJsonObject &u) { log << "b:" + u.value("@type").toString(); });
    // A second subscription with the same context adds to the first and does not replace it: b
    // still receives updateNewMessage.
    router.subscribe(&b, {"updateUser"}, [&](const QJsonObject &u) { log << "b:" + u.value("@type").toString(); });

    router.deliver(update("updateNewMessage"));
    router.deliver(update("updateChatPosition"));
    router.deliver(update("updateUser"));
    router.deliver(update("updateFile"));
    // Without "@type" the update matches no subscription and leaves no entry in the log.
    router.deliver(QJsonObject{{"n", 1}});
    EXPECT_EQ(log, (QStringList{"a:updateNewMessage", "b:updateNewMessage", "a:updateChatPosition", "b:updateUser"}));
    EXPECT_EQ(router.subscriberCount("updateNewMessage"), 2);
    EXPECT_FALSE(router.hasSubscribers("updateFile"));
}

TEST(TdUpdateRouterTest, UnsubscribeAndContextDestructionStopDelivery)
{
    TdUpdateRouter router;
    int kept = 0, dropped = 0, destroyed = 0;
    QObject keeper;
    const int id = router.subscribe(&keeper, {"updateUser"}, [&](const QJsonObject &) { ++dropped; });
    router.subscribe(&keeper, {"updateUser"}, [&](const QJsonObject &) { ++kept; });
    {
        auto shortLived = std::make_unique<QObject>();
        router.subscribe(shortLived.get(), {"updateUser"}, [&](const QJsonObject &) { ++destroyed; });
        router.deliver(update("updateUser"));
    }
    router.unsubscribe(id);
    // Removing an id again, or passing 9999, must not disturb the subscription that is kept.
    router.unsubscribe(id);
    router.unsubscribe(9999);
    router.deliver(update("updateUser"));
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(destroyed, 1);
    // Of three subscriptions, one was removed by id and one ended with its context.
    EXPECT_EQ(router.subscriberCount("updateUser"), 1);
}

TEST(TdUpdateRouterTest, ChangesDuringDeliveryTakeEffectSafely)
{
    TdUpdateRouter router;
    QObject context;
    QStringList log;
    // Captured by reference, because the id exists only after the first listener has been created;
    // it is filled in before deliver() runs.
    int second = 0;
    int late = 0;
    // The first listener removes the second and adds a third while the update is delivered.
    const int first = router.subscribe(&context, {"updateUser"}, [&](const QJsonObject &) {
        log << "first";
        router.unsubscribe(second);
        router.subscribe(&context, {"updateUser"}, [&](const QJsonObject &) { ++late; });
    });
    second = router.subscribe(&context, {"updateUser"}, [&](const QJsonObject &) { log << "second"; });
    router.deliver(update("updateUser"));
    EXPECT_EQ(log, (QStringList{"first"}));
    // A listener added during a delivery does not get that update, only later ones.
    EXPECT_EQ(late, 0);
    router.unsubscribe(first);
    router.deliver(update("updateUser"));
    EXPECT_EQ(late, 1);
}

TEST(TdUpdateRouterTest, NoContextSubscriptionLivesUntilRemoved)
{
    TdUpdateRouter router;
    int count = 0;
    // With a null context no object's destruction can end the subscription, so the id must be kept
    // to remove it.
    const int id = router.subscribe(nullptr, {"updateOption"}, [&](const QJsonObject &) { ++count; });
    router.deliver(update("updateOption"));
    router.unsubscribe(id);
    router.deliver(update("updateOption"));
    EXPECT_EQ(count, 1);
}
