#include "app/app_entry.h"
#include "app/app_startup.h"
#include "app/crash_reporter.h"
#include "app/launch_screen.h"
#include "app/pipeline_warm_up.h"
#include "app/vesk_app_state.h"
#include "auth/api_credentials_config.h"
#include "auth/auth_manager.h"
#include "l10n/localization_scope.h"

#include "platform/preferences.h"
#include "settings/keyword_blocker.h"
#include "support/fake_td.h"
#include "support/quick_settle.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The app's start in a view of its own: the launch screen stays until the splash has
// drawn, the bridge and the crash reporter start, then the terms gate opens its sheet.
TEST(AppStart, LaunchScreenSplashThenTermsGate)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    auto prefs = std::make_shared<MemoryPreferences>();
    ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
    prefs->setString("app.locale", "de");
    prefs->setStringList("spamBlockKeywords", {"casino"});
    Preferences::setShared(prefs);

    QQuickView view;
    view.resize(900, 600);
    vesk::startApp(view);
    EXPECT_TRUE(LaunchScreen::shared().isHeld());
    // The views wait for the window's first frame; a window not shown loads them after a while.
    EXPECT_FALSE(AppStartup::rootState());
    ASSERT_TRUE(waitUntil([] { return AppStartup::rootState() != nullptr; }));
    VeskAppState *state = AppStartup::rootState();
    EXPECT_TRUE(state->isStarted());
    EXPECT_EQ(state->preferences(), prefs);
    // The stored language choice is the views' language from the start.
    ASSERT_TRUE(LocalizationScope::shared().locale());
    EXPECT_EQ(LocalizationScope::shared().locale()->languageTag(), "de");
    EXPECT_EQ(CrashReporter::shared().options().environment, "production");
    QQuickItem *root = view.rootObject();
    ASSERT_TRUE(root) << "root view did not load";
    EXPECT_EQ(root->opacity(), 0.0);
    QQuickItem *splash = root->findChild<QQuickItem *>("splashView");
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->findChild<QQuickItem *>("splashLogo"));
    EXPECT_EQ(splash->property("color").value<QColor>(), QColor(0xE8, 0xE8, 0xED));

    // Nothing is drawn before the window shows, so the launch screen is still up.
    QCoreApplication::processEvents();
    EXPECT_TRUE(LaunchScreen::shared().isHeld());
    EXPECT_FALSE(state->termsGate()->sheetShowing());
    // Controllers that the first screen does not use wait for its frame; the keyword filter
    // was set up with the preferences before the views.
    EXPECT_FALSE(state->lateControllersStarted());
    EXPECT_TRUE(KeywordBlocker::shared().matches("a casino tonight"));

    view.show();
    ASSERT_TRUE(waitUntil([] { return !LaunchScreen::shared().isHeld(); }));
    EXPECT_EQ(root->opacity(), 1.0);
    EXPECT_TRUE(state->lateControllersStarted());
    ASSERT_TRUE(waitUntil([&] { return state->termsGate()->sheetShowing(); }));
    ASSERT_TRUE(waitUntil([] { return !fakeTd().requestsOf("getOption").isEmpty(); }));
    EXPECT_TRUE(TdClient::shared().isStarted());
    // Sign-in drives the bridge: the scripted TDLib waits for parameters, then a phone number.
    ASSERT_TRUE(waitUntil([&] { return state->auth()->step() == AuthManager::AuthWaitPhoneNumber; }));
    // The content view then swaps the splash for the login screen.
    EXPECT_TRUE(waitUntil([&] { return root->findChild<QQuickItem *>("loginView") != nullptr; }));
    EXPECT_EQ(CrashReporter::shared().tags().value("git.commit"), "dbf6ea2");
    // The interface scale enlarges the whole view; the window's size is kept.
    QQuickItem *scaled = root->findChild<QQuickItem *>("scaledAppView");
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->scale(), 1.0);
    state->theme()->setInterfaceScale(1.25);
    EXPECT_EQ(scaled->scale(), 1.25);
    EXPECT_DOUBLE_EQ(scaled->width() * 1.25, view.width());
    state->theme()->setInterfaceScale(1.0);

    state->locale()->setLocale(std::nullopt);
    EXPECT_FALSE(LocalizationScope::shared().locale());
    Preferences::setShared(nullptr);
}

// The views load once the warm-up frame is synchronised, exactly once, and the warm-up
// leaves nothing in the window; without a window on screen they load at once.
TEST(AppStart, ShaderWarmUpRunsTheNextStepOnceAndLeavesNothingBehind)
{
    QQuickView hidden;
    int hiddenRuns = 0;
    PipelineWarmUp::start(hidden, [&] { ++hiddenRuns; });
    EXPECT_EQ(hiddenRuns, 1);

    QQuickView view;
    view.resize(200, 200);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.isExposed(); }));
    int runs = 0;
    int againRuns = 0;
    bool sceneWhileLoading = false;
    PipelineWarmUp::start(view, [&] {
        ++runs;
        sceneWhileLoading = view.contentItem()->findChild<QQuickItem *>("pipelineWarmUp") != nullptr;
    });
    // A second start before the frame waits for the same warm-up and adds no scene of its own.
    PipelineWarmUp::start(view, [&] { ++againRuns; });
    EXPECT_LE(view.contentItem()->findChildren<QQuickItem *>("pipelineWarmUp").size(), 1);
    ASSERT_TRUE(waitUntil([&] { return runs > 0 && againRuns > 0; }));
    // Another frame comes and goes without another run.
    ASSERT_TRUE(quicktest::waitForFrame(&view));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(againRuns, 1);
    // A hardware renderer draws the scene; the software one has nothing to compile.
    EXPECT_EQ(sceneWhileLoading, view.rendererInterface()->graphicsApi() != QSGRendererInterface::Software);
    PipelineWarmUp::finish(view);
    EXPECT_FALSE(view.contentItem()->findChild<QQuickItem *>("pipelineWarmUp"));
}
