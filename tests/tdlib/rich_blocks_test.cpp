/*
 * Checks how rich messages, given as JSON page blocks, are flattened into one text with formatting
 * entities, while tables and standalone formulas are collected separately as blocks. Small helpers
 * wrap a JSON array of blocks in the object that the parser expects, so a case needs to spell out
 * just the blocks. Further tests run whole message fixtures through the message parser, where both
 * results meet in one message. The rest covers type name handling and the limit on nesting.
 */
#include "l10n/telegram_text.h"
#include "td_fixtures.h"
#include "tdlib/td_parse.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The rich message text of the page blocks written in JSON.
std::optional<ParsedMarkdownText> pageText(const char *blocksJson)
{
    // The joined string is a temporary that lives until the end of the full expression, so the
    // pointer from c_str stays valid during the call.
    return TDParse::_richMessageText(
        tdObject((std::string(R"J({"@type":"richMessage","blocks":)J") + blocksJson + "}").c_str()));
}

// Collects the tables and formulas from the same kind of block array. This parser takes a
// message's content object, so the array sits one level deeper than for the text.
QList<RichMessageBlock> pageBlocks(const char *blocksJson)
{
    return TDParse::richMessageBlocks(
        tdObject((std::string(R"J({"@type":"messageRichMessage","message":{"@type":"richMessage","blocks":)J")
                  + blocksJson + "}}")
                     .c_str()));
}

// Sets only the common fields. Tests that expect a language, a link, an emoji id or a user id add
// it afterwards, since entities are compared as a whole.
MessageTextEntity entity(qint64 offset, qint64 length, const QString &type)
{
    return MessageTextEntity{offset, length, type};
}

} // namespace

// Top-level blocks are joined by a blank line, while parts inside one block, such as list items, a
// quote and its credit or a picture's caption and credit, are joined by a single line break.
// Dividers, anchors, tables and formula blocks add no text and leave no extra gap.
TEST(RichBlocksTest, PageBlockTexts)
{
    struct Case {
        const char *name;
        const char *blocks;
        QString text;
        // The order matters in the comparison: for bold inside a link, the inner entity comes
        // before the outer one although both cover the same 4 units.
        QList<MessageTextEntity> entities;
    };
    // "print(1)" has 8 units.
    MessageTextEntity pre = entity(0, 8, u"textEntityTypePreCode"_s);
    pre.language = u"python"_s;
    // Without a text of its own, a mention shows its user name behind an at sign, which counts
    // towards the length of 5. It becomes a link to the profile rather than a mention entity.
    MessageTextEntity mention = entity(0, 5, u"textEntityTypeTextUrl"_s);
    mention.url = u"https://t.me/anna"_s;
    MessageTextEntity link = entity(0, 4, u"textEntityTypeTextUrl"_s);
    link.url = u"https://e.org"_s;
    // A link within the page keeps its target as a fragment, with a hash sign put before the
    // anchor name.
    MessageTextEntity anchor = entity(0, 2, u"textEntityTypeTextUrl"_s);
    anchor.url = u"#part2"_s;
    MessageTextEntity custom = entity(0, 2, u"textEntityTypeCustomEmoji"_s);
    // The id is written as a string in the JSON because it is larger than 2^53, beyond which a
    // double no longer holds each integer exactly.
    custom.customEmojiId = 5368324170671202286;
    MessageTextEntity named = entity(0, 3, u"textEntityTypeMentionName"_s);
    named.userId = 77;
    const Case cases[] = {
        {"title and paragraphs",
         R"J([{"@type":"pageBlockTitle","title":{"@type":"richTextPlain","text":"T"}},
             {"@type":"pageBlockParagraph","text":"one"},{"@type":"pageBlockParagraph","text":"two"}])J",
         u"T\n\none\n\ntwo"_s,
         {}},
        {"preformatted",
         R"J([{"@type":"pageBlockPreformatted","text":"print(1)","language":"python"}])J",
         u"print(1)"_s,
         {pre}},
        {"quote with credit",
         R"J([{"@type":"pageBlockBlockQuote","blocks":[{"@type":"pageBlockParagraph","text":"Be brief."}],"credit":"Anon"}])J",
         u"Be brief.\nAnon"_s,
         {entity(0, 14, u"textEntityTypeBlockQuote"_s)}},
        {"pull quote with blank credit",
         R"J([{"@type":"pageBlockPullQuote","text":"Hm","credit":" "}])J",
         u"Hm"_s,
         {entity(0, 2, u"textEntityTypeBlockQuote"_s)}},
        {"list markers",
         R"J([{"@type":"pageBlockList","items":[
             {"has_checkbox":true,"is_checked":true,"blocks":[{"@type":"pageBlockParagraph","text":"done"}]},
             {"has_checkbox":1,"is_checked":0,"blocks":[{"@type":"pageBlockParagraph","text":"todo"}]},
             {"label":"1.","blocks":[{"@type":"pageBlockParagraph","text":"first"}]},
             {"blocks":[{"@type":"pageBlockParagraph","text":"plain"}]}]}])J",
         u"[x] done\n[ ] todo\n1. first\n- plain"_s,
         {}},
        {"mention without text",
         R"J([{"@type":"pageBlockParagraph","text":{"@type":"richTextMention","username":"anna"}}])J",
         u"@anna"_s,
         {mention}},
        {"bold inside link",
         R"J([{"@type":"pageBlockParagraph","text":{"@type":"richTextUrl","url":"https://e.org","text":{"@type":"richTextBold","text":"site"}}}])J",
         u"site"_s,
         {entity(0, 4, u"textEntityTypeBold"_s), link}},
        {"anchor link",
         R"J([{"@type":"pageBlockParagraph","text":{"@type":"richTextAnchorLink","anchor_name":"part2","text":"go"}}])J",
         u"go"_s,
         {anchor}},
        {"custom emoji",
         R"J([{"@type":"pageBlockParagraph","text":{"@type":"richTextCustomEmoji","custom_emoji_id":"5368324170671202286","alternative_text":"🙂"}}])J",
         u"🙂"_s,
         {custom}},
        {"custom emoji without text",
         R"J([{"@type":"pageBlockParagraph","text":[{"@type":"richTextCustomEmoji","custom_emoji_id":"1"},"x"]}])J",
         u"x"_s,
         {}},
        {"mention name",
         R"J([{"@type":"pageBlockParagraph","text":{"@type":"richTextMentionName","user_id":77,"text":"Ann"}}])J",
         u"Ann"_s,
         {named}},
        {"upper-case names",
         R"J([{"@type":"RichBlockParagraph","text":{"@type":"RichTextBold","text":"b"}}])J",
         u"b"_s,
         {entity(0, 1, u"textEntityTypeBold"_s)}},
        {"service vocabulary",
         R"J([{"@type":"pageBlockParagraph","text":{"@type":"textConcat","texts":[
             {"@type":"textPlain","text":"a"},{"@type":"textStrike","text":"b"},{"@type":"textEmpty"}]}}])J",
         u"ab"_s,
         {entity(1, 1, u"textEntityTypeStrikethrough"_s)}},
        {"fallback texts",
         R"J([{"@type":"pageBlockParagraph","text":[
             {"@type":"richTextHashtag","hashtag":"news"}," ",{"@type":"richTextBotCommand","bot_command":"start"}," ",
             {"@type":"richTextEmailAddress","email_address":"a@b.c"}]}])J",
         u"#news /start a@b.c"_s,
         {entity(0, 5, u"textEntityTypeHashtag"_s), entity(6, 6, u"textEntityTypeBotCommand"_s),
          entity(13, 5, u"textEntityTypeEmailAddress"_s)}},
        {"formula and icon",
         R"J([{"@type":"pageBlockParagraph","text":[{"@type":"richTextMathematicalExpression","expression":"x^2"},
             {"@type":"richTextIcon","width":1,"height":1}]}])J",
         u"x^2"_s + telegramText(u"composerImagePreview"_s),
         {entity(0, 3, u"textEntityTypeMathematicalExpression"_s)}},
        {"details",
         R"J([{"@type":"pageBlockDetails","header":"More","blocks":[{"@type":"pageBlockParagraph","text":"hidden"}]}])J",
         u"More\nhidden"_s,
         {}},
        {"related articles",
         R"J([{"@type":"pageBlockRelatedArticles","header":"See also","articles":[
             {"title":"First","url":"https://e.org/1"},{"title":"","url":"https://e.org/2"},{}]}])J",
         u"See also\n- First\n- https://e.org/2"_s,
         {}},
        {"captions and cover",
         R"J([{"@type":"pageBlockCover","cover":{"@type":"pageBlockPhoto","caption":{"@type":"pageBlockCaption","text":"Pic","credit":"Me"}}},
             {"@type":"pageBlockCollage","blocks":[{"@type":"pageBlockParagraph","text":"in"}],"caption":{"text":"cap"}},
             {"@type":"pageBlockChatLink","title":"Club"},{"@type":"pageBlockDivider"},{"@type":"pageBlockAnchor","name":"a"}])J",
         u"Pic\nMe\n\nin\ncap\n\nClub"_s,
         {}},
        {"tables and formulas add no text",
         R"J([{"@type":"pageBlockParagraph","text":"p"},
             {"@type":"pageBlockTable","cells":[[{"text":"x"}]]},{"@type":"pageBlockMathematicalExpression","expression":"y"}])J",
         u"p"_s,
         {}},
        {"entities cut at the trimmed end",
         R"J([{"@type":"pageBlockParagraph","text":{"@type":"richTextBold","text":"ab  "}},
             {"@type":"pageBlockParagraph","text":[" ",{"@type":"richTextItalic","text":"   "}]}])J",
         u"ab"_s,
         {entity(0, 2, u"textEntityTypeBold"_s)}},
    };
    // In the last case the bold entity covers "ab" and two trailing spaces, 4 units, and is cut to
    // 2 when the end of the text is trimmed. The italic one lies wholly in the trimmed part and is
    // dropped.
    for (const Case &c : cases) {
        const auto result = pageText(c.blocks);
        // Ends the test before the result is dereferenced; the case name tells which input gave no
        // text.
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->text, c.text) << c.name;
        EXPECT_EQ(result->entities, c.entities) << c.name;
    }
}

// No value, rather than an empty text, is the answer when nothing readable remains: for an empty
// array, for a table alone whose cells do not count as text, and for a paragraph of blanks.
TEST(RichBlocksTest, NoTextGivesNothing)
{
    EXPECT_FALSE(pageText("[]"));
    EXPECT_FALSE(pageText(R"J([{"@type":"pageBlockTable","cells":[[{"text":"x"}]]}])J"));
    EXPECT_FALSE(pageText(R"J([{"@type":"pageBlockParagraph","text":"   "}])J"));
    EXPECT_FALSE(TDParse::_richMessageText(std::nullopt));
}

// Runs complete messages through the parser, so the text, its entities and the collected blocks
// are checked on one result.
TEST(RichBlocksTest, TablesAndFormulas)
{
    const ChatMessagePtr m = TDParse::message(messageFixture(u"rich_message"_s));
    ASSERT_TRUE(m);
    // The table and the formula arrive in one list, and the size must be right before it is
    // indexed below.
    ASSERT_EQ(m->richBlocks.size(), 2);
    const RichMessageBlock &table = m->richBlocks[0];
    ASSERT_TRUE(table.isTable());
    ASSERT_EQ(table.rows.size(), 2);
    // The last value marks a header cell.
    EXPECT_EQ(table.rows[0][0], (RichMessageTableCell{u"Region"_s, {}, true}));
    // Entity offsets in a cell count from the start of that cell's text, hence 0 here.
    EXPECT_EQ(table.rows[1][1], (RichMessageTableCell{u"12"_s, {entity(0, 2, u"textEntityTypeBold"_s)}, false}));
    EXPECT_EQ(table.caption, u"Totals"_s);
    EXPECT_EQ(m->richBlocks[1].expression, u"e^{i\\pi}+1=0"_s);
    EXPECT_FALSE(m->richBlocks[1].isTable());
    ASSERT_EQ(m->textEntities.size(), 1);
    // This offset refers to the message text. The bold entity of the table cell is not mixed in,
    // which is why a single entity is expected.
    EXPECT_EQ(m->textEntities[0], entity(25, 2, u"textEntityTypeBold"_s));

    const ChatMessagePtr tableOnly = TDParse::message(messageFixture(u"rich_message_table_only"_s));
    // With nothing but a table there is no text to show, so a label from the translations takes
    // its place while the table stays in the block list.
    EXPECT_EQ(tableOnly->text, telegramText(u"chatSearchMessageResultLabel"_s));
    EXPECT_EQ(tableOnly->richBlocks.size(), 1);
}

TEST(RichBlocksTest, BlockCollection)
{
    struct Case {
        const char *name;
        const char *blocks;
        // How many tables and formulas are collected in total, including those found inside other
        // blocks.
        int count;
    };
    // A blank formula and a table whose rows are all empty are skipped. The search goes into
    // details and covers, which gives one formula and one table, 2 in total, but it does not go
    // into a block quote. Other spellings are accepted too: "formula" for "expression", and "rows"
    // of objects for "cells" of arrays.
    const Case cases[] = {
        {"blank formula", R"J([{"@type":"pageBlockMathematicalExpression","expression":"  "}])J", 0},
        {"formula by other key", R"J([{"@type":"RichBlockMathematicalExpression","formula":"a+b"}])J", 1},
        {"all rows empty", R"J([{"@type":"pageBlockTable","cells":[[],[]]}])J", 0},
        {"rows key and row objects",
         R"J([{"@type":"RichBlockTable","rows":[{"cells":[{"content":"a","isHeader":1}]}]}])J", 1},
        {"nested in details and cover",
         R"J([{"@type":"pageBlockDetails","blocks":[{"@type":"pageBlockMathematicalExpression","expression":"x"}]},
             {"@type":"pageBlockCover","cover":{"@type":"pageBlockTable","cells":[[{"text":{"@type":"richTextPlain","text":"c"}}]]}}])J",
         2},
        {"not inside lists or quotes",
         R"J([{"@type":"pageBlockBlockQuote","blocks":[{"@type":"pageBlockMathematicalExpression","expression":"x"}]}])J",
         0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pageBlocks(c.blocks).size(), c.count) << c.name;

    // The cell uses "content" for its text and the number 1 as its header flag, and both must be
    // understood like the usual forms.
    const auto rows = pageBlocks(R"J([{"@type":"RichBlockTable","rows":[{"cells":[{"content":"a","isHeader":1}]}],
        "caption":{"@type":"pageBlockCaption","text":{"@type":"richTextItalic","text":"cap"},"credit":"src"}}])J");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].rows[0][0], (RichMessageTableCell{u"a"_s, {}, true}));
    EXPECT_EQ(rows[0].caption, u"cap\nsrc"_s);
    // The credit joins the caption on a new line, but the italic entity still covers just the 3
    // units of "cap".
    EXPECT_EQ(rows[0].captionEntities, QList<MessageTextEntity>{entity(0, 3, u"textEntityTypeItalic"_s)});
    // An ordinary text message is accepted as input and simply yields no blocks.
    EXPECT_TRUE(TDParse::richMessageBlocks(messageFixture(u"text_plain"_s).value("content"_L1).toObject()).isEmpty());
}

// Normalising lowers the first letter, so "RichTextBold" and "richTextBold" meet in one name; a
// name already in lower case and an empty one pass through unchanged. The type check accepts names
// from both the "richText" and the "text" vocabulary, but not "formattedText", which merely ends
// in a similar word.
TEST(RichBlocksTest, TypeNames)
{
    EXPECT_EQ(TDParse::_normalizedRichTextType(u"RichTextBold"_s), u"richTextBold"_s);
    EXPECT_EQ(TDParse::_normalizedRichTextType(u"textBold"_s), u"textBold"_s);
    EXPECT_EQ(TDParse::_normalizedRichTextType(QString()), QString());
    EXPECT_TRUE(TDParse::_isRichTextType(u"textPhone"_s));
    EXPECT_TRUE(TDParse::_isRichTextType(u"richTexts"_s));
    EXPECT_TRUE(TDParse::_isRichTextType(u"richTextUrl"_s));
    EXPECT_FALSE(TDParse::_isRichTextType(u"pageBlockTitle"_s));
    EXPECT_FALSE(TDParse::_isRichTextType(u"formattedText"_s));
}

// Parsing nested text must stop at some depth instead of following the input down without limit,
// which could exhaust the stack.
TEST(RichBlocksTest, DeepNestingStops)
{
    QJsonValue text = u"deep"_s;
    // Each round wraps the previous value, so the plain string ends up under 1000 bold layers.
    for (int i = 0; i < 1000; ++i)
        text = QJsonObject{{u"@type"_s, u"richTextBold"_s}, {u"text"_s, text}};
    const ParsedMarkdownText result = TDParse::_richText(text);
    // An empty text shows that parsing gave up before it reached the innermost string.
    EXPECT_TRUE(result.text.isEmpty());
    // The bold layers that were entered must not leave entities of zero length behind.
    EXPECT_TRUE(result.entities.isEmpty());
}
