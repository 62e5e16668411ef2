/*
 * Checks how an AppVersion joins version name, build number and commit into one string and a
 * parameter map, first with made-up values, then with those the build supplies through an
 * asynchronous load.
 */
#include "app/app_version.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

TEST(AppVersion, DisplayJoinsTheNonEmptyParts)
{
    struct Case {
        AppVersion version;
        const char *display;
    };
    // Each non-empty build number or commit brings its own leading plus, so an empty version name
    // still gives "+7+abc", while an empty commit leaves no trailing plus.
    const Case cases[] = {
        {{"1.4.0", "26072015", "dbf6ea2"}, "1.4.0+26072015+dbf6ea2"},
        {{"1.4.0", "", "dbf6ea2"}, "1.4.0+dbf6ea2"},
        {{"1.4.0", "26072015", ""}, "1.4.0+26072015"},
        {{"1.4.0", "", ""}, "1.4.0"},
        {{"", "7", "abc"}, "+7+abc"},
        {{"", "", ""}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.version.display(), c.display);
}

TEST(AppVersion, AnalyticsParametersHoldTheIdentity)
{
    const AppVersion version("2.0", "11", "cafe");
    EXPECT_EQ(version.analyticsParameters(),
              (QVariantMap{{"app_display_version", "2.0+11+cafe"},
                           {"app_version_name", "2.0"},
                           {"app_build_number", "11"},
                           {"git_commit", "cafe"}}));
}

TEST(AppVersion, ThisBuildCarriesItsConstants)
{
    const AppVersion version = awaitTask(AppVersion::load());
    EXPECT_FALSE(version.versionName().isEmpty());
    EXPECT_EQ(version.buildNumber(), "26072015");
    EXPECT_EQ(version.commit(), "dbf6ea2");
    EXPECT_EQ(version.display(), version.versionName() + "+26072015+dbf6ea2");
}
