// Inline markdown markers and pipe tables in message texts.
#include "td_parse.h"

#include "entity_range.h"

#include <QRegularExpression>
#include <QtNumeric>
#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Both views point at string literals, so they stay valid for the whole run.
struct MarkdownMarker {
    QStringView marker;
    QStringView entityType;
};

// In the order in which they are tried at each position.
constexpr MarkdownMarker kMarkers[] = {
    {u"```", u"textEntityTypePre"},      {u"~~", u"textEntityTypeStrikethrough"}, {u"**", u"textEntityTypeBold"},
    {u"__", u"textEntityTypeUnderline"}, {u"`", u"textEntityTypeCode"},           {u"*", u"textEntityTypeItalic"},
    {u"_", u"textEntityTypeItalic"},
};

const QRegularExpression &publicMentionRegExp()
{
    // The lookbehind rejects an @ that follows a word character or another @, so "bob@mail" holds
    // no mention. At least four name characters are needed: "@abc" does not match.
    static const QRegularExpression re(u"(?<![\\w@])@[A-Za-z0-9_]{4,32}"_s);
    return re;
}

const QRegularExpression &separatorRegExp()
{
    // Anchored, so the whole cell must fit: "---" and ":---:" do, "--" and "--- x" do not.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(u":?-{3,}:?"_s));
    return re;
}

QString rightTrimmed(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

bool isTableLine(const QString &line, QStringList *cells)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'|') || !trimmed.endsWith(u'|'))
        return false;
    *cells = TDParse::_splitMarkdownTableRow(line);
    // A row needs two cells, so "| a |" is no table line. cells has been overwritten by then even
    // when the answer is false.
    return cells->size() >= 2;
}

bool isSeparatorLine(const QString &line)
{
    // Outer pipes are not required here, unlike in isTableLine: "--- | ---" passes.
    const QStringList cells = TDParse::_splitMarkdownTableRow(line);
    if (cells.size() < 2)
        return false;
    for (const QString &cell : cells) {
        if (!separatorRegExp().match(cell.trimmed()).hasMatch())
            return false;
    }
    return true;
}

QList<RichMessageTableCell> tableRow(const QStringList &rawCells, bool isHeader)
{
    QList<RichMessageTableCell> row;
    row.reserve(rawCells.size());
    for (QString raw : rawCells) {
        RichMessageTableCell cell;
        // Unescaping has to wait until the row is split; done earlier, an escaped pipe would look
        // like a cell border.
        cell.text = raw.replace(u"\\|"_s, u"|"_s).trimmed();
        cell.isHeader = isHeader;
        row.append(std::move(cell));
    }
    return row;
}

} // namespace

bool TDParse::_containsPublicMention(const QString &text) { return publicMentionRegExp().match(text).hasMatch(); }

// Turns marked spans into entities and drops their markers: "a **b** c" gives "a b c" with a bold
// entity at offset 2, length 1. Gives nothing when no entity comes out.
std::optional<ParsedMarkdownText> TDParse::_markdownText(const QString &text)
{
    auto isMarkerStart = [](QChar c) { return c == u'*' || c == u'_' || c == u'~' || c == u'`'; };
    const QStringView view(text);
    qsizetype i = 0;
    while (i < view.size() && !isMarkerStart(view[i]))
        ++i;
    if (i == view.size())
        return std::nullopt;

    ParsedMarkdownText result;
    result.text.reserve(text.size());
    // Each entity takes at least two marker characters.
    result.entities.reserve(std::count_if(view.begin() + i, view.end(), isMarkerStart) / 2);
    result.text += view.first(i);
    // The next occurrence of each marker at or after the last position searched from; the
    // search positions only grow, so each marker's text is scanned once in all.
    constexpr qsizetype kMarkerCount = std::size(kMarkers);
    qsizetype searchedFrom[kMarkerCount];
    qsizetype nextAt[kMarkerCount];
    std::fill(std::begin(searchedFrom), std::end(searchedFrom), -1);
    std::fill(std::begin(nextAt), std::end(nextAt), -1);
    // Shared, so that an entity's type costs no allocation.
    static const std::array<QString, kMarkerCount> entityTypes = [] {
        std::array<QString, kMarkerCount> types;
        for (qsizetype m = 0; m < kMarkerCount; ++m)
            types[m] = kMarkers[m].entityType.toString();
        return types;
    }();
    // Relies on from never going back for a given marker. With a smaller from, the remembered hit
    // could hide a nearer one.
    auto closingAt = [&](qsizetype m, qsizetype from) {
        if (searchedFrom[m] < 0 || (nextAt[m] >= 0 && nextAt[m] < from)) {
            searchedFrom[m] = from;
            nextAt[m] = view.indexOf(kMarkers[m].marker, from);
        }
        // A search that found nothing stays true for every later position.
        return nextAt[m];
    };

    while (i < view.size()) {
        const QStringView rest = view.sliced(i);
        qsizetype found = -1;
        // The first match wins, so the table must keep longer markers before their prefixes;
        // otherwise "**" would be read as two "*".
        for (qsizetype m = 0; m < kMarkerCount; ++m) {
            if (rest.startsWith(kMarkers[m].marker)) {
                found = m;
                break;
            }
        }
        if (found >= 0) {
            const qsizetype length = kMarkers[found].marker.size();
            const qsizetype close = closingAt(found, i + length);
            // False both when there is no closing marker (-1) and when nothing lies between the
            // two, as in "****".
            if (close > i + length) {
                const QStringView content = view.sliced(i + length, close - i - length);
                if (!content.trimmed().isEmpty()) {
                    MessageTextEntity e;
                    // Taken before the content is appended, so it is the offset in the output
                    // text, with the earlier markers already gone.
                    e.offset = result.text.size();
                    e.length = content.size();
                    e.type = entityTypes[found];
                    result.text += content;
                    result.entities.append(std::move(e));
                    // Continues behind the closing marker, so entities do not nest: "**a _b_**"
                    // gives a bold "a _b_" with its underscores kept.
                    i = close + length;
                    continue;
                }
            }
        }
        // Copy up to the next character that can start a marker in one piece.
        qsizetype next = i + 1;
        // At least one character is copied, so the loop always advances. Only one character of a
        // failed marker may go: in "**a*" the first star stays as text and the second opens an
        // italic "a".
        while (next < view.size() && !isMarkerStart(view[next]))
            ++next;
        result.text += view.sliced(i, next - i);
        i = next;
    }
    if (result.entities.isEmpty())
        return std::nullopt;
    result.text.squeeze();
    // The reserve counted every marker character and can be far too large for text full of stray
    // ones.
    if (result.entities.capacity() > 2 * result.entities.size() + 16)
        result.entities.squeeze();
    return result;
}

QStringList TDParse::_splitMarkdownTableRow(const QString &line)
{
    const QString trimmed = line.trimmed();
    qsizetype begin = trimmed.startsWith(u'|') ? 1 : 0;
    qsizetype end = trimmed.endsWith(u'|') ? trimmed.size() - 1 : trimmed.size();
    // A lone "|" is both the opening and the closing pipe, which puts end before begin; this makes
    // the row empty.
    if (end < begin)
        end = begin;
    const QStringView inner = QStringView(trimmed).mid(begin, end - begin);

    QStringList cells;
    QString current;
    for (qsizetype k = 0; k < inner.size(); ++k) {
        const QChar c = inner.at(k);
        // A backslash and the character after it stay together, so an escaped pipe does not split.
        // "| a\|b | c |" gives " a\|b " and " c "; tableRow unescapes and trims them.
        if (c == u'\\' && k + 1 < inner.size()) {
            current += c;
            current += inner.at(++k);
        } else if (c == u'|') {
            cells.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last cell has no pipe after it. Even an empty line therefore gives one cell.
    cells.append(current);
    return cells;
}

// Moves each pipe table out of the text into a block and shifts the entities to fit what is left.
// A table is a header line, a separator line and at least one body line.
MarkdownTableExtraction TDParse::_extractMarkdownTables(const QString &text, const QList<MessageTextEntity> &entities)
{
    MarkdownTableExtraction result;
    if (!text.contains(u'|')) {
        result.entities = entities;
        result.text = text;
        return result;
    }

    const QStringList lines = text.split(u'\n');
    QList<qsizetype> starts;
    starts.reserve(lines.size());
    qsizetype position = 0;
    for (const QString &line : lines) {
        starts.append(position);
        // One more for the newline that split() took away: the lines of "ab\ncd" start at 0 and 3.
        position += line.size() + 1;
    }

    struct Range {
        qsizetype begin;
        qsizetype end;
    };
    // Ascending and without overlap, since the scan resumes at the end of each table. The copying
    // and shifting below depend on that order.
    QList<Range> ranges;
    qsizetype j = 0;
    while (j + 1 < lines.size()) {
        QStringList headerCells;
        if (!isTableLine(lines[j], &headerCells) || !isSeparatorLine(lines[j + 1])) {
            ++j;
            continue;
        }
        RichMessageBlock table;
        table.rows.append(tableRow(headerCells, true));
        qsizetype k = j + 2;
        QStringList cells;
        while (k < lines.size() && isTableLine(lines[k], &cells)) {
            table.rows.append(tableRow(cells, false));
            ++k;
        }
        // A header and separator without a body stay in the text as they are.
        if (table.rows.size() < 2) {
            ++j;
            continue;
        }
        result.blocks.append(std::move(table));
        // One blank line after the table goes with it, so that no gap is left behind.
        if (k < lines.size() && lines[k].trimmed().isEmpty())
            ++k;
        ranges.append({starts[j], k < lines.size() ? starts[k] : text.size()});
        j = k;
    }

    // Without a table the text is returned untouched; trailing space is trimmed only once
    // something was cut.
    if (ranges.isEmpty()) {
        result.entities = entities;
        result.text = text;
        return result;
    }

    QString remaining;
    qsizetype from = 0;
    for (const Range &r : ranges) {
        remaining += QStringView(text).mid(from, r.begin - from);
        from = r.end;
    }
    remaining += QStringView(text).mid(from);
    result.text = rightTrimmed(remaining);

    for (const MessageTextEntity &entity : entities) {
        const qint64 stop = entityEnd(entity);
        qint64 shift = 0;
        bool removed = false;
        for (const Range &r : ranges) {
            if (r.begin >= stop)
                continue;
            // A table wholly before the entity moves it left: with a table at 10 to 40, an entity
            // at 45 ends up at 15.
            if (r.end <= entity.offset) {
                shift += r.end - r.begin;
                continue;
            }
            // The entity overlaps a table, and it is dropped whole rather than cut.
            removed = true;
            break;
        }
        if (removed)
            continue;
        MessageTextEntity moved = entity;
        moved.offset -= shift;
        // The text lost its trailing blank lines: an entity that ran into them ends with the
        // text, one that lay only on them goes. One past the untrimmed text keeps its place.
        const qint64 kept = result.text.size();
        const qint64 untrimmed = remaining.size();
        if (moved.offset >= kept && moved.offset < untrimmed)
            continue;
        // If "abc" and two newlines remain, an entity at 1 with length 4 ends at 5, past the 3
        // characters kept, so its length becomes 2.
        if (moved.offset >= 0 && moved.offset < kept && entityEnd(moved) > kept && entityEnd(moved) <= untrimmed)
            moved.length = kept - moved.offset;
        result.entities.append(std::move(moved));
    }
    return result;
}
