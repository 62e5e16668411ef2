/*
 * Keeps a map's centre, zoom and viewport size, and has the tile model lay itself out again when
 * they change. The methods that change them store the new state first, then call relayout(), then
 * emit, so listeners find tiles that already match. Until setCentre() has run, pan() and zoomBy()
 * do nothing; a viewport size is stored but lays out no tiles.
 */
#include "map_viewport.h"

#include "components/web_mercator.h"

#include <algorithm>

MapViewport::MapViewport(QObject *parent) : QObject(parent), m_tiles(new MapTileModel(this)) {}

void MapViewport::setCentre(double latitude, double longitude, int zoom)
{
    m_latitude = std::clamp(latitude, -90.0, 90.0);
    m_longitude = std::clamp(longitude, -180.0, 180.0);
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    m_placed = true;
    relayout();
    emit centreChanged();
    emit viewChanged();
}

void MapViewport::setViewportSize(double width, double height)
{
    const QSizeF size(std::max(0.0, width), std::max(0.0, height));
    if (size == m_viewport)
        return;
    m_viewport = size;
    relayout();
    emit viewChanged();
}

void MapViewport::relayout()
{
    if (!m_placed)
        return;
    m_tiles->layout(WebMercator::project(m_latitude, m_longitude, m_zoom), m_zoom, m_viewport);
}

void MapViewport::pan(double dx, double dy)
{
    if ((dx == 0 && dy == 0) || !m_placed)
        return;
    // The centre moves against the drag: 10 pixels to the right puts it 10 world pixels further
    // left.
    const QPointF world = WebMercator::project(m_latitude, m_longitude, m_zoom) - QPointF(dx, dy);
    const QPointF point = WebMercator::unproject(world, m_zoom);
    // The unprojected point carries the latitude in x and the longitude in y.
    m_latitude = point.x();
    m_longitude = point.y();
    relayout();
    emit centreChanged();
    emit viewChanged();
    emit moved();
}

void MapViewport::zoomBy(int steps)
{
    // At zoom 19 a step of +1 clamps back to 19, so nothing is emitted.
    const int next = std::clamp(m_zoom + steps, kMinZoom, kMaxZoom);
    if (next == m_zoom || !m_placed)
        return;
    m_zoom = next;
    relayout();
    emit centreChanged();
    emit viewChanged();
    emit moved();
}

QPointF MapViewport::pointInView(double latitude, double longitude) const
{
    const QPointF centre = WebMercator::project(m_latitude, m_longitude, m_zoom);
    QPointF point = WebMercator::project(latitude, longitude, m_zoom) - centre;
    // The nearer copy of the point across the date line.
    const double world = WebMercator::worldSize(m_zoom);
    // In a world 1024 wide, a point 1000 right of the centre becomes 24 left of it.
    if (point.x() > world / 2)
        point.rx() -= world;
    else if (point.x() < -world / 2)
        point.rx() += world;
    return point + QPointF(m_viewport.width() / 2, m_viewport.height() / 2);
}
