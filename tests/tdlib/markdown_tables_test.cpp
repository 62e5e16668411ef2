/*
 * Checks how markdown in message text becomes plain text with formatting entities, and how tables
 * drawn with bars are lifted out of that text into blocks. The two steps chain: the inline pass
 * removes the markers and gives offsets into its own output, then table extraction takes that
 * output, removes the table lines and shifts, shortens or drops entities to fit what is left.
 * Offsets and lengths count UTF-16 units. The inline pass is also compared with a simple reference
 * version kept here, over repeatable generated texts, while mention detection and row splitting
 * are tested on their own.
 */
#include "tdlib/td_parse.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;

namespace {

MessageTextEntity entity(qint64 offset, qint64 length, const QString &type)
{
    return MessageTextEntity{offset, length, type};
}

// Keeps only the text of a row's cells, so a test can compare content apart from header flags and
// cell entities.
QStringList cellTexts(const QList<RichMessageTableCell> &row)
{
    QStringList texts;
    for (const auto &cell : row)
        texts.append(cell.text);
    return texts;
}

} // namespace

TEST(MarkdownTablesTest, InlineMarkdown)
{
    struct Case {
        QString input;
        // No value means that the pass found no formatting at all, which is different from an
        // empty text.
        std::optional<QString> text;
        QList<MessageTextEntity> entities;
    };
    // Markers around nothing or around blanks stay literal, and so does a marker that is never
    // closed. Content is not parsed again: in "**a *b* c**" the inner stars remain and one bold
    // entity covers all 7 units. The emoji takes two UTF-16 units, so after it and the space "ok"
    // starts at 3.
    const Case cases[] = {
        {u"**abcd** rest"_s, u"abcd rest"_s, {entity(0, 4, u"textEntityTypeBold"_s)}},
        {u"****"_s, std::nullopt, {}},
        {u"** **"_s, std::nullopt, {}},
        {u"a_b_c"_s, u"abc"_s, {entity(1, 1, u"textEntityTypeItalic"_s)}},
        {u"```\nint x;\n```"_s, u"\nint x;\n"_s, {entity(0, 8, u"textEntityTypePre"_s)}},
        {u"~~old~~ __new__ `x` *it*"_s,
         u"old new x it"_s,
         {entity(0, 3, u"textEntityTypeStrikethrough"_s), entity(4, 3, u"textEntityTypeUnderline"_s),
          entity(8, 1, u"textEntityTypeCode"_s), entity(10, 2, u"textEntityTypeItalic"_s)}},
        {u"**a *b* c**"_s, u"a *b* c"_s, {entity(0, 7, u"textEntityTypeBold"_s)}},
        {u"**open only"_s, std::nullopt, {}},
        {u"plain text"_s, std::nullopt, {}},
        {u"🙂 **ok**"_s, u"🙂 ok"_s, {entity(3, 2, u"textEntityTypeBold"_s)}},
    };
    for (const Case &c : cases) {
        const auto result = TDParse::_markdownText(c.input);
        // Presence is compared first and ends the test on a mismatch, because the lines below
        // dereference both optionals.
        ASSERT_EQ(result.has_value(), c.text.has_value()) << c.input.toStdString();
        if (!result)
            continue;
        EXPECT_EQ(result->text, *c.text) << c.input.toStdString();
        EXPECT_EQ(result->entities, c.entities) << c.input.toStdString();
    }
}

// The plain form of the markdown pass: at each position try the markers in order and look
// for the closing one from there.
static std::optional<ParsedMarkdownText> plainMarkdownPass(const QString &text)
{
    // Longer markers must come before the shorter ones they start with. With "*" ahead of "**",
    // the text "**ab**" would turn into "*ab*" with an italic "ab" instead of a bold one.
    static const std::pair<QString, QString> markers[] = {
        {u"```"_s, u"textEntityTypePre"_s},  {u"~~"_s, u"textEntityTypeStrikethrough"_s},
        {u"**"_s, u"textEntityTypeBold"_s},  {u"__"_s, u"textEntityTypeUnderline"_s},
        {u"`"_s, u"textEntityTypeCode"_s},   {u"*"_s, u"textEntityTypeItalic"_s},
        {u"_"_s, u"textEntityTypeItalic"_s},
    };
    ParsedMarkdownText result;
    qsizetype i = 0;
    while (i < text.size()) {
        bool matched = false;
        for (const auto &[marker, type] : markers) {
            if (!QStringView(text).sliced(i).startsWith(marker))
                continue;
            // The search starts behind the opening marker, so the opener cannot close itself.
            const qsizetype close = text.indexOf(marker, i + marker.size());
            // One comparison rejects two cases: -1 for a missing closing marker, and a closing
            // marker that follows the opener directly with no content between them.
            if (close > i + marker.size()) {
                const QString content = text.mid(i + marker.size(), close - i - marker.size());
                if (!content.trimmed().isEmpty()) {
                    // The offset is the output length before the content is added, so markers
                    // removed earlier do not count. In "a_b_c" the output is "a" at this point,
                    // which gives offset 1 and length 1.
                    result.entities.append(entity(result.text.size(), content.size(), type));
                    result.text += content;
                    // Continues behind the closing marker, which leaves markers inside the content
                    // unparsed.
                    i = close + marker.size();
                    matched = true;
                }
            }
            // The first marker that fits this position decides, even when it fails; shorter ones
            // get their chance one character later. In "**a*" the bold marker has no partner, so
            // one star is copied, and the next position then reads "*a*" as italic. The result is
            // "*a" with an entity at 1.
            break;
        }
        // Copying a single character guarantees progress and lets the second half of a failed
        // marker be tried as an opener.
        if (!matched)
            result.text += text.at(i++);
    }
    if (result.entities.isEmpty())
        return std::nullopt;
    return result;
}

TEST(MarkdownTablesTest, InlineMarkdownMatchesThePlainPassOnMarkerHeavyTexts)
{
    // Texts made mostly of markers, spaces and a letter, where closing markers are reused
    // and skipped in every order.
    const QString alphabet = u"*_~` a\n"_s;
    // A fixed seed produces the same texts on each run, so a failure can be repeated.
    quint32 seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // Unsigned arithmetic wraps around by definition, which this generator relies on.
        seed = seed * 1103515245 + 12345;
        // The shift leaves at most 65535, so the int is not negative and the length falls between
        // 0 and 39. The upper bits are used because the low bits of such a generator repeat after
        // short cycles.
        const int length = int(seed >> 16) % 40;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245 + 12345;
            text += alphabet.at(int(seed >> 16) % alphabet.size());
        }
        const auto expected = plainMarkdownPass(text);
        const auto actual = TDParse::_markdownText(text);
        ASSERT_EQ(actual.has_value(), expected.has_value()) << text.toStdString();
        if (!actual)
            continue;
        ASSERT_EQ(actual->text, expected->text) << text.toStdString();
        ASSERT_EQ(actual->entities, expected->entities) << text.toStdString();
    }
}

// A name of four characters counts and one of three does not. The sign must not follow a letter,
// as in a mail address, or another sign.
TEST(MarkdownTablesTest, PublicMention)
{
    EXPECT_TRUE(TDParse::_containsPublicMention(u"ask @anna"_s));
    EXPECT_TRUE(TDParse::_containsPublicMention(u"@anna_k2"_s));
    EXPECT_FALSE(TDParse::_containsPublicMention(u"ask @ann"_s));
    EXPECT_FALSE(TDParse::_containsPublicMention(u"mail a@anna.org"_s));
    EXPECT_FALSE(TDParse::_containsPublicMention(u"@@anna"_s));
    EXPECT_FALSE(TDParse::_containsPublicMention(u"no mention"_s));
}

TEST(MarkdownTablesTest, SplitRow)
{
    struct Case {
        QString line;
        QStringList cells;
    };
    // One bar at either end is dropped while spaces inside the cells stay. An escaped bar does not
    // split and keeps its backslash at this stage. A lone bar still yields one empty cell, and
    // "|a||" yields two because just the last bar is taken as the border.
    const Case cases[] = {
        {u"| a | b |"_s, {u" a "_s, u" b "_s}},
        {u"a | b"_s, {u"a "_s, u" b"_s}},
        {u"|a\\|b|c|"_s, {u"a\\|b"_s, u"c"_s}},
        {u"|"_s, {QString()}},
        {u"| a |"_s, {u" a "_s}},
        {u"|a||"_s, {u"a"_s, QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDParse::_splitMarkdownTableRow(c.line), c.cells) << c.line.toStdString();
}

// The separator line is not a row, cell texts come out trimmed, and the blank line after the table
// goes with it, so the text around it joins with a single line break.
TEST(MarkdownTablesTest, TableExtraction)
{
    const QString text = u"Intro\n| Name | Qty |\n| --- | :---: |\n| Tea | 3 |\n\nBye"_s;
    const MarkdownTableExtraction r = TDParse::_extractMarkdownTables(text, {});
    EXPECT_EQ(r.text, u"Intro\nBye"_s);
    ASSERT_EQ(r.blocks.size(), 1);
    const RichMessageBlock &table = r.blocks[0];
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(cellTexts(table.rows[0]), (QStringList{u"Name"_s, u"Qty"_s}));
    EXPECT_TRUE(table.rows[0][0].isHeader && table.rows[0][1].isHeader);
    EXPECT_EQ(cellTexts(table.rows[1]), (QStringList{u"Tea"_s, u"3"_s}));
    EXPECT_FALSE(table.rows[1][0].isHeader);
    EXPECT_TRUE(table.caption.isEmpty());
}

TEST(MarkdownTablesTest, TableRecognition)
{
    struct Case {
        const char *name;
        QString text;
        int blocks;
        QString remaining;
    };
    // A separator cell needs three dashes, and at least one body row must follow. The lone bar
    // fails as a header because it splits into a single empty cell. When no table is recognised
    // the text must come back unchanged.
    const Case cases[] = {
        {"short separator", u"|a|b|\n|--|---|\n|1|2|"_s, 0, u"|a|b|\n|--|---|\n|1|2|"_s},
        {"bad separator cell", u"|a|b|\n|---|x|\n|1|2|"_s, 0, u"|a|b|\n|---|x|\n|1|2|"_s},
        {"no body row", u"|a|b|\n|---|---|"_s, 0, u"|a|b|\n|---|---|"_s},
        {"one-cell header", u"|a|\n|---|---|\n|1|2|"_s, 0, u"|a|\n|---|---|\n|1|2|"_s},
        {"separator without bars", u"|a|b|\n--- | ---\n|1|2|"_s, 1, QString()},
        {"only a table", u"|a|b|\n|---|---|\n|1|2|\n"_s, 1, QString()},
        {"two tables", u"|a|b|\n|---|---|\n|1|2|\nmid\n|c|d|\n|---|---|\n|3|4|"_s, 2, u"mid"_s},
        {"body ends at plain line", u"|a|b|\n|---|---|\n|1|2|\nafter"_s, 1, u"after"_s},
        {"single bar line", u"|\n|---|---|\n|1|2|"_s, 0, u"|\n|---|---|\n|1|2|"_s},
    };
    for (const Case &c : cases) {
        const MarkdownTableExtraction r = TDParse::_extractMarkdownTables(c.text, {});
        EXPECT_EQ(r.blocks.size(), c.blocks) << c.name;
        EXPECT_EQ(r.text, c.remaining) << c.name;
    }

    // Extraction removes the backslash that row splitting keeps. The body row has three cells
    // under a header of two, and the extra one is kept.
    const MarkdownTableExtraction escaped = TDParse::_extractMarkdownTables(u"|a|b|\n|---|---|\n|x\\|y|2|3|"_s, {});
    ASSERT_EQ(escaped.blocks.size(), 1);
    EXPECT_EQ(cellTexts(escaped.blocks[0].rows[1]), (QStringList{u"x|y"_s, u"2"_s, u"3"_s}));
}

TEST(MarkdownTablesTest, EntitiesAroundTables)
{
    // "Intro\n" is 6 units; the table with its blank line runs from 6 to 29.
    const QString text = u"Intro\n|a|b|\n|---|---|\n|1|2|\n\nBye now"_s;
    // Guards the offsets worked out by hand below: if the sample text changes, this stops the test
    // first.
    ASSERT_EQ(text.indexOf(u"Bye"_s), 29);
    const QList<MessageTextEntity> entities = {
        entity(0, 5, u"textEntityTypeBold"_s), // before
        entity(29, 3, u"textEntityTypeItalic"_s), // after
        entity(4, 4, u"textEntityTypeCode"_s), // overlaps the start
        entity(0, 6, u"textEntityTypeUnderline"_s), // ends where the table begins
        entity(6, 23, u"textEntityTypePre"_s), // the table itself
    };
    // The range from 6 to 29 is removed. An entity that merely touches its start stays, one that
    // overlaps it is dropped whole, and one behind it moves back by 23, from 29 to 6. The input
    // order is kept.
    const MarkdownTableExtraction r = TDParse::_extractMarkdownTables(text, entities);
    EXPECT_EQ(r.text, u"Intro\nBye now"_s);
    EXPECT_EQ(r.entities,
              (QList<MessageTextEntity>{entity(0, 5, u"textEntityTypeBold"_s), entity(6, 3, u"textEntityTypeItalic"_s),
                                        entity(0, 6, u"textEntityTypeUnderline"_s)}));

    const QList<MessageTextEntity> untouched = {entity(0, 3, u"textEntityTypeBold"_s)};
    const MarkdownTableExtraction none = TDParse::_extractMarkdownTables(u"a | b"_s, untouched);
    EXPECT_TRUE(none.blocks.isEmpty());
    EXPECT_EQ(none.entities, untouched);
    EXPECT_EQ(none.text, u"a | b"_s);
}

TEST(MarkdownTablesTest, EntitiesOutsideTheTextKeepTheirPlaceWithoutOverflow)
{
    // The table with its blank line runs from 6 to 29 and takes 23 units out.
    const QString text = u"Intro\n|a|b|\n|---|---|\n|1|2|\n\nBye now"_s;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    struct Case {
        qint64 offset;
        qint64 length;
        // No value means that the entity is dropped.
        std::optional<qint64> movedTo;
    } cases[] = {
        {max, 1, max - 23}, {max - 1, max, max - 24}, {max, max, max - 23},    {100, 5, 77}, {-10, 3, -10},
        {min, 1, min},      {min, max, min},          {-5, max, std::nullopt},
    };
    // Offset plus length can exceed the 64-bit range here, so the overlap test must not depend on
    // that sum. The entity at the minimum with maximum length ends at -1, before the table, and
    // stays put. The one from -5 reaches across the table and goes.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.length));
        const MarkdownTableExtraction r
            = TDParse::_extractMarkdownTables(text, {entity(c.offset, c.length, u"textEntityTypeBold"_s)});
        EXPECT_EQ(r.text, u"Intro\nBye now"_s);
        if (!c.movedTo) {
            EXPECT_TRUE(r.entities.isEmpty());
            continue;
        }
        ASSERT_EQ(r.entities.size(), 1);
        EXPECT_EQ(r.entities[0].offset, *c.movedTo);
        EXPECT_EQ(r.entities[0].length, c.length);
    }
}

TEST(MarkdownTablesTest, EntitiesRunningIntoTheTrimmedBlankLinesEndWithTheText)
{
    // The table's lines go and so do the blank lines before it; "Intro\n\n" becomes "Intro".
    const QString text = u"Intro\n\n|a|b|\n|---|---|\n|1|2|"_s;
    // The remaining text ends at 5. The italic entity ran from 1 to 6 and is cut to length 4, the
    // bold one lay entirely on the removed line break at 6 and is dropped, and the code one is
    // untouched.
    const MarkdownTableExtraction r = TDParse::_extractMarkdownTables(text,
                                                                      {entity(1, 5, u"textEntityTypeItalic"_s),
                                                                       entity(6, 1, u"textEntityTypeBold"_s),
                                                                       entity(0, 2, u"textEntityTypeCode"_s)});
    EXPECT_EQ(r.text, u"Intro"_s);
    EXPECT_EQ(
        r.entities,
        (QList<MessageTextEntity>{entity(1, 4, u"textEntityTypeItalic"_s), entity(0, 2, u"textEntityTypeCode"_s)}));

    // The same through a whole message whose caption is inline markdown.
    const auto markdown = TDParse::_markdownText(u"**bold\n*\n|---|-|_i_t a | b |\n|---|---|\n| 2 | 2 |"_s);
    ASSERT_TRUE(markdown);
    const MarkdownTableExtraction m = TDParse::_extractMarkdownTables(markdown->text, markdown->entities);
    // The header line here splits into four cells above a separator of two, and it still counts as
    // a table.
    ASSERT_EQ(m.blocks.size(), 1);
    // By the rules of the plain pass the first star stays literal and "bold" with its line break
    // becomes italic, from 1 to 6. Trimming leaves the 5 units of "*bold", so the entity has to be
    // shortened to stay inside the text.
    for (const MessageTextEntity &e : m.entities) {
        EXPECT_GT(e.length, 0);
        EXPECT_LE(e.offset + e.length, m.text.size());
    }
}

// The inline pass strips the fences and leaves one entity over the whole content, table included.
// Extraction looks at the lines alone, so it takes the table, and the entity overlapping it
// disappears.
TEST(MarkdownTablesTest, TableInsideCodeBlockIsStillTakenOut)
{
    const QString text = u"```\n|a|b|\n|---|---|\n|1|2|\n```"_s;
    const auto markdown = TDParse::_markdownText(text);
    ASSERT_TRUE(markdown);
    const MarkdownTableExtraction r = TDParse::_extractMarkdownTables(markdown->text, markdown->entities);
    EXPECT_EQ(r.blocks.size(), 1);
    EXPECT_TRUE(r.entities.isEmpty());
}
