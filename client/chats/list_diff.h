#pragma once

#include <QHash>
#include <QList>
#include <algorithm>

// Brings `current` to `target` with the smallest set of row changes: keys missing from
// the target are removed, the longest run of keys already in target order stays put,
// every other kept key is moved once and new keys are inserted in runs. `ops` mirrors
// each step on its model: beginRemove(first, last)/endRemove(), beginMove(from, before)/
// endMove() (before is the row index of the list before the move, as beginMoveRows takes
// it), beginInsert(first, last)/endInsert(). `current` is updated between begin and end.
template <typename Key, typename Ops> void applyListDiff(QList<Key> &current, const QList<Key> &target, Ops &&ops)
{
    QHash<Key, int> wanted;
    wanted.reserve(target.size());
    for (int i = 0; i < target.size(); ++i)
        wanted.insert(target.at(i), i);

    // Removals, from the end, one contiguous range at a time.
    for (int i = int(current.size()) - 1; i >= 0;) {
        if (wanted.contains(current.at(i))) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !wanted.contains(current.at(first - 1)))
            --first;
        ops.beginRemove(first, i);
        current.remove(first, i - first + 1);
        ops.endRemove();
        i = first - 1;
    }

    QHash<Key, int> pos;
    pos.reserve(current.size());
    for (int i = 0; i < current.size(); ++i)
        pos.insert(current.at(i), i);

    // The kept keys that stay: a longest increasing run of their current rows, taken in
    // target order.
    QList<int> rows;
    QList<int> targetIndex;
    for (int i = 0; i < target.size(); ++i) {
        const auto it = pos.constFind(target.at(i));
        if (it != pos.cend()) {
            rows.append(*it);
            targetIndex.append(i);
        }
    }
    QList<bool> stable(target.size(), false);
    {
        QList<int> tails; // index into rows of the smallest tail of each run length
        QList<int> before(rows.size(), -1);
        for (int k = 0; k < rows.size(); ++k) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), rows.at(k),
                                             [&](int idx, int value) { return rows.at(idx) < value; });
            const int length = int(at - tails.begin());
            if (length > 0)
                before[k] = tails.at(length - 1);
            if (at == tails.end())
                tails.append(k);
            else
                *at = k;
        }
        for (int k = tails.isEmpty() ? -1 : tails.last(); k >= 0; k = before.at(k))
            stable[targetIndex.at(k)] = true;
    }

    // Every key that is not stable goes right after its predecessor in the target.
    for (int i = 0; i < target.size(); ++i) {
        if (stable.at(i))
            continue;
        const int after = i == 0 ? -1 : pos.value(target.at(i - 1));
        const auto it = pos.constFind(target.at(i));
        if (it == pos.cend()) {
            int last = i;
            while (last + 1 < target.size() && !pos.contains(target.at(last + 1)))
                ++last;
            const int at = after + 1;
            const int n = last - i + 1;
            ops.beginInsert(at, at + n - 1);
            current.insert(at, n, Key{});
            for (int k = 0; k < n; ++k)
                current[at + k] = target.at(i + k);
            ops.endInsert();
            for (int r = at; r < current.size(); ++r)
                pos[current.at(r)] = r;
            i = last;
            continue;
        }
        const int from = *it;
        if (from == after + 1)
            continue;
        const int before = after + 1;
        ops.beginMove(from, before);
        const int to = from < before ? before - 1 : before;
        current.move(from, to);
        ops.endMove();
        for (int r = std::min(from, to); r <= std::max(from, to); ++r)
            pos[current.at(r)] = r;
    }
}
