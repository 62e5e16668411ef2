/*
 * Drives a small keyed list model through whole-list replacement, single-row update and full
 * reset, and checks which change signals a view would get. Lists are written as short strings:
 * items() turns one into rows and shown() reads the model back into the same notation, so before,
 * after and expected compare as text. Signal spies are attached after the first fill, so only the
 * change under test is counted.
 */
#include "components/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct Item {
    QString id;
    QString text;
    int count = 0;
};

class ItemModel : public KeyedListModel<Item, QString> {
public:
    enum { IdRole = Qt::UserRole + 1, TextRole, CountRole };

protected:
    const QList<Field> &fields() const override
    {
        // Returned by reference, so the table has to outlive the call; being static, it is built
        // once and shared by the instances.
        static const QList<Field> table{
            {IdRole, "itemId", [](const Item &i) { return QVariant(i.id); }},
            {TextRole, "text", [](const Item &i) { return QVariant(i.text); }},
            {CountRole, "count", [](const Item &i) { return QVariant(i.count); }},
        };
        return table;
    }
    QString keyOf(const Item &item) const override { return item.id; }
};

// "a b c" → rows a, b, c whose text is their id; "b=x" gives b the text x.
QList<Item> items(const QString &layout)
{
    QList<Item> out;
    for (const QString &word : layout.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(u'=');
        // A word without '=' has one part, so value() falls back to the id: "b" gives the text b,
        // "b=x" gives x. The count stays 0, so lists built here never differ in CountRole.
        out.append({parts[0], parts.value(1, parts[0]), 0});
    }
    return out;
}

QString shown(const ItemModel &model)
{
    QStringList words;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        const QString id = at.data(ItemModel::IdRole).toString();
        const QString text = at.data(ItemModel::TextRole).toString();
        words << (id == text ? id : id + u'=' + text);
    }
    return words.join(u' ');
}

} // namespace

// A new list of the same source reaches the view as removals, moves, inserts and changes
// of single roles: never a reset, and every kept row's index follows it.
TEST(KeyedListModel, AppliesANewListWithTheSmallestChanges)
{
    struct Case {
        const char *before;
        const char *after;
        const char *expected;
        // Signals, not rows: "a b c d e" to "b e" drops a and the run c d, which makes 2 removals,
        // while three new neighbours count as 3 inserts. For "e b=x d a", c goes, e comes in, and
        // b and d each pass a, giving 2 moves. When a key repeats, the first one wins, so a=dup
        // neither changes a nor adds a row.
        int removed, moved, inserted, changed;
    };
    const Case cases[] = {
        {"", "a b c", "a b c", 0, 0, 3, 0},
        {"a b c", "x a b y c z", "x a b y c z", 0, 0, 3, 0},
        {"a b c d e", "b e", "b e", 2, 0, 0, 0},
        {"a b c d", "d c b a", "d c b a", 0, 3, 0, 0},
        {"a b c", "c=new a", "c=new a", 1, 1, 0, 1},
        {"a b c d", "e b=x d a", "e b=x d a", 1, 2, 1, 1},
        {"a b", "a b a=dup c b", "a b c", 0, 0, 1, 0},
        {"a b c", "", "", 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        ItemModel model;
        model.setRows(items(QString::fromLatin1(c.before)));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QList<QPersistentModelIndex> kept;
        for (int row = 0; row < model.rowCount(); ++row)
            kept << QPersistentModelIndex(model.index(row));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setRows(items(QString::fromLatin1(c.after)));
        EXPECT_EQ(shown(model), QString::fromLatin1(c.expected));
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(removed.count(), c.removed) << "contiguous removals go in one signal";
        EXPECT_EQ(moved.count(), c.moved);
        EXPECT_EQ(inserted.count(), c.inserted);
        ASSERT_EQ(changed.count(), c.changed);
        for (const QList<QVariant> &signal : changed)
            EXPECT_EQ(signal.at(2).value<QList<int>>(), QList<int>{ItemModel::TextRole}) << "only the changed role";
        for (const QPersistentModelIndex &index : kept) {
            // A persistent index turns invalid when its row is removed, so only surviving rows are
            // looked up.
            if (!index.isValid())
                continue;
            EXPECT_EQ(model.indexOf(index.data(ItemModel::IdRole).toString()), index.row());
        }
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.indexOf(model.at(row).id), row);
    }
}

TEST(KeyedListModel, UpdatesOneRowInPlaceAndResetsOnlyForANewSource)
{
    ItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(items("a b c"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    EXPECT_TRUE(model.updateRow({"b", "b", 4}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int>{ItemModel::CountRole});
    // The result is still true: it tells whether the key was found, not whether anything changed.
    EXPECT_TRUE(model.updateRow({"b", "b", 4}));
    EXPECT_EQ(changed.count(), 1) << "an equal row says nothing";
    // An unknown key is refused rather than appended, as the lookup giving -1 shows.
    EXPECT_FALSE(model.updateRow({"zz", "zz", 1}));
    EXPECT_EQ(model.indexOf("zz"), -1);

    model.resetRows(items("x y"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(shown(model), "x y");
    EXPECT_EQ(model.roleNames().value(ItemModel::IdRole), "itemId");
    // DisplayRole is not in the fields table, so data() yields an invalid QVariant.
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
}
