#pragma once

#include "components/web_mercator.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantList>
#include <functional>

// One map tile placed in the thumbnail box.
struct MapTileItem {
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(double x MEMBER x CONSTANT)
    Q_PROPERTY(double y MEMBER y CONSTANT)
public:
    QString url;
    double x = 0;
    double y = 0;
};

// The map picture of a location card. With a tile server set (chat/media/map_servers.h)
// the box is covered by its tiles; otherwise TDLib renders the
// thumbnail once the view is first shown. The picture is made with its bottom corners
// rounded to the card's; until it is there the view shows a placeholder.
class MapThumbnailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude NOTIFY placeChanged)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude NOTIFY placeChanged)
    // Set by the view once it is shown; the thumbnail is asked for the first time only.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY placeChanged)
    // TDLib file of the rendered thumbnail; 0 until it is known.
    Q_PROPERTY(qint64 fileId READ fileId NOTIFY pictureChanged)
    // Corner radius of the card below the picture.
    Q_PROPERTY(double bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY placeChanged)
    // The finished picture (a data address); empty until there is one.
    Q_PROPERTY(QUrl picture READ picture NOTIFY pictureChanged)
public:
    using Query = std::function<QCoro::Task<QJsonObject>(QJsonObject)>;

    static constexpr int kWidth = 220;
    static constexpr int kHeight = 120;
    static constexpr int kZoom = 16;
    static constexpr int kTileSize = WebMercator::kTileSize;

    explicit MapThumbnailModel(QObject *parent = nullptr);

    // Tests answer the requests; empty: the shared client.
    static void setQueryForTests(Query query);

    double latitude() const { return m_latitude; }
    void setLatitude(double value);
    double longitude() const { return m_longitude; }
    void setLongitude(double value);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    qint64 fileId() const { return m_fileId; }
    double bottomRadius() const { return m_radius; }
    void setBottomRadius(double radius);
    QUrl picture() const { return m_picture; }
    const QImage &image() const { return m_image; }

    // The getMapThumbnailFile request for a place.
    static QJsonObject thumbnailRequest(double latitude, double longitude);
    // The tiles of a template that cover a box of that size centred on the place; none for an
    // address that is not http(s) or lacks {z}, {x} or {y}.
    static QList<MapTileItem> tilesFor(const QString &urlTemplate, double latitude, double longitude, int zoom,
                                       int width, int height);

signals:
    void placeChanged();
    void pictureChanged();

private:
    void load();
    QCoro::Task<> loadThumbnail(QJsonObject request);
    QCoro::Task<> loadTiles(QList<MapTileItem> tiles);
    void publish(const QList<std::pair<QImage, QPointF>> &pieces);

    double m_latitude = 0;
    double m_longitude = 0;
    bool m_shown = false;
    bool m_loaded = false;
    double m_radius = 17;
    qint64 m_fileId = 0;
    QImage m_image;
    QUrl m_picture;
};
