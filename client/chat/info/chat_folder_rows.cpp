/*
 * Holds the folders of the membership page as a flat list model for QML. setRows replaces the
 * list, while a single row is changed by handing a whole ChatFolderRow to update(), which matches
 * it by folder id and signals that row alone.
 */
#include "chat_folder_rows.h"

int ChatFolderRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ChatFolderRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatFolderRow &row = m_rows.at(index.row());
    switch (role) {
    case FolderIdRole:
        return row.folderId;
    case TitleRole:
    case Qt::DisplayRole:
        return row.title;
    case IncludedRole:
        return row.included;
    case ByRulesRole:
        return row.includedByRules;
    case EditableRole:
        return row.editable;
    case BusyRole:
        return row.busy;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatFolderRows::roleNames() const
{
    return {{FolderIdRole, "folderId"}, {TitleRole, "title"},       {IncludedRole, "included"},
            {ByRulesRole, "byRules"},   {EditableRole, "editable"}, {BusyRole, "busy"}};
}

// The pointer leads into m_rows, so it must not be kept across setRows or update; an unknown id
// gives null.
const ChatFolderRow *ChatFolderRows::find(int folderId) const
{
    for (const ChatFolderRow &row : m_rows)
        if (row.folderId == folderId)
            return &row;
    return nullptr;
}

void ChatFolderRows::setRows(const QList<ChatFolderRow> &rows)
{
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// A folder id that is not in the list is ignored, so a late update for a folder that has left the
// list adds nothing. The signal names no roles, which makes views read them all again.
void ChatFolderRows::update(const ChatFolderRow &row)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).folderId != row.folderId)
            continue;
        if (m_rows.at(i) == row)
            return;
        m_rows[i] = row;
        emit dataChanged(index(i), index(i));
        return;
    }
}
