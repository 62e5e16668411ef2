/*
 * Checks a location's map picture, both as a grid of tiles computed from coordinates and as a
 * thumbnail file requested from TDLib. The tile and request tests call static functions and
 * compare plain values. The fixture tests replace the model's query with a scripted coroutine that
 * answers after a short timer, so they can watch what happens before, during and after a request.
 * A request starts when the model is first shown, and its answer counts only while the model still
 * exists and is shown.
 */
#include "chat/bubbles/map_thumbnail_model.h"
#include "td_schema.h"
#include "tdlib/td_error.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Requests are recorded here and the reply is read from here. A test therefore sets the answer,
// the refusal and the delay before it shows the model.
struct ScriptedQuery {
    QList<QJsonObject> requests;
    QJsonObject answer;
    bool refuse = false;
    int delayMs = 1;
};

// Answers thumbnail requests as scripted, one turn of the event loop later.
class MapThumbnailTest : public testing::Test {
protected:
    void SetUp() override
    {
        MapThumbnailModel::setQueryForTests([this](QJsonObject request) -> QCoro::Task<QJsonObject> {
            script.requests.append(request);
            // The coroutine reads all it needs from the fixture before it first suspends. A
            // lambda's captures live in the lambda object and not in the coroutine frame, so after
            // the wait only these locals are certain to exist; the copy also fixes the reply at
            // the time of asking.
            const ScriptedQuery copy = script;
            int *answered = &this->answered;
            QTimer turn;
            turn.setSingleShot(true);
            turn.start(copy.delayMs);
            co_await turn;
            // Counted before the throw, so that a refusal also ends the wait of a test that
            // watches this number.
            ++*answered;
            if (copy.refuse)
                throw TdError(400, QStringLiteral("LOCATION_INVALID"));
            co_return copy.answer;
        });
    }
    // The query is static and its lambda holds this fixture, so it must go before the fixture
    // does.
    void TearDown() override { MapThumbnailModel::setQueryForTests({}); }

    ScriptedQuery script;
    // Requests answered so far (the model takes the answer in the same turn).
    int answered = 0;
};

} // namespace

TEST(MapTiles, TheBoxIsCoveredByTilesAroundThePlace)
{
    const QString server = QStringLiteral("https://tiles.example/{z}/{x}/{y}.png");
    // On a tile corner: four tiles, the place at the box's centre.
    const auto corner = MapThumbnailModel::tilesFor(server, 0, 0, 16, 220, 120);
    // Zoom 16 has 65536 tiles a side, so latitude 0 and longitude 0 meet at the corner of tile
    // 32768. That corner sits at the box centre (110, 60), and the tile before it starts at 110 -
    // 256 = -146 and 60 - 256 = -196.
    ASSERT_EQ(corner.size(), 4);
    EXPECT_EQ(corner[0].url, u"https://tiles.example/16/32767/32767.png");
    EXPECT_DOUBLE_EQ(corner[0].x, -146);
    EXPECT_DOUBLE_EQ(corner[0].y, -196);
    EXPECT_EQ(corner[3].url, u"https://tiles.example/16/32768/32768.png");
    EXPECT_DOUBLE_EQ(corner[3].x, 110);
    EXPECT_DOUBLE_EQ(corner[3].y, 60);

    // Every place: the tiles cover the whole box.
    for (auto [lat, lon] :
         QList<std::pair<double, double>>{{46.5586, 8.5612}, {-33.86, 151.2}, {89.9, -179.99}, {0.001, 179.999}}) {
        const auto tiles = MapThumbnailModel::tilesFor(server, lat, lon, 16, 220, 120);
        ASSERT_FALSE(tiles.isEmpty());
        // The probes are the four outermost pixels and the centre, hence 219 and 119 for a box of
        // 220 by 120.
        for (QPoint probe : {QPoint(0, 0), QPoint(219, 0), QPoint(0, 119), QPoint(219, 119), QPoint(110, 60)}) {
            const bool covered
                = std::any_of(tiles.begin(), tiles.end(),
                              [&](const MapTileItem &t) { return QRectF(t.x, t.y, 256, 256).contains(probe); })
                || lat > 85; // beyond the map's last row nothing is drawn
            EXPECT_TRUE(covered) << lat << "," << lon << " at " << probe.x() << "," << probe.y();
        }
    }
    // Across the date line the tile numbers wrap.
    const auto dateLine = MapThumbnailModel::tilesFor(server, 0.001, 179.999, 16, 220, 120);
    EXPECT_TRUE(
        std::any_of(dateLine.begin(), dateLine.end(), [](const MapTileItem &t) { return t.url.contains(u"/16/0/"); }));
    // A longitude past the date line is the place on the other side, not the edge.
    const auto urls = [&](double lon) {
        QStringList out;
        for (const MapTileItem &t : MapThumbnailModel::tilesFor(server, 10, lon, 16, 220, 120))
            out << t.url;
        return out;
    };
    EXPECT_EQ(urls(190), urls(-170));
    // -540 + 8.5612 is one full turn of 360 below 8.5612 - 180, so both name the same place.
    EXPECT_EQ(urls(-540 + 8.5612), urls(8.5612 - 180));
    const QStringList far = urls(1e12);
    EXPECT_FALSE(far.isEmpty());
    // At 1e12 a double still holds a step of 360 exactly, so the two longitudes differ by one
    // whole turn.
    EXPECT_EQ(far, urls(1e12 + 360));

    // Only http(s) addresses that name all three places are used.
    for (const char *bad :
         {"file:///tmp/{z}/{x}/{y}.png", "javascript:alert(1)//{z}/{x}/{y}", "https://tiles.example/{z}/{x}.png",
          "https:///{z}/{x}/{y}", "smb://host/{z}/{x}/{y}", "not an address {z}{x}{y}"})
        EXPECT_TRUE(MapThumbnailModel::tilesFor(QString::fromLatin1(bad), 0, 0, 16, 220, 120).isEmpty()) << bad;
    // NaN fails each ordered comparison, so clamping a coordinate to a range would not catch it.
    EXPECT_TRUE(MapThumbnailModel::tilesFor(server, std::nan(""), 0, 16, 220, 120).isEmpty());
}

TEST(MapTiles, TheThumbnailRequestPassesTheSchema)
{
    const QJsonObject request = MapThumbnailModel::thumbnailRequest(46.5, 8.25);
    TdSchema schema(QStringLiteral(VESK_REAL_TDJSON_PATH), QStringLiteral(VESK_TDLIB_TYPES_PATH));
    ASSERT_TRUE(schema.isLoaded()) << schema.loadError().toStdString();
    // The check returns a list of problems, which is printed if it is not empty.
    EXPECT_TRUE(schema.check(request).isEmpty()) << schema.check(request).join(u"; ").toStdString();
    EXPECT_EQ(request.value(u"zoom").toInt(), 16);
    EXPECT_EQ(request.value(u"width").toInt(), 220);
    EXPECT_EQ(request.value(u"height").toInt(), 120);
    EXPECT_EQ(request.value(u"scale").toInt(), 2);
    // The default of -1 tells a missing chat_id apart from one that is really 0.
    EXPECT_EQ(request.value(u"chat_id").toInt(-1), 0);
    EXPECT_DOUBLE_EQ(request.value(u"location").toObject().value(u"longitude").toDouble(), 8.25);
}

TEST_F(MapThumbnailTest, AskedOnceWhenFirstShown)
{
    script.answer = QJsonObject{{QStringLiteral("@type"), QStringLiteral("file")}, {QStringLiteral("id"), 42}};
    MapThumbnailModel map;
    map.setLatitude(1);
    map.setLongitude(2);
    // Gives a request that was merely queued by the setters the chance to run before the list is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.requests.isEmpty());
    QSignalSpy picture(&map, &MapThumbnailModel::pictureChanged);
    map.setShown(true);
    ASSERT_TRUE(picture.wait(2000));
    EXPECT_EQ(map.fileId(), 42);
    // Shown again or moved: no new request.
    map.setShown(false);
    map.setShown(true);
    map.setLatitude(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(script.requests.size(), 1);
    // The one request holds the latitude set before the model was shown, not the later 5.
    EXPECT_DOUBLE_EQ(script.requests[0].value(u"location").toObject().value(u"latitude").toDouble(), 1);
}

TEST_F(MapThumbnailTest, FailuresKeepThePlaceholder)
{
    struct Case {
        const char *name;
        QJsonObject answer;
        bool refuse;
    };
    const QList<Case> cases = {
        {"refused", {}, true},
        {"no id", QJsonObject{{QStringLiteral("@type"), QStringLiteral("file")}}, false},
        {"id not a number", QJsonObject{{QStringLiteral("id"), QStringLiteral("forty")}}, false},
        {"id zero", QJsonObject{{QStringLiteral("id"), 0}}, false},
    };
    for (const auto &c : cases) {
        script.answer = c.answer;
        script.refuse = c.refuse;
        MapThumbnailModel map;
        QSignalSpy picture(&map, &MapThumbnailModel::pictureChanged);
        // The counter runs on through all cases of this fixture, so each case waits for it to pass
        // its own starting value.
        const int before = answered;
        map.setShown(true);
        // Success would be announced by a signal, but here none may come, so the wait is for the
        // answer itself. Without it the checks below would pass before the reply arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered > before; })) << c.name;
        EXPECT_EQ(picture.count(), 0) << c.name;
        EXPECT_EQ(map.fileId(), 0) << c.name;
        EXPECT_TRUE(map.picture().isEmpty()) << c.name;
    }
}

TEST_F(MapThumbnailTest, AnAnswerForAViewThatWentIsDropped)
{
    script.answer = QJsonObject{{QStringLiteral("id"), 42}};
    // Long enough that both models have gone or been hidden before their answers come.
    script.delayMs = 20;
    {
        MapThumbnailModel gone;
        gone.setShown(true);
    }
    MapThumbnailModel hidden;
    QSignalSpy picture(&hidden, &MapThumbnailModel::pictureChanged);
    hidden.setShown(true);
    hidden.setShown(false);
    // Both answers must have arrived, also the one whose model is destroyed; only then do the
    // empty results below mean that they were dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 2; }));
    EXPECT_EQ(script.requests.size(), 2);
    EXPECT_EQ(picture.count(), 0);
    EXPECT_EQ(hidden.fileId(), 0);
}
