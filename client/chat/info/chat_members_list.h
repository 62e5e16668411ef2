#pragma once

#include "tdlib/chat_message.h"
#include "tdlib/td_file_ref.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <functional>
#include <optional>

// One row of the members list.
struct GroupMember {
    qint64 userId = 0;
    QString name;
    std::optional<TdFileRef> photo;
    MemberRole role = MemberRole::member;
    // The member's badge text; none when it has none.
    std::optional<QString> customTitle;
    QString statusText;
    bool online = false;
    bool operator==(const GroupMember &) const = default;
};

// The rows of the members list, keyed by user id. Rows arrive in pages; each page is sorted
// by role (owner, admins, members) and then by name ignoring case, and later pages follow
// earlier ones. A new source (another chat, another search) is a reset; everything else
// inserts, removes or changes rows.
class ChatMembersList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows come from a members view model")
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        NameRole,
        PhotoFileIdRole,
        // MemberRoleKind: owner, admin, member.
        RoleRole,
        CustomTitleRole,
        StatusTextRole,
        OnlineRole,
        // The user may remove this member.
        RemovableRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    const QList<GroupMember> &members() const { return m_members; }
    const GroupMember *find(qint64 userId) const;
    bool contains(qint64 userId) const { return m_rows.contains(userId); }

    // Role rank, then the lower-cased name by code units.
    static bool before(const GroupMember &a, const GroupMember &b);

    // A new source: all rows go.
    void clear();
    // Starts a page: the rows added from now on are sorted among themselves after the rows
    // of earlier pages.
    void startPage() { m_pageStart = int(m_members.size()); }
    // Adds a row in its sorted place within the current page; nothing for a listed user.
    void insert(const GroupMember &member);
    // Adds rows to the current page at once: sorted, in one insertion while the page is empty.
    void insertAll(QList<GroupMember> members);
    void remove(qint64 userId);

    // Whether the user may remove members at all, and the own user (never removable).
    void setRemoveRight(bool canRemove, qint64 selfUserId);
    bool isRemovable(const GroupMember &member) const;

    // What fetchMore asks for: the next page, when there is one.
    std::function<bool()> hasMore;
    std::function<void()> loadMore;

private:
    void reindex(int from);

    QList<GroupMember> m_members;
    QHash<qint64, int> m_rows;
    int m_pageStart = 0;
    bool m_canRemove = true;
    qint64 m_self = 0;
};
