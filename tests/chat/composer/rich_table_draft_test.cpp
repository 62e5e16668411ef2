/*
 * Checks how a table draft becomes a Markdown pipe table and how it behaves at its size limits.
 * The conversion cases bring a new draft to the wanted size with fill() and compare the whole
 * output, padding included. One of them also reads the output back with the message parser, so
 * that writing and reading agree on where a cell ends. The other tests cover the starting size,
 * the header numbers and calls beyond the limits.
 */
#include "chat/composer/rich_table_draft.h"
#include "tdlib/td_parse.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A table of the given cells, row by row.
void fill(RichTableDraft &table, const QList<QStringList> &rows)
{
    // A draft starts at three by three and changes by one row or column at a time. At least two
    // rows and two columns must be asked for: the remove calls do nothing at two, so a smaller
    // size would keep these loops running.
    while (table.rowCount() < rows.size())
        table.addRow();
    while (table.rowCount() > rows.size())
        table.removeRow();
    // The first row sets the width for the whole table.
    while (table.columnCount() > rows.first().size())
        table.removeColumn();
    while (table.columnCount() < rows.first().size())
        table.addColumn();
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c)
            table.setCell(r, c, rows.at(r).at(c));
    }
}

} // namespace

TEST(RichTableDraft, ConvertsToPipeTables)
{
    struct Case {
        const char *name;
        QList<QStringList> rows;
        QString markdown;
    };
    // In the first case "a|b" gets a backslash and is then four characters long, as wide as
    // "Name". Each character of "\r\n" becomes a space, and "  e  " is trimmed to "e". In the
    // fourth, the emoji counts as two, so one space pads it to three.
    const QList<Case> cases{
        {"escapes bars and line breaks, trims, pads to the widest cell",
         {{"Name", "Age"}, {"a|b", ""}, {"c\r\nd", "  e  "}},
         "| Name | Age |\n| ---- | --- |\n| a\\|b |     |\n| c  d | e   |"},
        {"columns never narrower than 3", {{"a", "b"}, {"", ""}}, "| a   | b   |\n| --- | --- |\n|     |     |"},
        {"every cell cleared still gives a table",
         {{"", "", ""}, {"", "", ""}},
         "|     |     |     |\n| --- | --- | --- |\n|     |     |     |"},
        {"characters outside the basic plane count two units",
         {{"😀", "x"}, {"y", "z"}},
         "| 😀  | x   |\n| --- | --- |\n| y   | z   |"},
        {"backslashes and markers stay as typed",
         {{"**b**", "\\n"}, {"- x", "1"}},
         "| **b** | \\n  |\n| ----- | --- |\n| - x   | 1   |"},
    };
    for (const Case &c : cases) {
        RichTableDraft table;
        fill(table, c.rows);
        EXPECT_EQ(table.toMarkdown(), c.markdown) << c.name;
    }
}

TEST(RichTableDraft, BarsAfterBackslashesStayInTheirCell)
{
    RichTableDraft table;
    fill(table, {{"A", "B"}, {"x\\|y", "z"}, {"\\\\|", "end\\"}});
    EXPECT_EQ(table.toMarkdown(),
              "| A      | B    |\n| ------ | ---- |\n| x\\\\\\|y | z    |\n| \\\\\\\\\\| | end\\ |");
    // Read back the way received messages are read: the same columns, every cell in place.
    // A reader drops one backslash before each bar, so the backslash and bar both show.
    const MarkdownTableExtraction read = TDParse::_extractMarkdownTables(table.toMarkdown(), {});
    ASSERT_EQ(read.blocks.size(), 1);
    const auto &rows = read.blocks.first().rows;
    // The header and two body rows; the line of dashes does not count as a row.
    ASSERT_EQ(rows.size(), 3);
    for (const auto &row : rows)
        ASSERT_EQ(row.size(), 2);
    // Three backslashes before the bar come back as two, and the five in the next row as four.
    EXPECT_EQ(rows[1][0].text, "x\\\\|y");
    EXPECT_EQ(rows[1][1].text, "z");
    EXPECT_EQ(rows[2][0].text, "\\\\\\\\|");
    EXPECT_EQ(rows[2][1].text, "end\\");
}

TEST(RichTableDraft, NewTableIsThreeByThreeWithNumberedHeaders)
{
    RichTableDraft table;
    // "Column 1" has eight characters, so an empty cell is eight spaces of padding and one more at
    // each side.
    const QString empty = QStringLiteral("|          |          |          |");
    EXPECT_EQ(table.toMarkdown(),
              QStringLiteral("| Column 1 | Column 2 | Column 3 |\n| -------- | -------- | -------- |\n") + empty + u'\n'
                  + empty);
}

TEST(RichTableDraft, KeepsItsLimitsAndNumbersNewColumns)
{
    RichTableDraft table;
    table.setCell(0, 0, QStringLiteral("Edited"));
    table.addColumn();
    EXPECT_EQ(table.cell(0, 3), QStringLiteral("Column 4"));
    EXPECT_EQ(table.cell(1, 3), QString());
    table.removeColumn();
    // Two removals take the table from four columns to two. The next one added is the third and is
    // named by its position, not by how many were ever added.
    table.removeColumn();
    table.addColumn();
    EXPECT_EQ(table.cell(0, 2), QStringLiteral("Column 3"));

    table.removeRow();
    // Two rows are the minimum, and a further removeRow() changes nothing.
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_FALSE(table.canRemoveRow());
    table.removeRow();
    EXPECT_EQ(table.rowCount(), 2);

    table.removeColumn();
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_FALSE(table.canRemoveColumn());
    table.removeColumn();
    EXPECT_EQ(table.columnCount(), 2);

    while (table.canAddColumn())
        table.addColumn();
    EXPECT_EQ(table.columnCount(), RichTableDraft::kMaxColumns);
    table.addColumn();
    EXPECT_EQ(table.columnCount(), RichTableDraft::kMaxColumns);
    // Each row has to grow along with the header, or the view would get rows of unequal length.
    for (int r = 0; r < table.rowCount(); ++r)
        EXPECT_EQ(table.rowsForView().at(r).toStringList().size(), RichTableDraft::kMaxColumns);
    // Writing outside the table is ignored, and reading there gives an empty string.
    table.setCell(9, 9, QStringLiteral("outside"));
    EXPECT_EQ(table.cell(9, 9), QString());
}
