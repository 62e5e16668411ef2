#pragma once

#include "map_tile_model.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// A slippy map's view: the centre point, the zoom and the viewport, with the tiles that
// cover it. Drags move the centre, zoom steps change the zoom; the screens that show a map
// (the location picker, the location detail) share it.
class MapViewport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the map screens")
    Q_PROPERTY(double latitude READ latitude NOTIFY centreChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY centreChanged)
    Q_PROPERTY(int zoom READ zoom NOTIFY centreChanged)
    // The tiles to draw, placed in the viewport.
    Q_PROPERTY(MapTileModel *tiles READ tiles CONSTANT)

public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 19;

    explicit MapViewport(QObject *parent = nullptr);

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    int zoom() const { return m_zoom; }
    MapTileModel *tiles() const { return m_tiles; }
    QSizeF viewportSize() const { return m_viewport; }

    // Server address without the template; empty gives no tiles.
    void setServer(const QString &baseUrl) { m_tiles->setServer(baseUrl); }
    // Places the map; no tiles are laid out before the first call.
    void setCentre(double latitude, double longitude, int zoom);

    Q_INVOKABLE void setViewportSize(double width, double height);
    // A drag by (dx, dy) logical pixels moves the map with the pointer.
    Q_INVOKABLE void pan(double dx, double dy);
    // +1 in, -1 out.
    Q_INVOKABLE void zoomBy(int steps);
    // Where a point stands in the viewport.
    Q_INVOKABLE QPointF pointInView(double latitude, double longitude) const;

signals:
    void centreChanged();
    // The centre, the zoom or the viewport changed: points move in the view.
    void viewChanged();
    // The user moved the map (a drag or a zoom step).
    void moved();

private:
    void relayout();

    MapTileModel *m_tiles;
    double m_latitude = 0;
    double m_longitude = 0;
    int m_zoom = 16;
    QSizeF m_viewport;
    bool m_placed = false;
};
