#include "td_receive_worker.h"

#include "td_bindings.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcTdReceive, "vesk.tdlib.receive")

namespace {
// Texts taken in one go before they cross to the UI thread.
constexpr int kMaxBatch = 128;

bool isClosedState(const TdReceived &item)
{
    if (item.type != QLatin1StringView("updateAuthorizationState"))
        return false;
    const QJsonObject state = item.object.value(QLatin1StringView("authorization_state")).toObject();
    return state.value(QLatin1StringView("@type")).toString() == QLatin1StringView("authorizationStateClosed");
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
        // Each text is decoded before the next receive, so it needs no copy of its own.
        std::optional<QByteArray> text = bindings->receiveUncopied(1.0);
        if (!text)
            continue;
        QList<TdReceived> batch;
        batch.reserve(kMaxBatch);
        for (;;) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(*text, &error);
            if (error.error != QJsonParseError::NoError) {
                batch.append(TdReceived{{}, QByteArray(text->constData(), text->size()), {}, -1});
            } else if (doc.isObject()) {
                TdReceived item{doc.object(), {}, {}, -1};
                item.type = item.object.value(QLatin1StringView("@type")).toString();
                item.clientId = item.object.value(QLatin1StringView("@client_id")).toInt(-1);
                if (isClosedState(item)) {
                    std::lock_guard lock(m_mutex);
                    m_closed.insert(item.clientId);
                }
                batch.append(std::move(item));
            }
            if (batch.size() >= kMaxBatch)
                break;
            text = bindings->receiveUncopied(0.0);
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
