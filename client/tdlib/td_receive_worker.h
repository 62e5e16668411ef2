#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// What the receive worker hands to the UI thread: decoded objects with their "@type",
// "@client_id" and "@extra" read once, or a raw text that did not decode.
struct TdReceived {
    QJsonObject object;
    QByteArray raw;
    // A view of one kept copy per name: copying it touches no shared count.
    QString type;
    // The "@extra" when it is a string, else null.
    QString extra;
    int clientId = -1;
};

// The one thread that calls td_receive. It decodes each text on its own thread and posts
// batches of results, in arrival order, to the sink's thread.
class TdReceiveWorker : public QThread {
    Q_OBJECT
public:
    using Sink = std::function<void(QList<TdReceived>)>;

    // The sink is called on the thread of `context` through its event loop.
    TdReceiveWorker(QObject *context, Sink sink);
    ~TdReceiveWorker() override;

    // Ends the loop once every one of these clients has reported authorizationStateClosed.
    void stopWhenClosed(const QSet<int> &clientIds);
    // Ends the loop after the current receive.
    void stopNow();
    QSet<int> closedClients() const;
    // Hands routed objects back, so that their memory is released on the thread that
    // allocated it (freeing across threads contends on the allocator's locks).
    void recycle(QList<TdReceived> batch);

protected:
    void run() override;

private:
    bool shouldStop() const;

    QObject *m_context;
    Sink m_sink;
    std::atomic<bool> m_stopNow{false};
    mutable std::mutex m_mutex;
    bool m_stopWhenClosed = false;
    QSet<int> m_awaitingClose;
    QSet<int> m_closed;
    std::mutex m_recycleMutex;
    QList<QList<TdReceived>> m_recycled;
    // Set when m_recycled has batches, so the loop can check it without the lock.
    std::atomic<bool> m_hasRecycled{false};
};
