#pragma once

#include "chat_info_members.h"
#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class ChatStateModel;
class TdClient;

// The chat information page of one chat: who and what the chat is, the user's own rights
// in it, its first members, and the switches and destructive actions the page offers.
// The chat's facts come from the chat's ChatStateModel and the account's stores and follow
// their updates while the page is open, so rights that change (promoted, demoted, removed)
// show at once. Switches change at once, wait for TDLib and go back when it refuses.
class ChatInfoViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chat; set before load().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // The title the opener knows, then the chat's own.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY factsChanged)
    // The page whose window shows toasts and dialogs.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // Idle, Loading, Loaded or Failed (the first read of the chat failed: retry with load()).
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    // The chat: photo, kind, group id and public username.
    Q_PROPERTY(qint64 photoFileId READ photoFileId NOTIFY factsChanged)
    Q_PROPERTY(bool isGroupOrChannel READ isGroupOrChannel NOTIFY factsChanged)
    Q_PROPERTY(bool isChannel READ isChannel NOTIFY factsChanged)
    Q_PROPERTY(bool isSecret READ isSecret NOTIFY factsChanged)
    Q_PROPERTY(bool isBot READ isBot NOTIFY factsChanged)
    Q_PROPERTY(bool isSavedMessages READ isSavedMessages NOTIFY factsChanged)
    // The basic-group or supergroup id in decimal; empty for other chats.
    Q_PROPERTY(QString groupId READ groupId NOTIFY factsChanged)
    // The public username without "@"; empty when none.
    Q_PROPERTY(QString username READ username NOTIFY factsChanged)
    Q_PROPERTY(bool isPublic READ isPublic NOTIFY factsChanged)
    // Members as TDLib counts them; 0 until known.
    Q_PROPERTY(int memberCount READ memberCount NOTIFY memberCountChanged)
    // The first members (at most 20).
    Q_PROPERTY(ChatInfoMembers *members READ members CONSTANT)
    // The user's own rights in the chat.
    Q_PROPERTY(bool canInviteUsers READ canInviteUsers NOTIFY rightsChanged)
    Q_PROPERTY(bool canRestrictMembers READ canRestrictMembers NOTIFY rightsChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY rightsChanged)
    Q_PROPERTY(bool canChangeInfo READ canChangeInfo NOTIFY rightsChanged)
    Q_PROPERTY(bool isMember READ isMember NOTIFY rightsChanged)
    // The switches.
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
    Q_PROPERTY(bool isArchived READ isArchived NOTIFY isArchivedChanged)
    // The archive switch shows once the chat is muted or archived.
    Q_PROPERTY(bool showsArchiveSwitch READ showsArchiveSwitch NOTIFY showsArchiveSwitchChanged)
    // Auto-delete time of new messages in seconds (0 = off), and as the page shows it.
    Q_PROPERTY(int autoDeleteTime READ autoDeleteTime NOTIFY autoDeleteTimeChanged)
    Q_PROPERTY(QString autoDeleteText READ autoDeleteText NOTIFY autoDeleteTimeChanged)
    // A leave, clear or delete is under way.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    enum class LoadState { Idle, Loading, Loaded, Failed };
    Q_ENUM(LoadState)
    // The user's own rights in the chat.
    struct Rights {
        bool canInviteUsers = false;
        bool canRestrictMembers = false;
        bool isAdmin = false;
        bool canChangeInfo = false;
        bool isMember = false;
        bool operator==(const Rights &) const = default;
    };

    // How long one request may take before it counts as failed.
    static constexpr std::chrono::milliseconds kRequestLimit{15000};
    // Members listed and looked up, and lookups running at once.
    static constexpr int kMembersAsked = 30;
    static constexpr int kMembersShown = 20;
    static constexpr int kLookupsAtOnce = 4;

    explicit ChatInfoViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    ChatInfoViewModel(TdClient *client, qint64 chatId, QString title, QObject *parent = nullptr);
    ~ChatInfoViewModel() override;

    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    LoadState loadState() const { return m_loadState; }
    qint64 photoFileId() const { return m_photo ? m_photo->id : 0; }
    bool isGroupOrChannel() const { return m_isGroupOrChannel; }
    bool isChannel() const { return m_isChannel; }
    bool isSecret() const { return m_isSecret; }
    bool isBot() const { return m_isBot; }
    bool isSavedMessages() const { return m_isSavedMessages; }
    QString groupId() const { return m_groupId; }
    QString username() const { return m_username; }
    bool isPublic() const { return !m_username.isEmpty(); }
    int memberCount() const { return m_memberCount; }
    ChatInfoMembers *members() const { return m_members; }
    bool canInviteUsers() const { return m_rights.canInviteUsers; }
    bool canRestrictMembers() const { return m_rights.canRestrictMembers; }
    bool isAdmin() const { return m_rights.isAdmin; }
    bool canChangeInfo() const { return m_rights.canChangeInfo; }
    bool isMember() const { return m_rights.isMember; }
    const Rights &rights() const { return m_rights; }
    bool isPinned() const { return m_isPinned; }
    bool isMuted() const { return m_isMuted; }
    bool isArchived() const { return m_isArchived; }
    bool showsArchiveSwitch() const { return m_isMuted || m_isArchived; }
    int autoDeleteTime() const { return m_autoDeleteTime; }
    QString autoDeleteText() const;
    bool busy() const { return m_busy; }

    // Reads the chat unless it is read or being read; after a failure it tries again.
    Q_INVOKABLE void load();

    // The switches: shown at once, set back with a toast when TDLib refuses (the archive
    // switch without one).
    Q_INVOKABLE void setPinned(bool pinned);
    Q_INVOKABLE void setMuted(bool muted);
    Q_INVOKABLE void setArchived(bool archived);
    // Only with the right to change the chat; the same value is sent again.
    Q_INVOKABLE void setAutoDeleteTime(int seconds);

    // The destructive actions, each asking what its flow asks first. closeRequested or
    // rootRequested follows a success; a failure shows its toast and the page stays.
    Q_INVOKABLE void leaveChat();
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void deleteSecretChat();

    // The member grid: columns for a width, and how many member tiles fit beside the
    // action tiles the user's rights add (three rows at most).
    static int gridColumns(qreal width);
    Q_INVOKABLE int columnsFor(qreal width) const { return gridColumns(width); }
    Q_INVOKABLE int memberTileCount(int columns) const { return tileCountFor(columns, m_rights); }

    // The toast of a refused pin, from TDLib's reason.
    static QString pinErrorNotice(const QString &reason);
    // The toast of a failed leave or clear.
    static QString actionErrorNotice(const QString &reason);

    // The own rights for a member status (TDLib's "ChatMemberStatus"; empty for none) and the
    // members' default right to invite.
    static Rights rightsFor(const QJsonObject &status, bool defaultCanInvite);
    static int tileCountFor(int columns, const Rights &rights);

signals:
    void chatIdChanged();
    void pageChanged();
    void loadStateChanged();
    void factsChanged();
    void memberCountChanged();
    void rightsChanged();
    void isPinnedChanged();
    void isMutedChanged();
    void isArchivedChanged();
    void showsArchiveSwitchChanged();
    void autoDeleteTimeChanged();
    void busyChanged();
    // The page closes (left or cleared).
    void closeRequested();
    // Back to the first page of the navigation stack (the secret chat is gone).
    void rootRequested();

private:
    struct Reply {
        std::optional<QJsonObject> value;
        // TDLib's message, or the failure's text.
        QString message;
        explicit operator bool() const { return value.has_value(); }
    };

    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<Reply> ask(QJsonObject request);
    // A switch's request: the chat's own value of the switch waits while it is in flight.
    // Nothing once the model is gone.
    QCoro::Task<std::optional<Reply>> askSwitch(QJsonObject request, int ChatInfoViewModel::*pending);
    QCoro::Task<> loadAsync(quint64 generation);
    QCoro::Task<> loadMembers(quint64 generation);
    struct Lookups;
    QCoro::Task<> lookUpMembers(quint64 generation, std::shared_ptr<Lookups> lookups);
    void connectSources();
    void readState();
    void readPositions();
    void readGroup();
    void publishMembers();
    void refreshMemberCount();
    void setLoadState(LoadState state);
    void setBusy(bool busy);
    void setPinnedValue(bool pinned);
    // Mute and archive decide whether the archive switch shows.
    void setArchiveFactor(bool &field, bool value, void (ChatInfoViewModel::*changed)());
    void setMutedValue(bool muted);
    void setArchivedValue(bool archived);
    void setAutoDeleteValue(int seconds);
    void toast(const QString &keyOrText);
    QCoro::Task<> pinAsync(bool pinned);
    QCoro::Task<> muteAsync(bool muted);
    QCoro::Task<> archiveAsync(bool archived);
    QCoro::Task<> autoDeleteAsync(int seconds, int previous);
    QCoro::Task<> leaveAsync();
    QCoro::Task<> clearAsync();
    QCoro::Task<> deleteAsync();

    QPointer<TdClient> m_client;
    qint64 m_chatId = 0;
    QString m_title;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    std::unique_ptr<ChatStateModel> m_state;
    // Bumped by every load: answers of an older one are dropped.
    quint64 m_generation = 0;
    LoadState m_loadState = LoadState::Idle;

    std::optional<TdFileRef> m_photo;
    bool m_isGroupOrChannel = false;
    bool m_isChannel = false;
    bool m_isSecret = false;
    bool m_isBot = false;
    bool m_isSavedMessages = false;
    QString m_groupId;
    QString m_username;
    int m_memberCount = 0;
    // The counts of the member list's answer, of the chat's state and of the group's record,
    // in that preference.
    std::optional<int> m_listedCount;
    int m_groupCount = 0;
    bool m_connected = false;
    // Left here: not a member, whatever an older record says.
    bool m_left = false;
    Rights m_rights;
    bool m_isPinned = false;
    bool m_isMuted = false;
    bool m_isArchived = false;
    int m_autoDeleteTime = 0;
    // Switch requests in flight: the chat's own values wait until they are answered.
    int m_pinPending = 0;
    int m_mutePending = 0;
    int m_archivePending = 0;
    int m_autoDeletePending = 0;
    bool m_busy = false;

    ChatInfoMembers *m_members;
    // The listed user ids (at most kMembersShown) and those whose users are known.
    QList<qint64> m_memberIds;
};
