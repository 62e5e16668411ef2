/*
 * Passes the device token from the native push channel on to TDLib, once for each ready account.
 * Two events lead to a registration pass: a token arriving, as the answer to start() or later
 * through the channel, and an account becoming ready. A pass first collects the ready accounts,
 * then compares their signature with that of the last complete pass and sends requests only when
 * it differs. Passes do not overlap, and after each wait the code checks that the object still
 * exists.
 */
#include "push_device_registrar.h"

#include "platform/method_channel.h"
#include "platform/platform_exception.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcPush, "vesk.app.push")

using namespace std::chrono_literals;

PushDeviceRegistrar &PushDeviceRegistrar::shared()
{
    static PushDeviceRegistrar *registrar = new PushDeviceRegistrar();
    return *registrar;
}

PushDeviceRegistrar::PushDeviceRegistrar(TdClient *client, QObject *parent) : QObject(parent), m_client(client) {}

PushDeviceRegistrar::~PushDeviceRegistrar()
{
    // The channel's handler outlives this object unless it is replaced; only a started registrar
    // has set one.
    if (m_started)
        MethodChannel(kChannel).setMethodCallHandler({});
}

TdClient &PushDeviceRegistrar::client() const { return TdClient::given(m_client); }

QString PushDeviceRegistrar::signature(const QString &token, QList<qint64> userIds)
{
    // Sorting and removing duplicates makes the result independent of the order of accounts: token
    // "abc" with ids 30, 7, 30 gives "abc|false|7,30".
    std::sort(userIds.begin(), userIds.end());
    userIds.erase(std::unique(userIds.begin(), userIds.end()), userIds.end());
    QStringList ids;
    for (qint64 id : std::as_const(userIds))
        ids << QString::number(id);
    return token + QStringLiteral("|false|") + ids.join(u',');
}

QCoro::Task<> PushDeviceRegistrar::start()
{
    if (m_started)
        co_return;
    // Set before the first wait, so a second call during the token request returns at once.
    m_started = true;
    QPointer<PushDeviceRegistrar> self(this);
    MethodChannel(kChannel).setMethodCallHandler([self](MethodCall call) -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariant();
        co_return co_await self->handleNativeMethod(call.method, call.arguments);
    });
    // Subscribed before the token is requested, so an account that becomes ready meanwhile is not
    // missed. Without a token the call does nothing, and the pass at the end of start() picks the
    // account up.
    client().updates().subscribe(this, {"updateAuthorizationState"}, [this](const QJsonObject &update) {
        if (update.value(u"authorization_state").toObject().value(u"@type").toString() == u"authorizationStateReady")
            registerIfPossible();
    });
    try {
        const QString method = QLatin1String("registerForRemoteNotifications");
        const QVariant token = co_await MethodChannel(kChannel).invokeMethod(method);
        if (!self)
            co_return;
        setDeviceToken(token);
    } catch (const std::exception &e) {
        // Not final: the channel can still deliver a token later, and accounts are registered
        // then.
        qCWarning(lcPush) << "APNs registration request failed:" << e.what();
    }
    if (self)
        co_await registerIfPossible();
}

void PushDeviceRegistrar::setDeviceToken(const QVariant &token)
{
    // A null or non-string answer, as from a host without push, leaves the present token in place.
    if (token.typeId() != QMetaType::QString)
        return;
    const QString trimmed = token.toString().trimmed();
    if (trimmed.isEmpty() || trimmed == m_token)
        return;
    m_token = trimmed;
    // The old signature belongs to the old token, so lastSignature() is empty until a pass with
    // the new one succeeds.
    m_signature.reset();
}

QCoro::Task<QVariant> PushDeviceRegistrar::handleNativeMethod(QString method, QVariant arguments)
{
    if (method == u"deviceToken") {
        setDeviceToken(arguments);
        // Not awaited, so the native side gets its answer without waiting for TDLib.
        registerIfPossible();
    } else if (method == u"registrationError") {
        qCWarning(lcPush) << "APNs registration failed:" << arguments.toString();
    }
    co_return QVariant();
}

QCoro::Task<QMap<int, qint64>> PushDeviceRegistrar::readyUsersByClient()
{
    QMap<int, qint64> users;
    QPointer<PushDeviceRegistrar> self(this);
    const QJsonObject getState{{QLatin1String("@type"), QLatin1String("getAuthorizationState")}};
    const QJsonObject getMe{{QLatin1String("@type"), QLatin1String("getMe")}};
    for (int slot : client().configuredSlots()) {
        const std::optional<int> clientId = client().clientId(slot);
        if (!clientId)
            continue;
        // The try block is inside the loop so that an account that fails or exceeds its time limit
        // is left out alone and the others still register.
        try {
            const QJsonObject state = co_await client().queryToWithin(getState, *clientId, 2s);
            if (!self)
                co_return QMap<int, qint64>();
            if (state.value(u"@type").toString() != u"authorizationStateReady")
                continue;
            const QJsonObject me = co_await client().queryToWithin(getMe, *clientId, 3s);
            if (!self)
                co_return QMap<int, qint64>();
            // The id may come as a number or as text: 42 and "42" both give 42, while "abc" leaves
            // the account out.
            const QJsonValue id = me.value(u"id");
            std::optional<qint64> userId;
            if (id.isDouble())
                userId = qint64(std::trunc(id.toDouble()));
            else if (id.isString()) {
                bool ok = false;
                const qint64 parsed = id.toString().toLongLong(&ok);
                if (ok)
                    userId = parsed;
            }
            if (userId)
                users.insert(*clientId, *userId);
        } catch (const std::exception &e) {
            if (!self)
                co_return QMap<int, qint64>();
            qCInfo(lcPush) << "account slot" << slot << "left out of device registration:" << e.what();
        }
    }
    co_return users;
}

QCoro::Task<> PushDeviceRegistrar::registerIfPossible()
{
    if (!m_token || m_busy)
        co_return;
    // Raised before the first wait; a call that finds it set returns without starting a pass of
    // its own.
    m_busy = true;
    QPointer<PushDeviceRegistrar> self(this);
    // A copy, because the token can change during the waits; the requests and the signature of
    // this pass must speak of the same one.
    const QString token = *m_token;
    const QMap<int, qint64> users = co_await readyUsersByClient();
    if (!self)
        co_return;
    const QString sig = signature(token, users.values());
    if (users.isEmpty() || sig == m_signature) {
        // Lowered before the signal, so a slot that runs directly on it finds the registrar idle.
        m_busy = false;
        emit passFinished();
        co_return;
    }
    try {
        for (auto it = users.cbegin(); it != users.cend(); ++it) {
            // Each account is told of the others but not of itself: with users 7 and 30, the
            // request for 7 carries [30] and the one for 30 carries [7].
            QJsonArray others;
            QList<qint64> ids = users.values();
            std::sort(ids.begin(), ids.end());
            for (qint64 id : std::as_const(ids)) {
                if (id != it.value())
                    others.append(id);
            }
            const QJsonObject request{{QLatin1String("@type"), QLatin1String("registerDevice")},
                                      {QLatin1String("device_token"),
                                       QJsonObject{{QLatin1String("@type"), QLatin1String("deviceTokenApplePush")},
                                                   {QLatin1String("device_token"), token},
                                                   {QLatin1String("is_app_sandbox"), false}}},
                                      {QLatin1String("other_user_ids"), others}};
            co_await client().queryToWithin(request, it.key(), 8s);
            if (!self)
                co_return;
        }
        // The token itself is never logged.
        m_signature = sig;
        qCInfo(lcPush) << "Registered APNs device token with TDLib";
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCWarning(lcPush) << "TDLib APNs device registration failed:" << e.what();
    }
    m_busy = false;
    emit passFinished();
}
