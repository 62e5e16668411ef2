/*
 * Serves a bubble's reactions as rows and turns a new list into row signals as narrow as it can.
 * setItems compares the new list with the stored one: the same reactions in the same order give
 * dataChanged for the roles that differ, and another list gives a removal of the old rows and then
 * an insertion of the new. Views read the values back through data, whose roles must stay in step
 * with roleNames.
 */
#include "bubble_reaction_list_model.h"

#include <algorithm>

BubbleReactionListModel::BubbleReactionListModel(QObject *parent) : QAbstractListModel(parent) {}

int BubbleReactionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant BubbleReactionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BubbleReactionItem &item = m_items.at(index.row());
    switch (role) {
    case EmojiRole:
        return item.emoji;
    case CustomEmojiIdRole:
        return item.customEmojiIdText();
    case CountRole:
        return item.count;
    case ChosenRole:
        return item.chosen;
    case ItemRole:
        return QVariant::fromValue(item);
    }
    return {};
}

QHash<int, QByteArray> BubbleReactionListModel::roleNames() const
{
    return {{EmojiRole, "emoji"},
            {CustomEmojiIdRole, "customEmojiId"},
            {CountRole, "count"},
            {ChosenRole, "chosen"},
            {ItemRole, "reaction"}};
}

void BubbleReactionListModel::setItems(const QList<BubbleReactionItem> &items)
{
    // Count and choice are left out, since a difference in them must not replace the rows.
    const auto sameReaction = [](const BubbleReactionItem &a, const BubbleReactionItem &b) {
        return a.emoji == b.emoji && a.customEmojiId == b.customEmojiId;
    };
    // The size test has to come first: std::equal reads as many elements of m_items as items
    // holds.
    if (items.size() != m_items.size() || !std::equal(items.cbegin(), items.cend(), m_items.cbegin(), sameReaction)) {
        if (!m_items.isEmpty()) {
            beginRemoveRows({}, 0, int(m_items.size()) - 1);
            m_items.clear();
            endRemoveRows();
        }
        if (!items.isEmpty()) {
            beginInsertRows({}, 0, int(items.size()) - 1);
            m_items = items;
            endInsertRows();
        }
        return;
    }
    for (int row = 0; row < items.size(); ++row) {
        QList<int> roles;
        if (items.at(row).count != m_items.at(row).count)
            roles << CountRole;
        if (items.at(row).chosen != m_items.at(row).chosen)
            roles << ChosenRole;
        // Stored before the signal, because a view reads the row again while dataChanged is being
        // delivered.
        m_items[row] = items.at(row);
        if (!roles.isEmpty())
            emit dataChanged(index(row), index(row), roles << ItemRole);
    }
}
