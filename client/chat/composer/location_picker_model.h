#pragma once

#include "chat/media/map_viewport.h"
#include "composer_target.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QGeoPositionInfoSource;
class QNetworkReply;

// The page that picks a point to send as a location: a slippy map of raster tiles under a
// fixed pin, the place under the pin named by a reverse geocoder, a jump to the user's own
// position. The tile server and the geocoder are the map settings (chat/media/map_servers.h),
// empty by default: then the map shows no tiles and no place is named. Place names come in
// the app's language; at most one request is in flight, the latest wins.
class LocationPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Where a picked point is sent; without one the page only reports it.
    Q_PROPERTY(ComposerTarget *target READ target WRITE setTarget NOTIFY targetChanged)
    // The point under the pin.
    Q_PROPERTY(double latitude READ latitude NOTIFY centreChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY centreChanged)
    Q_PROPERTY(int zoom READ zoom NOTIFY centreChanged)
    // The map under the pin.
    Q_PROPERTY(MapViewport *map READ map CONSTANT)
    // The address bar's line.
    Q_PROPERTY(QString addressText READ addressText NOTIFY addressChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY addressChanged)

public:
    static constexpr int kStartZoom = 16;
    static constexpr int kMinZoom = MapViewport::kMinZoom;
    static constexpr int kMaxZoom = MapViewport::kMaxZoom;

    explicit LocationPickerModel(QObject *parent = nullptr);
    ~LocationPickerModel() override;

    ComposerTarget *target() const { return m_target; }
    void setTarget(ComposerTarget *target);
    double latitude() const { return m_map->latitude(); }
    double longitude() const { return m_map->longitude(); }
    int zoom() const { return m_map->zoom(); }
    MapViewport *map() const { return m_map; }
    MapTileModel *tiles() const { return m_map->tiles(); }
    QString address() const { return m_address; }
    bool loading() const { return m_loading; }
    QString addressText() const;

    // Seams for tests: the position source (default: the system's) and the network.
    void setPositionSource(QGeoPositionInfoSource *source);
    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_network = manager; }

    // Opens the page at the point and names it.
    Q_INVOKABLE void start(double latitude, double longitude);
    Q_INVOKABLE void setViewportSize(double width, double height);
    // A drag by (dx, dy) logical pixels moves the map under the pin.
    Q_INVOKABLE void pan(double dx, double dy);
    // A wheel or pinch step: +1 in, -1 out.
    Q_INVOKABLE void zoomBy(int steps);
    Q_INVOKABLE void moveTo(double latitude, double longitude, int zoom);
    // Moves the map to the user's position; silent when there is none.
    Q_INVOKABLE void myLocation();
    // Closes the page with the point under the pin / with nothing.
    Q_INVOKABLE void send();
    Q_INVOKABLE void back();

signals:
    void targetChanged();
    void centreChanged();
    void addressChanged();
    // The page closes; with a point when picked is true.
    void finished(bool picked, double latitude, double longitude);

private:
    void onMove();
    QCoro::Task<> waitThenName(int generation);
    void reverseGeocode(double latitude, double longitude);
    void onReply(QNetworkReply *reply);
    void setLoading(bool loading);

    QPointer<ComposerTarget> m_target;
    MapViewport *m_map;
    QPointer<QNetworkAccessManager> m_network;
    QNetworkAccessManager *m_ownNetwork = nullptr;
    QPointer<QGeoPositionInfoSource> m_position;
    QPointer<QNetworkReply> m_reply;
    QString m_geocoder;
    QString m_address;
    bool m_loading = false;
    bool m_closed = false;
    int m_moveGeneration = 0;
};
