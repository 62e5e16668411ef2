#pragma once

#include "chat_members_list.h"
#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class TdClient;
struct TdUser;

// The members of a basic group, supergroup or channel with their roles, badges and presence,
// a search, and removal after a question. A basic group lists all its members at once; a
// supergroup or channel is read in pages of its most recent members as the list scrolls, so
// that even a very large channel is never read whole. Users are looked up a few at a time,
// each under the account's time limit, and rows show as they arrive. "Remove" bans the
// member, which keeps them out until an admin lifts the ban, and the question says so.
// The user's own right to remove follows the group's updates while the page is open.
class ChatMembersViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chat; set before load().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // The page whose window shows toasts and dialogs.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(ChatMembersList *members READ members CONSTANT)
    // The first read is under way.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Members as TDLib counts them, and the page's title with it.
    Q_PROPERTY(int memberCount READ memberCount NOTIFY memberCountChanged)
    Q_PROPERTY(QString title READ title NOTIFY memberCountChanged)
    // The search text: names in a basic group, TDLib's member search in a supergroup.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The user may remove members (as far as the group's record tells).
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY canRemoveChanged)
public:
    // Members a page asks for; users looked up at once; the pause before a search is sent.
    static constexpr int kPageSize = 200;
    static constexpr int kLookupsAtOnce = 4;
    static constexpr std::chrono::milliseconds kSearchDelay{300};

    explicit ChatMembersViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    ChatMembersViewModel(TdClient *client, qint64 chatId, QObject *parent = nullptr);
    ~ChatMembersViewModel() override;

    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    ChatMembersList *members() const { return m_list; }
    bool loading() const { return m_loading; }
    int memberCount() const { return m_memberCount; }
    QString title() const;
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool canRemove() const { return m_canRemove; }
    // A next page is there to read.
    bool hasMore() const;

    // Reads the chat's members once.
    Q_INVOKABLE void load();
    // The next page of a supergroup's members, when there is one and none is being read.
    Q_INVOKABLE void loadMore();
    // Asks, then bans the member; nothing for the owner, the user or without the right.
    Q_INVOKABLE void removeMember(qint64 userId);

    // The badge text of a TDLib "chatMember" and its status: the first of the status's and
    // the member's custom title, the member's tag, the status's and the member's title that
    // is there as a text, trimmed; none when absent or blank.
    static std::optional<QString> memberTitle(const QJsonObject &member, const QJsonObject &status);
    static MemberRole roleOf(const QJsonObject &status);
    // The question's text: who is removed, and that the ban keeps them out.
    static QString removeQuestion(const QString &name);

signals:
    void chatIdChanged();
    void pageChanged();
    void loadingChanged();
    void memberCountChanged();
    void queryChanged();
    void canRemoveChanged();

private:
    // A member waiting for its user.
    struct Entry {
        qint64 userId = 0;
        MemberRole role = MemberRole::member;
        std::optional<QString> title;
    };
    struct Lookups;

    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<> loadAsync(quint64 generation);
    QCoro::Task<> pageAsync(quint64 generation);
    QCoro::Task<> searchLater(quint64 generation);
    QCoro::Task<> removeAsync(GroupMember member);
    QCoro::Task<> lookUp(quint64 generation, std::shared_ptr<Lookups> lookups);
    // Turns TDLib's members into rows: known users at once, the others as they arrive.
    void resolve(quint64 generation, const QList<QJsonObject> &members);
    void resolved(quint64 generation);
    GroupMember rowOf(const Entry &entry, const TdUser &user) const;
    void add(const GroupMember &member);
    bool matches(const GroupMember &member) const;
    void showBasicRows();
    void readRights();
    void setLoading(bool loading);
    void setMemberCount(int count);

    QPointer<TdClient> m_client;
    qint64 m_chatId = 0;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    ChatMembersList *m_list;
    bool m_started = false;
    bool m_loading = false;
    int m_memberCount = 0;
    QString m_query;
    bool m_canRemove = true;
    qint64 m_self = 0;
    // Bumped by every new source (a search): answers for an older one are dropped.
    quint64 m_generation = 0;

    std::optional<qint64> m_basicGroupId;
    std::optional<qint64> m_supergroupId;
    // A basic group's members, all of them, for the name search.
    QList<GroupMember> m_basicRows;
    // A supergroup's paging: members read so far, TDLib's count, a page or lookups under way.
    int m_offset = 0;
    int m_total = 0;
    bool m_exhausted = false;
    bool m_busy = false;
    // Banned here: never listed again, whatever a later page says.
    QSet<qint64> m_removed;
};
