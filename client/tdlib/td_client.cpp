#include "td_client.h"

#include "account_session.h"

#include "json_helpers.h"
#include "platform/app_errors.h"
#include "platform/preferences.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QSysInfo>

Q_LOGGING_CATEGORY(lcTdClient, "vesk.tdlib.client")

namespace {
TdClient *g_shared = nullptr;

const QLatin1StringView kType("@type");
} // namespace

TdClient &TdClient::shared()
{
    if (!g_shared)
        g_shared = new TdClient;
    return *g_shared;
}

TdClient *TdClient::sharedIfCreated() { return g_shared; }

TdClient &TdClient::given(TdClient *client)
{
    if (!client)
        throw StateError(QStringLiteral("No TDLib client was given"));
    return *client;
}

TdClient::TdClient(Options options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_transport(
          [this](const QJsonObject &object, const QString &type, int clientId) { onReceived(object, type, clientId); }),
      m_slots(m_transport, m_options.appSupportPath),
      m_sessions(m_transport, m_slots,
                 TdSessionTransfer::Hooks{
                     [this](int clientId) { sendParameters(clientId); },
                     [this](int slot) { setActive(slot); },
                     [this](int slot) { closeAndForgetSlot(slot); },
                     [this] { return credentials().apiId; },
                 })
{}

TdClient::~TdClient()
{
    shutdown();
    if (g_shared == this)
        g_shared = nullptr;
}

QCoro::Task<> TdClient::start()
{
    if (m_started)
        co_return;
    m_started = true;

    execute(QJsonObject{{kType, QStringLiteral("setLogVerbosityLevel")}, {"new_verbosity_level", 1}});

    m_prefs = m_options.prefs ? m_options.prefs : Preferences::shared();
    m_slots.open(m_prefs,
                 !m_options.appSupportPath.isEmpty()
                     ? m_options.appSupportPath
                     : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    m_transport.startReceiving();

    co_return;
}

QCoro::Task<QJsonObject> TdClient::query(QJsonObject request) { return queryTo(std::move(request), activeClientId()); }

QCoro::Task<QJsonObject> TdClient::queryTo(QJsonObject request, int clientId)
{
    return m_transport.query(std::move(request), clientId);
}

QCoro::Task<QJsonObject> TdClient::queryToWithin(QJsonObject request, int clientId, std::chrono::milliseconds limit)
{
    return m_transport.queryWithin(std::move(request), clientId, limit);
}

void TdClient::send(const QJsonObject &request) { m_transport.send(activeClientId(), request); }

std::optional<QJsonObject> TdClient::execute(const QJsonObject &request) { return m_transport.execute(request); }

void TdClient::onReceived(const QJsonObject &object, const QString &type, int clientId)
{
    if (type == QLatin1StringView("updateAuthorizationState")
        && TdJson::typeOf(object, QLatin1StringView("authorization_state"))
            == QLatin1StringView("authorizationStateWaitTdlibParameters")) {
        sendParameters(clientId);
    }
    if (m_unread.ingest(clientId, object, type))
        emit unreadCountsChanged();
    if (clientId == activeClientId()) {
        AccountSession::of(*this).ingest(object, type);
        m_router.deliver(object, type);
    }
}

void TdClient::emitLocalUpdate(const QJsonObject &update)
{
    if (m_unread.applyLocalDelta(activeClientId(), update))
        emit unreadCountsChanged();
    AccountSession::of(*this).ingest(update, update.value(kType).toString());
    m_router.deliver(update);
}

TdUnreadCounts TdClient::unreadCountsForSlot(int slot) const
{
    const std::optional<int> client = m_slots.clientId(slot);
    return client ? m_unread.countsOf(*client) : TdUnreadCounts::zero();
}

std::optional<QJsonObject> TdClient::latestChatFoldersUpdate() const { return m_unread.chatFolders(activeClientId()); }

void TdClient::sendParametersForActiveClient()
{
    if (activeClientId() != 0)
        sendParameters(activeClientId());
}

TdApiCredentials TdClient::credentials() const
{
    return m_options.providers.credentials ? m_options.providers.credentials() : TdApiCredentials{};
}

bool TdClient::hasApiCredentials() const { return credentials().isValid(); }

QString TdClient::systemLanguageCodeFrom(const QString &localeName)
{
    const QString code = localeName.section(u'_', 0, 0).trimmed();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QString TdClient::systemVersionFrom(const QString &osVersion)
{
    const QString version = osVersion.trimmed();
    return version.isEmpty() ? QStringLiteral("Linux") : version;
}

void TdClient::sendParameters(int clientId)
{
    const std::optional<int> slot = m_slots.slotOfClient(clientId);
    if (!slot || !m_prefs)
        return;
    const TdApiCredentials api = credentials();
    if (!api.isValid()) {
        // Sign-in asks for credentials instead of sending an empty id.
        qCInfo(lcTdClient).noquote() << "🔑 [Vesk] no API credentials; parameters not sent for slot" << *slot;
        return;
    }
    const QString database = databaseDirectory(*slot);
    const QJsonObject parameters{
        {kType, QStringLiteral("setTdlibParameters")},
        {"use_test_dc", false},
        {"database_directory", database},
        {"files_directory", database + QStringLiteral("/files")},
        {"use_file_database", true},
        {"use_chat_info_database", true},
        {"use_message_database", true},
        {"use_secret_chats", true},
        {"api_id", api.apiId},
        {"api_hash", api.apiHash},
        {"system_language_code", systemLanguageCodeFrom(QLocale::system().name())},
        {"device_model", QStringLiteral("Desktop")},
        {"system_version", systemVersionFrom(QSysInfo::prettyProductName())},
        {"application_version", QStringLiteral("1.0")},
    };
    m_transport.send(clientId, parameters);
    if (clientId == activeClientId())
        applySavedProxyToClientOnce(clientId);
}

void TdClient::setActive(int slot)
{
    const int previous = activeSlot();
    const int previousClient = activeClientId();
    if (!m_slots.activate(slot))
        return;
    if (activeClientId() != previousClient)
        AccountSession::drop(*this);
    applySavedProxyToClientOnce(activeClientId());
    if (slot != previous) {
        emit unreadCountsChanged();
        emit activeSlotChanged();
    }
}

void TdClient::removeSlot(int slot)
{
    if (slot == activeSlot() || !m_slots.contains(slot))
        return;
    closeAndForgetSlot(slot);
    m_slots.persist();
}

int TdClient::replaceActiveWithFreshLoginSlot()
{
    const int old = activeSlot();
    const int fresh = addSlot();
    setActive(fresh);
    if (m_slots.contains(old)) {
        closeAndForgetSlot(old);
        m_slots.persist();
    }
    return fresh;
}

void TdClient::closeAndForgetSlot(int slot) { forgetClient(m_slots.closeAndForget(slot)); }

void TdClient::forgetClient(std::optional<int> clientId)
{
    if (!clientId)
        return;
    m_proxyAppliedClients.remove(*clientId);
    if (m_unread.forget(*clientId))
        emit unreadCountsChanged();
}

QCoro::Task<> TdClient::deleteSlotData(int slot)
{
    m_slots.deleteSlotData(slot);
    co_return;
}

QCoro::Task<QString> TdClient::sessionFileForSlot(int slot)
{
    m_slots.resolveAppSupportPath();
    co_return databaseDirectory(slot) + QStringLiteral("/td.binlog");
}

bool TdClient::isMalformedSessionStringBinlog(const QString &path)
{
    return TdAccountSlots::isMalformedSessionStringBinlog(path);
}

TdSessionStringInfo TdClient::decodeSessionString(const QString &sessionString)
{
    return TdSessionTransfer::decodeSessionString(sessionString);
}

void TdClient::validateSessionString(const QString &sessionString, std::optional<qint64> expectedUserId)
{
    TdSessionTransfer::validateSessionString(sessionString, expectedUserId);
}

QCoro::Task<QString> TdClient::exportSessionStringForSlot(int slot, qint64 userId)
{
    return m_sessions.exportSessionStringForSlot(slot, userId);
}

QCoro::Task<int> TdClient::restoreSessionSlot(QString sessionString)
{
    return m_sessions.restoreSessionSlot(std::move(sessionString));
}

QCoro::Task<TdFreshSessionResult> TdClient::createFreshSessionFromSlot(int sourceSlot)
{
    return m_sessions.createFreshSessionFromSlot(sourceSlot);
}

QCoro::Task<> TdClient::acceptLoginQrLink(QString link)
{
    return m_sessions.acceptLoginQrLink(std::move(link), activeClientId());
}

bool TdClient::shutdown(std::chrono::milliseconds limit) { return m_transport.shutdown(limit); }
