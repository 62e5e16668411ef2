/*
 * Checks that the stored app.locale tag, the locale a controller reports and its change signal
 * stay in step. Each controller works on an in-memory store seeded by storeWith, and a test keeps
 * its own pointer to the store where it reads the tag back. No locale means following the system,
 * and a tag that names no supported language reads the same way. The last test also drives the
 * process-wide LocalizationScope and puts it back at its end, because that scope outlives the
 * test.
 */
#include "l10n/app_locale_controller.h"
#include "l10n/app_strings.h"
#include "l10n/localization_scope.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Without a tag the key stays absent rather than holding an empty string, the state that the
// containsKey check in SettingStoresTheResolvedTag tells apart.
std::shared_ptr<MemoryPreferences> storeWith(const std::optional<QString> &tag)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    if (tag)
        prefs->setString(QStringLiteral("app.locale"), *tag);
    return prefs;
}

TEST(AppLocaleController, ReadsTheStoredTag)
{
    struct Case {
        std::optional<QString> stored;
        std::optional<AppLocale> expected;
    };
    // The region of zh_TW alone picks the Hant script. zh-Latn names a known language in a script
    // that is not offered, so it reads as no choice instead of falling to zh-Hans.
    const Case cases[] = {{QStringLiteral("zh_TW"), AppLocale("zh", "Hant")},
                          {QStringLiteral("fr"), AppLocale("fr")},
                          {QStringLiteral("zh-Hans"), AppLocale("zh", "Hans")},
                          {QStringLiteral("system"), std::nullopt},
                          {std::nullopt, std::nullopt},
                          {QStringLiteral("it"), std::nullopt},
                          {QStringLiteral("zh-Latn"), std::nullopt}};
    for (const Case &c : cases) {
        auto prefs = storeWith(c.stored);
        AppLocaleController controller(prefs);
        EXPECT_EQ(controller.locale(), c.expected) << c.stored.value_or("<none>").toStdString();
        // Reading never rewrites the store.
        EXPECT_EQ(prefs->getString(QStringLiteral("app.locale")), c.stored);
    }
}

TEST(AppLocaleController, FollowingTheSystemShowsFollowSystem)
{
    // The default tag is process-wide, so it is set before the English label is expected; an
    // earlier test may have left another language.
    AppStrings::setDefaultLocaleTag(QStringLiteral("en_US"));
    AppLocaleController controller(storeWith(std::nullopt));
    EXPECT_EQ(controller.selectedLabel(), u"Follow System");
    EXPECT_EQ(controller.localeTag(), u"");
}

TEST(AppLocaleController, SettingStoresTheResolvedTag)
{
    struct Case {
        std::optional<AppLocale> set;
        std::optional<QString> stored;
    };
    // The resolved locale is stored, not the one passed in: fr-CA becomes fr, zh-HK becomes
    // zh-Hant, and the unsupported pt becomes en. Setting no locale removes the key.
    const Case cases[] = {{AppLocale("fr", {}, "CA"), QStringLiteral("fr")},
                          {AppLocale("pt"), QStringLiteral("en")},
                          {AppLocale("zh", {}, "HK"), QStringLiteral("zh-Hant")},
                          {std::nullopt, std::nullopt}};
    for (const Case &c : cases) {
        // Starting from de makes every row a real change, so one signal is due each time, and
        // gives the last row a key to remove.
        auto prefs = storeWith(QStringLiteral("de"));
        AppLocaleController controller(prefs);
        QSignalSpy spy(&controller, &AppLocaleController::localeChanged);
        controller.setLocale(c.set);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(prefs->getString(QStringLiteral("app.locale")), c.stored);
        EXPECT_EQ(prefs->containsKey(QStringLiteral("app.locale")), c.stored.has_value());
    }
}

TEST(AppLocaleController, SettingTheCurrentLocaleDoesNothing)
{
    auto prefs = storeWith(QStringLiteral("zh_TW"));
    AppLocaleController controller(prefs);
    QSignalSpy spy(&controller, &AppLocaleController::localeChanged);
    // zh-MO resolves to zh-Hant, as the stored zh_TW does, so nothing changes: no signal is sent
    // and the stored spelling is not normalised.
    controller.setLocale(AppLocale("zh", {}, "MO"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(prefs->getString(QStringLiteral("app.locale")), u"zh_TW");

    AppLocaleController following(storeWith(std::nullopt));
    QSignalSpy followSpy(&following, &AppLocaleController::localeChanged);
    following.setLocale(std::nullopt);
    EXPECT_EQ(followSpy.count(), 0);
}

TEST(AppLocaleController, LabelsNameEachLanguageInItself)
{
    AppStrings::setDefaultLocaleTag(QStringLiteral("en_US"));
    EXPECT_EQ(AppLocaleController::options().size(), 8);
    EXPECT_EQ(AppLocaleController::labelFor(AppLocale("zh", {}, "TW")), u"繁體中文");
    EXPECT_EQ(AppLocaleController::labelFor(AppLocale("fr", {}, "BE")), u"Français");
    EXPECT_EQ(AppLocaleController::labelFor(AppLocale("it")), u"English");
    AppLocaleController controller(storeWith(QStringLiteral("ko")));
    EXPECT_EQ(controller.selectedLabel(), u"한국어");
}

// A change of the system language reaches the views while the choice is to follow the
// system, as the root state applies the choice on every notification; a pinned one stays.
TEST(AppLocaleController, FollowsAChangeOfTheSystemLanguageOnlyWhileFollowingIt)
{
    AppLocale system("en");
    // The provider holds a reference to the local variable, so it must be taken out before this
    // test returns.
    LocalizationScope::setSystemLocaleProvider([&system] { return system; });
    LocalizationScope &scope = LocalizationScope::shared();
    AppLocaleController following(storeWith(std::nullopt));
    AppLocaleController pinned(storeWith(QStringLiteral("ko")));
    // Stands in for the root state: a signal from the following controller makes the scope apply
    // its choice again. The pinned controller is left unconnected and only its signals are
    // counted.
    QObject::connect(&following, &AppLocaleController::localeChanged, &scope,
                     [&] { scope.setLocale(following.locale()); });
    QSignalSpy followingSpy(&following, &AppLocaleController::localeChanged);
    QSignalSpy pinnedSpy(&pinned, &AppLocaleController::localeChanged);
    // The choice is empty here, so the scope asks the provider and gets en.
    scope.setLocale(following.locale());
    ASSERT_EQ(scope.localizations().locale(), AppLocale("en"));

    system = AppLocale("de");
    // Changing the variable notifies nobody; the event to the application does. sendEvent delivers
    // before it returns, so the counts can be read at once.
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(followingSpy.count(), 1);
    EXPECT_EQ(pinnedSpy.count(), 0);
    EXPECT_EQ(scope.localizations().locale(), AppLocale("de"));
    EXPECT_EQ(following.localeTag(), u"") << "the choice is still to follow the system";

    // The provider goes first, so that applying the empty choice no longer reads the local
    // variable.
    LocalizationScope::setSystemLocaleProvider(nullptr);
    scope.setLocale(std::nullopt);
}

} // namespace
