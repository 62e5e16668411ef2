#include "td_client.h"

#include "auth/api_credentials_config.h"
#include "json_helpers.h"
#include "platform/preferences.h"
#include "td_bindings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QSysInfo>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTdClient, "vesk.tdlib.client")

namespace {
TdClient *g_shared = nullptr;

const QLatin1StringView kType("@type");
const QLatin1StringView kExtra("@extra");
const QLatin1StringView kClientId("@client_id");

QByteArray encode(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
} // namespace

TdClient &TdClient::shared()
{
    if (!g_shared)
        g_shared = new TdClient;
    return *g_shared;
}

TdClient *TdClient::sharedIfCreated() { return g_shared; }

TdClient::TdClient(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)) {}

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

    if (!m_bindings)
        m_bindings = TdBindings::open();
    execute(QJsonObject{{kType, QStringLiteral("setLogVerbosityLevel")}, {"new_verbosity_level", 1}});

    m_prefs = m_options.prefs ? m_options.prefs : Preferences::shared();
    m_appSupportPath = !m_options.appSupportPath.isEmpty()
        ? m_options.appSupportPath
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    const QList<int> kept = quarantineMalformedSessionStringSlots(readSlotList());
    const std::optional<qint64> savedActive = m_prefs->getInt(QStringLiteral("sintrel.activeSlot"));
    m_slots = kept;
    m_activeSlot = savedActive && kept.contains(static_cast<int>(*savedActive)) ? static_cast<int>(*savedActive)
                                                                                 : kept.first();

    for (int slot : std::as_const(m_slots))
        createClient(slot);
    m_activeClientId = m_clientIdBySlot.value(m_activeSlot, 0);

    for (int slot : std::as_const(m_slots))
        sendRaw(m_clientIdBySlot.value(slot), QJsonObject{{kType, QStringLiteral("getOption")}, {"name", "version"}});

    m_worker = std::make_unique<TdReceiveWorker>(this, [this](QList<TdReceived> batch) { routeBatch(std::move(batch)); });
    m_worker->start();

    co_return;
}

int TdClient::createClient(int slot)
{
    const int id = m_bindings->createClientId();
    m_clientIdBySlot.insert(slot, id);
    m_slotByClientId.insert(id, slot);
    m_allClientIds.insert(id);
    return id;
}

void TdClient::sendRaw(int clientId, const QJsonObject &request)
{
    if (!m_bindings)
        m_bindings = TdBindings::open();
    m_bindings->send(clientId, encode(request));
}

QJsonObject TdClient::ReplyAwaiter::await_resume()
{
    if (pending->error)
        std::rethrow_exception(pending->error);
    return *pending->result;
}

QString TdClient::nextExtra() { return QStringLiteral("sintrel_") + QString::number(++m_requestCounter); }

QCoro::Task<QJsonObject> TdClient::query(QJsonObject request) { return queryTo(std::move(request), m_activeClientId); }

QCoro::Task<QJsonObject> TdClient::queryTo(QJsonObject request, int clientId)
{
    const QString tag = nextExtra();
    request.insert(kExtra, tag);
    auto pending = std::make_shared<Pending>();
    m_pendingRequests.insert(tag, pending);
    sendRaw(clientId, request);
    // A named awaiter: GCC 12 mishandles temporaries in co_await expressions.
    ReplyAwaiter awaiter{pending};
    co_return co_await awaiter;
}

void TdClient::send(const QJsonObject &request) { sendRaw(m_activeClientId, request); }

std::optional<QJsonObject> TdClient::execute(const QJsonObject &request)
{
    if (!m_bindings)
        m_bindings = TdBindings::open();
    const std::optional<QByteArray> answer = m_bindings->execute(encode(request));
    if (!answer)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*answer);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

void TdClient::routeBatch(QList<TdReceived> batch)
{
    for (TdReceived &item : batch) {
        if (item.raw.isNull())
            route(item.object);
        else
            routeRaw(item.raw);
    }
    if (m_worker)
        m_worker->recycle(std::move(batch));
}

void TdClient::routeRaw(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (doc.isObject())
        route(doc.object());
    else
        qCWarning(lcTdClient) << "dropping a TDLib text that is not a JSON object:" << error.errorString();
}

void TdClient::route(const QJsonObject &object)
{
    const QJsonValue extra = object.value(kExtra);
    if (extra.isString()) {
        const auto it = m_pendingRequests.constFind(extra.toString());
        if (it != m_pendingRequests.cend()) {
            std::shared_ptr<Pending> pending = *it;
            m_pendingRequests.erase(it);
            if (object.value(kType).toString() == QLatin1StringView("error"))
                pending->error = std::make_exception_ptr(TdError::fromObject(object));
            else
                pending->result = object;
            // Awaiting code resumes in a later turn, after this routing has finished.
            QMetaObject::invokeMethod(
                this,
                [pending] {
                    if (auto waiter = std::exchange(pending->waiter, nullptr))
                        waiter.resume();
                },
                Qt::QueuedConnection);
            return;
        }
    }

    const int clientId = static_cast<int>(TdJson::integer(object, kClientId).value_or(-1));
    const QString type = object.value(kType).toString();
    if (type == QLatin1StringView("updateAuthorizationState")
        && TdJson::typeOf(object, QLatin1StringView("authorization_state"))
            == QLatin1StringView("authorizationStateWaitTdlibParameters")) {
        sendParameters(clientId);
    }
    if (type == QLatin1StringView("updateChatFolders"))
        m_chatFoldersByClient.insert(clientId, object);
    ingestUnreadUpdate(clientId, object);
    if (clientId == m_activeClientId) {
        m_router.deliver(object);
        emit updateReceived(object);
    }
}

void TdClient::ingestUnreadUpdate(int clientId, const QJsonObject &object)
{
    if (clientId < 0)
        return;
    const QString type = object.value(kType).toString();
    const bool chats = type == QLatin1StringView("updateUnreadChatCount");
    if (!chats && type != QLatin1StringView("updateUnreadMessageCount"))
        return;
    if (TdJson::typeOf(object, QLatin1StringView("chat_list")) != QLatin1StringView("chatListMain"))
        return;
    const int n = static_cast<int>(TdJson::integer(object, QLatin1StringView("unread_unmuted_count")).value_or(0));
    const TdUnreadCounts current = m_unreadByClient.value(clientId, TdUnreadCounts::zero());
    if ((chats ? current.chatCount : current.messageCount) == n)
        return;
    m_unreadByClient.insert(clientId, chats ? current.withChatCount(n) : current.withMessageCount(n));
    emit unreadCountsChanged();
}

void TdClient::emitLocalUpdate(const QJsonObject &update)
{
    applyLocalUnreadDelta(update);
    m_router.deliver(update);
    emit updateReceived(update);
}

void TdClient::applyLocalUnreadDelta(const QJsonObject &update)
{
    if (update.value(kType).toString() != QLatin1StringView("veskUnreadDelta"))
        return;
    if (TdJson::typeOf(update, QLatin1StringView("chat_list")) != QLatin1StringView("chatListMain"))
        return;
    const qint64 dChats = TdJson::integer(update, QLatin1StringView("chat_delta")).value_or(0);
    const qint64 dMessages = TdJson::integer(update, QLatin1StringView("message_delta")).value_or(0);
    if ((dChats == 0 && dMessages == 0) || m_activeClientId == 0)
        return;
    const TdUnreadCounts current = m_unreadByClient.value(m_activeClientId, TdUnreadCounts::zero());
    const TdUnreadCounts next{static_cast<int>(std::max<qint64>(0, current.chatCount + dChats)),
                              static_cast<int>(std::max<qint64>(0, current.messageCount + dMessages))};
    if (next == current)
        return;
    m_unreadByClient.insert(m_activeClientId, next);
    emit unreadCountsChanged();
}

TdUnreadCounts TdClient::unreadCountsForSlot(int slot) const
{
    const auto client = m_clientIdBySlot.constFind(slot);
    if (client == m_clientIdBySlot.cend())
        return TdUnreadCounts::zero();
    return m_unreadByClient.value(*client, TdUnreadCounts::zero());
}

std::optional<QJsonObject> TdClient::latestChatFoldersUpdate() const
{
    const auto it = m_chatFoldersByClient.constFind(m_activeClientId);
    if (it == m_chatFoldersByClient.cend())
        return std::nullopt;
    return *it;
}

void TdClient::sendParametersForActiveClient()
{
    if (m_activeClientId != 0)
        sendParameters(m_activeClientId);
}

bool TdClient::hasApiCredentials() const
{
    if (!m_prefs)
        return ApiCredentials::buildDefault().isValid();
    return ApiCredentials::effective(*m_prefs).isValid();
}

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
    const auto slot = m_slotByClientId.constFind(clientId);
    if (slot == m_slotByClientId.cend() || !m_prefs)
        return;
    const ApiCredentials credentials = ApiCredentials::effective(*m_prefs);
    if (!credentials.isValid()) {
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
        {"api_id", credentials.apiId},
        {"api_hash", credentials.apiHash},
        {"system_language_code", systemLanguageCodeFrom(QLocale::system().name())},
        {"device_model", QStringLiteral("Desktop")},
        {"system_version", systemVersionFrom(QSysInfo::prettyProductName())},
        {"application_version", QStringLiteral("1.0")},
    };
    sendRaw(clientId, parameters);
    if (clientId == m_activeClientId)
        applySavedProxyToClientOnce(clientId);
}

bool TdClient::shutdown(std::chrono::milliseconds limit)
{
    if (!m_worker)
        return true;
    QSet<int> awaiting = m_allClientIds;
    awaiting.subtract(m_worker->closedClients());
    m_worker->stopWhenClosed(awaiting);
    for (int clientId : std::as_const(m_clientIdBySlot))
        sendRaw(clientId, QJsonObject{{kType, QStringLiteral("close")}});
    const bool closed = m_worker->wait(QDeadlineTimer(limit));
    if (!closed) {
        m_worker->stopNow();
        m_worker->wait(QDeadlineTimer(std::chrono::seconds(2)));
    }
    m_worker.reset();
    return closed;
}
