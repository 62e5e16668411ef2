/*
 * Holds the rows of a flat list for QML views and keeps user ids unique in it. Rows come in
 * through append, which leaves out ids already present, and go out through remove or clear. Each
 * of these wraps its change in the matching begin and end calls, which attached views need to stay
 * in step, and emits countChanged only when rows really changed.
 */
#include "blocked_users_model.h"

BlockedUsersModel::BlockedUsersModel(QObject *parent) : QAbstractListModel(parent) {}

// A valid parent is one of the rows, and rows of a flat list have no children.
int BlockedUsersModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant BlockedUsersModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BlockedUser &u = m_rows.at(index.row());
    switch (role) {
    case UserIdRole:
        // Sent as text because a JavaScript number holds integers exactly only up to 2^53.
        return QString::number(u.userId);
    case Qt::DisplayRole:
    case NameRole:
        return u.name;
    case UsernameRole:
        return u.username;
    case PhotoFileIdRole:
        return u.photoFileId;
    case MiniThumbnailRole:
        return u.miniThumbnail;
    default:
        return {};
    }
}

QHash<int, QByteArray> BlockedUsersModel::roleNames() const
{
    return {{UserIdRole, "userId"},
            {NameRole, "name"},
            {UsernameRole, "username"},
            {PhotoFileIdRole, "photoFileId"},
            {MiniThumbnailRole, "miniThumbnail"}};
}

bool BlockedUsersModel::contains(qint64 userId) const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const BlockedUser &u) { return u.userId == userId; });
}

void BlockedUsersModel::append(const QList<BlockedUser> &users)
{
    QList<BlockedUser> fresh;
    for (const BlockedUser &u : users) {
        // The batch is checked against itself too: with 5 listed, appending 5, 7, 7 adds one row,
        // for 7.
        const bool seen = contains(u.userId)
            || std::any_of(fresh.cbegin(), fresh.cend(), [&](const BlockedUser &f) { return f.userId == u.userId; });
        if (!seen)
            fresh << u;
    }
    if (fresh.isEmpty())
        return;
    // The last index is inclusive: 3 rows and 2 fresh ones announce rows 3 to 4. An empty batch
    // would put the last index before the first, hence the return above.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + fresh.size() - 1));
    m_rows << fresh;
    endInsertRows();
    emit countChanged();
}

bool BlockedUsersModel::remove(qint64 userId)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).userId == userId) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
            emit countChanged();
            return true;
        }
    }
    return false;
}

void BlockedUsersModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    emit countChanged();
}
