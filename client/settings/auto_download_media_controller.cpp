/*
 * Keeps two switches, photo downloads on mobile data and on Wi-Fi, in step with the stored
 * preferences and TDLib. setSwitch stores a new value and calls apply, which waits for a push that
 * sends both networks' settings; a failure puts the last accepted value back. Pushes run one at a
 * time and are numbered: calls made during one share a single follow-up, and pushEnded tells
 * waiting callers which push ended and with what error. initialize loads the stored values and has
 * apply run when TDLib reports the account as ready.
 */
#include "auto_download_media_controller.h"

#include "platform/preferences.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAutoDownload, "vesk.settings.autodownload")

const QString AutoDownloadMediaController::kMobileKey = QStringLiteral("autoDownload.highResImages.mobile");
const QString AutoDownloadMediaController::kWifiKey = QStringLiteral("autoDownload.highResImages.wifi");

namespace {

QJsonObject request(const char *network, bool on)
{
    return {{QStringLiteral("@type"), QStringLiteral("setAutoDownloadSettings")},
            {QStringLiteral("type"), QJsonObject{{QStringLiteral("@type"), QString::fromLatin1(network)}}},
            {QStringLiteral("settings"), AutoDownloadMediaController::photoOnlySettings(on)}};
}

// Gives the failure as text instead of throwing, an empty string meaning success; that is why an
// error without a message becomes "error". This lets push await both sends and then compare their
// results.
QCoro::Task<QString> send(TdClient *td, QJsonObject request)
{
    if (!td)
        co_return QStringLiteral("no TDLib client");
    try {
        co_await td->query(std::move(request));
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what()).isEmpty() ? QStringLiteral("error") : QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace

AutoDownloadMediaController::AutoDownloadMediaController(TdClient *client, QObject *parent)
    : QObject(parent),
      m_client(client)
{}

AutoDownloadMediaController::~AutoDownloadMediaController() = default;

AutoDownloadMediaController &AutoDownloadMediaController::shared()
{
    static auto *instance = new AutoDownloadMediaController();
    return *instance;
}

TdClient &AutoDownloadMediaController::client() const { return TdClient::given(m_client); }

QJsonObject AutoDownloadMediaController::photoOnlySettings(bool on)
{
    // Photos are the one kind switched: up to 20971520 bytes (20 MiB) when on, 0 when off. Video,
    // other files and preloading stay off either way.
    return {{QStringLiteral("@type"), QStringLiteral("autoDownloadSettings")},
            {QStringLiteral("is_auto_download_enabled"), on},
            {QStringLiteral("max_photo_file_size"), on ? 20971520 : 0},
            {QStringLiteral("max_video_file_size"), 0},
            {QStringLiteral("max_other_file_size"), 0},
            {QStringLiteral("video_upload_bitrate"), 0},
            {QStringLiteral("preload_large_videos"), false},
            {QStringLiteral("preload_next_audio"), false},
            {QStringLiteral("preload_stories"), false},
            {QStringLiteral("use_less_data_for_calls"), false}};
}

void AutoDownloadMediaController::initialize(std::shared_ptr<Preferences> prefs)
{
    m_prefs = std::move(prefs);
    m_mobile = m_prefs ? m_prefs->getBool(kMobileKey).value_or(false) : false;
    m_wifi = m_prefs ? m_prefs->getBool(kWifiKey).value_or(false) : false;
    // Until TDLib accepts a push, the stored values count as accepted and are what a refused
    // change returns to.
    m_acceptedMobile = m_mobile;
    m_acceptedWifi = m_wifi;
    // A negative id means not subscribed; the check keeps a second initialize from adding another
    // subscription.
    if (m_subscription < 0) {
        m_subscription = client().updates().subscribe(this, {"updateAuthorizationState"}, [this](const QJsonObject &u) {
            const QString state
                = u.value(QStringLiteral("authorization_state")).toObject().value(QStringLiteral("@type")).toString();
            if (state == QLatin1String("authorizationStateReady"))
                apply();
        });
    }
    emit changed();
}

void AutoDownloadMediaController::dispose()
{
    if (m_subscription >= 0 && m_client)
        m_client->updates().unsubscribe(m_subscription);
    m_subscription = -1;
}

QCoro::Task<> AutoDownloadMediaController::apply()
{
    QPointer<AutoDownloadMediaController> self(this);
    int awaited = 0;
    if (m_applying) {
        // Merged into the one push after the running one; its outcome is this call's.
        m_reapplyPending = true;
        // With push 3 running, callers arriving now wait for push 4, which reads the switches when
        // it starts and so includes their changes.
        awaited = m_pushes + 1;
    } else {
        awaited = ++m_pushes;
        push(awaited);
    }
    QString error;
    for (;;) {
        if (!self)
            co_return;
        const auto [number, text] = co_await qCoro(self.data(), &AutoDownloadMediaController::pushEnded);
        // The end of an earlier push wakes this wait too: a caller waiting for 4 passes over the
        // end of 3 and waits again.
        if (number >= awaited) {
            error = text;
            break;
        }
    }
    if (!error.isEmpty())
        throw TdError(400, error);
}

QCoro::Task<> AutoDownloadMediaController::push(int number)
{
    QPointer<AutoDownloadMediaController> self(this);
    m_applying = true;
    emit changed();
    TdClient *td = nullptr;
    try {
        td = &client();
    } catch (const std::exception &) {}
    // Without a client the end is told from the event loop, once the callers wait for it.
    if (!td) {
        // With this as the context object, Qt drops the queued call if the controller is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this, number] {
                m_applying = false;
                m_reapplyPending = false;
                emit changed();
                emit pushEnded(number, QStringLiteral("no TDLib client"));
            },
            Qt::QueuedConnection);
        co_return;
    }
    // Both requests are built before the wait: a switch may change meanwhile, and the accepted
    // values below must reflect what was sent.
    const QJsonObject mobile = request("networkTypeMobile", m_mobile);
    const QJsonObject wifi = request("networkTypeWiFi", m_wifi);
    // QCoro tasks start when called, so both queries are under way before the first is awaited.
    QCoro::Task<QString> first = send(td, mobile);
    QCoro::Task<QString> second = send(td, wifi);
    const QString mobileError = co_await std::move(first);
    const QString wifiError = co_await std::move(second);
    if (!self)
        co_return;
    const QString error = mobileError.isEmpty() ? wifiError : mobileError;
    if (!error.isEmpty()) {
        qCWarning(lcAutoDownload) << "TDLib refused the auto-download settings:" << error;
    } else {
        self->m_acceptedMobile = mobile.value(QStringLiteral("settings"))
                                     .toObject()
                                     .value(QStringLiteral("is_auto_download_enabled"))
                                     .toBool();
        self->m_acceptedWifi = wifi.value(QStringLiteral("settings"))
                                   .toObject()
                                   .value(QStringLiteral("is_auto_download_enabled"))
                                   .toBool();
    }
    // When another push follows, m_applying stays true throughout, so apply calls made in between
    // still merge instead of starting one in parallel.
    const bool again = self->m_reapplyPending;
    self->m_reapplyPending = false;
    if (again) {
        // The next push starts before this one's end is told, so that callers waiting
        // for it see it running.
        self->push(++self->m_pushes);
    } else {
        self->m_applying = false;
        emit self->changed();
    }
    emit self->pushEnded(number, error);
}

QCoro::Task<> AutoDownloadMediaController::setMobileHighResImages(bool value) { return setSwitch(true, value); }

QCoro::Task<> AutoDownloadMediaController::setWifiHighResImages(bool value) { return setSwitch(false, value); }

QCoro::Task<> AutoDownloadMediaController::setSwitch(bool mobile, bool value)
{
    QPointer<AutoDownloadMediaController> self(this);
    bool &field = mobile ? m_mobile : m_wifi;
    const QString key = mobile ? kMobileKey : kWifiKey;
    if (field == value)
        co_return;
    field = value;
    if (m_prefs)
        m_prefs->setBool(key, value);
    emit changed();
    try {
        co_await apply();
    } catch (const std::exception &) {
        if (self) {
            // With mobile accepted as off, turning it on and being refused writes off to the field
            // and the preferences again.
            const bool accepted = mobile ? self->m_acceptedMobile : self->m_acceptedWifi;
            (mobile ? self->m_mobile : self->m_wifi) = accepted;
            if (self->m_prefs)
                self->m_prefs->setBool(key, accepted);
            emit self->changed();
        }
        // Rethrown so that a caller awaiting the setter learns of the refusal once the switch is
        // back.
        throw;
    }
}
