#include "chat_list_items_model.h"

#include "settings/app_lock_controller.h"

ChatListItemsModel::ChatListItemsModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &ChatListItemsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ChatListItemsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ChatListItemsModel::countChanged);
    // Opened with the decoy PIN the list shows no chats: the source is let go until it ends.
    m_hidden = AppLockController::shared().decoyActive();
    connect(&AppLockController::shared(), &AppLockController::changed, this, [this] {
        const bool hidden = AppLockController::shared().decoyActive();
        if (hidden == m_hidden)
            return;
        m_hidden = hidden;
        attach(m_hidden ? nullptr : m_requested.data());
        emit hiddenChanged();
    });
}

void ChatListItemsModel::setSource(ChatRowsModel *source)
{
    if (m_requested == source)
        return;
    m_requested = source;
    attach(m_hidden ? nullptr : source);
    emit sourceChanged();
}

void ChatListItemsModel::attach(ChatRowsModel *source)
{
    if (m_source == source)
        return;
    beginResetModel();
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    m_archive = -1;
    if (m_source) {
        ChatRowsModel *s = m_source;
        m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                 [this](const QModelIndex &, int first, int last) {
                                     // Rows inserted at the archive row's place go below it.
                                     beginInsertRows({}, toItem(first), toItem(first) + last - first);
                                 });
        m_connections << connect(s, &QAbstractItemModel::rowsInserted, this,
                                 [this](const QModelIndex &, int first, int last) {
                                     if (m_archive > first)
                                         m_archive += last - first + 1;
                                     endInsertRows();
                                     place(m_wanted);
                                 });
        m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 [this](const QModelIndex &, int first, int last) {
                                     // Rows on both sides of the archive row: the archive row first moves below them.
                                     if (m_archive > first && m_archive <= last) {
                                         beginMoveRows({}, m_archive, m_archive, {}, last + 2);
                                         m_archive = last + 1;
                                         endMoveRows();
                                     }
                                     beginRemoveRows({}, toItem(first), toItem(last));
                                 });
        m_connections << connect(s, &QAbstractItemModel::rowsRemoved, this,
                                 [this](const QModelIndex &, int first, int last) {
                                     if (m_archive > last)
                                         m_archive -= last - first + 1;
                                     endRemoveRows();
                                     place(m_wanted);
                                 });
        m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this,
                                 [this](const QModelIndex &, int first, int last, const QModelIndex &, int dest) {
                                     if (m_archive > first && m_archive <= last) {
                                         beginMoveRows({}, m_archive, m_archive, {}, last + 2);
                                         m_archive = last + 1;
                                         endMoveRows();
                                     }
                                     const int destItem = (m_archive >= 0 && dest > m_archive) ? dest + 1 : dest;
                                     beginMoveRows({}, toItem(first), toItem(last), {}, destItem);
                                     const int n = last - first + 1;
                                     if (m_archive >= 0) {
                                         if (last < m_archive && dest > m_archive)
                                             m_archive -= n;
                                         else if (first >= m_archive && dest <= m_archive)
                                             m_archive += n;
                                     }
                                 });
        m_connections << connect(s, &QAbstractItemModel::rowsMoved, this, [this] {
            endMoveRows();
            place(m_wanted);
        });
        m_connections << connect(s, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                                     for (int r = from.row(); r <= to.row(); ++r)
                                         emit dataChanged(index(toItem(r)), index(toItem(r)), roles);
                                 });
        m_connections << connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        m_connections << connect(s, &QAbstractItemModel::modelReset, this, [this] {
            m_archive = m_wanted >= 0 ? std::min(m_wanted, sourceCount()) : -1;
            endResetModel();
        });
        m_archive = m_wanted >= 0 ? std::min(m_wanted, sourceCount()) : -1;
    }
    endResetModel();
}

void ChatListItemsModel::setArchiveIndex(int index)
{
    const int wanted = index < 0 ? -1 : index;
    if (m_wanted == wanted)
        return;
    m_wanted = wanted;
    place(wanted);
    emit archiveIndexChanged();
}

void ChatListItemsModel::place(int wanted)
{
    if (!m_source)
        return;
    const int target = wanted < 0 ? -1 : std::min(wanted, sourceCount());
    if (target == m_archive)
        return;
    if (target < 0) {
        beginRemoveRows({}, m_archive, m_archive);
        m_archive = -1;
        endRemoveRows();
    } else if (m_archive < 0) {
        beginInsertRows({}, target, target);
        m_archive = target;
        endInsertRows();
    } else {
        beginMoveRows({}, m_archive, m_archive, {}, target > m_archive ? target + 1 : target);
        m_archive = target;
        endMoveRows();
    }
}

int ChatListItemsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return sourceCount() + (m_archive >= 0 ? 1 : 0);
}

int ChatListItemsModel::sourceRow(int item) const
{
    if (item < 0 || item >= rowCount())
        return -1;
    if (m_archive < 0 || item < m_archive)
        return item;
    return item == m_archive ? -1 : item - 1;
}

QVariant ChatListItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source)
        return {};
    const int row = sourceRow(index.row());
    if (role == IsArchiveRole)
        return row < 0;
    if (row < 0)
        return {};
    return m_source->data(m_source->index(row), role);
}

QHash<int, QByteArray> ChatListItemsModel::roleNames() const
{
    QHash<int, QByteArray> names = m_requested ? m_requested->roleNames() : ChatRowsModel().roleNames();
    names.insert(IsArchiveRole, "isArchive");
    return names;
}
