/*
 * Checks how app icon variants map to keys and how AppIconController switches icons over the
 * "vesk/app_icon" channel. Fake hosts registered in the shared ChannelRegistry note the calls they
 * get, and MemoryPreferences holds the stored key. A test installs a host if it wants one, builds
 * a controller on the fixture's preferences, runs its tasks through awaitTask, then compares the
 * variant, the stored key and the noted calls. The registry is shared by the whole process, so the
 * fixture empties it after each test.
 */
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "platform/preferences.h"
#include "settings/app_icon_controller.h"
#include "support/await_task.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(AppIconVariant, KeysAndLookup)
{
    EXPECT_EQ(AppIconVariant::key(AppIconVariant::DefaultIcon), "default");
    EXPECT_EQ(AppIconVariant::labelKey(AppIconVariant::Blue), "appIconBlueGradient");
    EXPECT_EQ(AppIconVariant::assetPath(AppIconVariant::Pixel), "assets/app_icons/pixel.png");
    // The enum is walked by number, so its values must run from 0 to kCount - 1 without gaps. Two
    // variants sharing a key would fail here, since fromKey can return only one of them.
    for (int i = 0; i < AppIconVariant::kCount; ++i) {
        const auto variant = static_cast<AppIconVariant::Value>(i);
        EXPECT_EQ(AppIconVariant::fromKey(AppIconVariant::key(variant)), variant);
    }
    EXPECT_EQ(AppIconVariant::fromKey("Purple"), AppIconVariant::DefaultIcon);
    EXPECT_EQ(AppIconVariant::fromKey(""), AppIconVariant::DefaultIcon);
}

class AppIconControllerTest : public testing::Test {
protected:
    // The handlers capture the fixture's this pointer. Left registered, they would append to a
    // destroyed calls list in a later test.
    void TearDown() override { ChannelRegistry::shared().clear(); }

    // The desktop host: no alternate icons.
    void refusingHost(QString current = QStringLiteral("default"))
    {
        ChannelRegistry::shared().setHostHandler(
            "vesk/app_icon", [this, current](MethodCall call) -> QCoro::Task<QVariant> {
                calls.append(call.method);
                if (call.method == "isSupported")
                    co_return false;
                if (call.method == "currentIcon")
                    co_return current;
                if (call.method == "setIcon") {
                    // The short wait suspends the call, so the refusal comes only after setVariant
                    // has returned its task. That gap lets a test look at the busy state and try a
                    // second switch.
                    QTimer timer;
                    timer.start(10);
                    co_await timer;
                    throw PlatformException("unsupported_platform", "Alternate app icons are not supported on macOS");
                }
                throw MethodNotImplemented("vesk/app_icon", call.method);
            });
    }
    void acceptingHost()
    {
        ChannelRegistry::shared().setHostHandler("vesk/app_icon", [this](MethodCall call) -> QCoro::Task<QVariant> {
            calls.append(call.method + ":" + call.arguments.toMap().value("name").toString());
            co_return QVariant();
        });
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    QStringList calls;
};

TEST_F(AppIconControllerTest, StartUpTakesTheHostsIcon)
{
    // The host's answer beats the stored key: "purple" is replaced by "default" both in the
    // controller and in the preferences, with a single changed signal.
    prefs->setString("selected_app_icon", "purple");
    refusingHost();
    AppIconController icons(prefs);
    QSignalSpy spy(&icons, &AppIconController::changed);
    awaitTask(icons.initialize());
    EXPECT_EQ(icons.variant(), AppIconVariant::DefaultIcon);
    EXPECT_FALSE(icons.supported());
    EXPECT_EQ(prefs->getString("selected_app_icon"), "default");
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(AppIconControllerTest, StartUpKeepsTheStoredIconWhenTheHostGivesNone)
{
    prefs->setString("selected_app_icon", "blue");
    refusingHost(QString());
    AppIconController icons(prefs);
    awaitTask(icons.initialize());
    EXPECT_EQ(icons.variant(), AppIconVariant::Blue);
    EXPECT_EQ(prefs->getString("selected_app_icon"), "blue");

    // With no handler registered at all, start-up must still finish and keep the stored icon.
    ChannelRegistry::shared().clear();
    prefs->setString("selected_app_icon", "pixel");
    AppIconController withoutHost(prefs);
    awaitTask(withoutHost.initialize());
    EXPECT_EQ(withoutHost.variant(), AppIconVariant::Pixel);
    EXPECT_FALSE(withoutHost.supported());

    prefs->setString("selected_app_icon", "retired");
    AppIconController unknown(prefs);
    awaitTask(unknown.initialize());
    EXPECT_EQ(unknown.variant(), AppIconVariant::DefaultIcon);
}

TEST_F(AppIconControllerTest, RefusedSwitchShowsTheNewIconThenRestoresTheOld)
{
    refusingHost();
    AppIconController icons(prefs);
    awaitTask(icons.initialize());
    calls.clear();

    QList<std::pair<AppIconVariant::Value, bool>> seen;
    QObject::connect(&icons, &AppIconController::changed, [&] { seen.append({icons.variant(), icons.busy()}); });
    // The task is held, not awaited: the controller has already switched to Purple and set busy
    // when this returns. The Blue request then answers true without a signal or a host call.
    auto running = icons.setVariant(AppIconVariant::Purple);
    EXPECT_TRUE(icons.busy());
    EXPECT_TRUE(awaitTask(icons.setVariant(AppIconVariant::Blue))) << "a switch already running answers at once";
    EXPECT_FALSE(awaitTask(std::move(running)));
    EXPECT_EQ(icons.variant(), AppIconVariant::DefaultIcon);
    EXPECT_FALSE(icons.busy());
    EXPECT_EQ(seen,
              (QList<std::pair<AppIconVariant::Value, bool>>{{AppIconVariant::Purple, true},
                                                             {AppIconVariant::DefaultIcon, false}}));
    EXPECT_EQ(prefs->getString("selected_app_icon"), "default") << "a refused icon is not stored";
    EXPECT_EQ(calls, QStringList{"setIcon"});

    EXPECT_TRUE(awaitTask(icons.setVariant(AppIconVariant::DefaultIcon)));
    EXPECT_EQ(calls, QStringList{"setIcon"}) << "the current icon needs no host call";
}

TEST_F(AppIconControllerTest, AcceptedSwitchIsStored)
{
    acceptingHost();
    AppIconController icons(prefs);
    // initialize() is skipped so that calls holds nothing but the setIcon entry with its name
    // argument.
    EXPECT_TRUE(awaitTask(icons.setVariant(AppIconVariant::White)));
    EXPECT_EQ(icons.variant(), AppIconVariant::White);
    EXPECT_EQ(prefs->getString("selected_app_icon"), "white");
    EXPECT_EQ(calls, QStringList{"setIcon:white"});
}

} // namespace
