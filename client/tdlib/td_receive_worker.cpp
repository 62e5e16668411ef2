#include "td_receive_worker.h"

#include "td_bindings.h"
#include "td_update_router.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcTdReceive, "vesk.tdlib.receive")

namespace {
// Texts taken in one go before they cross to the UI thread. Fewer wake the UI thread more
// often; more keep more decoded objects alive at once, which makes decoding slower.
constexpr int kMaxBatch = 128;
// Emptied batches kept for reuse with their capacity.
constexpr size_t kSpareBatches = 4;
// Distinct "@type" names kept; names past it are copied per object.
constexpr size_t kMaxTypeNames = 4096;

const QLatin1StringView kType("@type");
const QLatin1StringView kExtra("@extra");
const QLatin1StringView kClientId("@client_id");

// One copy of each "@type" name for the life of the process, handed out as views: the UI
// thread reads names that no thread writes again, and no object carries a copy of its own.
class TypeNames {
public:
    QString intern(const QString &name)
    {
        if (name.isEmpty())
            return name;
        std::lock_guard lock(m_mutex);
        auto it = m_names.find(name);
        if (it == m_names.end()) {
            if (m_names.size() >= kMaxTypeNames)
                return name;
            // The key's text never moves or changes, so the view stays valid.
            const QString kept(name.constData(), name.size());
            it = m_names.emplace(kept, QString::fromRawData(kept.constData(), kept.size())).first;
        }
        return it->second;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<QString, QString, TdTypeNameHash> m_names;
};

TypeNames &typeNames()
{
    // Never destroyed: routed objects may outlive every worker.
    static TypeNames *names = new TypeNames;
    return *names;
}

bool isClosedState(const TdReceived &item)
{
    if (item.type != QLatin1StringView("updateAuthorizationState"))
        return false;
    const QJsonObject state = item.object.value(QLatin1StringView("authorization_state")).toObject();
    return state.value(kType).toString() == QLatin1StringView("authorizationStateClosed");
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
    m_hasRecycled.store(true, std::memory_order_release);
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
    std::vector<QList<TdReceived>> spare;
    // Routed objects are released as soon as they come back, so that few decoded objects
    // are alive at once and the allocator reuses what it just freed.
    const auto releaseRouted = [this, &spare] {
        if (!m_hasRecycled.load(std::memory_order_acquire))
            return;
        QList<QList<TdReceived>> done;
        {
            std::lock_guard lock(m_recycleMutex);
            done.swap(m_recycled);
            m_hasRecycled.store(false, std::memory_order_relaxed);
        }
        for (QList<TdReceived> &old : done) {
            old.clear();
            if (spare.size() < kSpareBatches && old.capacity() >= kMaxBatch)
                spare.push_back(std::move(old));
        }
    };
    while (!shouldStop()) {
        releaseRouted();
        // Each text is decoded before the next receive, so it needs no copy of its own.
        std::optional<QByteArray> text = bindings->receiveUncopied(1.0);
        if (!text)
            continue;
        QList<TdReceived> batch;
        if (spare.empty()) {
            batch.reserve(kMaxBatch);
        } else {
            batch = std::move(spare.back());
            spare.pop_back();
        }
        for (;;) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(*text, &error);
            if (error.error != QJsonParseError::NoError) {
                batch.append(TdReceived{{}, QByteArray(text->constData(), text->size()), {}, {}, -1});
            } else if (doc.isObject()) {
                TdReceived &item = batch.emplace_back();
                item.object = doc.object();
                item.type = typeNames().intern(item.object.value(kType).toString());
                const QJsonValue extra = item.object.value(kExtra);
                if (extra.isString())
                    item.extra = extra.toString();
                item.clientId = item.object.value(kClientId).toInt(-1);
                if (isClosedState(item)) {
                    std::lock_guard lock(m_mutex);
                    m_closed.insert(item.clientId);
                }
            }
            if (batch.size() >= kMaxBatch)
                break;
            releaseRouted();
            text = bindings->receiveUncopied(0.0);
            if (!text)
                break;
        }
        if (!batch.isEmpty()) {
            QMetaObject::invokeMethod(
                m_context, [sink = m_sink, batch = std::move(batch)]() mutable { sink(std::move(batch)); },
                Qt::QueuedConnection);
        } else if (spare.size() < kSpareBatches) {
            spare.push_back(std::move(batch));
        }
    }
}
