/*
 * Runs the shared crash reporter with a transport that records reports in a list instead of
 * sending them, so tests can check what would go out. The fixture resets the reporter around each
 * test; its init applies the app's own options first and then replaces the endpoint. A last test,
 * outside the fixture, checks that ads stay off in this build.
 */
#include "ads/ad_config.h"
#include "ads/channel_native_ad_loader.h"
#include "app/app_startup.h"
#include "app/crash_reporter.h"

#include "support/await_task.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

class CrashReporterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The reporter is shared by the whole process, so state left by an earlier test must go
        // first.
        CrashReporter::shared().reset();
        CrashReporter::shared().setTransport([this](const QString &endpoint, const QJsonObject &report) {
            sent.append({endpoint, report});
        });
    }
    void TearDown() override { CrashReporter::shared().reset(); }

    void init(const QString &endpoint)
    {
        bool ran = false;
        awaitTask(CrashReporter::shared().init(
            [&](CrashReporter::Options &options) {
                AppStartup::configureCrashReporter(options);
                // Comes after configureCrashReporter, which sets the build's own endpoint and
                // would overwrite this one.
                options.endpoint = endpoint;
            },
            [&] { ran = true; }));
        // A failed ASSERT only returns from this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(ran) << "app runner not called";
    }

    QList<QPair<QString, QJsonObject>> sent;
};

} // namespace

TEST_F(CrashReporterTest, OptionsOfThisBuild)
{
    CrashReporter::Options options;
    AppStartup::configureCrashReporter(options);
    EXPECT_EQ(options.endpoint, CrashReporter::configuredEndpoint());
    EXPECT_EQ(options.environment, "production");
    EXPECT_EQ(options.release, "vesk@dbf6ea2");
    EXPECT_EQ(options.tracesSampleRate, 0.0);
    ASSERT_TRUE(options.beforeSend);
}

TEST_F(CrashReporterTest, WithoutEndpointNothingIsSent)
{
    // Even with an empty endpoint, init has to call the app runner, which the helper checks.
    init({});
    EXPECT_FALSE(CrashReporter::shared().isEnabled());
    EXPECT_FALSE(CrashReporter::shared().captureEvent(CrashEvent{"boom", {{"StateError", "Bad state"}}, {}}));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(CrashReporterTest, FontFailuresAreDroppedAndOtherEventsSent)
{
    init("https://reports.invalid/api/1/0123456789abcdef0123456789abcdef");
    awaitTask(AppStartup::initTelemetry());
    CrashReporter &reporter = CrashReporter::shared();
    EXPECT_FALSE(reporter.captureEvent(CrashEvent{{}, {{"SocketException", "host fonts.gstatic.com"}}, {}}));
    EXPECT_TRUE(reporter.captureEvent(CrashEvent{"boom", {{"StateError", "Bad state"}}, {}}));
    // One report, not two: the font failure returned false and never reached the transport, so
    // index 0 is the StateError event.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).first, "https://reports.invalid/api/1/0123456789abcdef0123456789abcdef");
    const QJsonObject report = sent.at(0).second;
    EXPECT_EQ(report.value("release").toString(), "vesk@dbf6ea2");
    EXPECT_EQ(report.value("environment").toString(), "production");
    EXPECT_EQ(report.value("thrown").toString(), "boom");
    EXPECT_EQ(report.value("exceptions").toArray().at(0).toObject().value("type").toString(), "StateError");
    const QJsonObject tags = report.value("tags").toObject();
    EXPECT_EQ(tags.value("app.build_number").toString(), "26072015");
    EXPECT_EQ(tags.value("git.commit").toString(), "dbf6ea2");
    EXPECT_EQ(tags.value("store.channel").toString(), "global");
    EXPECT_FALSE(tags.value("app.version").toString().isEmpty());
}

TEST(Ads, SwitchedOff)
{
    EXPECT_FALSE(AdConfig::adsEnabled);
    awaitTask(initAds());
    auto &loader = ChannelNativeAdLoader::instance();
    loader.loadIfNeeded({"a", "b"});
    loader.warmUp();
    // A load request while ads are off leaves slot "a" with neither an ad nor a failure mark.
    EXPECT_FALSE(loader.adForSlot("a"));
    EXPECT_FALSE(loader.isFailed("a"));
}
