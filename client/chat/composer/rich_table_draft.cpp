/*
 * Keeps the cells as a list of rows and writes them out as a markdown pipe table. Rows and columns
 * are added and removed whole, so all rows keep one length and columnCount can read it from the
 * first. A change of shape raises shapeChanged, a changed text just cellChanged. toMarkdown
 * escapes the cells before it measures the columns, because escaping can lengthen a text.
 */
#include "rich_table_draft.h"

#include "rich_text_format.h"

RichTableDraft::RichTableDraft(QObject *parent) : QObject(parent)
{
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int c = 0; c < 3; ++c)
            row << (r == 0 ? headerText(c) : QString());
        m_rows << row;
    }
}

QVariantList RichTableDraft::rowsForView() const
{
    QVariantList out;
    for (const QStringList &row : m_rows)
        out << QVariant(row);
    return out;
}

QString RichTableDraft::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_rows.at(row).at(column);
}

void RichTableDraft::setCell(int row, int column, const QString &text)
{
    // The bounds are tested before the text is read. Unchanged text returns early, so a view that
    // writes back what it was given raises no signal.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount() || m_rows.at(row).at(column) == text)
        return;
    m_rows[row][column] = text;
    emit cellChanged(row, column);
}

void RichTableDraft::addRow()
{
    QStringList row;
    for (int c = 0; c < columnCount(); ++c)
        row << QString();
    m_rows << row;
    emit shapeChanged();
}

void RichTableDraft::addColumn()
{
    if (!canAddColumn())
        return;
    // The old count is the new column's zero-based index: with three columns it is 3, and the
    // header becomes "Column 4".
    const int column = columnCount();
    for (int r = 0; r < rowCount(); ++r)
        m_rows[r] << (r == 0 ? headerText(column) : QString());
    emit shapeChanged();
}

void RichTableDraft::removeRow()
{
    if (!canRemoveRow())
        return;
    m_rows.removeLast();
    emit shapeChanged();
}

void RichTableDraft::removeColumn()
{
    if (!canRemoveColumn())
        return;
    for (QStringList &row : m_rows)
        row.removeLast();
    emit shapeChanged();
}

QString RichTableDraft::escapeCell(const QString &text)
{
    QString out = text;
    // A line break would end the table row, so a cell must stay on one line. A CR LF pair becomes
    // two spaces.
    out.replace(u'\n', u' ');
    out.replace(u'\r', u' ');
    // A bar becomes backslash-bar. Readers take a backslash as escaping the next character,
    // so the backslashes right before a bar are doubled too, or the bar would end the cell.
    QString escaped;
    escaped.reserve(out.size() + 8);
    // Counts backslashes held back until the next character shows whether they stand before a bar.
    // For a\|b the run is 1 at the bar, so two backslashes and then \| are written, giving a\\\|b;
    // a\b stays as it is.
    qsizetype run = 0;
    for (const QChar c : std::as_const(out)) {
        if (c == u'\\') {
            ++run;
            continue;
        }
        escaped += QString(c == u'|' ? 2 * run : run, u'\\');
        run = 0;
        escaped += c == u'|' ? QStringLiteral("\\|") : QString(c);
    }
    // Backslashes at the end need no doubling, because markdownRow puts a space between the cell
    // and its closing bar.
    escaped += QString(run, u'\\');
    return trimmedText(escaped);
}

QString RichTableDraft::markdownRow(const QStringList &cells, const QList<int> &widths)
{
    QString line = QStringLiteral("|");
    // The widths set the number of cells, so a shorter row is filled up with blank ones.
    // leftJustified pads but does not cut.
    for (int i = 0; i < widths.size(); ++i) {
        const QString text = i < cells.size() ? cells.at(i) : QString();
        line += u' ' + text.leftJustified(widths.at(i), u' ') + QStringLiteral(" |");
    }
    return line;
}

QString RichTableDraft::toMarkdown() const
{
    QList<QStringList> escaped;
    for (const QStringList &row : m_rows) {
        QStringList cells;
        for (const QString &text : row)
            cells << escapeCell(text);
        escaped << cells;
    }
    QList<int> widths;
    for (int c = 0; c < columnCount(); ++c) {
        // The minimum gives the dash row at least three dashes. A column whose longest cell is
        // "Column 1" is 8 wide and gets 8.
        int width = 3;
        for (const QStringList &row : escaped) {
            if (c < row.size())
                width = std::max(width, int(row.at(c).size()));
        }
        widths << width;
    }
    if (escaped.isEmpty())
        return {};
    QString out = markdownRow(escaped.first(), widths) + u'\n';
    QStringList dashes;
    for (int width : widths)
        dashes << QString(width, u'-');
    out += markdownRow(dashes, widths) + u'\n';
    for (int r = 1; r < escaped.size(); ++r)
        out += markdownRow(escaped.at(r), widths) + u'\n';
    while (!out.isEmpty() && isComposerWhitespace(out.back()))
        out.chop(1);
    return out;
}
