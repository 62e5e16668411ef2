/*
 * Keeps the rows in one list beside a map from user id to row number, and keeps the two in step.
 * The current page runs from m_pageStart to the end of the list, and new rows are placed only in
 * that stretch, so earlier pages keep their order. The usual course is startPage, then insertAll
 * for the rows known at once, then insert for later ones. The map is updated before the model's
 * end call, so a view reacting to that call can already look users up.
 */
#include "chat_members_list.h"

#include "components/ui_components.h"

#include <QSet>
#include <algorithm>

namespace {

int rankOf(MemberRole role)
{
    switch (role) {
    case MemberRole::owner:
        return 0;
    case MemberRole::admin:
        return 1;
    case MemberRole::member:
        break;
    }
    return 2;
}

MemberRoleKind::Value kindOf(MemberRole role)
{
    switch (role) {
    case MemberRole::owner:
        return MemberRoleKind::Owner;
    case MemberRole::admin:
        return MemberRoleKind::Admin;
    case MemberRole::member:
        break;
    }
    return MemberRoleKind::Member;
}

} // namespace

int ChatMembersList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_members.size()); }

QVariant ChatMembersList::data(const QModelIndex &index, int role) const
{
    // Keeps at() below within the list: an index that is out of range, from another model or has a
    // parent gives an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GroupMember &m = m_members.at(index.row());
    switch (role) {
    case UserIdRole:
        return m.userId;
    case NameRole:
    case Qt::DisplayRole:
        return m.name;
    case PhotoFileIdRole:
        return m.photo ? m.photo->id : qint64(0);
    case RoleRole:
        return int(kindOf(m.role));
    case CustomTitleRole:
        return m.customTitle.value_or(QString());
    case StatusTextRole:
        return m.statusText;
    case OnlineRole:
        return m.online;
    case RemovableRole:
        return isRemovable(m);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMembersList::roleNames() const
{
    return {{UserIdRole, "userId"},           {NameRole, "name"},
            {PhotoFileIdRole, "photoFileId"}, {RoleRole, "memberRole"},
            {CustomTitleRole, "customTitle"}, {StatusTextRole, "statusText"},
            {OnlineRole, "online"},           {RemovableRole, "removable"}};
}

bool ChatMembersList::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && hasMore && hasMore();
}

void ChatMembersList::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent) && loadMore)
        loadMore();
}

// The pointer leads into m_members, so it holds only until the rows next change. It is null for a
// user who isn't listed.
const GroupMember *ChatMembersList::find(qint64 userId) const
{
    const auto it = m_rows.constFind(userId);
    return it == m_rows.cend() ? nullptr : &m_members.at(*it);
}

bool ChatMembersList::before(const GroupMember &a, const GroupMember &b)
{
    const int ra = rankOf(a.role);
    const int rb = rankOf(b.role);
    // The role outweighs the name: admin "Zoe" (rank 1) comes before member "adam" (rank 2).
    if (ra != rb)
        return ra < rb;
    return a.name.toLower() < b.name.toLower();
}

void ChatMembersList::clear()
{
    beginResetModel();
    m_members.clear();
    m_rows.clear();
    m_pageStart = 0;
    endResetModel();
}

void ChatMembersList::insert(const GroupMember &member)
{
    if (m_rows.contains(member.userId))
        return;
    // The search starts at the current page, not at the top: with m_pageStart 200 and 230 rows,
    // even an owner lands at row 200 or later. upper_bound puts a row after its equals.
    const auto from = m_members.cbegin() + std::min<qsizetype>(m_pageStart, m_members.size());
    const int row = int(std::upper_bound(from, m_members.cend(), member, before) - m_members.cbegin());
    beginInsertRows({}, row, row);
    m_members.insert(row, member);
    reindex(row);
    endInsertRows();
}

void ChatMembersList::insertAll(QList<GroupMember> members)
{
    if (m_pageStart < m_members.size()) {
        for (const GroupMember &m : std::as_const(members))
            insert(m);
        return;
    }
    members.removeIf([this](const GroupMember &m) { return m_rows.contains(m.userId); });
    std::stable_sort(members.begin(), members.end(), before);
    // One user twice in an answer: the first stays.
    QSet<qint64> seen;
    // This runs after the sort, so a user given as both member and admin keeps the admin row.
    members.removeIf([&seen](const GroupMember &m) {
        if (seen.contains(m.userId))
            return true;
        seen.insert(m.userId);
        return false;
    });
    if (members.isEmpty())
        return;
    const int first = int(m_members.size());
    beginInsertRows({}, first, first + int(members.size()) - 1);
    m_members << members;
    reindex(first);
    endInsertRows();
}

void ChatMembersList::remove(qint64 userId)
{
    const auto it = m_rows.constFind(userId);
    if (it == m_rows.cend())
        return;
    const int row = *it;
    beginRemoveRows({}, row, row);
    m_members.removeAt(row);
    m_rows.remove(userId);
    // A row lost from an earlier page moves the current page up: with m_pageStart 200, removing
    // row 5 makes it 199.
    if (row < m_pageStart)
        --m_pageStart;
    reindex(row);
    endRemoveRows();
}

void ChatMembersList::reindex(int from)
{
    for (int i = from; i < int(m_members.size()); ++i)
        m_rows.insert(m_members.at(i).userId, i);
}

bool ChatMembersList::isRemovable(const GroupMember &member) const
{
    return m_canRemove && member.role != MemberRole::owner && member.userId != m_self;
}

void ChatMembersList::setRemoveRight(bool canRemove, qint64 selfUserId)
{
    if (m_canRemove == canRemove && m_self == selfUserId)
        return;
    m_canRemove = canRemove;
    m_self = selfUserId;
    // Only the removable flag depends on these two values. An empty list has no first or last
    // index to name.
    if (!m_members.isEmpty())
        emit dataChanged(index(0), index(int(m_members.size()) - 1), {RemovableRole});
}
