#pragma once

#include "tdlib/chat_message.h"
#include "tdlib/td_file_ref.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class TdClient;

// The state of one chat that its header, its info page and a profile share: title, photo,
// kind, members, the peer's presence, the user's rights and membership, mute, read state,
// auto-delete time and the price of a message. load() reads the chat, its peer or group
// through the account's stores (refreshed from TDLib and kept there); start() follows the
// chat's updates. Each property signals its own change when a step ends (publish());
// updated() follows every step, for owners that re-read the whole.
class ChatStateModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Chat state comes from a chat view model")
    // The chat.
    Q_PROPERTY(qint64 chatId READ chatId CONSTANT)
    // Chat title ("Saved Messages" for the own chat).
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // File id of the small chat photo; 0 when none.
    Q_PROPERTY(qint64 chatPhotoFileId READ chatPhotoFileId NOTIFY chatPhotoChanged)
    // Group or channel.
    Q_PROPERTY(bool isGroupOrChannel READ isGroupOrChannel NOTIFY isGroupOrChannelChanged)
    // Broadcast channel.
    Q_PROPERTY(bool isChannel READ isChannel NOTIFY isChannelChanged)
    // The private peer is a bot.
    Q_PROPERTY(bool isBot READ isBot NOTIFY isBotChanged)
    // A secret chat.
    Q_PROPERTY(bool isSecretChat READ isSecretChat NOTIFY isSecretChatChanged)
    // The user's own Saved Messages.
    Q_PROPERTY(bool isSavedMessages READ isSavedMessages NOTIFY isSavedMessagesChanged)
    // Shown as forum topics.
    Q_PROPERTY(bool isForum READ isForum NOTIFY isForumChanged)
    // Members of a group; 0 until known.
    Q_PROPERTY(int memberCount READ memberCount NOTIFY memberCountChanged)
    // The private peer is online.
    Q_PROPERTY(bool peerOnline READ peerOnline NOTIFY peerOnlineChanged)
    // The private peer's presence or the secret chat's state.
    Q_PROPERTY(QString peerStatusText READ peerStatusText NOTIFY peerStatusTextChanged)
    // Notifications are muted.
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
    // The user may send.
    Q_PROPERTY(bool canSendMessages READ canSendMessages NOTIFY canSendMessagesChanged)
    // Member of the group or channel.
    Q_PROPERTY(bool isMember READ isMember NOTIFY isMemberChanged)
    // Not a member and may join.
    Q_PROPERTY(bool canJoin READ canJoin NOTIFY canJoinChanged)
    // Joining needs approval.
    Q_PROPERTY(bool joinByRequest READ joinByRequest NOTIFY joinByRequestChanged)
    // May delete others' messages.
    Q_PROPERTY(bool canDeleteMessages READ canDeleteMessages NOTIFY canDeleteMessagesChanged)
    // Why the user may not send; empty when they may.
    Q_PROPERTY(QString composerNotice READ composerNotice NOTIFY composerNoticeChanged)
    // The chat is closed for violating the service's terms.
    Q_PROPERTY(bool tosRestricted READ tosRestricted NOTIFY tosRestrictedChanged)
    // Read state.
    Q_PROPERTY(int unreadCount READ shownUnreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(bool isMarkedAsUnread READ shownIsMarkedAsUnread NOTIFY isMarkedAsUnreadChanged)
    Q_PROPERTY(qint64 lastReadInboxId READ shownLastReadInboxId NOTIFY lastReadInboxIdChanged)
    Q_PROPERTY(qint64 lastReadOutboxId READ shownLastReadOutboxId NOTIFY lastReadOutboxIdChanged)
    // Auto-delete time of new messages; 0 = off.
    Q_PROPERTY(qint64 autoDeleteSeconds READ autoDeleteSeconds NOTIFY autoDeleteSecondsChanged)
    // Stars per outgoing message.
    Q_PROPERTY(qint64 paidMessageStarCount READ paidMessageStarCount NOTIFY paidMessageStarCountChanged)
public:
    static constexpr std::chrono::milliseconds kRequestLimit{15000};

    ChatStateModel(TdClient *client, qint64 chatId, QString title, QObject *parent = nullptr);
    ~ChatStateModel() override;

    // A change waits for the end of its frame to be published.
    bool publishPending() const { return m_publishTimer.isActive(); }

    qint64 chatId() const { return m_chatId; }
    // Another chat, before start().
    void setChatId(qint64 chatId) { m_chatId = chatId; }
    QString title() const { return m_s.title; }
    std::optional<TdFileRef> chatPhoto() const { return m_s.chatPhoto; }
    qint64 chatPhotoFileId() const { return m_s.chatPhoto ? m_s.chatPhoto->id : 0; }
    bool isGroupOrChannel() const { return m_s.isGroupOrChannel; }
    bool isChannel() const { return m_s.isChannel; }
    bool isBot() const { return m_s.isBot; }
    bool isSecretChat() const { return m_s.isSecretChat; }
    bool isSavedMessages() const { return m_s.isSavedMessages; }
    bool isForum() const { return m_s.isForum; }
    int memberCount() const { return m_s.memberCount; }
    bool peerOnline() const { return m_s.peerOnline; }
    QString peerStatusText() const { return m_s.peerStatusText; }
    bool isMuted() const { return m_s.isMuted; }
    bool canSendMessages() const { return m_s.canSendMessages; }
    bool isMember() const { return m_s.isMember; }
    bool canJoin() const { return m_s.canJoin; }
    bool joinByRequest() const { return m_s.joinByRequest; }
    bool canDeleteMessages() const { return m_s.canDeleteMessages; }
    QString composerNotice() const { return m_s.composerNotice; }
    bool tosRestricted() const { return m_s.tosRestricted; }
    int unreadCount() const { return m_s.unreadCount; }
    bool isMarkedAsUnread() const { return m_s.isMarkedAsUnread; }
    qint64 lastReadInboxId() const { return m_s.lastReadInboxId; }
    qint64 lastReadOutboxId() const { return m_s.lastReadOutboxId; }
    // While this holds, read-state changes wait: what they count is not shown yet.
    void setReadHold(std::function<bool()> hold) { m_readHold = std::move(hold); }
    // The read state as last signalled, which is what the screen shows: a read-state update
    // waits for the end of its frame, when its counterpart has usually come too.
    int shownUnreadCount() const { return m_published.unreadCount; }
    bool shownIsMarkedAsUnread() const { return m_published.isMarkedAsUnread; }
    qint64 shownLastReadInboxId() const { return m_published.lastReadInboxId; }
    qint64 shownLastReadOutboxId() const { return m_published.lastReadOutboxId; }
    qint64 autoDeleteSeconds() const { return m_s.autoDeleteSeconds; }
    qint64 paidMessageStarCount() const { return m_s.paidMessageStarCount; }
    std::optional<qint64> peerUserId() const { return m_peerUserId; }
    std::optional<qint64> supergroupId() const { return m_supergroupId; }
    std::optional<qint64> secretChatId() const { return m_secretChatId; }
    QString secretChatState() const { return m_secretChatState.value_or(QString()); }

    // Follows the chat's updates from now on; stop() drops whatever is in flight.
    void start();
    void stop();
    // Reads the chat and what its kind needs: done; failed when it could not be read or the
    // model stopped meanwhile; restricted when the chat is closed for the service's terms
    // (TDLib refused it for that, or its last message said so).
    enum class Load { done, failed, restricted };
    QCoro::Task<Load> load();

    // Changes of the user's own making, shown before TDLib confirms them.
    void setMuted(bool muted) { m_s.isMuted = muted; }
    // Joined: a member who may post where members may.
    void applyJoined();
    // Read up to the message; nothing unread, not marked as unread.
    void applyRead(qint64 lastReadInboxId);
    // Messages just viewed as they arrived, read up to the newest of them with so many newer
    // ones left unread: shown before the service answers, so that the end of the frame never
    // shows them unread.
    void applyArrivedRead(qint64 lastReadInboxId, int unreadAfter);
    void applyMarkedAsUnread(bool marked) { m_s.isMarkedAsUnread = marked; }
    // Closed for the service's terms: nothing may be sent.
    void applyRestriction();

    // Signals the properties that changed since the last step, then updated().
    void publish();
    // The same at the end of the frame: read-state updates come two a message in a stream
    // (one more unread, then read again), and most of them cancel out within it. Until then
    // publish() signals the rest and keeps the read state as it was shown.
    void publishSoon();

signals:
    void titleChanged();
    void chatPhotoChanged();
    void isGroupOrChannelChanged();
    void isChannelChanged();
    void isBotChanged();
    void isSecretChatChanged();
    void isSavedMessagesChanged();
    void isForumChanged();
    void memberCountChanged();
    void peerOnlineChanged();
    void peerStatusTextChanged();
    void isMutedChanged();
    void canSendMessagesChanged();
    void isMemberChanged();
    void canJoinChanged();
    void joinByRequestChanged();
    void canDeleteMessagesChanged();
    void composerNoticeChanged();
    void tosRestrictedChanged();
    void unreadCountChanged();
    void isMarkedAsUnreadChanged();
    void lastReadInboxIdChanged();
    void lastReadOutboxIdChanged();
    void autoDeleteSecondsChanged();
    void paidMessageStarCountChanged();
    // A step of changes ended.
    void updated();
    // The chat as load() read it, before its kind is looked at.
    void chatLoaded(const QJsonObject &chat);
    // An updateChat of this chat, after its own fields were taken.
    void chatUpdated(const QJsonObject &chat);
    // The secret chat became ready.
    void secretChatReady();

private:
    struct State {
        QString title;
        std::optional<TdFileRef> chatPhoto;
        bool isGroupOrChannel = false;
        bool isChannel = false;
        bool isBot = false;
        bool isSecretChat = false;
        bool isSavedMessages = false;
        bool isForum = false;
        int memberCount = 0;
        bool peerOnline = false;
        QString peerStatusText;
        bool isMuted = false;
        bool canSendMessages = true;
        bool isMember = true;
        bool canJoin = false;
        bool joinByRequest = false;
        bool canDeleteMessages = false;
        QString composerNotice;
        bool tosRestricted = false;
        int unreadCount = 0;
        bool isMarkedAsUnread = false;
        qint64 lastReadInboxId = 0;
        qint64 lastReadOutboxId = 0;
        qint64 autoDeleteSeconds = 0;
        qint64 paidMessageStarCount = 0;
    };

    bool serving(quint64 session) const;
    // A user as TDLib gives it now, kept in the account's store.
    QCoro::Task<std::optional<QJsonObject>> readUser(qint64 userId);
    void handle(const QJsonObject &update);
    void applyChat(const QJsonObject &chat);
    void applyGroupStatus(const std::optional<QJsonObject> &status);
    void applyMemberStatusUpdate(const QJsonObject &status);
    void applyPermissionsUpdate(const QJsonObject &permissions);
    void applySecretChat(const QJsonObject &secretChat);
    void setPaidMessageStarCount(qint64 count, bool publishChange);
    QCoro::Task<> loadSupergroupFullInfo(quint64 session, qint64 supergroupId);
    QCoro::Task<> loadSecretChatState(quint64 session);
    QCoro::Task<> loadPrivatePaidMessageInfo(quint64 session, qint64 userId);

    TdClient *m_client;
    qint64 m_chatId;
    State m_s;
    // What the last publish() signalled.
    State m_published;
    QTimer m_publishTimer;
    std::function<bool()> m_readHold;
    std::optional<qint64> m_peerUserId;
    std::optional<qint64> m_supergroupId;
    std::optional<qint64> m_secretChatId;
    std::optional<QString> m_secretChatState;
    bool m_canSendBasicMessages = true;
    // The user's last known status in the group or channel.
    std::optional<QJsonObject> m_memberStatus;
    // Bumped by start and stop.
    quint64 m_session = 0;
    int m_activeSlot = -1;
    int m_subscription = 0;
};
