#include "td_receive_worker.h"

#include "td_bindings.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcTdReceive, "vesk.tdlib.receive")

namespace {
// Texts taken in one go before they cross to the UI thread.
constexpr int kMaxBatch = 128;

bool isClosedState(const QJsonObject &object, int &clientId)
{
    if (object.value(QLatin1StringView("@type")).toString() != QLatin1StringView("updateAuthorizationState"))
        return false;
    const QJsonObject state = object.value(QLatin1StringView("authorization_state")).toObject();
    if (state.value(QLatin1StringView("@type")).toString() != QLatin1StringView("authorizationStateClosed"))
        return false;
    clientId = object.value(QLatin1StringView("@client_id")).toInt(-1);
    return true;
}
} // namespace

TdReceiveWorker::TdReceiveWorker(QObject *context, Sink sink) : m_context(context), m_sink(std::move(sink))
{
    setObjectName(QStringLiteral("TDLibReceive"));
}

TdReceiveWorker::~TdReceiveWorker()
{
    stopNow();
    wait();
}

void TdReceiveWorker::stopWhenClosed(const QSet<int> &clientIds)
{
    std::lock_guard lock(m_mutex);
    m_awaitingClose = clientIds;
    m_stopWhenClosed = true;
}

void TdReceiveWorker::stopNow() { m_stopNow = true; }

QSet<int> TdReceiveWorker::closedClients() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void TdReceiveWorker::recycle(QList<TdReceived> batch)
{
    std::lock_guard lock(m_recycleMutex);
    m_recycled.append(std::move(batch));
}

bool TdReceiveWorker::shouldStop() const
{
    if (m_stopNow)
        return true;
    std::lock_guard lock(m_mutex);
    if (!m_stopWhenClosed)
        return false;
    for (int id : m_awaitingClose) {
        if (!m_closed.contains(id))
            return false;
    }
    return true;
}

void TdReceiveWorker::run()
{
    std::unique_ptr<TdBindings> bindings;
    try {
        bindings = TdBindings::open();
    } catch (const std::exception &e) {
        qCCritical(lcTdReceive) << "receive worker cannot bind TDLib:" << e.what();
        return;
    }
    while (!shouldStop()) {
        {
            QList<QList<TdReceived>> done;
            {
                std::lock_guard lock(m_recycleMutex);
                done.swap(m_recycled);
            }
        }
        std::optional<QByteArray> text = bindings->receive(1.0);
        if (!text)
            continue;
        QList<TdReceived> batch;
        for (;;) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(*text, &error);
            if (error.error != QJsonParseError::NoError) {
                batch.append(TdReceived{{}, *text});
            } else if (doc.isObject()) {
                QJsonObject object = doc.object();
                int closedId = -1;
                if (isClosedState(object, closedId)) {
                    std::lock_guard lock(m_mutex);
                    m_closed.insert(closedId);
                }
                batch.append(TdReceived{std::move(object), {}});
            }
            if (batch.size() >= kMaxBatch)
                break;
            text = bindings->receive(0.0);
            if (!text)
                break;
        }
        if (!batch.isEmpty()) {
            QMetaObject::invokeMethod(
                m_context, [sink = m_sink, batch = std::move(batch)]() mutable { sink(std::move(batch)); },
                Qt::QueuedConnection);
        }
    }
}
