/*
 * Checks how the tile server setting is read and how the location detail model picks its title,
 * subtitle and picture. The model tests point both map preferences at a loopback server, open a
 * model at a coordinate and wait until it stops loading. The requests that the server and the fake
 * TDLib recorded then show what was asked, and the model's texts show what was made of the answer.
 * Answers are registered before open, because starting the model is what sends the lookup.
 */
#include "tdlib/td_client_fixture.h"

#include "chat/media/location_detail_model.h"
#include "chat/media/map_servers.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "support/loopback_http_server.h"
#include "support/test_wait.h"

#include <gtest/gtest.h>

namespace {

// Takes the coordinates as text so that a test fixes the exact digits sent: 2 has to go out as
// 2.000000, or the path matches no answer.
QByteArray reversePath(const char *lat, const char *lon)
{
    return QByteArray("/reverse?format=jsonv2&lat=") + lat + "&lon=" + lon + "&accept-language=en-US&zoom=18";
}

} // namespace

TEST(MapServerSettings, OneTileSettingReadsTheOlderKeysOnce)
{
    struct Case {
        const char *key;
        QString value;
        QString server;
    };
    // A trailing slash is cut, and a template ending in /{z}/{x}/{y}.png is reduced to its base.
    // Another placeholder order, a file URL or a query string gives an empty server, which means
    // no tiles.
    const QList<Case> cases{
        {"locationTileServerUrl", "https://tiles.example/base/", "https://tiles.example/base"},
        {"mapTileServer", "https://t.example/osm/{z}/{x}/{y}.png", "https://t.example/osm"},
        {"mapTileServer", "https://t.example/{x}/{y}/{z}.png", ""},
        {"mapTileServerUrl", "file:///etc", ""},
        {"mapTileServerUrl", "https://t.example/tiles?key=1", ""},
    };
    for (const Case &c : cases) {
        MemoryPreferences prefs;
        prefs.setString(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(MapServers::tileServer(&prefs), c.server) << c.key << " " << c.value.toStdString();
        // Both old keys are gone after one read, even when their value was refused, so a bad old
        // value is not tried again.
        EXPECT_FALSE(prefs.getString("locationTileServerUrl"));
        EXPECT_FALSE(prefs.getString("mapTileServer"));
    }
    // The new key wins; the old ones go without being read.
    MemoryPreferences prefs;
    prefs.setString("mapTileServerUrl", "https://new.example");
    prefs.setString("locationTileServerUrl", "https://old.example");
    EXPECT_EQ(MapServers::tileServer(&prefs), "https://new.example");
    // An old key that turns up after the first read still does not replace the new one.
    prefs.setString("locationTileServerUrl", "https://older.example");
    EXPECT_EQ(MapServers::tileServer(&prefs), "https://new.example");
}

class LocationDetailTest : public TdClientTest {
protected:
    void SetUp() override
    {
        previous = Preferences::shared();
        Preferences::setShared(prefs);
        // The geocoder query takes its language from this tag: en_US is sent as
        // accept-language=en-US, which reversePath expects.
        AppStrings::setDefaultLocaleTag("en_US");
        prefs->setString("mapTileServerUrl", server.baseUrl() + "/tiles");
        prefs->setString("locationGeocoderUrl", server.baseUrl());
        // Comes last, so that the client starts with the preferences already in place.
        started();
    }
    void TearDown() override
    {
        // The model holds a bare pointer to the client, so it is destroyed before the client shuts
        // down.
        detail.reset();
        Preferences::setShared(previous);
        client->shutdown();
    }

    LocationDetailModel &open(double lat, double lon, const QString &title = {}, const QString &address = {})
    {
        // Replaces the model of an earlier call, so a reference returned before is dead after the
        // next open.
        detail = std::make_unique<LocationDetailModel>(client.get());
        detail->start(lat, lon, title, address);
        return *detail;
    }
    bool answered() const
    {
        // Gives false if the model is still loading when the wait runs out, so callers assert it
        // before they read any text.
        return waitUntil([&] { return !detail->loading(); });
    }

    std::shared_ptr<Preferences> previous;
    LoopbackHttpServer server;
    std::unique_ptr<LocationDetailModel> detail;
};

TEST_F(LocationDetailTest, NamesThePlaceWithTheExactQueryInTheAppLanguage)
{
    server.respond(reversePath("31.230416", "121.473701"),
                   {200, QStringLiteral(R"({"display_name":"A，B，C"})").toUtf8()});
    LocationDetailModel &d = open(31.230416, 121.473701);
    // Read before the event loop runs again, so the lookup is still open and the placeholder text
    // shows.
    EXPECT_EQ(d.subtitle(), AppStrings::t("locationDetailFetchingLocation"));
    ASSERT_TRUE(answered());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, reversePath("31.230416", "121.473701"));
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Vesk/1.0");
    EXPECT_EQ(d.title(), "A");
    EXPECT_EQ(d.subtitle(), QStringLiteral("A，B，C"));
    // The map is the app's own, on the tile server.
    EXPECT_TRUE(d.hasTiles());
    // The map lists no tiles until it has a size. With 300 by 300 the opened coordinate is in the
    // middle, so the marker has to be at 150, 150.
    d.map()->setViewportSize(300, 300);
    ASSERT_FALSE(d.map()->tiles()->tiles().isEmpty());
    EXPECT_TRUE(d.map()->tiles()->urlOf(d.map()->tiles()->tiles().first()).startsWith(server.baseUrl() + "/tiles/16/"));
    EXPECT_NEAR(d.marker().x(), 150, 1e-6);
    EXPECT_NEAR(d.marker().y(), 150, 1e-6);
}

TEST_F(LocationDetailTest, TitleAndSubtitleByWhatIsKnown)
{
    server.respond(reversePath("1.500000", "2.000000"), {200, R"({"display_name":"Main St, Town"})"});
    struct Case {
        QString title;
        QString address;
        bool asks;
        QString shownTitle;
        QString shownSubtitle;
    };
    // A given address is shown as it is and saves the lookup. An address of one space counts as
    // none, so the second case asks but keeps its own title. "Main St, Town" stays whole as a
    // title, as a plain comma does not split it.
    const QList<Case> cases{
        {"Cafe", "1 Road", false, "Cafe", "1 Road"},
        {"Cafe", " ", true, "Cafe", "Main St, Town"},
        {"", "", true, "Main St, Town", "Main St, Town"},
    };
    for (const Case &c : cases) {
        // The server keeps its requests over all the cases, so each case counts only what it
        // added.
        const qsizetype before = server.requests().size();
        LocationDetailModel &d = open(1.5, 2, c.title, c.address);
        ASSERT_TRUE(answered());
        // The condition never holds, so this just lets 20 ms pass, in which an unwanted or second
        // request would still arrive and be counted.
        waitUntil([] { return false; }, 20);
        EXPECT_EQ(server.requests().size() - before, c.asks ? 1 : 0) << c.title.toStdString();
        EXPECT_EQ(d.title(), c.shownTitle);
        EXPECT_EQ(d.subtitle(), c.shownSubtitle);
    }
}

TEST_F(LocationDetailTest, AFailedOrEmptyLookupShowsTheCoordinates)
{
    // Not UTF-8, no name, an HTTP error without JSON.
    server.respond(reversePath("31.230416", "121.473701"), {200, "{\"display_name\":\"\xff\"}"});
    server.respond(reversePath("1.500000", "2.000000"), {200, "{\"place_id\":1}"});
    LocationDetailModel &a = open(31.230416, 121.473701);
    ASSERT_TRUE(answered());
    EXPECT_EQ(a.title(), AppStrings::t("composerLocation"));
    EXPECT_EQ(a.subtitle(), "31.230416, 121.473701");
    LocationDetailModel &b = open(1.5, 2);
    ASSERT_TRUE(answered());
    EXPECT_EQ(b.subtitle(), "1.500000, 2.000000");
    // No answer is registered for this point, so the lookup fails at the HTTP level. The sign is
    // kept in the fallback text.
    LocationDetailModel &c = open(-3.25, 4);
    ASSERT_TRUE(answered());
    EXPECT_EQ(c.subtitle(), "-3.250000, 4.000000");
}

TEST_F(LocationDetailTest, AnAnswerForAClosedScreenIsDropped)
{
    server.respond(reversePath("1.500000", "2.000000"), {200, R"({"display_name":"Late"})"});
    LocationDetailModel &d = open(1.5, 2);
    d.close();
    // Gives the answer 100 ms to arrive after the close. Without this the name would be empty
    // simply because nothing had come yet.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(d.displayName(), "");
}

TEST_F(LocationDetailTest, WithoutATileServerOnlyTdlibIsAskedForThePicture)
{
    // The geocoder preference is still set, yet no request reaches the server: without a tile
    // server the place is not looked up either.
    prefs->remove("mapTileServerUrl");
    fake.answer("getMapThumbnailFile", QJsonObject{{"@type", "file"}, {"id", 77}});
    LocationDetailModel &d = open(31.230416, 121.473701);
    ASSERT_TRUE(waitUntil([&] { return d.thumbnailFileId() == 77; }));
    EXPECT_FALSE(d.hasTiles());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(d.subtitle(), "31.230416, 121.473701");
    const QJsonObject sent = fake.requestsOf("getMapThumbnailFile").at(0).request;
    EXPECT_DOUBLE_EQ(sent.value("location").toObject().value("latitude").toDouble(), 31.230416);
    // The same zoom as in the tile paths, so the TDLib picture and the app's own map show the same
    // scale.
    EXPECT_EQ(sent.value("zoom").toInt(), 16);
}
