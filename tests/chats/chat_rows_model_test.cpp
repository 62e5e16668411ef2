/*
 * Turning one list into another has to be reported as small row changes, never as a full reset of
 * the rows. A counting sink measures the bare diff on plain integers. The model tests then feed
 * successive lists to setRows and setOptions and read the outcome through signal spies, while
 * QAbstractItemModelTester checks the row signals for consistency. Each step starts from the rows
 * the step before left, so the expected counts depend on the order of calls.
 */
#include "chats/chat_filter_list_model.h"
#include "chats/chat_rows_model.h"
#include "chats/list_diff.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Receives the steps of applyListDiff and adds up rows, not calls: f and l are an inclusive range,
// so removing 2 to 4 adds 3. Grouping neighbouring rows into one call therefore leaves the totals
// unchanged.
struct Counting {
    int removed = 0, moved = 0, inserted = 0;
    void beginRemove(int f, int l) { removed += l - f + 1; }
    void endRemove() {}
    void beginMove(int, int) { ++moved; }
    void endMove() {}
    void beginInsert(int f, int l) { inserted += l - f + 1; }
    void endInsert() {}
};

// Every call makes a new record, so a test that needs the same record again must keep the pointer.
ChatSummaryPtr chat(qint64 id, const QString &title = {})
{
    auto c = std::make_shared<ChatSummary>(id, std::nullopt, nullptr);
    c->title = title.isEmpty() ? QString::number(id) : title;
    return c;
}

} // namespace

// Each new order is reached with the fewest moves: one per row that left the run of rows
// that kept their relative order.
TEST(ListDiffTest, ReachesTheTargetWithTheFewestChanges)
{
    struct Case {
        QList<int> from, to;
        int removed, moved, inserted;
    };
    // In the mixed case 1 and 3 go, which leaves 2, 4; one move gives 4, 2, and 9 and 8 are
    // inserted: 2, 1, 2. Reversing five rows keeps a run of only one, hence 4 moves. Swapping
    // three pairs keeps one row of each pair, hence 3.
    const QList<Case> cases = {
        {{1, 2, 3, 4, 5}, {4, 1, 2, 3, 5}, 0, 1, 0}, // one chat to the top
        {{1, 2, 3, 4, 5}, {2, 3, 4, 1, 5}, 0, 1, 0}, // one chat down
        {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, 0, 4, 0}, // reversed
        {{1, 2, 3}, {1, 2, 3}, 0, 0, 0},
        {{}, {3, 1, 2}, 0, 0, 3},
        {{1, 2, 3}, {}, 3, 0, 0},
        {{1, 2, 3, 4}, {9, 4, 2, 8}, 2, 1, 2},
        {{1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}, 0, 3, 0},
    };
    for (const Case &c : cases) {
        QList<int> current = c.from;
        Counting ops;
        applyListDiff(current, c.to, ops);
        EXPECT_EQ(current, c.to);
        EXPECT_EQ(ops.removed, c.removed) << c.to.size();
        EXPECT_EQ(ops.moved, c.moved);
        EXPECT_EQ(ops.inserted, c.inserted);
    }
}

TEST(ChatRowsModelTest, ReordersWithRowMovesAndSignalsOnlyChangedRoles)
{
    ChatRowsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    // A listener reading the records in a row signal sees the list the signal describes.
    int checked = 0;
    // A failed ASSERT leaves only this lambda, so the test goes on with the failure recorded. The
    // counter shows at the end that the listener really ran.
    auto recordsMatchRows = [&] {
        ++checked;
        const QList<ChatSummaryPtr> records = model.rows();
        ASSERT_EQ(records.size(), model.count());
        for (int r = 0; r < model.count(); ++r) {
            ASSERT_EQ(records.at(r)->id, model.chatIdAt(r));
            ASSERT_EQ(model.at(r), records.at(r));
        }
    };
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, recordsMatchRows);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, recordsMatchRows);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model, recordsMatchRows);
    QList<ChatSummaryPtr> chats;
    for (int i = 1; i <= 6; ++i)
        chats << chat(i);
    model.setRows(chats);
    EXPECT_EQ(model.count(), 6);

    // Random-looking reorders with inserts and removals keep every row right.
    const QList<QList<int>> orders = {{6, 1, 2, 3, 4, 5}, {1, 2, 7, 3, 5, 6}, {8, 7, 6, 5}, {5, 6, 7, 8, 1, 2}};
    // Holds one record per id, so chats 1 and 2, dropped by the third order, return in the fourth
    // as the same objects.
    QHash<int, ChatSummaryPtr> byId;
    for (int i = 1; i <= 8; ++i)
        byId.insert(i, i <= 6 ? chats.at(i - 1) : chat(i));
    for (const QList<int> &order : orders) {
        QList<ChatSummaryPtr> rows;
        for (int id : order)
            rows << byId.value(id);
        model.setRows(rows);
        QList<int> shown;
        for (int r = 0; r < model.count(); ++r) {
            shown << int(model.data(model.index(r), ChatRowsModel::ChatIdRole).toLongLong());
            EXPECT_EQ(model.rowOf(shown.last()), r);
        }
        EXPECT_EQ(shown, order);
    }
    EXPECT_TRUE(data.isEmpty());

    // An in-place change: one dataChanged with the changed roles only.
    byId.value(6)->unreadCount = 4;
    byId.value(6)->isPinned = true;
    // The record was edited through the shared pointer without telling the model, so refreshRows
    // has to compare it with the values it last reported.
    model.refreshRows();
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data.first().at(0).toModelIndex().row(), model.rowOf(6));
    EXPECT_EQ(data.first().at(2).value<QList<int>>(),
              (QList<int>{ChatRowsModel::UnreadCountRole, ChatRowsModel::IsPinnedRole}));
    // Nothing changed since the last refresh, so the count stays at 1.
    model.refreshRows();
    EXPECT_EQ(data.size(), 1);
    EXPECT_EQ(model.signalCounts().dataChanged, 1);
    EXPECT_EQ(model.signalCounts().moves, moved.size());
    EXPECT_TRUE(reset.isEmpty());
    EXPECT_GT(checked, 4);
}

TEST(ChatFilterListModelTest, RebuildsSignalOnlyWhatChanged)
{
    ChatFilterListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const ChatFilterOption all{"topicChatAllFilter", std::nullopt, 0, 0};
    // The spies are attached after this first fill, so its inserts are not counted.
    model.setOptions({all, {"Work", 1, 0, 0}, {"Home", 2, 0, 0}});
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    model.setOptions({all, {"Work", 1, 3, 7}, {"Home", 2, 0, 0}});
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), ChatFilterListModel::UnreadMessageCountRole).toInt(), 7);

    // Work and Home swap places, which takes one move, and Later is the one insert.
    model.setOptions({all, {"Home", 2, 0, 0}, {"Later", 5, 1, 1}, {"Work", 1, 3, 7}});
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
    model.setOptions({all});
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(model.data(model.index(0), ChatFilterListModel::IsAllRole).toBool(), true);
    // The option without a folder id reads as -1 through this role.
    EXPECT_EQ(model.data(model.index(0), ChatFilterListModel::FolderIdRole).toInt(), -1);
    EXPECT_FALSE(removed.isEmpty());
}
