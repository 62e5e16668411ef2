/*
 * Presents the folder tabs as a flat list and turns each new set of options into row signals
 * instead of a reset. setOptions compares old and new tabs by key, lets applyListDiff remove, move
 * and insert rows, then compares the tabs field by field. During the diff m_options changes only
 * between a begin call and its end call, as Qt's models require.
 */
#include "chat_filter_list_model.h"

#include "list_diff.h"

#include <limits>

ChatFilterListModel::ChatFilterListModel(QObject *parent) : QAbstractListModel(parent) {}

int ChatFilterListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_options.size());
}

QHash<int, QByteArray> ChatFilterListModel::roleNames() const
{
    return {{TitleRole, "title"},
            {FolderIdRole, "folderId"},
            {IsAllRole, "isAll"},
            {UnreadChatCountRole, "unreadChatCount"},
            {UnreadMessageCountRole, "unreadMessageCount"}};
}

QVariant ChatFilterListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatFilterOption &o = m_options.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return o.title;
    case FolderIdRole:
        return o.folderId.value_or(-1);
    case IsAllRole:
        return !o.folderId.has_value();
    case UnreadChatCountRole:
        return o.unreadChatCount;
    case UnreadMessageCountRole:
        return o.unreadMessageCount;
    default:
        return {};
    }
}

qint64 ChatFilterListModel::keyOf(const ChatFilterOption &option)
{
    // The All tab gets the lowest qint64, which no int folder id can equal, not even a negative
    // one.
    return option.folderId ? qint64(*option.folderId) : std::numeric_limits<qint64>::min();
}

void ChatFilterListModel::setOptions(const QList<ChatFilterOption> &options)
{
    const int before = count();
    // Tabs are keyed by folder id; a repeated id keeps its first tab.
    QList<ChatFilterOption> unique;
    QList<qint64> target;
    for (const ChatFilterOption &o : options) {
        if (target.contains(keyOf(o)))
            continue;
        target.append(keyOf(o));
        unique.append(o);
    }
    QList<qint64> current;
    for (const ChatFilterOption &o : std::as_const(m_options))
        current.append(keyOf(o));

    // Turns the steps of the diff into model calls. Each begin stores its rows in pending, because
    // the matching end gets no arguments. Ranges include their last row: 2 to 4 removes 4 - 2 + 1
    // = 3 tabs.
    struct Ops {
        ChatFilterListModel *m;
        const QList<ChatFilterOption> &incoming;
        void beginRemove(int first, int last)
        {
            m->beginRemoveRows({}, first, last);
            pending = {first, last};
        }
        void endRemove()
        {
            m->m_options.remove(pending.first, pending.second - pending.first + 1);
            m->endRemoveRows();
        }
        void beginMove(int from, int before)
        {
            m->beginMoveRows({}, from, from, {}, before);
            pending = {from, before};
        }
        void endMove()
        {
            // Qt names the row to move before, counted with the moved row still in place, while
            // QList::move wants the final index. In A B C D, moving row 0 before 3 goes to index 2
            // and gives B C A D; moving 3 before 1 needs no correction.
            m->m_options.move(pending.first, pending.first < pending.second ? pending.second - 1 : pending.second);
            m->endMoveRows();
        }
        void beginInsert(int first, int last)
        {
            m->beginInsertRows({}, first, last);
            pending = {first, last};
        }
        void endInsert() {}
        std::pair<int, int> pending{-1, -1};
    };
    // The tab list changes rarely and is short: mirror each step on m_options directly.
    Ops ops{this, unique};
    struct Mirror {
        Ops &ops;
        QList<qint64> &keys;
        void beginRemove(int f, int l) { ops.beginRemove(f, l); }
        void endRemove() { ops.endRemove(); }
        void beginMove(int f, int b) { ops.beginMove(f, b); }
        void endMove() { ops.endMove(); }
        void beginInsert(int f, int l) { ops.beginInsert(f, l); }
        void endInsert()
        {
            // The keys of the new rows are read from the list being diffed, so applyListDiff must
            // have put them there before it calls endInsert. Going upwards keeps each insert index
            // within m_options.
            for (int r = ops.pending.first; r <= ops.pending.second; ++r) {
                const qint64 key = keys.at(r);
                for (const ChatFilterOption &o : ops.incoming) {
                    if (keyOf(o) == key) {
                        ops.m->m_options.insert(r, o);
                        break;
                    }
                }
            }
            ops.m->endInsertRows();
        }
    };
    applyListDiff(current, target, Mirror{ops, current});

    for (int r = 0; r < m_options.size(); ++r) {
        // Both lists now hold the same keys in the same order, so one row index serves for both.
        // Tabs just inserted are copies and yield no roles.
        const ChatFilterOption &now = unique.at(r);
        ChatFilterOption &shown = m_options[r];
        QList<int> roles;
        if (shown.title != now.title)
            roles << TitleRole << Qt::DisplayRole;
        if (shown.unreadChatCount != now.unreadChatCount)
            roles << UnreadChatCountRole;
        if (shown.unreadMessageCount != now.unreadMessageCount)
            roles << UnreadMessageCountRole;
        if (roles.isEmpty())
            continue;
        shown = now;
        emit dataChanged(index(r), index(r), roles);
    }
    // Moves, or as many new tabs as removed ones, leave the count as it was.
    if (count() != before)
        emit countChanged();
}
