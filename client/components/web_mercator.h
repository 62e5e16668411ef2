#pragma once

#include <QPointF>

// Spherical Web Mercator (EPSG:3857) over 256-pixel tiles: world pixel positions at a zoom.
namespace WebMercator {

constexpr int kTileSize = 256;
double worldSize(int zoom);
// Degrees to world pixels; latitudes are clamped to the projection's ±85.0511° and
// longitudes wrap around the world.
QPointF project(double latitude, double longitude, int zoom);
// World pixels to (latitude, longitude); x wraps around the world.
QPointF unproject(QPointF world, int zoom);

} // namespace WebMercator
