#pragma once

#include "td_receive_worker.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class TdBindings;

// The wire to TDLib: client ids, sending, awaited requests matched by "@extra", the receive
// worker's batches on the UI thread, and closing every client at the end. Every object that
// answers no awaited request goes to the sink, with its "@type" and "@client_id" (-1 when
// absent).
class TdTransport : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QJsonObject &object, const QString &type, int clientId)>;

    explicit TdTransport(Sink sink, QObject *parent = nullptr);
    ~TdTransport() override;

    // Opened on first use.
    TdBindings &bindings();
    int createClient();
    void send(int clientId, const QJsonObject &request);
    // Sends "close" to the client; shutdown does not send it again.
    void close(int clientId);
    QCoro::Task<QJsonObject> query(QJsonObject request, int clientId);
    // A query with a time limit in wall time; its expiry fails it with a TimeoutError and a
    // late answer is dropped.
    QCoro::Task<QJsonObject> queryWithin(QJsonObject request, int clientId, std::chrono::milliseconds limit);
    std::optional<QJsonObject> execute(const QJsonObject &request);

    void startReceiving();
    // Closes every open client and waits, up to the limit, until each created client
    // reports it closed, then stops the receive worker. False when the limit ran out.
    bool shutdown(std::chrono::milliseconds limit);

private:
    struct Pending {
        std::optional<QJsonObject> result;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    struct ReplyAwaiter {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return pending->result || pending->error; }
        void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
        QJsonObject await_resume();
    };

    void routeBatch(QList<TdReceived> batch);
    void routeRaw(const QByteArray &text);
    // `extra` is the object's "@extra" when that is a string, else null.
    void route(const QJsonObject &object, const QString &type, const QString &extra, int clientId);
    QString nextExtra();

    Sink m_sink;
    std::unique_ptr<TdBindings> m_bindings;
    std::unique_ptr<TdReceiveWorker> m_worker;
    QHash<QString, std::shared_ptr<Pending>> m_pendingRequests;
    int m_requestCounter = 0;
    QSet<int> m_allClientIds;
    QList<int> m_openClientIds;
};
