/*
 * Makes the small map picture of a location card and offers it as a PNG data address. The first
 * time the model is shown, load() goes one of two ways: tiles of a set tile server, placed by
 * tilesFor() and fetched by loadTiles(), or a single thumbnail asked of TDLib by loadThumbnail().
 * Both end in publish(), which paints the pieces on one canvas with rounded lower corners. The
 * place is read at that first showing, so it must be set before.
 */
#include "map_thumbnail_model.h"

#include "chat/media/map_servers.h"
#include "components/client_context.h"
#include "components/image_file_source.h"
#include "components/web_mercator.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

MapThumbnailModel::Query &testQuery()
{
    static MapThumbnailModel::Query query;
    return query;
}

// Pictures are made at twice the logical size.
constexpr int kScale = 2;
constexpr qint64 kTileBytesMax = 4 * 1024 * 1024;

} // namespace

MapThumbnailModel::MapThumbnailModel(QObject *parent) : QObject(parent) {}

void MapThumbnailModel::setQueryForTests(Query query) { testQuery() = std::move(query); }

void MapThumbnailModel::setLatitude(double value)
{
    if (value == m_latitude)
        return;
    m_latitude = value;
    emit placeChanged();
}

void MapThumbnailModel::setLongitude(double value)
{
    if (value == m_longitude)
        return;
    m_longitude = value;
    emit placeChanged();
}

// publish() reads the radius when it paints, so a change still counts while a download runs, but
// not once the picture is made.
void MapThumbnailModel::setBottomRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit placeChanged();
}

void MapThumbnailModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit placeChanged();
    if (shown && !m_loaded)
        load();
}

// Width and height are logical: with scale 2 the box of 220 by 120 gives a picture of 440 by 240
// pixels. TDLib takes chat_id 0 for an unknown chat.
QJsonObject MapThumbnailModel::thumbnailRequest(double latitude, double longitude)
{
    return {{u"@type"_s, u"getMapThumbnailFile"_s},
            {u"location"_s,
             QJsonObject{{u"@type"_s, u"location"_s}, {u"latitude"_s, latitude}, {u"longitude"_s, longitude}}},
            {u"zoom"_s, kZoom},
            {u"width"_s, kWidth},
            {u"height"_s, kHeight},
            {u"scale"_s, kScale},
            {u"chat_id"_s, 0}};
}

QList<MapTileItem> MapThumbnailModel::tilesFor(const QString &urlTemplate, double latitude, double longitude, int zoom,
                                               int width, int height)
{
    // Strict parsing refuses braces, so the placeholders become digits before the address is
    // checked.
    QString probe = urlTemplate;
    probe.replace(u"{z}"_s, u"0"_s).replace(u"{x}"_s, u"0"_s).replace(u"{y}"_s, u"0"_s);
    const QUrl base(probe, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || base.host().isEmpty() || (scheme != u"http" && scheme != u"https")
        || !urlTemplate.contains(u"{z}"_s) || !urlTemplate.contains(u"{x}"_s) || !urlTemplate.contains(u"{y}"_s))
        return {};
    // The zoom bound keeps the shift below in range, and the tile loops need finite numbers.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || zoom < 0 || zoom > 22)
        return {};
    const QPointF centre = WebMercator::project(latitude, longitude, zoom);
    const double left = centre.x() - width / 2.0, top = centre.y() - height / 2.0;
    const qint64 count = qint64(1) << zoom;
    QList<MapTileItem> tiles;
    for (qint64 ty = qint64(std::floor(top / kTileSize)); double(ty * kTileSize) < top + height; ++ty) {
        if (ty < 0 || ty >= count)
            continue;
        // If a tile side is 256, left 890 and width 220 give tx 3 and 4, drawn at x -122 and 134;
        // tile 5 would start at 1280, beyond the right edge at 1110.
        for (qint64 tx = qint64(std::floor(left / kTileSize)); double(tx * kTileSize) < left + width; ++tx) {
            // Columns wrap around the date line: with 4 columns, tx -1 asks for column 3 and tx 4
            // for column 0. The position below keeps the unwrapped tx, so the tile still lands
            // beside its neighbour.
            const qint64 wrapped = ((tx % count) + count) % count;
            QString url = urlTemplate;
            url.replace(u"{z}"_s, QString::number(zoom))
                .replace(u"{x}"_s, QString::number(wrapped))
                .replace(u"{y}"_s, QString::number(ty));
            tiles.append({url, double(tx * kTileSize) - left, double(ty * kTileSize) - top});
        }
    }
    return tiles;
}

void MapThumbnailModel::load()
{
    // Set before any request goes out, so a failed one is not repeated when the card is shown
    // again.
    m_loaded = true;
    const QString server = MapServers::tileServer();
    if (!server.isEmpty()) {
        const QList<MapTileItem> tiles
            = tilesFor(server + u"/{z}/{x}/{y}.png"_s, m_latitude, m_longitude, kZoom, kWidth, kHeight);
        if (!tiles.isEmpty())
            loadTiles(tiles);
        return;
    }
    loadThumbnail(thumbnailRequest(m_latitude, m_longitude));
}

QCoro::Task<> MapThumbnailModel::loadThumbnail(QJsonObject request)
{
    // The model can be destroyed while a request waits, so each wait here is followed by a check
    // of this pointer before a member is touched.
    QPointer<MapThumbnailModel> self(this);
    QJsonObject answer;
    try {
        if (testQuery())
            answer = co_await testQuery()(request);
        else
            answer = co_await TdClient::given(ClientContext::of(this)).query(request);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !self->m_shown)
        co_return;
    const std::optional<qint64> id = TdJson::integer(answer, "id"_L1);
    if (!id || *id <= 0)
        co_return;
    m_fileId = *id;
    emit pictureChanged();
    ImageFileSource *files = ImageFileSource::shared();
    if (!files)
        co_return;
    const std::optional<QString> path = co_await files->path(*id);
    if (!self || !path)
        co_return;
    QImage image(*path);
    if (image.isNull())
        co_return;
    // The picture is scaled until it covers 440 by 240, and publish() centres it: one of 960 by
    // 480 becomes 480 by 240 and starts at x -20, its sides cut off.
    publish({{image.scaled(kWidth * kScale, kHeight * kScale, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation),
              QPointF()}});
}

QCoro::Task<> MapThumbnailModel::loadTiles(QList<MapTileItem> tiles)
{
    QPointer<MapThumbnailModel> self(this);
    auto *network = new QNetworkAccessManager(this);
    QList<std::pair<QImage, QPointF>> pieces;
    // Tiles are fetched one after the other and published together after the last; one that fails
    // or does not decode leaves its area transparent.
    for (const MapTileItem &tile : tiles) {
        QNetworkRequest request{QUrl(tile.url)};
        request.setTransferTimeout(10000);
        request.setHeader(QNetworkRequest::UserAgentHeader, u"Vesk"_s);
        QNetworkReply *reply = network->get(request);
        co_await reply;
        if (!self) {
            reply->deleteLater();
            co_return;
        }
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->read(kTileBytesMax) : QByteArray();
        reply->deleteLater();
        QImage image;
        if (!bytes.isEmpty() && image.loadFromData(bytes))
            pieces.append(
                {image.scaled(kTileSize * kScale, kTileSize * kScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                 QPointF(tile.x * kScale, tile.y * kScale)});
    }
    network->deleteLater();
    if (!pieces.isEmpty())
        publish(pieces);
}

void MapThumbnailModel::publish(const QList<std::pair<QImage, QPointF>> &pieces)
{
    QImage canvas(kWidth * kScale, kHeight * kScale, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Square top, rounded bottom: the card's lower corners.
        const double w = canvas.width(), h = canvas.height(), r = std::min(m_radius * kScale, h / 2);
        QPainterPath clip;
        clip.moveTo(0, 0);
        clip.lineTo(w, 0);
        clip.lineTo(w, h - r);
        // A quarter circle clockwise from the right edge to the bottom edge. The radius doubles
        // with the canvas, so 17 becomes 34, and it is held to half the height, 120.
        clip.arcTo(w - 2 * r, h - 2 * r, 2 * r, 2 * r, 0, -90);
        clip.lineTo(r, h);
        clip.arcTo(0, h - 2 * r, 2 * r, 2 * r, 270, -90);
        clip.closeSubpath();
        painter.setClipPath(clip);
        for (const auto &[image, at] : pieces) {
            const QPointF offset = at.isNull() ? QPointF((w - image.width()) / 2, (h - image.height()) / 2) : at;
            painter.drawImage(offset, image);
        }
    }
    m_image = canvas;
    // PNG keeps the transparency of the cut corners.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    canvas.save(&buffer, "PNG");
    m_picture = QUrl(u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64()));
    emit pictureChanged();
}
