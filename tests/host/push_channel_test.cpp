/*
 * Feeds AppDelegate raw device tokens and registration failures, then checks both directions of
 * the "vesk/push" channel. What the host sends lands in the fixture's list through a handler in
 * the shared ChannelRegistry, while callHost asks the host for its current token. Messages to the
 * app may arrive later, so the tests wait or turn the event loop before looking at the list.
 */
#include "app_delegate.h"
#include "channel_call.h"
#include "vesk_channels.h"

#include "support/test_wait.h"

#include <gtest/gtest.h>

namespace {

// The app's end of "vesk/push": records what the host sends.
class PushRelay : public testing::Test {
protected:
    void SetUp() override
    {
        // The handler captures this fixture and sits in a registry shared between tests, so
        // TearDown must clear it before the fixture is gone.
        ChannelRegistry::shared().setAppHandler("vesk/push", [this](MethodCall call) -> QCoro::Task<QVariant> {
            received.append({call.method, call.arguments});
            co_return QVariant();
        });
    }
    void TearDown() override { ChannelRegistry::shared().clear(); }

    QList<QPair<QString, QVariant>> received;
};

} // namespace

TEST(PushToken, IsLowerCaseHexWithLeadingZeros)
{
    EXPECT_EQ(AppDelegate::hexToken(QByteArray::fromHex("00")), "00");
    // The explicit length is needed because the zero byte would otherwise end the string after two
    // bytes.
    EXPECT_EQ(AppDelegate::hexToken(QByteArray("\x0a\xff\x00\x10\xab", 5)), "0aff0010ab");
    const QByteArray token(32, '\x05');
    EXPECT_EQ(AppDelegate::hexToken(token), QString("05").repeated(32));
    EXPECT_EQ(AppDelegate::hexToken({}), "");
}

TEST_F(PushRelay, RegisterAnswersTheLatestTokenOrNull)
{
    AppDelegate delegate;
    VeskChannels::registerChannels(delegate);
    ASSERT_TRUE(delegate.pushChannel());

    const QVariant first = callHost("vesk/push", "registerForRemoteNotifications");
    // With no token yet the answer is an invalid QVariant, and asking alone sends the app nothing.
    EXPECT_FALSE(first.isValid());
    EXPECT_TRUE(received.isEmpty());

    delegate.didRegisterForRemoteNotifications(QByteArray("\x01\xab", 2));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).first, "deviceToken");
    EXPECT_EQ(received.at(0).second, QVariant(QStringLiteral("01ab")));
    EXPECT_EQ(callHost("vesk/push", "registerForRemoteNotifications"), QVariant(QStringLiteral("01ab")));

    delegate.didRegisterForRemoteNotifications(QByteArray("\xff", 1));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.at(1), qMakePair(QStringLiteral("deviceToken"), QVariant(QStringLiteral("ff"))));
    // The newer token replaces the older one: the answer is "ff", no longer "01ab".
    EXPECT_EQ(callHost("vesk/push", "registerForRemoteNotifications"), QVariant(QStringLiteral("ff")));

    // A failure is relayed and keeps the token.
    delegate.didFailToRegisterForRemoteNotifications("no network");
    ASSERT_TRUE(waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received.at(2), qMakePair(QStringLiteral("registrationError"), QVariant(QStringLiteral("no network"))));
    EXPECT_EQ(delegate.apnsDeviceToken(), std::optional<QString>("ff"));
}

TEST_F(PushRelay, WithoutChannelTokenIsKeptAndFailureDropped)
{
    AppDelegate delegate;
    delegate.didRegisterForRemoteNotifications(QByteArray("\x0f", 1));
    delegate.didFailToRegisterForRemoteNotifications("dropped");
    // Gives a wrongly queued message the chance to arrive before the list is checked for
    // emptiness.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(delegate.apnsDeviceToken(), std::optional<QString>("0f"));

    // Registering after the token came still lets the app fetch it by asking.
    VeskChannels::registerChannels(delegate);
    EXPECT_EQ(callHost("vesk/push", "registerForRemoteNotifications"), QVariant(QStringLiteral("0f")));
}

TEST_F(PushRelay, AppWithoutHandlerDoesNotBreakTheRelay)
{
    // Replaces the handler from SetUp with an empty one, so only the host's answer can be checked
    // here.
    ChannelRegistry::shared().setAppHandler("vesk/push", {});
    AppDelegate delegate;
    VeskChannels::registerChannels(delegate);
    delegate.didRegisterForRemoteNotifications(QByteArray("\x42", 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(callHost("vesk/push", "registerForRemoteNotifications"), QVariant(QStringLiteral("42")));
}
