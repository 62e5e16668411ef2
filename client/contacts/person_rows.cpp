/*
 * Holds an ordered list of rows and turns each newly published list into model signals, so that
 * views keep their scroll position and delegates. m_rows has the order and m_rowOf maps each id to
 * its index; whatever shifts rows must call reindex() for the affected span. publish() drops
 * duplicates, removes what is gone, then walks the wanted list from the top, and place() moves a
 * single row. Both leave content changes to update().
 */
#include "person_rows.h"

#include <QSet>
#include <algorithm>

// The list is flat: a valid parent is itself a row, and rows have no children.
int PersonRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant PersonRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PersonRow &r = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return QVariant::fromValue(r.id);
    case NameRole:
    case Qt::DisplayRole:
        return r.name;
    case SubtitleRole:
        return r.subtitle;
    case PhotoFileIdRole:
        return QVariant::fromValue(r.photoFileId);
    case OnlineRole:
        return r.online;
    default:
        return {};
    }
}

QHash<int, QByteArray> PersonRows::roleNames() const
{
    return {{IdRole, "rowId"},
            {NameRole, "name"},
            {SubtitleRole, "subtitle"},
            {PhotoFileIdRole, "photoFileId"},
            {OnlineRole, "online"}};
}

QList<qint64> PersonRows::ids() const
{
    QList<qint64> out;
    out.reserve(m_rows.size());
    for (const PersonRow &r : m_rows)
        out << r.id;
    return out;
}

// Both ends are included. An empty list passes 0 and -1, which does nothing. Ids that left the
// list are not erased here; the caller removes them.
void PersonRows::reindex(int from, int to)
{
    for (int i = from; i <= to; ++i)
        m_rowOf[m_rows.at(i).id] = i;
}

void PersonRows::update(int i, const PersonRow &want)
{
    PersonRow &have = m_rows[i];
    if (have == want)
        return;
    // The roles are collected before the row is overwritten, since the old values are needed for
    // the comparison. The id has no entry because callers pass a row with the same id.
    QList<int> roles;
    if (have.name != want.name)
        roles << NameRole << Qt::DisplayRole;
    if (have.subtitle != want.subtitle)
        roles << SubtitleRole;
    if (have.photoFileId != want.photoFileId)
        roles << PhotoFileIdRole;
    if (have.online != want.online)
        roles << OnlineRole;
    have = want;
    const QModelIndex index = this->index(i);
    emit dataChanged(index, index, roles);
}

// With rows A B C D, place(1, 3, ...) gives A C D B: Qt is told destination 4, while QList::move
// takes the final index 3. Only indexes 1 to 3 changed, so only those are reindexed.
void PersonRows::place(int from, int to, const PersonRow &row)
{
    Q_ASSERT(from >= 0 && from < count() && to >= 0 && to < count() && m_rows.at(from).id == row.id);
    if (from != to) {
        // Qt counts a downward move's destination before the row leaves.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        m_rows.move(from, to);
        endMoveRows();
        reindex(std::min(from, to), std::max(from, to));
    }
    update(to, row);
}

void PersonRows::publish(QList<PersonRow> rows)
{
    // Duplicates keep their first place.
    QSet<qint64> seen;
    // Once the duplicates are out, this set holds exactly the wanted ids, and the removal pass
    // below uses it to tell which shown rows are gone.
    seen.reserve(rows.size());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&seen](const PersonRow &r) {
                                  if (seen.contains(r.id))
                                      return true;
                                  seen.insert(r.id);
                                  return false;
                              }),
               rows.end());
    const int before = count();
    // Filling an empty list is one insert of the whole range instead of one per row. The index is
    // built before endInsertRows(), so a slot on rowsInserted can already use rowOf().
    if (m_rows.isEmpty()) {
        if (rows.isEmpty())
            return;
        beginInsertRows({}, 0, int(rows.size()) - 1);
        m_rows = std::move(rows);
        reindex(0, count() - 1);
        endInsertRows();
        emit countChanged();
        return;
    }

    // Rows that are gone, from the end so that the rows above keep their places.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (seen.contains(m_rows.at(i).id))
            continue;
        // Neighbouring gone rows leave in one step. With 1 2 3 4 shown and 1 4 wanted, i stops at
        // index 2, first walks back to 1, and rows 1 to 2 go together.
        int first = i;
        while (first > 0 && !seen.contains(m_rows.at(first - 1).id))
            --first;
        beginRemoveRows({}, first, i);
        for (int j = first; j <= i; ++j)
            m_rowOf.remove(m_rows.at(j).id);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    // The removals shifted the remaining rows, and the pass below trusts m_rowOf for their
    // positions.
    reindex(0, count() - 1);

    // Then each place in turn: the row that belongs there stays, moves up or is new.
    for (int i = 0; i < rows.size(); ++i) {
        const PersonRow &want = rows.at(i);
        const auto at = m_rowOf.constFind(want.id);
        if (at == m_rowOf.cend()) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, want);
            endInsertRows();
            reindex(i, count() - 1);
            continue;
        }
        // Places before i are final and ids are unique, so from is never below i and a move always
        // goes upward, which needs no adjusted destination. For A C shown and C A D wanted, C
        // moves from 1 to 0, A then stays at 1, and D is inserted at 2.
        const int from = *at;
        if (from != i) {
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            endMoveRows();
            reindex(i, from);
        }
        update(i, want);
    }
    if (count() != before)
        emit countChanged();
}
