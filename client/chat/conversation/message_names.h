#pragma once

#include "conversation_types.h"
#include "tdlib/chat_message.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <optional>

class ChatStateModel;
class HistoryWindow;
class TdClient;

// The names behind the ids of a list's messages: senders (with their role in the chat),
// quoted messages, forwards and the users of join and leave notices. Users and chats come
// from the account's stores; the records in the window are patched, and changed() follows.
class MessageNames : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSenderPatchDelay{16};

    MessageNames(TdClient *client, HistoryWindow *window, ChatStateModel *state, QObject *parent = nullptr);

    // What the list calls its own messages' sender in quotes.
    void setSelfLabel(const QString &label) { m_selfLabel = label; }

    // Names everything these messages refer to.
    void resolve(const QList<ChatMessagePtr> &messages);
    void resolveReplies(const QList<ChatMessagePtr> &messages);
    void resolveForwards(const QList<ChatMessagePtr> &messages);
    // Looks up one sender unless it is known or on its way.
    void lookUpSender(qint64 senderId);

    // A sender looked up here; none before its lookup ended.
    std::optional<ChatSenderInfo> cached(qint64 senderId) const;
    // What the stores hold of a sender now.
    ChatSenderInfo info(qint64 senderId) const;
    // The sender once the stores have it.
    QCoro::Task<ChatSenderInfo> fetch(qint64 senderId);

    // Drops what is in flight: a chat closed, disposed or another account.
    void reset();

signals:
    void changed();
    void senderNamed(qint64 senderId, const QString &name);

private:
    using Role = std::pair<MemberRole, std::optional<QString>>;
    bool serving(quint64 generation) const;
    void patch(const ChatMessagePtr &message, const std::function<void(ChatMessage &)> &change);
    void resolveSenders(const QList<ChatMessagePtr> &messages);
    QCoro::Task<> resolveSender(quint64 generation, qint64 senderId);
    QCoro::Task<Role> resolveRole(qint64 userId);
    void patchSender(const ChatSenderInfo &info, qint64 senderId);
    QCoro::Task<> resolveRepliedMessage(quint64 generation, qint64 messageId);
    void applyReply(const ChatMessagePtr &message, const ChatMessage &replied);
    QCoro::Task<> resolveQuotedSender(quint64 generation, qint64 messageId, qint64 senderId);
    QCoro::Task<> resolveForwardName(quint64 generation, qint64 messageId, qint64 peerId, bool isUser);
    void resolveServiceUsers(const QList<ChatMessagePtr> &messages);
    QCoro::Task<> resolveJoinServiceText(quint64 generation, qint64 messageId, QList<qint64> userIds);
    QCoro::Task<> resolveDeleteMemberServiceText(quint64 generation, qint64 messageId, qint64 userId);
    void setText(qint64 messageId, const QString &text);

    TdClient *m_client;
    HistoryWindow *m_window;
    ChatStateModel *m_state;
    QString m_selfLabel;
    quint64 m_generation = 0;
    int m_activeSlot = 0;
    // The roles in this chat are its own; the stores hold the rest.
    QHash<qint64, Role> m_roles;
    QSet<qint64> m_resolved;
    QSet<qint64> m_resolving;
    // Sender patches land in batches: one change a frame.
    QTimer m_patchTimer;
};
