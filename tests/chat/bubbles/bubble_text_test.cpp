/*
 * Checks how message text with entities becomes drawable pieces and back. The text is first cut
 * into runs and blocks, each block into spans with one style and one tap target, and the spans
 * into rich text whose links carry encoded taps. Offsets and lengths count UTF-16 units
 * throughout, so an emoji outside the basic plane takes two. What the reader has opened is held in
 * a BubbleTextState given to each call, and the same text yields other spans once that state
 * changes.
 */
#include "chat/bubbles/bubble_text.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace BubbleText;

namespace {

MessageTextEntity entity(const char *type, qint64 offset, qint64 length)
{
    MessageTextEntity e;
    e.type = QString::fromLatin1(type);
    e.offset = offset;
    e.length = length;
    return e;
}

// Works on its own copy of the entity, so a case can set one extra field inside an initializer
// list.
MessageTextEntity with(MessageTextEntity e, auto setter)
{
    setter(e);
    return e;
}

// Writes blocks as one line, such as "run[0,6] quote[6,17]", so a whole layout is compared as a
// string and a failure shows all of it.
QString kinds(const QList<BubbleTextBlock> &blocks)
{
    // Indexed by the block's kind, so the names must stay in the order of that enum.
    static const char *names[] = {"run", "pre", "quote", "meta"};
    QStringList list;
    for (const auto &b : blocks)
        list.append(QString::fromLatin1(names[b.kind]) + u'[' + QString::number(b.start) + u',' + QString::number(b.end)
                    + u']' + (b.inlineMeta ? QStringLiteral("+meta") : QString()));
    return list.join(u' ');
}

} // namespace

TEST(BubbleText, RunsAndBlocks)
{
    const BubbleTextState state;
    struct Case {
        const char *name;
        QString text;
        QList<MessageTextEntity> entities;
        QString blocks;
    };
    const QString text = QStringLiteral("Hello quoted text and more"); // 26 units
    // A quote at 6 of length 11 ends at 17 and leaves runs [0,6] and [17,26]. The time and ticks
    // go with the last run; when the text ends in a block there is no such run, so an empty piece
    // [26,26] is added for them. Overlapping blocks are not cut: with pre [0,10] and quote [5,15]
    // the units 5 to 10 appear in both, and the next run starts at 15.
    const QList<Case> cases = {
        {"plain", text, {}, "run[0,26]+meta"},
        {"quote in the middle",
         text,
         {entity("textEntityTypeBlockQuote", 6, 11)},
         "run[0,6] quote[6,17] run[17,26]+meta"},
        {"ending in a quote: meta on its own line",
         text,
         {entity("textEntityTypeBlockQuote", 6, 20)},
         "run[0,6] quote[6,26] meta[26,26]+meta"},
        {"pre inside a quote is no block",
         text,
         {entity("textEntityTypeBlockQuote", 0, 26), entity("textEntityTypePre", 6, 6)},
         "quote[0,26] meta[26,26]+meta"},
        {"overlapping block drawn whole",
         text,
         {entity("textEntityTypePre", 0, 10), entity("textEntityTypeBlockQuote", 5, 10)},
         "pre[0,10] quote[5,15] run[15,26]+meta"},
        {"ranges clamped",
         text,
         {entity("textEntityTypeBlockQuote", 20, 500)},
         "run[0,20] quote[20,26] meta[26,26]+meta"},
        {"negative offset clamped", text, {entity("textEntityTypePre", -10, 15)}, "pre[0,5] run[5,26]+meta"},
        {"empty block ignored", text, {entity("textEntityTypeBlockQuote", 4, 0)}, "run[0,26]+meta"},
        {"empty text still one run", QString(), {}, "run[0,0]+meta"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kinds(richTextRuns(c.text, c.entities, true, state)), c.blocks) << c.name;

    const auto pre = richTextRuns(
        text, {with(entity("textEntityTypePreCode", 0, 5), [](auto &e) { e.language = " cpp "; })}, false, state);
    // The language arrives as " cpp " and is kept without its spaces.
    EXPECT_EQ(pre[0].language, "cpp");
    const auto quote = richTextRuns(text, {entity("textEntityTypeExpandableBlockQuote", 0, 5)}, false, state);
    EXPECT_TRUE(quote[0].expandable);
    EXPECT_FALSE(quote[0].expanded);
    EXPECT_EQ(quote[0].key, "0:5");
    BubbleTextState expanded;
    // The state is looked up by the block's own key, so the string put here must match the key
    // read above.
    expanded.expandedQuotes.insert("0:5");
    EXPECT_TRUE(richTextRuns(text, {entity("textEntityTypeExpandableBlockQuote", 0, 5)}, false, expanded)[0].expanded);
}

TEST(BubbleText, EntityStyles)
{
    struct Case {
        const char *type;
        BubbleTextStyle style;
    };
    // Ten entity types share this one look, though not all of them can be tapped, as the tap
    // target cases show for hashtags and bank cards.
    BubbleTextStyle link;
    link.underline = true;
    link.colour = BubbleTextStyle::LinkColour;
    auto styled = [](auto setter) {
        BubbleTextStyle s;
        setter(s);
        return s;
    };
    const QList<Case> cases = {
        {"textEntityTypeBold", styled([](auto &s) { s.bold = true; })},
        {"textEntityTypeItalic", styled([](auto &s) { s.italic = true; })},
        {"textEntityTypeUnderline", styled([](auto &s) { s.underline = true; })},
        {"textEntityTypeStrikethrough", styled([](auto &s) { s.strike = true; })},
        {"textEntityTypeCode", styled([](auto &s) { s.monospace = true; })},
        {"textEntityTypePre", styled([](auto &s) { s.monospace = true; })},
        {"textEntityTypeSpoiler", styled([](auto &s) {
             s.colour = BubbleTextStyle::SpoilerColour;
             s.background = BubbleTextStyle::SpoilerBackground;
         })},
        {"textEntityTypeTextUrl", link},
        {"textEntityTypeUrl", link},
        {"textEntityTypeMention", link},
        {"textEntityTypeMentionName", link},
        {"textEntityTypeHashtag", link},
        {"textEntityTypeCashtag", link},
        {"textEntityTypeBotCommand", link},
        {"textEntityTypeEmailAddress", link},
        {"textEntityTypePhoneNumber", link},
        {"textEntityTypeBankCardNumber", link},
        {"textEntityTypeMediaTimestamp", styled([](auto &s) {
             s.bold = true;
             s.colour = BubbleTextStyle::LinkColour;
         })},
        {"textEntityTypeCustomEmoji", BubbleTextStyle{}},
        {"textEntityTypeSomethingNew", BubbleTextStyle{}},
    };
    // The last two types in the table have no look of their own: a custom emoji and an unknown
    // type both leave the default style, so a new server type is drawn as plain text.
    for (const auto &c : cases)
        EXPECT_EQ(entityStyle({entity(c.type, 0, 1)}), c.style) << c.type;
    // Decorations combine; a hidden spoiler keeps its faint colour over a link inside it.
    const auto both = entityStyle({entity("textEntityTypeUnderline", 0, 1), entity("textEntityTypeStrikethrough", 0, 1),
                                   entity("textEntityTypeSpoiler", 0, 1), entity("textEntityTypeUrl", 0, 1)});
    EXPECT_TRUE(both.underline && both.strike);
    // The link comes after the spoiler in the list, so the colour is not simply that of the last
    // entity.
    EXPECT_EQ(both.colour, BubbleTextStyle::SpoilerColour);
    EXPECT_EQ(both.background, BubbleTextStyle::SpoilerBackground);
}

TEST(BubbleText, TapTargets)
{
    struct Case {
        const char *name;
        QString segment;
        MessageTextEntity entity;
        BubbleTapTarget target;
    };
    // A mention loses its @ and becomes a t.me address, and without the @ it gets no target. A
    // phone number keeps only its digits and plus sign, so "+1 (555) 010-99" becomes
    // tel:+155501099. The name mention here has no userId and therefore opens nothing.
    const QList<Case> cases = {
        {"text url",
         "here",
         with(entity("textEntityTypeTextUrl", 0, 4), [](auto &e) { e.url = "https://example.org/x"; }),
         {BubbleTapTarget::OpenLink, "https://example.org/x", 0}},
        {"url", "example.org", entity("textEntityTypeUrl", 0, 11), {BubbleTapTarget::OpenLink, "example.org", 0}},
        {"mention",
         "@someone",
         entity("textEntityTypeMention", 0, 8),
         {BubbleTapTarget::OpenLink, "https://t.me/someone", 0}},
        {"mention without @", "someone", entity("textEntityTypeMention", 0, 7), {}},
        {"short name mention", "@abc", entity("textEntityTypeMentionName", 0, 4), {}},
        {"hashtag", "#tag", entity("textEntityTypeHashtag", 0, 4), {}},
        {"bot command trimmed",
         " /start ",
         entity("textEntityTypeBotCommand", 0, 8),
         {BubbleTapTarget::SendCommand, "/start", 0}},
        {"email",
         "a@b.org",
         entity("textEntityTypeEmailAddress", 0, 7),
         {BubbleTapTarget::OpenLink, "mailto:a@b.org", 0}},
        {"phone",
         "+1 (555) 010-99",
         entity("textEntityTypePhoneNumber", 0, 15),
         {BubbleTapTarget::OpenLink, "tel:+155501099", 0}},
        {"bank card", "4111", entity("textEntityTypeBankCardNumber", 0, 4), {}},
        {"bold passes", "x", entity("textEntityTypeBold", 0, 1), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(entityTapTarget(c.segment, {c.entity}), c.target) << c.name;
}

TEST(BubbleText, SpansOfSegments)
{
    BubbleTextState state;
    const QString text = QStringLiteral("see secret and /start now");
    const QList<MessageTextEntity> entities
        = {entity("textEntityTypeSpoiler", 4, 6), entity("textEntityTypeBotCommand", 15, 6)};
    auto spans = entitySpans(text, 0, text.size(), entities, state);
    // The text splits into "see ", "secret", " and ", "/start" and " now", so the spoiler is span
    // 1 and the command span 3. The assertion stops the test before those indexes could run past
    // the list.
    ASSERT_GE(spans.size(), 4);
    EXPECT_EQ(spans[1].text, "secret");
    // The key is offset and length, not start and end: "secret" covers units 4 to 10 and its key
    // is "4:6".
    EXPECT_EQ(spans[1].tap, (BubbleTapTarget{BubbleTapTarget::RevealSpoiler, "4:6", 0}));
    EXPECT_EQ(spans[3].tap, (BubbleTapTarget{BubbleTapTarget::SendCommand, "/start", 0}));
    EXPECT_EQ(spansPlainText(spans), text);
    // Revealed, the spoiler's own look and tap go away.
    state.revealedSpoilers.insert("4:6");
    // Spans must be made again after a state change, since the old list still holds the hidden
    // look and its reveal tap.
    spans = entitySpans(text, 0, text.size(), entities, state);
    EXPECT_EQ(spans[1].tap.kind, BubbleTapTarget::None);
    EXPECT_EQ(spans[1].style, BubbleTextStyle{});

    // A name mention with a user id opens the profile; a custom emoji is drawn, not its text.
    const QString hi = QStringLiteral("Hi Ann 😀!");
    auto named = entitySpans(hi, 0, hi.size(),
                             {with(entity("textEntityTypeMentionName", 3, 3), [](auto &e) { e.userId = 42; }),
                              with(entity("textEntityTypeCustomEmoji", 7, 2), [](auto &e) { e.customEmojiId = 777; })},
                             {});
    // The pieces are "Hi ", "Ann", a space, the emoji at units 7 and 8, and "!".
    ASSERT_EQ(named.size(), 5);
    EXPECT_EQ(named[1].tap, (BubbleTapTarget{BubbleTapTarget::OpenProfile, "Ann", 42}));
    EXPECT_EQ(named[3].kind, BubbleTextSpan::CustomEmoji);
    EXPECT_EQ(named[3].customEmojiId, 777);
    // Its side: the larger of 20 and 1.15 x the font size, not cut to whole pixels.
    const struct {
        double fontSize;
        const char *side;
    } sides[] = {{14, "20"}, {34, "39.1"}};
    // 1.15 x 14 = 16.1 is below 20, so 20 holds; 1.15 x 34 = 39.1 is above it and keeps its
    // fraction.
    for (const auto &c : sides) {
        HtmlColors colors;
        colors.fontSize = c.fontSize;
        EXPECT_TRUE(spansHtml({named[3]}, colors).contains(QStringLiteral("width=\"%1\"").arg(c.side))) << c.fontSize;
    }
    // Past the run's end, or without an id, a custom emoji is its own text.
    const auto clipped = entitySpans(
        hi, 0, 8, {with(entity("textEntityTypeCustomEmoji", 7, 2), [](auto &e) { e.customEmojiId = 777; })}, {});
    EXPECT_TRUE(std::none_of(clipped.begin(), clipped.end(),
                             [](const auto &s) { return s.kind == BubbleTextSpan::CustomEmoji; }));

    // Inline code copies itself; a line break of its own is a break span.
    const QString code = QStringLiteral("run x()\nok");
    // The bold entity covers only the newline at unit 7. This makes the newline a segment of its
    // own, directly after the code at units 4 to 6.
    const auto codeSpans = entitySpans(code, 0, code.size(),
                                       {entity("textEntityTypeCode", 4, 3), entity("textEntityTypeBold", 7, 1)}, {});
    EXPECT_EQ(codeSpans[1].kind, BubbleTextSpan::InlineCode);
    EXPECT_EQ(codeSpans[1].tap, (BubbleTapTarget{BubbleTapTarget::CopyText, "x()", 0}));
    EXPECT_EQ(codeSpans[2].kind, BubbleTextSpan::LineBreak);
}

TEST(BubbleText, LinkDetection)
{
    struct Case {
        const char *name;
        QString text;
        QStringList links; // targets in order
    };
    const QList<Case> cases = {
        {"bare domain with path", "go to example.com/path?q=1 now", {"example.com/path?q=1"}},
        {"scheme", "https://x.org/a b", {"https://x.org/a"}},
        {"service host", "t.me/somebody", {"t.me/somebody"}},
        {"mention of four", "hi @abcd", {"https://t.me/abcd"}},
        {"mention of three", "hi @abc", {}},
        {"at inside a word", "mail me@abcd", {}},
        {"tg scheme", "tg://resolve?domain=x", {"tg://resolve?domain=x"}},
    };
    // No entities are passed, so each link found comes from the text alone. A mention needs at
    // least four characters after the @, and an @ in the middle of a word starts none.
    for (const auto &c : cases) {
        QStringList found;
        for (const auto &span : linkSpans(c.text, {}))
            if (span.tap.kind == BubbleTapTarget::OpenLink)
                found.append(span.tap.value);
        EXPECT_EQ(found, c.links) << c.name;
    }
    // No detection inside a pre block.
    const QString pre = QStringLiteral("see https://x.org");
    // The address is one that detection would otherwise pick up, so a single span without a tap
    // shows that the pre block switched detection off.
    const auto spans = entitySpans(pre, 0, pre.size(), {entity("textEntityTypePre", 0, pre.size())}, {});
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans[0].tap.kind, BubbleTapTarget::None);
    // A hidden spoiler hides its links too.
    const auto hidden = entitySpans(pre, 0, pre.size(), {entity("textEntityTypeSpoiler", 0, pre.size())}, {});
    ASSERT_EQ(hidden.size(), 1);
    // One tap target is left, and it is the reveal: the address cannot be opened before it can be
    // read.
    EXPECT_EQ(hidden[0].tap.kind, BubbleTapTarget::RevealSpoiler);
}

TEST(BubbleText, EmojiOnly)
{
    // One emoji alone is not enough; at least two clusters are needed, with or without spaces
    // between them. A cluster may be several code points long, such as a keycap, a skin tone or a
    // joined family, and still counts once. Blank text has no cluster and gives false.
    const QList<std::pair<QString, bool>> cases = {
        {QStringLiteral("😀 😎 🎉"), true},
        {QStringLiteral("😀"), false},
        {QStringLiteral("😀😎a"), false},
        {QStringLiteral("1\uFE0F\u20E3 1\uFE0F\u20E3"), true},
        {QStringLiteral("1 2"), false},
        {QStringLiteral("👍🏽❤️"), true},
        {QStringLiteral("👨‍👩‍👧 ©"), true},
        {QStringLiteral("   "), false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(isEmojiOnlyText(text), expected) << text.toStdString();
    EXPECT_TRUE(isEmojiCluster(QStringLiteral("1\uFE0F\u20E3")));
    // Unicode gives plain digits the Emoji property too, so testing for that property alone would
    // accept "1" and turn numbers into emoji.
    EXPECT_FALSE(isEmojiCluster(QStringLiteral("1")));
}

TEST(BubbleText, TapAddressesRoundTrip)
{
    for (const BubbleTapTarget &target :
         {BubbleTapTarget{BubbleTapTarget::OpenLink, "https://x.org/a b?c=d&e=\"f\"", 0},
          BubbleTapTarget{BubbleTapTarget::OpenProfile, "Ann / Bob", 42},
          BubbleTapTarget{BubbleTapTarget::RevealSpoiler, "4:6", 0},
          // Lone surrogates, a pair, and text that looks like an escape.
          BubbleTapTarget{BubbleTapTarget::OpenProfile, QString(QChar(0xD83D)) + "x", 7},
          BubbleTapTarget{BubbleTapTarget::OpenLink, "a" + QString(QChar(0xDE00)) + "😀%uD800" + QChar(0xD83D), 0},
          // A text link's label, slashes and all.
          BubbleTapTarget{BubbleTapTarget::OpenLink, "https://x.org/a", 0, "see x.org/b / c"}}) {
        // A lone surrogate has no UTF-8 form and would come back as U+FFFD from ordinary percent
        // encoding. The literal "%uD800" must likewise return as those six characters and not as
        // the unit it seems to name.
        const QString href = encodeTap(target);
        EXPECT_EQ(decodeTap(href), target) << href.toStdString();
        // The first target holds a question mark, which left raw in an address would start a query
        // and cut the value short.
        EXPECT_FALSE(href.contains(u'?')) << href.toStdString();
    }
    EXPECT_EQ(decodeTap("https://x.org").kind, BubbleTapTarget::None);
    // The right scheme with an unknown kind is refused just like a foreign address.
    EXPECT_EQ(decodeTap("vesk-tap:bogus/0/x").kind, BubbleTapTarget::None);
    // Text is escaped in the rich text; a link address cannot break out of its attribute.
    BubbleTextSpan span;
    span.text = "<b>&";
    span.tap = {BubbleTapTarget::OpenLink, "\"><script>", 0};
    const QString html = spansHtml({span}, {Qt::black, Qt::blue, Qt::gray, 14});
    EXPECT_TRUE(html.contains("&lt;b&gt;&amp;"));
    // The quote mark in the address would end the href attribute if it were written as it is.
    EXPECT_FALSE(html.contains("<script>"));
}

TEST(BubbleText, BadInputStaysWhole)
{
    // Ranges that split a surrogate pair, run past the text, or are negative.
    const QString text = QStringLiteral("a😀b😎c");
    // The text has 7 units, with pairs at 1-2 and 4-5. The bold range starts on the second half of
    // the first pair, the italic one runs far past the end, the underline ends at -2 before the
    // text begins, and the code range is empty.
    const QList<MessageTextEntity> broken
        = {entity("textEntityTypeBold", 2, 2), entity("textEntityTypeItalic", 4, 1000),
           entity("textEntityTypeUnderline", -5, 3), entity("textEntityTypeCode", 3, 0)};
    const auto spans = entitySpans(text, 0, text.size(), broken, {});
    EXPECT_EQ(spansPlainText(spans), text);
    // A span that starts with a low surrogate or ends with a high one would mean that a pair was
    // cut in two, and neither half can be drawn.
    for (const auto &span : spans) {
        EXPECT_FALSE(!span.text.isEmpty() && span.text.front().isLowSurrogate()) << span.text.toStdString();
        EXPECT_FALSE(!span.text.isEmpty() && span.text.back().isHighSurrogate()) << span.text.toStdString();
    }

    // Ranges at the edge of 64 bits: one that starts far past the text changes nothing, and
    // one that runs to the largest length covers the rest of the text.
    const qint64 most = std::numeric_limits<qint64>::max();
    // Adding this offset and length overflows qint64, which is undefined for signed numbers, so
    // the end of a range has to be bounded before the sum is formed.
    const auto far = entitySpans(text, 0, text.size(), {entity("textEntityTypeBold", most - 10, most)}, {});
    ASSERT_EQ(far.size(), 1);
    EXPECT_FALSE(far[0].style.bold);
    const auto rest = entitySpans(text, 0, text.size(), {entity("textEntityTypeBold", 1, most)}, {});
    // Offset 1 plus the largest length overflows as well, yet the result must be "a" followed by
    // the bold rest.
    ASSERT_EQ(rest.size(), 2);
    EXPECT_EQ(rest[1].text, text.mid(1));
    EXPECT_TRUE(rest[1].style.bold);
    const auto quoted = richTextRuns(text, {entity("textEntityTypeBlockQuote", 1, most)}, false, {});
    EXPECT_EQ(kinds(quoted), "run[0,1] quote[1,7]");

    // 5,000 entities over a 64 kB text: every unit is drawn once.
    QString big;
    // The repeated piece is 31 units long and the entities start 13 apart. The two numbers share
    // no factor, so range edges fall on each position within the piece, inside links, mentions and
    // surrogate pairs alike.
    while (big.size() < 65536)
        big += QStringLiteral("word https://x.org @name_ok 😀 ");
    QList<MessageTextEntity> many;
    // The last entity starts at 4999 x 13 = 64987 and ends at 64996, so all of them lie within the
    // text.
    for (int i = 0; i < 5000; ++i)
        many.append(entity(i % 2 ? "textEntityTypeBold" : "textEntityTypeSpoiler", i * 13, 9));
    const auto blocks = richTextRuns(big, many, true, {});
    qsizetype drawn = 0;
    for (const auto &block : blocks)
        drawn += spansPlainText(block.spans).size();
    // The total is too small if a unit is dropped and too large if overlapping entities or
    // detected links draw one twice.
    EXPECT_EQ(drawn, big.size());
    EXPECT_FALSE(spansHtml(blocks[0].spans, {Qt::black, Qt::blue, Qt::gray, 14}).isEmpty());
}
