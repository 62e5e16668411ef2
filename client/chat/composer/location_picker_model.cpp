#include "location_picker_model.h"

#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "platform/preferences.h"

#include <QGeoPositionInfoSource>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <cmath>

Q_LOGGING_CATEGORY(lcLocationPicker, "vesk.composer.location")

using namespace std::chrono_literals;

namespace {
constexpr auto kNameAfterMove = 650ms;
constexpr int kPositionTimeoutMs = 15000;

// An http(s) address from the settings, without a trailing "/"; empty when unset or unusable.
QString serverSetting(const char *key)
{
    const std::shared_ptr<Preferences> prefs = Preferences::shared();
    QString value = prefs ? prefs->getString(QString::fromLatin1(key)).value_or(QString()).trimmed() : QString();
    if (value.isEmpty())
        return {};
    const QUrl url(value);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http")) {
        qCWarning(lcLocationPicker) << "ignoring the setting" << key << ": not an http(s) address";
        return {};
    }
    while (value.endsWith(u'/'))
        value.chop(1);
    return value;
}
} // namespace

LocationPickerModel::LocationPickerModel(QObject *parent) : QObject(parent), m_tiles(new MapTileModel(this))
{
    m_tiles->setServer(serverSetting("locationTileServerUrl"));
    m_geocoder = serverSetting("locationGeocoderUrl");
}

LocationPickerModel::~LocationPickerModel()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void LocationPickerModel::setTarget(ComposerTarget *target)
{
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
}

QString LocationPickerModel::addressText() const
{
    if (m_loading && m_address.isEmpty())
        return AppStrings::t(QStringLiteral("locationDetailFetchingLocation"));
    return m_address.isEmpty() ? AppStrings::t(QStringLiteral("locationPickerDragMapToChoose")) : m_address;
}

void LocationPickerModel::setPositionSource(QGeoPositionInfoSource *source) { m_position = source; }

void LocationPickerModel::start(double latitude, double longitude)
{
    m_latitude = std::clamp(latitude, -90.0, 90.0);
    m_longitude = std::clamp(longitude, -180.0, 180.0);
    m_zoom = kStartZoom;
    m_started = true;
    relayout();
    emit centreChanged();
    reverseGeocode(m_latitude, m_longitude);
}

void LocationPickerModel::setViewportSize(double width, double height)
{
    const QSizeF size(std::max(0.0, width), std::max(0.0, height));
    if (size == m_viewport)
        return;
    m_viewport = size;
    relayout();
}

void LocationPickerModel::relayout()
{
    // No tiles for the point before the page has its own.
    if (!m_started)
        return;
    m_tiles->layout(WebMercator::project(m_latitude, m_longitude, m_zoom), m_zoom, m_viewport);
}

void LocationPickerModel::pan(double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return;
    const QPointF world = WebMercator::project(m_latitude, m_longitude, m_zoom) - QPointF(dx, dy);
    const QPointF point = WebMercator::unproject(world, m_zoom);
    m_latitude = point.x();
    m_longitude = point.y();
    relayout();
    emit centreChanged();
    onMove();
}

void LocationPickerModel::zoomBy(int steps)
{
    const int next = std::clamp(m_zoom + steps, kMinZoom, kMaxZoom);
    if (next == m_zoom)
        return;
    m_zoom = next;
    relayout();
    emit centreChanged();
    onMove();
}

void LocationPickerModel::moveTo(double latitude, double longitude, int zoom)
{
    m_latitude = std::clamp(latitude, -90.0, 90.0);
    m_longitude = std::clamp(longitude, -180.0, 180.0);
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    relayout();
    emit centreChanged();
    onMove();
}

void LocationPickerModel::onMove() { waitThenName(++m_moveGeneration); }

QCoro::Task<> LocationPickerModel::waitThenName(int generation)
{
    QPointer<LocationPickerModel> self(this);
    co_await Clock::shared().sleep(kNameAfterMove);
    if (!self || generation != m_moveGeneration || m_closed)
        co_return;
    reverseGeocode(m_latitude, m_longitude);
}

QString LocationPickerModel::appLanguage()
{
    QString tag = AppStrings::defaultLocaleTag();
    tag.replace(u'_', u'-');
    return tag.isEmpty() ? QStringLiteral("en") : tag;
}

QUrl LocationPickerModel::reverseGeocodeUrl(const QString &baseUrl, double latitude, double longitude,
                                            const QString &language)
{
    if (baseUrl.isEmpty())
        return {};
    QUrl url(baseUrl + QStringLiteral("/reverse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("lat"), QString::number(latitude, 'f', 6));
    query.addQueryItem(QStringLiteral("lon"), QString::number(longitude, 'f', 6));
    query.addQueryItem(QStringLiteral("accept-language"), language);
    query.addQueryItem(QStringLiteral("zoom"), QStringLiteral("18"));
    url.setQuery(query);
    return url;
}

void LocationPickerModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit addressChanged();
}

void LocationPickerModel::reverseGeocode(double latitude, double longitude)
{
    const QUrl url = reverseGeocodeUrl(m_geocoder, latitude, longitude, appLanguage());
    if (url.isEmpty() || m_closed)
        return;
    if (!m_network) {
        m_ownNetwork = new QNetworkAccessManager(this);
        m_network = m_ownNetwork;
    }
    // The newer point wins: the answer for the old one is no longer wanted.
    if (m_reply) {
        QNetworkReply *old = m_reply;
        m_reply.clear();
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vesk/1.0"));
    request.setTransferTimeout(15000);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    setLoading(true);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply); });
}

void LocationPickerModel::onReply(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply.clear();
    if (m_closed)
        return;
    // Any HTTP answer is read, whatever its status; only a failed exchange keeps the name.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        qCInfo(lcLocationPicker) << "place name failed:" << reply->error();
        setLoading(false);
        return;
    }
    std::optional<QString> name = placeName(reply->readAll());
    if (!name) {
        setLoading(false);
        return;
    }
    m_address = std::move(*name);
    m_loading = false;
    emit addressChanged();
}

std::optional<QString> LocationPickerModel::placeName(const QByteArray &reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    const QJsonValue name = doc.object().value(QStringLiteral("display_name"));
    if (!doc.isObject() || !(name.isString() || name.isUndefined() || name.isNull()))
        return std::nullopt;
    return name.toString();
}

void LocationPickerModel::myLocation()
{
    if (!m_position) {
        m_position = QGeoPositionInfoSource::createDefaultSource(this);
        if (!m_position)
            return;
    }
    QGeoPositionInfoSource *source = m_position;
    source->disconnect(this);
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this, source](const QGeoPositionInfo &info) {
        source->disconnect(this);
        if (m_closed || !info.isValid() || !info.coordinate().isValid())
            return;
        const double lat = info.coordinate().latitude();
        const double lon = info.coordinate().longitude();
        moveTo(lat, lon, kStartZoom);
        reverseGeocode(lat, lon);
    });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this, source](QGeoPositionInfoSource::Error) { source->disconnect(this); });
    source->requestUpdate(kPositionTimeoutMs);
}

void LocationPickerModel::send()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_target)
        m_target->sendLocation(m_latitude, m_longitude);
    emit finished(true, m_latitude, m_longitude);
}

void LocationPickerModel::back()
{
    if (m_closed)
        return;
    m_closed = true;
    emit finished(false, 0, 0);
}
