#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

class Preferences;

// The map services of the location screens, both settings, empty by default (then no map
// request is made anywhere):
// - "mapTileServerUrl": an http(s) address under which raster tiles are
//   <address>/{z}/{x}/{y}.png; it replaces the older "locationTileServerUrl" (the same form)
//   and "mapTileServer" (a full {z}/{x}/{y} template), read once and then removed;
// - "locationGeocoderUrl": an http(s) address whose "/reverse" names a point.
namespace MapServers {

inline constexpr int kGeocodeTimeLimitMs = 15000;
inline constexpr int kTileTimeLimitMs = 10000;

// The tile server address without a trailing "/"; empty when unset or unusable.
QString tileServer(Preferences *prefs = nullptr);
// The geocoder address without a trailing "/"; empty when unset or unusable.
QString geocoder(Preferences *prefs = nullptr);
// Moves an older tile setting to "mapTileServerUrl" once (nothing when it is set already).
void migrateTileSetting(Preferences &prefs);

// The reverse-geocoding request for a point; empty without a geocoder.
QUrl reverseGeocodeUrl(const QString &geocoder, double latitude, double longitude, const QString &language);
// The app's language as a language tag ("en-US", "zh-Hans").
QString appLanguage();
// The place a geocoder answer names (empty when it names none); nothing for an answer that
// is not a geocoder object or not UTF-8.
std::optional<QString> placeName(const QByteArray &reply);

} // namespace MapServers
