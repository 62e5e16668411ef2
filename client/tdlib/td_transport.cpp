#include "td_transport.h"

#include "platform/time_limit.h"
#include "td_bindings.h"
#include "td_error.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTdClient)

namespace {
const QLatin1StringView kType("@type");
const QLatin1StringView kExtra("@extra");

QByteArray encode(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
} // namespace

TdTransport::TdTransport(Sink sink, QObject *parent) : QObject(parent), m_sink(std::move(sink)) {}

TdTransport::~TdTransport() { shutdown(std::chrono::seconds(5)); }

TdBindings &TdTransport::bindings()
{
    if (!m_bindings)
        m_bindings = TdBindings::open();
    return *m_bindings;
}

int TdTransport::createClient()
{
    const int id = bindings().createClientId();
    m_allClientIds.insert(id);
    m_openClientIds.append(id);
    return id;
}

void TdTransport::send(int clientId, const QJsonObject &request) { bindings().send(clientId, encode(request)); }

void TdTransport::close(int clientId)
{
    m_openClientIds.removeAll(clientId);
    send(clientId, QJsonObject{{kType, QStringLiteral("close")}});
}

QJsonObject TdTransport::ReplyAwaiter::await_resume()
{
    if (pending->error)
        std::rethrow_exception(pending->error);
    return *pending->result;
}

QString TdTransport::nextExtra() { return QStringLiteral("sintrel_") + QString::number(++m_requestCounter); }

QCoro::Task<QJsonObject> TdTransport::query(QJsonObject request, int clientId)
{
    const QString tag = nextExtra();
    request.insert(kExtra, tag);
    auto pending = std::make_shared<Pending>();
    m_pendingRequests.insert(tag, pending);
    send(clientId, request);
    // A named awaiter: GCC 12 mishandles temporaries in co_await expressions.
    ReplyAwaiter awaiter{pending};
    co_return co_await awaiter;
}

QCoro::Task<QJsonObject> TdTransport::queryWithin(QJsonObject request, int clientId, std::chrono::milliseconds limit)
{
    const QString type = request.value(kType).toString();
    return awaitWithin(query(std::move(request), clientId), limit, type, LimitClock::Wall);
}

std::optional<QJsonObject> TdTransport::execute(const QJsonObject &request)
{
    const std::optional<QByteArray> answer = bindings().execute(encode(request));
    if (!answer)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*answer);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

void TdTransport::startReceiving()
{
    if (m_worker)
        return;
    m_worker
        = std::make_unique<TdReceiveWorker>(this, [this](QList<TdReceived> batch) { routeBatch(std::move(batch)); });
    m_worker->start();
}

void TdTransport::routeBatch(QList<TdReceived> batch)
{
    for (const TdReceived &item : std::as_const(batch)) {
        if (item.raw.isNull())
            route(item.object, item.type, item.extra, item.clientId);
        else
            routeRaw(item.raw);
    }
    if (m_worker)
        m_worker->recycle(std::move(batch));
}

void TdTransport::routeRaw(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (doc.isObject()) {
        const QJsonObject object = doc.object();
        const QJsonValue extra = object.value(kExtra);
        route(object, object.value(kType).toString(), extra.isString() ? extra.toString() : QString(),
              object.value(QLatin1StringView("@client_id")).toInt(-1));
    } else
        qCWarning(lcTdClient) << "dropping a TDLib text that is not a JSON object:" << error.errorString();
}

void TdTransport::route(const QJsonObject &object, const QString &type, const QString &extra, int clientId)
{
    if (!extra.isNull()) {
        const auto it = m_pendingRequests.constFind(extra);
        if (it != m_pendingRequests.cend()) {
            std::shared_ptr<Pending> pending = *it;
            m_pendingRequests.erase(it);
            if (type == QLatin1StringView("error"))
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
    m_sink(object, type, clientId);
}

bool TdTransport::shutdown(std::chrono::milliseconds limit)
{
    if (!m_worker)
        return true;
    QSet<int> awaiting = m_allClientIds;
    awaiting.subtract(m_worker->closedClients());
    m_worker->stopWhenClosed(awaiting);
    for (int clientId : std::exchange(m_openClientIds, {}))
        send(clientId, QJsonObject{{kType, QStringLiteral("close")}});
    const bool closed = m_worker->wait(QDeadlineTimer(limit));
    if (!closed) {
        m_worker->stopNow();
        m_worker->wait(QDeadlineTimer(std::chrono::seconds(2)));
    }
    m_worker.reset();
    return closed;
}
