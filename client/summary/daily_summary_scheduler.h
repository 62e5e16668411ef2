#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <optional>

class DailySummaryStore;
class SummaryController;
class TdClient;

// Posts each due chat's daily summary image for the active account: every minute, at
// start, on application state changes and on every schedule change. A pass works for the
// account that was active when it began, on that account's client, and every TDLib request
// has a time limit. The image's temporary file stays until TDLib reports the send done.
class DailySummaryScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeriod{60000};
    static constexpr std::chrono::milliseconds kQueryLimit{20000};

    DailySummaryScheduler(DailySummaryStore &store, SummaryController &summary, TdClient &client,
                          QObject *parent = nullptr);
    ~DailySummaryScheduler() override;

    void start();
    void stop();
    bool isStarted() const { return m_started; }
    bool isRunning() const { return m_running; }
    // One pass over the due chats; a tick during a pass makes one more pass after it.
    void tick();
    // Completes when the pass under way (and the one it asked for) ended.
    QCoro::Task<> idle();

    // Temporary files of photos whose send TDLib has not reported done yet.
    QStringList pendingFiles() const;

    // Test seam: how long each TDLib request may take.
    void setQueryLimit(std::chrono::milliseconds limit) { m_queryLimit = limit; }

signals:
    // A pass ended.
    void passEnded();

private:
    struct Pending {
        int clientId;
        qint64 chatId;
        QString path;
    };
    QCoro::Task<> pass();
    QCoro::Task<> processChat(int slot, int clientId, qint64 chatId);
    QCoro::Task<bool> isAdminOrCreator(int clientId, qint64 chatId);
    QCoro::Task<QJsonObject> ask(int clientId, QJsonObject request);
    QCoro::Task<> checkPending();
    void onSendUpdate(const QJsonObject &update);
    void release(qint64 messageKey);

    DailySummaryStore &m_store;
    SummaryController &m_summary;
    TdClient &m_client;
    QTimer m_timer;
    bool m_started = false;
    bool m_running = false;
    bool m_rerun = false;
    std::chrono::milliseconds m_queryLimit = kQueryLimit;
    QMetaObject::Connection m_storeConnection;
    QMetaObject::Connection m_stateConnection;
    // By the photo message's temporary id.
    QHash<qint64, Pending> m_pending;
};
