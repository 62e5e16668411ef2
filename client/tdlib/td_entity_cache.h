#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The records of one kind of TDLib entity by id, and the one request out for each missing
// id: a miss asks TDLib, and further misses of that id while it is out wait for the same
// answer. The owner (a store) takes every answer in through its own update path.
template <typename Record> class TdEntityCache {
public:
    using Query = std::function<QCoro::Task<QJsonObject>(QJsonObject)>;
    using Ingest = std::function<void(const QJsonObject &)>;

    const Record *find(qint64 id) const
    {
        const auto it = m_records.constFind(id);
        return it == m_records.cend() ? nullptr : &*it;
    }
    Record *findMutable(qint64 id)
    {
        const auto it = m_records.find(id);
        return it == m_records.end() ? nullptr : &*it;
    }
    void put(qint64 id, Record record) { m_records.insert(id, std::move(record)); }
    void remove(qint64 id) { m_records.remove(id); }
    qsizetype size() const { return m_records.size(); }
    bool isAsking(qint64 id) const { return m_pending.contains(id); }

    // The record; on a miss, the answer to the request (through ingest). Nothing when TDLib
    // refuses or fails, or when the owner (guard) is gone before the answer.
    QCoro::Task<std::optional<Record>> get(qint64 id, QJsonObject request, Query query, QPointer<QObject> guard,
                                           Ingest ingest)
    {
        if (const Record *record = find(id))
            co_return *record;
        std::shared_ptr<Pending> pending = m_pending.value(id);
        if (!pending) {
            pending = std::make_shared<Pending>();
            m_pending.insert(id, pending);
            [[maybe_unused]] QCoro::Task<> asking
                = ask(this, id, pending, std::move(request), std::move(query), std::move(guard), std::move(ingest));
        }
        // Named, not a temporary: GCC 12 mishandles a temporary awaiter here.
        Awaiter awaiter{pending};
        std::optional<Record> result = co_await awaiter;
        co_return result;
    }

private:
    struct Pending {
        bool done = false;
        std::optional<Record> result;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct Awaiter {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> h) { pending->waiters.push_back(h); }
        std::optional<Record> await_resume() const { return pending->result; }
    };

    // Touches the cache only while the guard lives: the cache dies with its owner.
    static QCoro::Task<> ask(TdEntityCache *cache, qint64 id, std::shared_ptr<Pending> pending, QJsonObject request,
                             Query query, QPointer<QObject> guard, Ingest ingest)
    {
        std::optional<QJsonObject> answer;
        try {
            answer = co_await query(std::move(request));
        } catch (...) {}
        if (guard) {
            if (cache->m_pending.value(id) == pending)
                cache->m_pending.remove(id);
            if (answer)
                ingest(*answer);
            if (const Record *record = cache->find(id))
                pending->result = *record;
        }
        pending->done = true;
        for (std::coroutine_handle<> waiter : std::exchange(pending->waiters, {}))
            waiter.resume();
    }

    QHash<qint64, Record> m_records;
    QHash<qint64, std::shared_ptr<Pending>> m_pending;
};
