#pragma once

#include "map_viewport.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QNetworkReply;
class TdClient;

// A received location on the app's tile map with a pin on the spot, and the place named
// below it: a venue's own title and address, else the reverse-geocoded name, else the
// coordinates. Without a tile server the map is TDLib's thumbnail and nothing is asked of
// any web service.
class LocationDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double latitude READ latitude NOTIFY placeChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY placeChanged)
    // The panel's lines.
    Q_PROPERTY(QString title READ title NOTIFY textChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY textChanged)
    // The tile map; shown only when there are tiles.
    Q_PROPERTY(MapViewport *map READ map CONSTANT)
    Q_PROPERTY(bool hasTiles READ hasTiles NOTIFY placeChanged)
    // Where the pin's point stands in the map's viewport.
    Q_PROPERTY(QPointF marker READ marker NOTIFY markerChanged)
    // TDLib's map picture, shown without a tile server; 0 until it is known.
    Q_PROPERTY(qint64 thumbnailFileId READ thumbnailFileId NOTIFY thumbnailChanged)

public:
    static constexpr int kZoom = 16;

    explicit LocationDetailModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit LocationDetailModel(TdClient *client, QObject *parent = nullptr);
    ~LocationDetailModel() override;

    // Seam for tests: the network (default: one of its own).
    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_network = manager; }

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    QString title() const;
    QString subtitle() const;
    bool loading() const { return m_loading; }
    MapViewport *map() const { return m_map; }
    bool hasTiles() const { return m_hasTiles; }
    QPointF marker() const { return m_map->pointInView(m_latitude, m_longitude); }
    qint64 thumbnailFileId() const { return m_thumbnailFileId; }
    QString displayName() const { return m_displayName; }

    // Opens the screen at the message's location (venue title and address may be empty).
    Q_INVOKABLE void start(double latitude, double longitude, const QString &venueTitle, const QString &venueAddress,
                           qint64 chatId = 0);
    // The screen closed: answers still on the way are dropped.
    Q_INVOKABLE void close();

    // "lat, lon" with six decimals.
    static QString coordinates(double latitude, double longitude);

signals:
    void placeChanged();
    void textChanged();
    void markerChanged();
    void thumbnailChanged();

private:
    void reverseGeocode();
    void onReply(QNetworkReply *reply);
    QCoro::Task<> loadThumbnail(qint64 chatId);

    TdClient *m_client = nullptr;
    MapViewport *m_map;
    QPointer<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    double m_latitude = 0;
    double m_longitude = 0;
    QString m_venueTitle;
    QString m_venueAddress;
    QString m_displayName;
    QString m_geocoder;
    bool m_hasTiles = false;
    bool m_loading = false;
    bool m_closed = false;
    qint64 m_thumbnailFileId = 0;
};
