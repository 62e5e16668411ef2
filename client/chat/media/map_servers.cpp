/*
 * Reads the two map settings, checks them, and prepares and parses the reverse-geocoding exchange
 * without doing any network work. tileServer() runs migrateTileSetting() before reading, so a
 * value under an older key is found under the current one. Both addresses pass through
 * httpAddress(), which turns an unusable one into an empty string, and reverseGeocodeUrl() in turn
 * gives an empty URL for an empty geocoder.
 */
#include "map_servers.h"

#include "l10n/app_strings.h"
#include "platform/preferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcMapServers, "vesk.media.map")

using namespace Qt::StringLiterals;

namespace {
const QString kTileKey = u"mapTileServerUrl"_s;
const QString kOldTileKey = u"locationTileServerUrl"_s;
const QString kOldTemplateKey = u"mapTileServer"_s;
const QString kGeocoderKey = u"locationGeocoderUrl"_s;

// An http(s) address without a trailing "/"; empty when it is not one.
QString httpAddress(QString value, const QString &key)
{
    value = value.trimmed();
    if (value.isEmpty())
        return {};
    const QUrl url(value, QUrl::StrictMode);
    // Paths are appended to this address as text, so after a query or fragment they would land
    // inside it instead of in the path.
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http")
        || url.hasQuery() || url.hasFragment()) {
        qCWarning(lcMapServers) << "ignoring the setting" << key << ": not an http(s) address";
        return {};
    }
    // Every trailing slash goes, so "host/maps//" becomes "host/maps" and an appended "/reverse"
    // does not double the slash.
    while (value.endsWith(u'/'))
        value.chop(1);
    return value;
}

Preferences *prefsOr(Preferences *prefs)
{
    if (prefs)
        return prefs;
    return Preferences::shared().get();
}
} // namespace

namespace MapServers {

void migrateTileSetting(Preferences &prefs)
{
    if (prefs.getString(kTileKey))
        return;
    std::optional<QString> moved = prefs.getString(kOldTileKey);
    if (!moved || moved->trimmed().isEmpty()) {
        // The template form names the same tiles when it ends in the standard path.
        const QString old = prefs.getString(kOldTemplateKey).value_or(QString()).trimmed();
        for (const QString &suffix : {u"/{z}/{x}/{y}.png"_s, u"/{z}/{x}/{y}"_s}) {
            if (old.endsWith(suffix)) {
                // A template "host/t/{z}/{x}/{y}.png" leaves "host/t", the form that the current
                // setting holds.
                moved = old.left(old.size() - suffix.size());
                break;
            }
        }
        if (!old.isEmpty() && !moved)
            qCWarning(lcMapServers) << "dropping the setting" << kOldTemplateKey << ": not a {z}/{x}/{y} address";
    }
    // The value can still be blank here, when the first older key held only spaces and no template
    // matched.
    if (moved && !moved->trimmed().isEmpty())
        prefs.setString(kTileKey, moved->trimmed());
    // Both older keys go even when nothing was moved, so an unusable template is warned about only
    // once.
    prefs.remove(kOldTileKey);
    prefs.remove(kOldTemplateKey);
}

QString tileServer(Preferences *prefs)
{
    Preferences *store = prefsOr(prefs);
    if (!store)
        return {};
    migrateTileSetting(*store);
    return httpAddress(store->getString(kTileKey).value_or(QString()), kTileKey);
}

QString geocoder(Preferences *prefs)
{
    Preferences *store = prefsOr(prefs);
    return store ? httpAddress(store->getString(kGeocoderKey).value_or(QString()), kGeocoderKey) : QString();
}

QUrl reverseGeocodeUrl(const QString &geocoder, double latitude, double longitude, const QString &language)
{
    if (geocoder.isEmpty())
        return {};
    QUrl url(geocoder + u"/reverse"_s);
    QUrlQuery query;
    query.addQueryItem(u"format"_s, u"jsonv2"_s);
    // Fixed notation keeps small values out of exponent form: 0.00001 is sent as "0.000010", not
    // "1e-05".
    query.addQueryItem(u"lat"_s, QString::number(latitude, 'f', 6));
    query.addQueryItem(u"lon"_s, QString::number(longitude, 'f', 6));
    query.addQueryItem(u"accept-language"_s, language);
    query.addQueryItem(u"zoom"_s, u"18"_s);
    url.setQuery(query);
    return url;
}

QString appLanguage()
{
    QString tag = AppStrings::defaultLocaleTag();
    // Locale names may use an underscore where language tags need a hyphen: "zh_Hans" becomes
    // "zh-Hans".
    tag.replace(u'_', u'-');
    return tag.isEmpty() ? u"en"_s : tag;
}

std::optional<QString> placeName(const QByteArray &reply)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(reply);
    // Decoding happens while text is being built, so the error state means something only after
    // that.
    if (utf8.hasError())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue name = doc.object().value(u"display_name"_s);
    // An object whose display_name is missing or null gives an empty name, but one holding a
    // number, for example, is rejected.
    if (!doc.isObject() || !(name.isString() || name.isUndefined() || name.isNull()))
        return std::nullopt;
    return name.toString();
}

} // namespace MapServers
