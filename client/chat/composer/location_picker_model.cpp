/*
 * Lets the user pick a point by moving a map, shows a place name for its centre and reports the
 * choice once. Map moves reach onMove, which waits for the map to rest before asking for a name;
 * start and a position fix ask at once. reverseGeocode keeps a single wanted request in m_reply,
 * and onReply ignores any other. send and back set m_closed, which stops later lookups, replies
 * and position fixes from having an effect.
 */
#include "location_picker_model.h"

#include "chat/media/map_servers.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"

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
} // namespace

LocationPickerModel::LocationPickerModel(QObject *parent) : QObject(parent), m_map(new MapViewport(this))
{
    m_map->setServer(MapServers::tileServer());
    m_geocoder = MapServers::geocoder();
    connect(m_map, &MapViewport::centreChanged, this, &LocationPickerModel::centreChanged);
    connect(m_map, &MapViewport::moved, this, &LocationPickerModel::onMove);
}

LocationPickerModel::~LocationPickerModel()
{
    // abort emits finished right away, so the connection is cut first; otherwise onReply would run
    // on an object being destroyed.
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
    // The fetching text shows only while there is no name yet. During later lookups the previous
    // name stays visible until a new one replaces it.
    if (m_loading && m_address.isEmpty())
        return AppStrings::t(QStringLiteral("locationDetailFetchingLocation"));
    return m_address.isEmpty() ? AppStrings::t(QStringLiteral("locationPickerDragMapToChoose")) : m_address;
}

void LocationPickerModel::setPositionSource(QGeoPositionInfoSource *source) { m_position = source; }

void LocationPickerModel::start(double latitude, double longitude)
{
    m_map->setCentre(latitude, longitude, kStartZoom);
    // Uses the centre the map reports after setCentre, not the raw arguments.
    reverseGeocode(m_map->latitude(), m_map->longitude());
}

void LocationPickerModel::setViewportSize(double width, double height) { m_map->setViewportSize(width, height); }

void LocationPickerModel::pan(double dx, double dy) { m_map->pan(dx, dy); }

void LocationPickerModel::zoomBy(int steps) { m_map->zoomBy(steps); }

void LocationPickerModel::moveTo(double latitude, double longitude, int zoom)
{
    m_map->setCentre(latitude, longitude, zoom);
    onMove();
}

// Each move makes the waits already running outdated. With moves at 0 and 300 ms, the first wait
// wakes at 650 ms, sees a newer generation and stops; the second asks for the name at 950 ms.
void LocationPickerModel::onMove() { waitThenName(++m_moveGeneration); }

QCoro::Task<> LocationPickerModel::waitThenName(int generation)
{
    // The model may be destroyed during the sleep. The guard lives in the coroutine and must be
    // tested before any member is read.
    QPointer<LocationPickerModel> self(this);
    co_await Clock::shared().sleep(kNameAfterMove);
    if (!self || generation != m_moveGeneration || m_closed)
        co_return;
    reverseGeocode(latitude(), longitude());
}

void LocationPickerModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    // addressText depends on the loading flag as well as the address, so the same signal covers
    // both.
    emit addressChanged();
}

void LocationPickerModel::reverseGeocode(double latitude, double longitude)
{
    const QUrl url = MapServers::reverseGeocodeUrl(m_geocoder, latitude, longitude, MapServers::appLanguage());
    // Returns before touching m_reply, so a lookup that cannot be made does not cancel one in
    // progress.
    if (url.isEmpty() || m_closed)
        return;
    if (!m_network) {
        m_ownNetwork = new QNetworkAccessManager(this);
        m_network = m_ownNetwork;
    }
    // The newer point wins: the answer for the old one is no longer wanted.
    if (m_reply) {
        QNetworkReply *old = m_reply;
        // Cleared and disconnected before abort, which emits finished immediately; the old reply
        // would otherwise come back into onReply from here.
        m_reply.clear();
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vesk/1.0"));
    // Ends a stalled exchange, so that the loading state does not last for as long as a server
    // stays silent.
    request.setTransferTimeout(MapServers::kGeocodeTimeLimitMs);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    setLoading(true);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply); });
}

void LocationPickerModel::onReply(QNetworkReply *reply)
{
    // Deletion is deferred because this runs inside the reply's own signal.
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
    // Without a usable name the address shown before is kept and only the loading state ends.
    std::optional<QString> name = MapServers::placeName(reply->readAll());
    if (!name) {
        setLoading(false);
        return;
    }
    m_address = std::move(*name);
    // Set directly instead of through setLoading, so that the new name and the end of loading go
    // out in one signal.
    m_loading = false;
    emit addressChanged();
}

void LocationPickerModel::myLocation()
{
    if (!m_position) {
        m_position = QGeoPositionInfoSource::createDefaultSource(this);
        if (!m_position)
            return;
    }
    QGeoPositionInfoSource *source = m_position;
    // Drops the handlers of an earlier press, so that repeated presses do not each move the map
    // when a position arrives.
    source->disconnect(this);
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this, source](const QGeoPositionInfo &info) {
        // One fix per press: later updates from the source must not pull the map away from where
        // the user has dragged it.
        source->disconnect(this);
        if (m_closed || !info.isValid() || !info.coordinate().isValid())
            return;
        const double lat = info.coordinate().latitude();
        const double lon = info.coordinate().longitude();
        moveTo(lat, lon, kStartZoom);
        // Asks for the name now; moveTo alone would do so only after the resting delay.
        reverseGeocode(lat, lon);
    });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this, source](QGeoPositionInfoSource::Error) { source->disconnect(this); });
    // Running out of time is reported through errorOccurred, which removes the handlers above and
    // leaves the map where it is.
    source->requestUpdate(kPositionTimeoutMs);
}

void LocationPickerModel::send()
{
    if (m_closed)
        return;
    // Set before the target and the listeners are called, so that a call back into send or back
    // returns at once. The target is optional: finished carries the point either way.
    m_closed = true;
    if (m_target)
        m_target->sendLocation(latitude(), longitude());
    emit finished(true, latitude(), longitude());
}

void LocationPickerModel::back()
{
    if (m_closed)
        return;
    m_closed = true;
    // The coordinates mean nothing when the first argument is false; listeners must check it
    // before using them.
    emit finished(false, 0, 0);
}
