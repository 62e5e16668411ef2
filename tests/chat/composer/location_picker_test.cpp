/*
 * Checks choosing a place on the map: the address query, the tile layout and the picker that joins
 * them. The fixture swaps in its own preferences, a local HTTP server as geocoder and a clock
 * moved by hand. Picker tests set a point, advance the clock past the 650 ms pause where a move
 * has to settle, and then wait in real time for the HTTP answer. Both steps are needed, since
 * advancing the clock does not bring the network reply.
 */
#include "panel_composer_target.h"
#include "support/fake_clock.h"

#include "chat/composer/location_picker_model.h"
#include "chat/media/map_servers.h"
#include "chat/media/map_tile_model.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "support/loopback_http_server.h"
#include "support/test_wait.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QNmeaPositionInfoSource>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Spells out the exact request, because answers are registered under this string: a changed
// parameter order or number of decimals would miss them. For example 39.9087 is written as
// 39.908700. The language en-US comes from the locale set in SetUp.
QByteArray reversePath(double lat, double lon)
{
    return "/reverse?format=jsonv2&lat=" + QByteArray::number(lat, 'f', 6) + "&lon=" + QByteArray::number(lon, 'f', 6)
        + "&accept-language=en-US&zoom=18";
}

// The name goes into the JSON unescaped, so it must not contain quotes or backslashes.
LoopbackHttpServer::Response named(const QByteArray &name)
{
    return {200, "{\"display_name\":\"" + name + "\",\"place_id\":1}"};
}

// The shared preferences are global, so they are kept aside in SetUp and put back in TearDown. The
// preferences must be in place before a test creates its picker.
class LocationPickerTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = Preferences::shared();
        prefs = std::make_shared<MemoryPreferences>();
        // The slash at the end is deliberate: requests must still arrive as "/reverse" with a
        // single slash.
        prefs->setString(QStringLiteral("locationGeocoderUrl"), server.baseUrl() + u'/');
        prefs->setString(QStringLiteral("locationTileServerUrl"), QStringLiteral("https://tiles.example/base"));
        Preferences::setShared(prefs);
        AppStrings::setDefaultLocaleTag(QStringLiteral("en_US"));
    }
    void TearDown() override { Preferences::setShared(previous); }

    // Requests that reached the geocoder.
    qsizetype geocoded() const { return server.requests().size(); }

    std::shared_ptr<Preferences> previous;
    std::shared_ptr<MemoryPreferences> prefs;
    LoopbackHttpServer server;
    FakeClock clock{FakeClock::Mode::Manual};
};

} // namespace

TEST(LocationQuery, KeepsTheOrderSixDecimalsAndTheAppLanguage)
{
    const QUrl url = MapServers::reverseGeocodeUrl(QStringLiteral("https://geo.example/api"), 39.9087, -116.3974,
                                                   QStringLiteral("de-DE"));
    EXPECT_EQ(url.toString(),
              QStringLiteral("https://geo.example/api/reverse?format=jsonv2&lat=39.908700&lon=-116.397400"
                             "&accept-language=de-DE&zoom=18"));
    // Without a server address there is no URL, which callers can test with isEmpty().
    EXPECT_TRUE(MapServers::reverseGeocodeUrl({}, 1, 2, QStringLiteral("en")).isEmpty());

    const QString before = AppStrings::defaultLocaleTag();
    // The locale tag is written with an underscore, but the query language needs a hyphen.
    AppStrings::setDefaultLocaleTag(QStringLiteral("zh_Hant"));
    EXPECT_EQ(MapServers::appLanguage(), QStringLiteral("zh-Hant"));
    AppStrings::setDefaultLocaleTag(before);
}

TEST(MapTiles, ProjectsAndPlacesTheTilesUnderTheViewport)
{
    // At zoom 1 the world is two tiles of 256 pixels across, 512 in all, so latitude 0 and
    // longitude 0 land in the middle at 256. The y value passes through the Mercator formula and
    // is compared with a tolerance.
    const QPointF world = WebMercator::project(0, 0, 1);
    EXPECT_DOUBLE_EQ(world.x(), 256);
    EXPECT_NEAR(world.y(), 256, 1e-9);
    // unproject() returns the latitude in x and the longitude in y, the order in which project()
    // takes them.
    const QPointF back = WebMercator::unproject(WebMercator::project(-33.8688, 151.2093, 10), 10);
    EXPECT_NEAR(back.x(), -33.8688, 1e-9);
    EXPECT_NEAR(back.y(), 151.2093, 1e-9);

    MapTileModel tiles;
    QAbstractItemModelTester tester(&tiles, QAbstractItemModelTester::FailureReportingMode::Fatal);
    tiles.layout(WebMercator::project(39.9087, 116.3974, 16), 16, {256, 256});
    EXPECT_TRUE(tiles.tiles().isEmpty()) << "no server, no tiles";
    tiles.setServer(QStringLiteral("https://t.example/"));
    tiles.layout(WebMercator::project(39.9087, 116.3974, 16), 16, {256, 256});
    QStringList urls;
    for (const auto &t : tiles.tiles())
        urls << tiles.urlOf(t);
    // A viewport as large as one tile rarely lines up with the grid, so it touches two columns and
    // two rows. The column follows from the longitude: (116.3974 + 180) / 360 * 65536 is about
    // 53957.5, hence 53957 in the URL below.
    EXPECT_EQ(urls.size(), 4);
    EXPECT_TRUE(urls.contains(QStringLiteral("https://t.example/16/53957/24832.png"))) << urls.join(u' ').toStdString();

    // Panning keeps the rows of tiles still in view and only moves them.
    QSignalSpy removed(&tiles, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&tiles, &QAbstractItemModel::dataChanged);
    // Three pixels are too few to bring in another column or row, so the same four tiles remain
    // and each reports one change.
    tiles.layout(WebMercator::project(39.9087, 116.3974, 16) + QPointF(3, 3), 16, {256, 256});
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(moved.size(), 4);

    // Columns past the date line wrap around the world.
    tiles.layout(WebMercator::project(0, 179.9, 1), 1, {600, 100});
    QStringList wrapped;
    for (const auto &t : tiles.tiles())
        wrapped << tiles.urlOf(t);
    EXPECT_TRUE(wrapped.contains(QStringLiteral("https://t.example/1/0/0.png")));
    EXPECT_TRUE(wrapped.contains(QStringLiteral("https://t.example/1/1/0.png")));
}

TEST_F(LocationPickerTest, NamesTheStartAndKeepsTheOldNameWhileLoading)
{
    server.respond(reversePath(39.9087, 116.3974), named("Old Town"));
    LocationPickerModel picker;
    // The starting point is asked for at once, without the pause that follows a move; the clock
    // has not been advanced yet.
    picker.start(39.9087, 116.3974);
    EXPECT_TRUE(picker.loading());
    EXPECT_EQ(picker.addressText(), QStringLiteral("Getting location..."));
    ASSERT_TRUE(waitUntil([&] { return !picker.loading(); }));
    EXPECT_EQ(picker.addressText(), QStringLiteral("Old Town"));
    ASSERT_EQ(geocoded(), 1);
    EXPECT_EQ(server.requests().first().path, reversePath(39.9087, 116.3974));
    EXPECT_EQ(server.requests().first().header("User-Agent"), QByteArray("Vesk/1.0"));

    picker.pan(10, 0);
    clock.advance(650ms);
    EXPECT_TRUE(picker.loading());
    EXPECT_EQ(picker.addressText(), QStringLiteral("Old Town"));
    // An unknown point answers 404 with "{}": no name, so the bar asks to drag.
    ASSERT_TRUE(waitUntil([&] { return !picker.loading(); }));
    EXPECT_EQ(picker.addressText(), QStringLiteral("Drag the map to choose a location"));
}

TEST_F(LocationPickerTest, AsksOnce650MsAfterTheLastMove)
{
    LocationPickerModel picker;
    picker.setViewportSize(400, 400);
    picker.start(10, 20);
    ASSERT_TRUE(waitUntil([&] { return !picker.loading(); }));
    // Each move comes 300 ms after the one before and restarts the pause, so 1500 ms pass without
    // a request. The last round already used 300 ms, another 349 make 649, and the final
    // millisecond reaches 650.
    for (int i = 0; i < 5; ++i) {
        picker.pan(5, 5);
        clock.advance(300ms);
    }
    EXPECT_FALSE(picker.loading());
    clock.advance(349ms);
    EXPECT_FALSE(picker.loading());
    clock.advance(1ms);
    EXPECT_TRUE(picker.loading());
    ASSERT_TRUE(waitUntil([&] { return !picker.loading(); }));
    // One request for the start and one for all five moves together.
    EXPECT_EQ(geocoded(), 2);
    const QUrlQuery query(QUrl(QString::fromLatin1(server.requests().last().path)));
    EXPECT_EQ(query.queryItemValue("lat"), QString::number(picker.latitude(), 'f', 6));
    EXPECT_EQ(query.queryItemValue("lon"), QString::number(picker.longitude(), 'f', 6));
}

TEST_F(LocationPickerTest, TheLatestRequestWins)
{
    server.respond(reversePath(1, 2), named("First"));
    server.respond(reversePath(3, 4), named("Second"));
    LocationPickerModel picker;
    picker.start(1, 2);
    // Nothing waits for the first answer here, so its request is still open when the second one
    // goes out.
    picker.moveTo(3, 4, 16);
    clock.advance(650ms);
    // The first answer is let go once the second is asked for: the name is final now.
    ASSERT_TRUE(waitUntil([&] { return !picker.loading(); }));
    EXPECT_EQ(picker.addressText(), QStringLiteral("Second"));
}

TEST_F(LocationPickerTest, BrokenAnswersKeepTheLastName)
{
    server.respond(reversePath(1, 2), named("Kept"));
    // A name of the wrong type and a body that is no JSON both count as failures and leave the old
    // name, unlike the 404 for an unknown point, which clears it.
    server.respond(reversePath(5, 6), {200, "{\"display_name\": 7}"});
    server.respond(reversePath(7, 8), {200, "not json"});
    LocationPickerModel picker;
    picker.start(1, 2);
    ASSERT_TRUE(waitUntil([&] { return !picker.loading(); }));
    for (const auto &[lat, lon] : QList<std::pair<double, double>>{{5, 6}, {7, 8}}) {
        picker.moveTo(lat, lon, 16);
        clock.advance(650ms);
        ASSERT_TRUE(waitUntil([&] { return !picker.loading(); }));
        EXPECT_EQ(picker.addressText(), QStringLiteral("Kept"));
    }
}

TEST_F(LocationPickerTest, WithoutAGeocoderNothingIsAskedAndSendingWorks)
{
    // Both settings are changed before the picker is created, so that it starts without a geocoder
    // and with an unusable tile address.
    prefs->remove(QStringLiteral("locationGeocoderUrl"));
    prefs->setString(QStringLiteral("locationTileServerUrl"), QStringLiteral("file:///etc"));
    PanelComposerTarget target;
    LocationPickerModel picker;
    picker.setTarget(&target);
    picker.setViewportSize(300, 300);
    picker.start(39.9087, 116.3974);
    EXPECT_FALSE(picker.loading());
    EXPECT_EQ(picker.addressText(), QStringLiteral("Drag the map to choose a location"));
    EXPECT_EQ(picker.tiles()->rowCount(), 0) << "only http(s) tile servers";
    QSignalSpy finished(&picker, &LocationPickerModel::finished);
    picker.send();
    // The page has already answered through send(), so back() must not emit a second signal.
    picker.back();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    ASSERT_EQ(target.locations.size(), 1);
    EXPECT_DOUBLE_EQ(target.locations.first().first, 39.9087);
    EXPECT_EQ(geocoded(), 0);

    LocationPickerModel cancelled;
    cancelled.setTarget(&target);
    QSignalSpy none(&cancelled, &LocationPickerModel::finished);
    // Leaving without sending answers false, and the target still holds just the one location from
    // before.
    cancelled.back();
    ASSERT_EQ(none.size(), 1);
    EXPECT_FALSE(none.at(0).at(0).toBool());
    EXPECT_EQ(target.locations.size(), 1);
}

TEST_F(LocationPickerTest, JumpsToTheDevicePosition)
{
    QBuffer nmea;
    // NMEA writes degrees and minutes together: 4807.038 is 48 degrees and 7.038 minutes, so 48 +
    // 7.038 / 60 = 48.1173, and 01131.000 is 11 + 31 / 60 = 11.516667.
    nmea.setData("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
                 "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    nmea.open(QIODevice::ReadOnly);
    QNmeaPositionInfoSource source(QNmeaPositionInfoSource::SimulationMode);
    source.setDevice(&nmea);
    LocationPickerModel picker;
    picker.setPositionSource(&source);
    picker.start(0, 0);
    // Moves the zoom away from its starting value, so the check below shows that myLocation() sets
    // it back.
    picker.zoomBy(-5);
    picker.myLocation();
    ASSERT_TRUE(waitUntil([&] { return std::abs(picker.latitude() - 48.1173) < 1e-4; }));
    EXPECT_NEAR(picker.longitude(), 11.516667, 1e-4);
    EXPECT_EQ(picker.zoom(), LocationPickerModel::kStartZoom);
    // The request for the start may have been dropped for the newer point.
    EXPECT_TRUE(waitUntil([&] { return geocoded() > 0 && server.requests().last().path.contains("lat=48.117300"); }));
}
