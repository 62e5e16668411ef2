/*
 * Drives the screen of a received location: the map's centre, the pin and the two text lines.
 * start() stores the place and then takes one of two ways: loadThumbnail() without a tile server,
 * else reverseGeocode() if the venue's title or address is blank. Answers come back in onReply()
 * or after the co_await, and both drop them once close() has set m_closed. title() and subtitle()
 * build their text on each read, so textChanged must follow a change to what they use.
 */
#include "location_detail_model.h"

#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "map_servers.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>

Q_LOGGING_CATEGORY(lcLocationDetail, "vesk.media.location")

using namespace Qt::StringLiterals;

LocationDetailModel::LocationDetailModel(QObject *parent) : LocationDetailModel(nullptr, parent) {}

LocationDetailModel::LocationDetailModel(TdClient *client, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_map(new MapViewport(this))
{
    // The pin's position is computed from the viewport, so it has to be read again whenever the
    // view changes.
    connect(m_map, &MapViewport::viewChanged, this, &LocationDetailModel::markerChanged);
}

LocationDetailModel::~LocationDetailModel() { close(); }

QString LocationDetailModel::title() const
{
    const QString venue = m_venueTitle.trimmed();
    if (!venue.isEmpty())
        return venue;
    const QString name = m_displayName.trimmed();
    // Keeps only the part before the first full-width comma; a name without one is returned whole.
    if (!name.isEmpty())
        return name.section(u"，"_s, 0, 0);
    return AppStrings::t(u"composerLocation"_s);
}

QString LocationDetailModel::subtitle() const
{
    QString text = m_venueAddress.trimmed();
    if (text.isEmpty())
        text = m_displayName.trimmed();
    // The fetching text shows only while there is neither an address nor a name; once loading ends
    // without either, the coordinates take its place.
    if (text.isEmpty() && m_loading)
        return AppStrings::t(u"locationDetailFetchingLocation"_s);
    return text.isEmpty() ? coordinates(m_latitude, m_longitude) : text;
}

QString LocationDetailModel::coordinates(double latitude, double longitude)
{
    return QString::number(latitude, 'f', 6) + u", "_s + QString::number(longitude, 'f', 6);
}

void LocationDetailModel::start(double latitude, double longitude, const QString &venueTitle,
                                const QString &venueAddress, qint64 chatId)
{
    m_latitude = latitude;
    m_longitude = longitude;
    m_venueTitle = venueTitle;
    m_venueAddress = venueAddress;
    // Lets the model be used again after close(); with the flag still set, reverseGeocode() would
    // return at once and a thumbnail answer would be dropped.
    m_closed = false;
    const QString tiles = MapServers::tileServer();
    m_hasTiles = !tiles.isEmpty();
    m_map->setServer(tiles);
    m_map->setCentre(latitude, longitude, kZoom);
    emit placeChanged();
    emit textChanged();
    if (!m_hasTiles) {
        // No map service chosen: TDLib's picture, and no web request at all.
        loadThumbnail(chatId);
        return;
    }
    m_geocoder = MapServers::geocoder();
    // One blank field is enough to ask, since title() and subtitle() each fall back to the found
    // name on their own.
    if (m_venueTitle.trimmed().isEmpty() || m_venueAddress.trimmed().isEmpty())
        reverseGeocode();
}

void LocationDetailModel::close()
{
    m_closed = true;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply.clear();
        // Must come before abort(), which emits finished and would otherwise call onReply() in the
        // middle of closing.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void LocationDetailModel::reverseGeocode()
{
    const QUrl url = MapServers::reverseGeocodeUrl(m_geocoder, m_latitude, m_longitude, MapServers::appLanguage());
    if (url.isEmpty() || m_closed)
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, u"Vesk/1.0"_s);
    request.setTransferTimeout(MapServers::kGeocodeTimeLimitMs);
    QNetworkReply *reply = m_network->get(request);
    // Remembered so that onReply() can tell the current request from one that a later start() has
    // replaced.
    m_reply = reply;
    m_loading = true;
    emit textChanged();
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply); });
}

void LocationDetailModel::onReply(QNetworkReply *reply)
{
    // Comes before the early return so that an outdated reply is freed as well.
    reply->deleteLater();
    if (reply != m_reply || m_closed)
        return;
    m_reply.clear();
    m_loading = false;
    // Any HTTP answer is read, whatever its status; a failed exchange keeps what was shown.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        // An answer that cannot be read leaves the old name, while a readable one that names no
        // place sets it to empty.
        if (const std::optional<QString> name = MapServers::placeName(reply->readAll()))
            m_displayName = *name;
    } else {
        qCInfo(lcLocationDetail) << "place name failed:" << reply->error();
    }
    emit textChanged();
}

QCoro::Task<> LocationDetailModel::loadThumbnail(qint64 chatId)
{
    QPointer<LocationDetailModel> self(this);
    TdClient &td = TdClient::given(m_client ? m_client : ClientContext::of(this));
    try {
        const QJsonObject location{
            {"@type", "location"}, {"latitude", m_latitude}, {"longitude", m_longitude}, {"horizontal_accuracy", 0}};
        QJsonObject request{{"@type", "getMapThumbnailFile"},
                            {"location", location},
                            {"zoom", kZoom},
                            {"width", 1024},
                            {"height", 1024},
                            {"scale", 2},
                            {"chat_id", chatId}};
        const QJsonObject file = co_await td.query(request);
        // self is tested first because m_closed cannot be read once the object is gone.
        if (!self || m_closed)
            co_return;
        m_thumbnailFileId = TdJson::integer(file, "id"_L1).value_or(0);
        emit thumbnailChanged();
    } catch (const std::exception &e) {
        qCInfo(lcLocationDetail) << "map thumbnail failed:" << e.what();
    }
}
