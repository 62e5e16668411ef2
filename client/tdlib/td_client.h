#pragma once

#include "td_error.h"
#include "td_receive_worker.h"
#include "td_session_string.h"
#include "td_update_router.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

class Preferences;
class TdBindings;
struct ProxyConfig;

// Owner of the connection to the service: one TDLib client per account slot, one receive
// worker, request/answer matching, the active account's update stream and every
// account's unread counters.
class TdClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Defaults: Preferences::shared() and the app's data directory.
        std::shared_ptr<Preferences> prefs;
        QString appSupportPath;
    };

    static TdClient &shared();
    // The shared instance if it was made.
    static TdClient *sharedIfCreated();

    explicit TdClient(Options options = {}, QObject *parent = nullptr);
    ~TdClient() override;

    QCoro::Task<> start();
    bool isStarted() const { return m_started; }

    QCoro::Task<QJsonObject> query(QJsonObject request);
    QCoro::Task<QJsonObject> queryTo(QJsonObject request, int clientId);
    // queryTo with a time limit; its expiry fails the request with a TimeoutError (a
    // late answer is dropped).
    QCoro::Task<QJsonObject> queryToWithin(QJsonObject request, int clientId, std::chrono::milliseconds limit);
    void send(const QJsonObject &request);
    std::optional<QJsonObject> execute(const QJsonObject &request);

    // Injects a local update into the update stream.
    void emitLocalUpdate(const QJsonObject &update);
    // The active account's updates and every local update, by type.
    TdUpdateRouter &updates() { return m_router; }

    TdUnreadCounts unreadCountsForSlot(int slot) const;
    TdUnreadCounts unreadCountsForActiveSlot() const { return unreadCountsForSlot(m_activeSlot); }
    std::optional<QJsonObject> latestChatFoldersUpdate() const;
    void sendParametersForActiveClient();

    int activeSlot() const { return m_activeSlot; }
    int activeClientId() const { return m_activeClientId; }
    // Whether a TDLib client can be given an API id and hash at all.
    bool hasApiCredentials() const;

    // Account slots.
    QList<int> configuredSlots() const { return m_slots; }
    std::optional<int> clientId(int slot) const;
    int addSlot();
    void removeSlot(int slot);
    void setActive(int slot);
    int replaceActiveWithFreshLoginSlot();
    QCoro::Task<> deleteSlotData(int slot);
    QCoro::Task<QString> sessionFileForSlot(int slot);
    QString databaseDirectory(int slot) const;
    const QString &appSupportPath() const { return m_appSupportPath; }

    // Session strings. They are secrets: never logged, and no error text holds one.
    // Decodes and checks a session string; throws FormatError with the failed check.
    static TdSessionStringInfo decodeSessionString(const QString &sessionString);
    // Also a StateError when the string belongs to another user than the expected one.
    static void validateSessionString(const QString &sessionString, std::optional<qint64> expectedUserId = {});
    QCoro::Task<QString> exportSessionStringForSlot(int slot, qint64 userId);
    // The slot that now holds the account; it is made active.
    QCoro::Task<int> restoreSessionSlot(QString sessionString);
    // A new, independent session of the source slot's account, in a new slot, by QR
    // login between the two clients.
    QCoro::Task<TdFreshSessionResult> createFreshSessionFromSlot(int sourceSlot);
    // Confirms another device's login QR link on the active account.
    QCoro::Task<> acceptLoginQrLink(QString link);

    // The saved or a given proxy, applied to the active client.
    QCoro::Task<> applyProxyConfig(ProxyConfig config);
    QCoro::Task<> applySavedProxyToActive();

    // Closes every TDLib client and waits, up to the limit, until each reports it closed,
    // then stops the receive worker. False when the limit ran out.
    bool shutdown(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // Texts for the TDLib parameters, from the platform's locale name and OS version.
    static QString systemLanguageCodeFrom(const QString &localeName);
    static QString systemVersionFrom(const QString &osVersion);
    static bool isMalformedSessionStringBinlog(const QString &path);

signals:
    // The update stream: every object of the active client that answers no awaited
    // request, and every local update. Connect directly; listeners run synchronously.
    void updateReceived(const QJsonObject &object);
    void unreadCountsChanged();
    // The active account slot changed.
    void activeSlotChanged();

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

    void route(const QJsonObject &object);
    void routeBatch(QList<TdReceived> batch);
    void routeRaw(const QByteArray &text);
    void ingestUnreadUpdate(int clientId, const QJsonObject &object);
    void applyLocalUnreadDelta(const QJsonObject &update);
    void sendParameters(int clientId);
    void applySavedProxyToClientOnce(int clientId);
    QCoro::Task<> applySavedProxyToClient(int clientId);
    QCoro::Task<> applyProxyConfigToClient(ProxyConfig config, int clientId);

    QCoro::Task<std::optional<int>> readySlotForUserId(qint64 userId);
    QCoro::Task<int> restoreImportedSessionSlot(QString sessionString, qint64 userId);
    QCoro::Task<> waitForRestoredSessionReady(int slot, int clientId, qint64 userId);
    QCoro::Task<> verifyRestoredSessionStable(int slot, int clientId, qint64 userId);
    QCoro::Task<TdFreshSessionResult> createFreshSessionWithQrLogin(qint64 userId, int sourceClientId);
    QCoro::Task<> waitForQrLoginReady(int clientId);
    QCoro::Task<QString> waitForQrLoginLink(int clientId);
    QCoro::Task<bool> waitForFreshSessionReadyOrInteractive(int slot, int clientId, qint64 userId);
    // The data directory is known even before start, so slot directories never land elsewhere.
    void ensureAppSupportPath();
    // Deletes the directory when present and creates it empty.
    static void recreateDirectory(const QString &path);
    // A client for a new slot, woken; the slot is listed but not persisted.
    int startSessionClient(int slot);
    QCoro::Task<> forgetFailedSessionSlot(int slot, QString directory);
    TdBindings &bindings();
    QString nextExtra();
    int createClient(int slot);
    void sendRaw(int clientId, const QJsonObject &request);

    QList<int> readSlotList();
    QList<int> quarantineMalformedSessionStringSlots(const QList<int> &slotList);
    int nextSlot() const;
    void closeClientForSlot(int slot);
    void closeAndForgetSlot(int slot);
    void persist();
    static void deleteDirectoryIfPresent(const QString &path);

    Options m_options;
    std::unique_ptr<TdBindings> m_bindings;
    bool m_started = false;
    QHash<QString, std::shared_ptr<Pending>> m_pendingRequests;
    int m_requestCounter = 0;
    QHash<int, QJsonObject> m_chatFoldersByClient;
    QHash<int, TdUnreadCounts> m_unreadByClient;
    QMap<int, int> m_clientIdBySlot;
    QHash<int, int> m_slotByClientId;
    QSet<int> m_proxyAppliedClients;
    QSet<int> m_allClientIds;
    int m_activeClientId = 0;
    int m_activeSlot = 0;
    QList<int> m_slots{0};
    std::shared_ptr<Preferences> m_prefs;
    QString m_appSupportPath;
    std::unique_ptr<TdReceiveWorker> m_worker;
    TdUpdateRouter m_router;
};
