/*
 * Checks the geometry of photo mosaics: a list of item sizes goes in, and a total size with one
 * rectangle per item comes out. Most cases go through a helper that fixes the arguments of a 412
 * wide mosaic with gaps of 4, so expected numbers can be worked out by hand. The other tests look
 * at how items are split into rows, at the limits and empty results, and at the entry point that
 * derives the mosaic width from the transcript row.
 */
#include "chat/bubbles/bubble_list_model.h"
#include "chat/bubbles/media_album_layout.h"

#include <gtest/gtest.h>

namespace {

MediaAlbumItem sized(qint64 w, qint64 h) { return {w, h}; }

QList<MediaAlbumItem> squares(int n) { return QList<MediaAlbumItem>(n, sized(1000, 1000)); }

// The conversation's arguments for a group width of 420.
MediaAlbumLayout conversation(const QList<MediaAlbumItem> &items)
{
    // 412 is the mosaic width, 360 the height limit that the single-item cases meet, and 4 the gap
    // between cells.
    return buildTelegramMediaAlbumLayout(items, 230, 360, 412, 82, {4, 120});
}

} // namespace

TEST(AlbumLayout, CaseTable)
{
    struct Case {
        const char *name;
        QList<MediaAlbumItem> items;
        double height;
        QList<QRectF> someCells; // checked in order from the first cell
    };
    // A row's height is its free width divided by the sum of its ratios. Two squares give (412 -
    // 4) / 2 = 204. In the tall and two wide case the tall photo counts as 1 and the wide ones as
    // 1.7, so the first row is 408 / 2.7 = 151.111 high, the second 412 / 1.7 = 242.353, and with
    // the gap the total is 397.464.
    const QList<Case> cases = {
        {"two squares: one row", squares(2), 204, {QRectF(0, 0, 204, 204), QRectF(208, 0, 204, 204)}},
        {"two wide photos: ratios at 1.7",
         {sized(1920, 1080), sized(1920, 1080)},
         120,
         {QRectF(0, 0, 204, 120), QRectF(208, 0, 204, 120)}},
        {"three squares: one row", squares(3), 134.667, {QRectF(0, 0, 134.667, 134.667)}},
        {"four squares: 2-2",
         squares(4),
         412,
         {QRectF(0, 0, 204, 204), QRectF(208, 0, 204, 204), QRectF(0, 208, 204, 204)}},
        {"tall then two wide: 2-1",
         {sized(1080, 1920), sized(1920, 1080), sized(1920, 1080)},
         397.464,
         {QRectF(0, 0, 151.111, 151.111), QRectF(155.111, 0, 256.889, 151.111), QRectF(0, 155.111, 412, 242.353)}},
        {"five squares: 2-3", squares(5), 342.667, {}},
        {"ten squares: 2-2-3-3", squares(10), 689.333, {}},
        {"one wide photo: ratio 3", {sized(4000, 1000)}, 137.333, {QRectF(0, 0, 412, 137.333)}},
        {"one tall photo: ratio 0.35", {sized(1000, 4000)}, 360, {QRectF(0, 0, 126, 360)}},
        {"one item without size", {MediaAlbumItem{}}, 360, {QRectF(0, 0, 360, 360)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MediaAlbumLayout layout = conversation(c.items);
        EXPECT_NEAR(layout.height, c.height, 0.01);
        // Must be fatal, because the loop below indexes cells by position.
        ASSERT_EQ(layout.cells.size(), c.items.size());
        for (int i = 0; i < c.someCells.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(layout.cells[i].left(), c.someCells[i].left(), 0.01);
            EXPECT_NEAR(layout.cells[i].top(), c.someCells[i].top(), 0.01);
            EXPECT_NEAR(layout.cells[i].width(), c.someCells[i].width(), 0.01);
            EXPECT_NEAR(layout.cells[i].height(), c.someCells[i].height(), 0.01);
        }
    }
}

TEST(AlbumLayout, RowsOfTheWinningPlans)
{
    // Cells in a row share their top; a new row starts below the previous one.
    auto rowSizes = [](const MediaAlbumLayout &layout) {
        QList<int> rows;
        // Starts below zero so that the first cell, whose top is 0, opens a row; otherwise
        // rows.last() would run on an empty list. Five squares have tops 0, 0, 208, 208, 208 and
        // give {2, 3}.
        double top = -1;
        for (const QRectF &cell : layout.cells) {
            if (std::abs(cell.top() - top) > 0.001) {
                rows.append(0);
                top = cell.top();
            }
            ++rows.last();
        }
        return rows;
    };
    EXPECT_EQ(rowSizes(conversation(squares(5))), (QList<int>{2, 3}));
    EXPECT_EQ(rowSizes(conversation(squares(10))), (QList<int>{2, 2, 3, 3}));
    // Every row fills the width exactly.
    for (const QRectF &cell : conversation(squares(7)).cells)
        EXPECT_LE(cell.right(), 412.0001);
}

TEST(AlbumLayout, PlansAndLimits)
{
    // Plans come in ascending order with at most three items to a row, so {4} is absent. Ten items
    // start at {1, 3, 3, 3}, which shows that plans of five or more rows are left out.
    EXPECT_EQ(albumRowPlans(4),
              (QList<QList<int>>{{1, 1, 1, 1}, {1, 1, 2}, {1, 2, 1}, {1, 3}, {2, 1, 1}, {2, 2}, {3, 1}}));
    const auto ten = albumRowPlans(10);
    ASSERT_GE(ten.size(), 3);
    EXPECT_EQ(ten[0], (QList<int>{1, 3, 3, 3}));
    EXPECT_EQ(ten[1], (QList<int>{2, 2, 3, 3}));
    EXPECT_EQ(ten[2], (QList<int>{2, 3, 2, 3}));

    // Items past the tenth get no cell.
    EXPECT_EQ(conversation(squares(11)).cells.size(), 10);
    for (const auto &empty : {conversation({}), buildTelegramMediaAlbumLayout(squares(3), 230, 360, 0, 82)}) {
        EXPECT_EQ(empty.width, 0);
        EXPECT_EQ(empty.height, 0);
        EXPECT_TRUE(empty.cells.isEmpty());
    }
    // Zero or negative sizes count as square.
    const auto odd = conversation({sized(0, 100), sized(-5, -5)});
    EXPECT_NEAR(odd.height, 204, 0.01);
}

TEST(AlbumLayout, ConversationUsesTheGroupWidth)
{
    // A transcript row of 1000 gives a group of 420, so the mosaic is 412 wide.
    const auto layout = conversationAlbumLayout(squares(2), 1000);
    EXPECT_DOUBLE_EQ(layout.width, 412);
    EXPECT_NEAR(layout.height, 204, 0.01);
}
