#pragma once

#include "tdlib/message_button.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <optional>

class TdClient;

// The requests behind the message menu, the delete dialog and the selection bar. Each
// awaits TDLib and throws its refusal (TdError); a missing sender fails with TdError
// code 0 before any request. The default talks to TDLib directly; the conversation model
// can stand in for it once it carries these operations.
class MessageMenuBackend {
public:
    virtual ~MessageMenuBackend() = default;

    // revoke: for every member, not only for the user.
    virtual QCoro::Task<> deleteMessages(qint64 chatId, QList<qint64> messageIds, bool revoke) = 0;
    virtual QCoro::Task<> deleteMessagesFromSender(qint64 chatId, std::optional<qint64> senderId) = 0;
    virtual QCoro::Task<> reportMessage(qint64 chatId, qint64 messageId) = 0;
    // Blocks the sender, then reports the message.
    virtual QCoro::Task<> blockAndReportSender(qint64 chatId, qint64 messageId, std::optional<qint64> senderId) = 0;
    // Forwards the messages to the user's Saved Messages.
    virtual QCoro::Task<> saveToFavorites(qint64 chatId, QList<qint64> messageIds) = 0;
    // reactionType: a reactionTypeEmoji or reactionTypeCustomEmoji object.
    virtual QCoro::Task<> addReaction(qint64 chatId, qint64 messageId, QJsonObject reactionType) = 0;
    // A callback button's answer (callbackQueryAnswer).
    virtual QCoro::Task<QJsonObject> answerCallbackButton(qint64 chatId, qint64 messageId, MessageButton button) = 0;
};

// MessageMenuBackend over TDLib; client nullptr: the shared client.
class TdMessageMenuBackend : public MessageMenuBackend {
public:
    explicit TdMessageMenuBackend(TdClient *client = nullptr) : m_client(client) {}

    // Sent with every report.
    static inline const QString kReportText = QStringLiteral("Objectionable or abusive content reported from Vesk.");

    QCoro::Task<> deleteMessages(qint64 chatId, QList<qint64> messageIds, bool revoke) override;
    QCoro::Task<> deleteMessagesFromSender(qint64 chatId, std::optional<qint64> senderId) override;
    QCoro::Task<> reportMessage(qint64 chatId, qint64 messageId) override;
    QCoro::Task<> blockAndReportSender(qint64 chatId, qint64 messageId, std::optional<qint64> senderId) override;
    QCoro::Task<> saveToFavorites(qint64 chatId, QList<qint64> messageIds) override;
    QCoro::Task<> addReaction(qint64 chatId, qint64 messageId, QJsonObject reactionType) override;
    QCoro::Task<QJsonObject> answerCallbackButton(qint64 chatId, qint64 messageId, MessageButton button) override;

    // messageSenderUser for a user id, messageSenderChat for a chat id (below 1).
    static QJsonObject senderObject(qint64 senderId);

private:
    TdClient &client() const;

    TdClient *m_client = nullptr;
};
