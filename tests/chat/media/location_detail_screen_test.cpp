/*
 * Shows the location detail page in a live view, once with tiles and a geocoder answered by a
 * loopback HTTP server and once with no map service set. The fixture swaps in its own preferences
 * and starts a scripted client before it loads any page, then takes these down in the order that
 * their pointers need. Each test sets what the page may find, calls showDetail, then looks items
 * up by object name to check their text, place and visibility and take screenshots.
 */
#include "components/view_fixture.h"

#include "components/client_context.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/loopback_http_server.h"
#include "support/quick_settle.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

namespace {

QByteArray tilePng()
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor("#DDE8D0"));
    QPainter painter(&image);
    painter.setPen(QPen(QColor("#FFFFFF"), 6));
    painter.drawLine(0, 128, 256, 100);
    painter.drawLine(90, 0, 120, 256);
    // The painter must finish before the image is encoded, since it may still hold drawing that
    // has not reached the image.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The location detail page over loopback tiles and geocoder.
class LocationDetailScreenTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        previous = Preferences::shared();
        Preferences::setShared(prefs);
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        ClientContext::install(*view->engine(), client.get());
    }
    void TearDown() override
    {
        // The view goes first, because its engine was given a bare pointer to the client, which is
        // still needed while QML items are being destroyed.
        view.reset();
        Preferences::setShared(previous);
        client->shutdown();
        ViewTest::TearDown();
    }

    QQuickItem *showDetail(const QVariantMap &properties, QSize size)
    {
        auto *component = new QQmlComponent(view->engine(), QUrl("qrc:/qt/qml/Vesk/Chat/Media/LocationDetailView.qml"));
        return quicktest::showIn(view.get(), component, properties, size);
    }

    // Declared before the client so that it outlives it: members are destroyed in reverse order,
    // and the client works from this directory.
    QTemporaryDir dir;
    std::shared_ptr<Preferences> previous;
    LoopbackHttpServer server;
    std::unique_ptr<TdClient> client;
    FakeTdControl &fake = fakeTd();
};

TEST_F(LocationDetailScreenTest, ShowsTheMapThePinAndThePlace)
{
    prefs->setString("mapTileServerUrl", server.baseUrl());
    prefs->setString("locationGeocoderUrl", server.baseUrl());
    const QByteArray png = tilePng();
    // The point lies in tile 54881, 26778 at zoom 16. The ranges reach at least 10 tiles to each
    // side, far more than the 1920 pixels of the widest page need at 256 pixels a tile.
    for (int x = 54870; x <= 54892; ++x)
        for (int y = 26768; y <= 26790; ++y)
            server.respond("/16/" + QByteArray::number(x) + "/" + QByteArray::number(y) + ".png",
                           {200, png, "image/png"});
    server.respond("/reverse?format=jsonv2&lat=31.230416&lon=121.473701&accept-language=en-US&zoom=18",
                   {200, QStringLiteral(R"({"display_name":"People's Square，Huangpu，Shanghai"})").toUtf8()});
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        QQuickItem *page = showDetail({{"latitude", 31.230416}, {"longitude", 121.473701}}, size);
        ASSERT_TRUE(page);
        // The title is the display name up to its first full-width comma, and it changes only once
        // the geocoder has answered, hence the wait.
        ASSERT_TRUE(
            waitUntil([&] { return find("locationDetailTitle")->property("text").toString() == "People's Square"; }));
        EXPECT_EQ(find("locationDetailSubtitle")->property("text").toString(),
                  QStringLiteral("People's Square，Huangpu，Shanghai"));
        QQuickItem *marker = find("locationDetailMarker");
        QQuickItem *map = find("locationDetailMap");
        // The pin points with its bottom edge: its middle is on the map's centre across, and its
        // foot, not its middle, is on the centre down.
        EXPECT_NEAR(marker->x() + marker->width() / 2, map->width() / 2, 1);
        EXPECT_NEAR(marker->y() + marker->height(), map->height() / 2, 1);
        EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
        quicktest::shotBoth(view.get(), "chat_media",
                            QStringLiteral("location-detail-%1x%2").arg(size.width()).arg(size.height()), *theme);
    }
}

TEST_F(LocationDetailScreenTest, WithoutAMapServiceShowsTheCoordinates)
{
    // Neither server preference is set here, so the subtitle falls back to the coordinates with
    // six decimals: 1.5 becomes 1.500000.
    QQuickItem *page = showDetail({{"latitude", 1.5}, {"longitude", 2.0}}, {800, 600});
    ASSERT_TRUE(page);
    EXPECT_EQ(find("locationDetailSubtitle")->property("text").toString(), "1.500000, 2.000000");
    EXPECT_FALSE(find("locationDetailMap")->isVisible());
    EXPECT_TRUE(server.requests().isEmpty());
    shotBoth("location-detail-no-service-800x600");
}
