#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

// A list model of rows keyed by a stable id. Each role is one field of the row; a new
// list is applied with the smallest signals that say what changed: removals, moves,
// inserts, and dataChanged with only the roles whose values differ. Keys are unique: a
// later row with a key already given is dropped.
template <typename Row, typename Key> class KeyedListModel : public QAbstractListModel {
public:
    struct Field {
        int role;
        QByteArray name;
        QVariant (*value)(const Row &row);
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        for (const Field &field : fields()) {
            if (field.role == role)
                return field.value(m_rows.at(index.row()));
        }
        return {};
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (const Field &field : fields())
            names.insert(field.role, field.name);
        return names;
    }

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QList<Row> &rows() const { return m_rows; }
    const Row &at(int row) const { return m_rows.at(row); }
    // The row of a key, or -1.
    int indexOf(const Key &key) const { return m_index.value(key, -1); }

    // Applies a new list of the same source.
    void setRows(QList<Row> next)
    {
        next = unique(std::move(next));
        QHash<Key, int> wanted;
        for (qsizetype i = 0; i < next.size(); ++i)
            wanted.insert(keyOf(next.at(i)), int(i));
        // Removals, as contiguous ranges from the end.
        for (int i = int(m_rows.size()) - 1; i >= 0;) {
            if (wanted.contains(keyOf(m_rows.at(i)))) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !wanted.contains(keyOf(m_rows.at(first - 1))))
                --first;
            beginRemoveRows({}, first, i);
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }
        rebuildIndex();
        // Every kept row now sits at or after its new place: move it up, or insert.
        for (int i = 0; i < int(next.size()); ++i) {
            const Key key = keyOf(next.at(i));
            const int at = m_index.value(key, -1);
            if (at < 0) {
                beginInsertRows({}, i, i);
                m_rows.insert(i, next.at(i));
                endInsertRows();
                rebuildIndex();
                continue;
            }
            if (at != i) {
                beginMoveRows({}, at, at, {}, i);
                m_rows.move(at, i);
                endMoveRows();
                rebuildIndex();
            }
            replaceAt(i, next.at(i));
        }
    }

    // A new source: the view starts over.
    void resetRows(QList<Row> next)
    {
        beginResetModel();
        m_rows = unique(std::move(next));
        rebuildIndex();
        endResetModel();
    }

    // Changes the row of the key in place; false when no row has it.
    bool updateRow(const Row &row)
    {
        const int at = indexOf(keyOf(row));
        if (at < 0)
            return false;
        replaceAt(at, row);
        return true;
    }

protected:
    virtual const QList<Field> &fields() const = 0;
    virtual Key keyOf(const Row &row) const = 0;

private:
    QList<Row> unique(QList<Row> rows) const
    {
        QHash<Key, bool> seen;
        QList<Row> out;
        out.reserve(rows.size());
        for (Row &row : rows) {
            const Key key = keyOf(row);
            if (seen.contains(key))
                continue;
            seen.insert(key, true);
            out.append(std::move(row));
        }
        return out;
    }

    void replaceAt(int at, const Row &row)
    {
        QList<int> changed;
        for (const Field &field : fields()) {
            if (field.value(m_rows.at(at)) != field.value(row))
                changed.append(field.role);
        }
        m_rows[at] = row;
        if (!changed.isEmpty())
            emit dataChanged(index(at), index(at), changed);
    }

    void rebuildIndex()
    {
        m_index.clear();
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_index.insert(keyOf(m_rows.at(i)), int(i));
    }

    QList<Row> m_rows;
    QHash<Key, int> m_index;
};
