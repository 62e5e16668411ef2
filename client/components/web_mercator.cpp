#include "web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace WebMercator {

namespace {
constexpr double kMaxLatitude = 85.05112878;
}

double worldSize(int zoom) { return kTileSize * std::ldexp(1.0, zoom); }

QPointF project(double latitude, double longitude, int zoom)
{
    const double size = worldSize(zoom);
    const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double x = (std::remainder(longitude, 360.0) + 180.0) / 360.0 * size;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * size;
    return {x, y};
}

QPointF unproject(QPointF world, int zoom)
{
    const double size = worldSize(zoom);
    double x = std::fmod(world.x(), size);
    if (x < 0)
        x += size;
    const double y = std::clamp(world.y(), 0.0, size);
    const double longitude = x / size * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * y / size);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {latitude, longitude};
}

} // namespace WebMercator
