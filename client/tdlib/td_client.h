#pragma once

#include "td_account_slots.h"
#include "td_error.h"
#include "td_proxy_setting.h"
#include "td_session_string.h"
#include "td_session_transfer.h"
#include "td_transport.h"
#include "td_unread_counters.h"
#include "td_update_router.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Preferences;

// The front of the connection to the service, as callers use it: one TDLib client per
// account slot over one transport, the active account's updates through the router, session
// transfer, every account's unread counters and the saved proxy.
class TdClient : public QObject {
    Q_OBJECT
public:
    // Where the client gets what it does not own, read each time it is needed.
    struct Providers {
        // The API pair for a client's parameters; without it none (sign-in asks first).
        std::function<TdApiCredentials()> credentials;
        // The saved proxy; without it no proxy is applied.
        std::function<QCoro::Task<TdProxySetting>()> savedProxy;
    };
    struct Options {
        // Defaults: Preferences::shared() and the app's data directory.
        std::shared_ptr<Preferences> prefs;
        QString appSupportPath;
        Providers providers;
    };

    // The app's one client; only the app start makes and reaches it, everything else is given
    // its client by whoever makes it.
    static TdClient &shared();
    // The shared instance if it was made.
    static TdClient *sharedIfCreated();
    // The client given, or a StateError for an object that was given none.
    static TdClient &given(TdClient *client);

    explicit TdClient(Options options = {}, QObject *parent = nullptr);
    ~TdClient() override;

    // Takes effect for what is read after the call; the app installs them before start.
    void setProviders(Providers providers) { m_options.providers = std::move(providers); }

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
    TdUnreadCounts unreadCountsForActiveSlot() const { return unreadCountsForSlot(activeSlot()); }
    std::optional<QJsonObject> latestChatFoldersUpdate() const;
    void sendParametersForActiveClient();

    int activeSlot() const { return m_slots.activeSlot(); }
    int activeClientId() const { return m_slots.activeClientId(); }
    // Whether a TDLib client can be given an API id and hash at all.
    bool hasApiCredentials() const;

    // Account slots.
    QList<int> configuredSlots() const { return m_slots.slotList(); }
    std::optional<int> clientId(int slot) const { return m_slots.clientId(slot); }
    int addSlot() { return m_slots.add(); }
    void removeSlot(int slot);
    void setActive(int slot);
    int replaceActiveWithFreshLoginSlot();
    QCoro::Task<> deleteSlotData(int slot);
    QCoro::Task<QString> sessionFileForSlot(int slot);
    QString databaseDirectory(int slot) const { return m_slots.databaseDirectory(slot); }
    const QString &appSupportPath() const { return m_slots.appSupportPath(); }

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
    QCoro::Task<> applyProxyConfig(TdProxySetting config);
    QCoro::Task<> applySavedProxyToActive();

    // Closes every TDLib client and waits, up to the limit, until each reports it closed,
    // then stops the receive worker. False when the limit ran out.
    bool shutdown(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // Texts for the TDLib parameters, from the platform's locale name and OS version.
    static QString systemLanguageCodeFrom(const QString &localeName);
    static QString systemVersionFrom(const QString &osVersion);
    static bool isMalformedSessionStringBinlog(const QString &path);

signals:
    void unreadCountsChanged();
    // The active account slot changed.
    void activeSlotChanged();

private:
    // Every object of any client that answers no awaited request.
    void onReceived(const QJsonObject &object, const QString &type, int clientId);
    TdApiCredentials credentials() const;
    void sendParameters(int clientId);
    void closeAndForgetSlot(int slot);
    void forgetClient(std::optional<int> clientId);
    void applySavedProxyToClientOnce(int clientId);
    QCoro::Task<> applySavedProxyToClient(int clientId);
    QCoro::Task<> applyProxyConfigToClient(TdProxySetting config, int clientId);

    Options m_options;
    bool m_started = false;
    std::shared_ptr<Preferences> m_prefs;
    TdTransport m_transport;
    TdAccountSlots m_slots;
    TdUnreadCounters m_unread;
    TdSessionTransfer m_sessions;
    TdUpdateRouter m_router;
    QSet<int> m_proxyAppliedClients;
};
