#pragma once

#include "chat/info/group_permissions.h"
#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <chrono>
#include <optional>

class TdClient;
struct ChatAnswer;

// The management page of a group or channel: its name, description, photo and public
// username, a supergroup's join rules and a group's default posting permissions, read once
// when the page opens. What the user may change follows the own rights read then. Every
// change is sent at once; switches move before TDLib answers and go back with a toast when
// it refuses.
class GroupManagementViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chat; set before load().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // The title the opener knows, then the chat's own.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // The page whose window shows toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The first read is under way.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(qint64 photoFileId READ photoFileId NOTIFY photoChanged)
    // The public username without "@"; empty when none.
    Q_PROPERTY(QString username READ username NOTIFY usernameChanged)
    // A supergroup (group or channel): the username and the join rules apply.
    Q_PROPERTY(bool isSupergroup READ isSupergroup NOTIFY kindChanged)
    Q_PROPERTY(bool isChannel READ isChannel NOTIFY kindChanged)
    Q_PROPERTY(bool joinToSendMessages READ joinToSendMessages NOTIFY joinRulesChanged)
    Q_PROPERTY(bool joinByRequest READ joinByRequest NOTIFY joinRulesChanged)
    // The own rights.
    Q_PROPERTY(bool canChangeInfo READ canChangeInfo NOTIFY rightsChanged)
    Q_PROPERTY(bool canRestrictMembers READ canRestrictMembers NOTIFY rightsChanged)
    Q_PROPERTY(bool canPromoteMembers READ canPromoteMembers NOTIFY rightsChanged)
    // Only the owner sets the public username.
    Q_PROPERTY(bool canSetUsername READ canSetUsername NOTIFY rightsChanged)
    Q_PROPERTY(GroupPermissions *permissions READ permissions CONSTANT)
    // The last availability check of a username being typed.
    Q_PROPERTY(UsernameState usernameState READ usernameState NOTIFY usernameStateChanged)
    // Its text for the page (empty while nothing is checked).
    Q_PROPERTY(QString usernameStateText READ usernameStateText NOTIFY usernameStateChanged)
public:
    enum class UsernameState { Unchecked, Checking, Available, Invalid, Taken, TooMany, Unavailable };
    Q_ENUM(UsernameState)

    // TDLib's limits: a title of 1 to 128 characters, a description of at most 255, a
    // username of at most 32.
    static constexpr int kTitleLimit = 128;
    static constexpr int kDescriptionLimit = 255;
    static constexpr int kUsernameLimit = 32;
    static constexpr std::chrono::milliseconds kRequestLimit{15000};

    explicit GroupManagementViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    GroupManagementViewModel(TdClient *client, qint64 chatId, QString title, QObject *parent = nullptr);
    ~GroupManagementViewModel() override;

    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    bool loading() const { return m_loading; }
    QString description() const { return m_description; }
    qint64 photoFileId() const { return m_photoFileId; }
    QString username() const { return m_username; }
    bool isSupergroup() const { return m_supergroupId.has_value(); }
    bool isChannel() const { return m_isChannel; }
    bool joinToSendMessages() const { return m_joinToSend; }
    bool joinByRequest() const { return m_joinByRequest; }
    bool canChangeInfo() const { return m_canChangeInfo; }
    bool canRestrictMembers() const { return m_canRestrictMembers; }
    bool canPromoteMembers() const { return m_canPromoteMembers; }
    bool canSetUsername() const { return m_isOwner && isSupergroup(); }
    GroupPermissions *permissions() const { return m_permissions; }
    UsernameState usernameState() const { return m_usernameState; }
    QString usernameStateText() const;

    // Reads the chat, the own rights and a supergroup's record; once.
    Q_INVOKABLE void load();

    // Whether the page may open the editor of the name (else a toast says why).
    Q_INVOKABLE bool beginEditTitle();
    // The editors' results. Trimmed; nothing is sent when unchanged, and a text beyond the
    // limit (or an empty name) is refused with a toast before anything is sent.
    Q_INVOKABLE void saveTitle(const QString &text);
    Q_INVOKABLE void saveDescription(const QString &text);
    // An empty username removes the public one. A leading "@" is dropped.
    Q_INVOKABLE void saveUsername(const QString &text);
    // Asks whether a username being typed is free; the answer of an older check is dropped.
    Q_INVOKABLE void checkUsername(const QString &text);
    // A local picture file as the new photo.
    Q_INVOKABLE void setPhoto(const QString &pathOrUrl);

    Q_INVOKABLE void setJoinToSendMessages(bool value);
    Q_INVOKABLE void setJoinByRequest(bool value);
    Q_INVOKABLE void setPermission(const QString &key, bool value);

    // The own rights for a member status (TDLib's "ChatMemberStatus").
    struct Rights {
        bool isOwner = false;
        bool canChangeInfo = false;
        bool canRestrictMembers = false;
        bool canPromoteMembers = false;
        bool operator==(const Rights &) const = default;
    };
    static Rights rightsFor(const QJsonObject &status);
    // A username as typed: trimmed, without a leading "@".
    static QString cleanUsername(const QString &text);

signals:
    void chatIdChanged();
    void titleChanged();
    void pageChanged();
    void loadingChanged();
    void descriptionChanged();
    void photoChanged();
    void usernameChanged();
    void kindChanged();
    void joinRulesChanged();
    void rightsChanged();
    void usernameStateChanged();

private:
    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<ChatAnswer> ask(QJsonObject request);
    QCoro::Task<> loadAsync();
    QCoro::Task<> loadRights();
    // With the right and within the limit; otherwise a toast says which is missing.
    bool mayWrite(bool right, qsizetype length, int limit);
    QCoro::Task<> saveInfoAsync(QString type, QString key, QString text, QString GroupManagementViewModel::*field,
                                void (GroupManagementViewModel::*changed)());
    QCoro::Task<> saveUsernameAsync(QString username);
    QCoro::Task<> checkUsernameAsync(QString username, quint64 generation);
    QCoro::Task<> setPhotoAsync(QString path);
    QCoro::Task<> joinRuleAsync(QJsonObject request, bool GroupManagementViewModel::*field, bool value);
    QCoro::Task<> writePermissions();
    void setLoading(bool loading);
    void setUsernameState(UsernameState state);
    void setRights(const Rights &rights);

    QPointer<TdClient> m_client;
    qint64 m_chatId = 0;
    QString m_title;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    bool m_started = false;
    bool m_loading = true;
    QString m_description;
    qint64 m_photoFileId = 0;
    QString m_username;
    std::optional<qint64> m_supergroupId;
    std::optional<qint64> m_basicGroupId;
    bool m_isChannel = false;
    bool m_joinToSend = false;
    bool m_joinByRequest = false;
    bool m_isOwner = false;
    bool m_canChangeInfo = false;
    bool m_canRestrictMembers = false;
    bool m_canPromoteMembers = false;
    GroupPermissions *m_permissions;
    // The permissions TDLib last accepted, and whether a write is in flight: writes go one
    // at a time, each with the set as shown when it leaves.
    QJsonObject m_confirmedPermissions;
    bool m_permissionsInFlight = false;
    UsernameState m_usernameState = UsernameState::Unchecked;
    quint64 m_usernameCheck = 0;
};
