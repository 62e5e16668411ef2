#pragma once

#include "td_session_string.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class TdAccountSlots;
class TdTransport;

// How long and for what to wait on one client's authorization state.
struct TdAuthorizationWait {
    // Called with each state seen; true ends the wait with that state, an exception fails it.
    std::function<bool(const QJsonObject &state)> accept;
    // The TimeoutError's text when the limit passes first.
    QString timeoutText;
    std::chrono::milliseconds limit = std::chrono::seconds(20);
    // The limit for each getAuthorizationState answer.
    std::chrono::milliseconds answerLimit = std::chrono::seconds(3);
    // Pause before the first look too, not only between looks.
    bool pauseFirst = false;
};

// Moving sessions in and out of account slots: session strings (decoding, checks, export,
// restore into a new slot) and fresh sessions minted by QR login between two own clients.
// Session strings and login links are never logged.
class TdSessionTransfer {
public:
    // What the transfer needs of the client that owns it.
    struct Hooks {
        std::function<void(int clientId)> sendParameters;
        // Makes the slot the active one.
        std::function<void(int slot)> activate;
        // Closes the slot's client and drops the slot with everything the client kept.
        std::function<void(int slot)> forgetSlot;
        std::function<int()> apiId;
    };

    TdSessionTransfer(TdTransport &transport, TdAccountSlots &accountSlots, Hooks hooks);

    // Decodes and checks a session string; throws FormatError with the failed check.
    static TdSessionStringInfo decodeSessionString(const QString &sessionString);
    // Also a StateError when the string belongs to another user than the expected one.
    static void validateSessionString(const QString &sessionString, std::optional<qint64> expectedUserId = {});

    QCoro::Task<QString> exportSessionStringForSlot(int slot, qint64 userId);
    // The slot that now holds the account; it is made active.
    QCoro::Task<int> restoreSessionSlot(QString sessionString);
    QCoro::Task<TdFreshSessionResult> createFreshSessionFromSlot(int sourceSlot);
    QCoro::Task<> acceptLoginQrLink(QString link, int clientId);

    // Looks at the client's authorization state every quarter second until `wait.accept`
    // takes one, sending the TDLib parameters whenever the client asks for them.
    QCoro::Task<QJsonObject> waitForAuthorizationState(int clientId, TdAuthorizationWait wait);

private:
    QCoro::Task<std::optional<int>> readySlotForUserId(qint64 userId);
    QCoro::Task<int> restoreImportedSessionSlot(QString sessionString, qint64 userId);
    QCoro::Task<> verifySessionStable(int slot, int clientId, qint64 userId);
    QCoro::Task<TdFreshSessionResult> createFreshSessionWithQrLogin(qint64 userId, int sourceClientId);
    QCoro::Task<> forgetFailedSessionSlot(int slot, QString directory);

    TdTransport &m_transport;
    TdAccountSlots &m_slots;
    Hooks m_hooks;
};
