/*
 * Holds the member tiles as a flat list model for QML. setMembers first tests whether the shown
 * ids occur in order within the new list; if so it inserts and refreshes single rows, and
 * otherwise it resets the model.
 */
#include "chat_info_members.h"

int ChatInfoMembers::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_members.size()); }

QVariant ChatInfoMembers::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatInfoMember &m = m_members.at(index.row());
    switch (role) {
    case UserIdRole:
        return m.userId;
    case NameRole:
    case Qt::DisplayRole:
        return m.name;
    case PhotoFileIdRole:
        return m.photo ? m.photo->id : qint64(0);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatInfoMembers::roleNames() const
{
    return {{UserIdRole, "userId"}, {NameRole, "name"}, {PhotoFileIdRole, "photoFileId"}};
}

void ChatInfoMembers::setMembers(const QList<ChatInfoMember> &members)
{
    // The shown members, in order, inside the new list: insert what is new, refresh the rest.
    qsizetype shown = 0;
    // With A, C shown and A, B, C given, shown reaches 2, the full count, so B can be inserted.
    // With C, A given it stops at 1 and the model is reset.
    for (qsizetype i = 0; i < members.size() && shown < m_members.size(); ++i) {
        if (members.at(i).userId == m_members.at(shown).userId) {
            ++shown;
        }
    }
    if (shown < m_members.size()) {
        beginResetModel();
        m_members = members;
        endResetModel();
        return;
    }
    // m_members grows as i advances: in the first example the shown C is not B at i = 1, so B goes
    // in before it, and C then matches at i = 2.
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i < m_members.size() && m_members.at(i).userId == members.at(i).userId) {
            if (!(m_members.at(i) == members.at(i))) {
                m_members[i] = members.at(i);
                emit dataChanged(index(int(i)), index(int(i)));
            }
            continue;
        }
        beginInsertRows({}, int(i), int(i));
        m_members.insert(i, members.at(i));
        endInsertRows();
    }
}
