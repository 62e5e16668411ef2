/*
 * These tests fix the path from a message's text and entity ranges to what is drawn and tapped.
 * Ranges are filtered and ordered, the text is cut into pieces at their boundaries, and the pieces
 * become spans that carry a style and a tap target. Spans are then written as HTML, and text can
 * also be sliced into quote and non-quote segments. The model at the end joins these steps and
 * turns an encoded tap back into a signal. The last test sends the same entity through the bubble
 * path and the rich text path and expects equal results.
 */
#include "chat/bubbles/telegram_rich_text.h"
#include "chat/bubbles/telegram_rich_text_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace TelegramRichText;

namespace {

// Offsets and lengths count UTF-16 units, as QString does, so the emoji used further down has
// length 2. The url, user id and custom emoji id are not set here; a test that needs one assigns
// it afterwards.
MessageTextEntity e(qint64 offset, qint64 length, const char *type)
{
    MessageTextEntity entity;
    entity.offset = offset;
    entity.length = length;
    entity.type = QString::fromLatin1(type);
    return entity;
}

const BubbleLinkHosts hosts{QStringLiteral("t.example"), QStringLiteral("long.example")};

// Each span as "text|tap" with "L" for the link colour and "B" for bold.
QStringList describe(const QList<BubbleTextSpan> &spans)
{
    QStringList out;
    for (const auto &s : spans) {
        // Only the tap's value is written, not its kind or user id, so two taps that differ in
        // kind alone look the same here. Tests that care about the kind check it separately.
        QString line = s.text + u'|' + s.tap.value;
        if (s.style.colour == BubbleTextStyle::LinkColour)
            line += u'L';
        // The letters are appended in a fixed order, so a bold link ends in "LB" and the expected
        // strings have to follow that order.
        if (s.style.bold)
            line += u'B';
        out << line;
    }
    return out;
}

} // namespace

TEST(TelegramRichText, EntitiesOutsideTheTextAreDroppedNotCut)
{
    // The text has 10 units. A range may end exactly at 10 ("outer"), but 8 + 5 = 13 is too far
    // and a start at 10 leaves nothing to cover. For "huge" and "wraps" the sum of offset and
    // length does not fit in qint64, so a bounds check that adds them first would overflow.
    const auto valid = validEntities(
        10,
        {e(0, 3, "a"), e(8, 5, "past"), e(-1, 2, "negative"), e(4, 0, "empty"), e(0, 10, "outer"), e(10, 1, "at end"),
         e(1, std::numeric_limits<qint64>::max(), "huge"), e(9, std::numeric_limits<qint64>::max() - 4, "wraps")});
    ASSERT_EQ(valid.size(), 2);
    EXPECT_EQ(valid[0].type, u"outer"); // equal offsets: the longer first
    EXPECT_EQ(valid[1].type, u"a");
}

TEST(TelegramRichText, PiecesBetweenBoundaries)
{
    const QString text = QStringLiteral("abcdefghij");
    // Bold covers 0 to 5 and italic 3 to 8, which puts boundaries at 0, 3, 5, 8 and 10. The tail
    // from 8 to 10 has no entity but must still come back as a piece, or its text would be lost.
    const auto valid = validEntities(text.size(), {e(0, 5, "textEntityTypeBold"), e(3, 5, "textEntityTypeItalic")});
    const auto list = pieces(text, valid);
    ASSERT_EQ(list.size(), 4);
    const QList<std::pair<qint64, qint64>> bounds = {{0, 3}, {3, 5}, {5, 8}, {8, 10}};
    const QList<std::pair<bool, bool>> looks = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].start, bounds[i].first);
        EXPECT_EQ(list[i].end, bounds[i].second);
        // The covering list holds the entities that lie over the piece, and their styles add up: 3
        // to 5 is both bold and italic.
        const BubbleTextStyle style = BubbleText::entityStyle(list[i].covering);
        EXPECT_EQ(style.bold, looks[i].first) << i;
        EXPECT_EQ(style.italic, looks[i].second) << i;
    }
}

TEST(TelegramRichText, AutomaticLinksAndNames)
{
    struct Case {
        const char *text;
        QStringList spans;
    };
    // A comma that touches the address stays part of the link, and a www address is passed on
    // without a scheme being added. A name needs at least four characters after the at sign, and
    // the at sign must not follow a letter or another at sign.
    const QList<Case> cases = {
        {"see https://example.org/a, then", {"see |", "https://example.org/a,|https://example.org/a,L", " then|"}},
        {"www.example.org", {"www.example.org|www.example.orgL"}},
        {"t.example/abc ok", {"t.example/abc|t.example/abcL", " ok|"}},
        {"bare example.org stays", {"bare example.org stays|"}},
        {"@abc", {"@abc|"}},
        {"@abcd", {"@abcd|https://t.example/abcdL"}},
        {"mail@abcd", {"mail@abcd|"}},
        {"@@abcd", {"@@abcd|"}},
        {"tg://resolve?domain=x", {"tg://resolve?domain=x|tg://resolve?domain=xL"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(autoLinkSpans(QString::fromLatin1(c.text), {}, hosts)), c.spans) << c.text;
    // A name stops after 32 characters.
    const QString longName = u'@' + QString(40, u'a');
    // The input is one at sign and 40 letters; the first span holds the at sign and 32 of them,
    // hence 33.
    const auto spans = autoLinkSpans(longName, {}, hosts);
    ASSERT_FALSE(spans.isEmpty());
    EXPECT_EQ(spans[0].text.size(), 33);
    // Links are underlined, names are not.
    EXPECT_TRUE(autoLinkSpans(QStringLiteral("https://a.b"), {}, hosts)[0].style.underline);
    // This holds for names found automatically. A name marked by a mention entity is underlined,
    // as the last test expects.
    EXPECT_FALSE(autoLinkSpans(QStringLiteral("@abcd"), {}, hosts)[0].style.underline);
}

TEST(TelegramRichText, PieceRules)
{
    struct Case {
        const char *name;
        QString text;
        QList<MessageTextEntity> entities;
        QStringList spans;
    };
    // The target comes from the url field, so the visible word "here" does not affect where the
    // link leads.
    MessageTextEntity textUrl = e(0, 4, "textEntityTypeTextUrl");
    textUrl.url = QStringLiteral("https://example.org/real");
    // With a user id and no at sign in the text, the tap carries the shown name as its value. The
    // same entity type over "@abcde" without an id gives an ordinary link in the last test.
    MessageTextEntity mention = e(0, 5, "textEntityTypeMentionName");
    mention.userId = 77;
    // Two rows mix entities with automatic links. Text outside an entity is still searched, so
    // "@abcd" is linked after the marked "anna", which has no at sign and gets the link colour but
    // an empty tap. A bold range is searched too and splits into three spans that all stay bold.
    const QList<Case> cases = {
        {"phone keeps plus and digits",
         QStringLiteral("+1 (555) 010-0"),
         {e(0, 14, "textEntityTypePhoneNumber")},
         {"+1 (555) 010-0|tel:+15550100L"}},
        {"mention of a name",
         QStringLiteral("@anna"),
         {e(0, 5, "textEntityTypeMention")},
         {"@anna|https://t.example/annaL"}},
        {"mention without an at sign",
         QStringLiteral("anna @abcd"),
         {e(0, 4, "textEntityTypeMention")},
         {"anna|L", " |", "@abcd|https://t.example/abcdL"}},
        {"email", QStringLiteral("a@b.org"), {e(0, 7, "textEntityTypeEmailAddress")}, {"a@b.org|mailto:a@b.orgL"}},
        {"bot command is sent", QStringLiteral("/start"), {e(0, 6, "textEntityTypeBotCommand")}, {"/start|/startL"}},
        {"text link", QStringLiteral("here"), {textUrl}, {"here|https://example.org/realL"}},
        {"user mention opens the profile", QStringLiteral("Anna!"), {mention}, {"Anna!|Anna!L"}},
        {"bold piece with a link inside",
         QStringLiteral("go www.x.org now"),
         {e(0, 16, "textEntityTypeBold")},
         {"go |B", "www.x.org|www.x.orgLB", " now|B"}},
        {"code is copied", QStringLiteral("x = 1"), {e(0, 5, "textEntityTypeCode")}, {"x = 1|x = 1"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(spans(c.text, c.entities, hosts)), c.spans) << c.name;

    // Kinds: custom emoji replaces its characters, math and code are inline objects.
    MessageTextEntity emoji = e(0, 2, "textEntityTypeCustomEmoji");
    emoji.customEmojiId = 55;
    // The emoji takes units 0 to 2, "ab" 3 to 5 and "cd" 6 to 8. The two spaces between them
    // become spans of their own, so the objects sit at indices 0, 2 and 4.
    const auto drawn
        = spans(QStringLiteral("🙂 ab cd"),
                {emoji, e(3, 2, "textEntityTypeMathematicalExpression"), e(6, 2, "textEntityTypePreCode")}, hosts);
    ASSERT_EQ(drawn.size(), 5);
    EXPECT_EQ(drawn[0].kind, BubbleTextSpan::CustomEmoji);
    EXPECT_EQ(drawn[0].customEmojiId, 55);
    EXPECT_EQ(drawn[2].kind, BubbleTextSpan::InlineMath);
    EXPECT_EQ(drawn[4].kind, BubbleTextSpan::InlineCode);
    EXPECT_EQ(drawn[4].tap.kind, BubbleTapTarget::CopyText);
    EXPECT_TRUE(spans(QString(), {}, hosts).isEmpty());
}

TEST(TelegramRichText, HtmlOfThisView)
{
    MessageTextEntity emoji = e(0, 2, "textEntityTypeCustomEmoji");
    emoji.customEmojiId = 55;
    const auto withEmoji = spans(QStringLiteral("🙂 x"), {emoji, e(3, 1, "textEntityTypeBold")}, hosts);
    // The emoji's width follows the text size: 15 * 1.25 = 18.75.
    const QString at15 = BubbleText::spansHtml(withEmoji, htmlColors(Qt::black, Qt::blue, Qt::gray, 15));
    EXPECT_TRUE(at15.contains(QStringLiteral("width=\"18.75\""))) << at15.toStdString();
    EXPECT_TRUE(at15.contains(QStringLiteral("font-weight:700")));
    // A size of 0 must not give an emoji of zero width; a fixed 20 is used instead.
    const QString unsized = BubbleText::spansHtml(withEmoji, htmlColors(Qt::black, Qt::blue, Qt::gray, 0));
    EXPECT_TRUE(unsized.contains(QStringLiteral("width=\"20\"")));
}

TEST(TelegramRichText, QuoteBoxes)
{
    const QString text = QStringLiteral("before quoted after");
    // The quote covers 7 to 13 and the bold range 3 to 10, so the bold range crosses the quote's
    // start. The list is deliberately not in offset order.
    const QList<MessageTextEntity> entities = {e(7, 6, "textEntityTypeBlockQuote"), e(3, 7, "textEntityTypeBold")};
    // Without boxes: one slice, quotes drawn as text.
    const auto flat = segments(text, entities, false);
    ASSERT_EQ(flat.size(), 1);
    EXPECT_FALSE(flat[0].quote);

    const auto mid = segments(text, entities, true);
    ASSERT_EQ(mid.size(), 3);
    EXPECT_EQ(mid[0].text, u"before ");
    EXPECT_TRUE(mid[1].quote);
    EXPECT_EQ(mid[1].text, u"quoted");
    EXPECT_EQ(mid[1].gapAbove, 6);
    EXPECT_EQ(mid[1].gapBelow, 6);
    // The bold range that crosses the quote's edge is cut into both slices; quotes never nest.
    ASSERT_EQ(mid[0].entities.size(), 1);
    EXPECT_EQ(mid[0].entities[0].offset, 3);
    EXPECT_EQ(mid[0].entities[0].length, 4);
    ASSERT_EQ(mid[1].entities.size(), 1);
    // Offsets in a slice are relative to that slice. The part of the bold range from 7 to 10
    // becomes offset 0, length 3, and the quote entity itself is not handed on.
    EXPECT_EQ(mid[1].entities[0].offset, 0);
    EXPECT_EQ(mid[1].entities[0].length, 3);

    // A gap is added only on a side where other text follows or precedes the quote; at the very
    // start or end of the message it is 0.
    const auto atStart = segments(QStringLiteral("quoted rest"), {e(0, 6, "textEntityTypeExpandableBlockQuote")}, true);
    ASSERT_EQ(atStart.size(), 2);
    EXPECT_EQ(atStart[0].gapAbove, 0);
    EXPECT_EQ(atStart[0].gapBelow, 6);
    const auto atEnd = segments(QStringLiteral("text quoted"), {e(5, 6, "textEntityTypeBlockQuote")}, true);
    ASSERT_EQ(atEnd.size(), 2);
    EXPECT_EQ(atEnd[1].gapAbove, 6);
    EXPECT_EQ(atEnd[1].gapBelow, 0);

    // A quote inside an earlier one is skipped; one that starts inside and runs on begins
    // where the earlier ended, so no text is drawn twice.
    const auto overlapping = segments(
        QStringLiteral("abcdefghij"),
        {e(0, 6, "textEntityTypeBlockQuote"), e(2, 2, "textEntityTypeBlockQuote"), e(4, 4, "textEntityTypeBlockQuote")},
        true);
    QString joined;
    for (const auto &s : overlapping)
        joined += s.text;
    EXPECT_EQ(joined, u"abcdefghij");
    // The slices are "abcdef", "gh" and "ij". The quote at 2 to 4 disappears inside the first, and
    // the one at 4 to 8 keeps only 6 to 8.
    ASSERT_EQ(overlapping.size(), 3);
    EXPECT_EQ(overlapping[1].text, u"gh");
}

TEST(TelegramRichText, ModelTaps)
{
    TelegramRichTextModel model;
    // The spy has to exist before setText, since it counts only signals emitted after it is
    // attached.
    QSignalSpy changed(&model, &TelegramRichTextModel::contentChanged);
    model.setText(QStringLiteral("hi @abcd"));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(model.segments().size(), 1);
    QSignalSpy links(&model, &TelegramRichTextModel::openLinkRequested);
    QSignalSpy commands(&model, &TelegramRichTextModel::commandRequested);
    model.activate(BubbleText::encodeTap({BubbleTapTarget::OpenLink, QStringLiteral("https://a.b"), 0}));
    model.activate(BubbleText::encodeTap({BubbleTapTarget::SendCommand, QStringLiteral("/start"), 0}));
    // A string that does not decode to a tap is ignored; the counts below would be higher if it
    // fell through to a link or a command.
    model.activate(QStringLiteral("not a tap"));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links[0][0].toString(), u"https://a.b");
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toString(), u"/start");
    QSignalSpy profiles(&model, &TelegramRichTextModel::profileRequested);
    model.activate(BubbleText::encodeTap({BubbleTapTarget::OpenProfile, QStringLiteral("Anna"), 77}));
    ASSERT_EQ(profiles.count(), 1);
    // The signal's first argument is the user id, not the name stored as the tap's value.
    EXPECT_EQ(profiles[0][0].toLongLong(), 77);

    model.setContent(QStringLiteral("a quote b"), {e(2, 5, "textEntityTypeBlockQuote")});
    EXPECT_EQ(model.segments().size(), 1);
    // Switching the boxes on slices the content already set, with no second setContent: "a ",
    // "quote" and " b".
    model.setQuoteBoxes(true);
    EXPECT_EQ(model.segments().size(), 3);
    EXPECT_TRUE(model.segmentHtml(1, Qt::black, Qt::blue, Qt::gray, 15).contains(u"quote"));
    // An index past the last segment gives an empty string, so a caller holding an outdated index
    // gets no text.
    EXPECT_TRUE(model.segmentHtml(9, Qt::black, Qt::blue, Qt::gray, 15).isEmpty());
}

// Bubbles and the rich text view style and tap each entity type alike: links underlined in the
// link colour, a bot command sent, a spoiler's colour kept over a link inside it.
TEST(TelegramRichText, EntitiesLookAndTapAsInBubbles)
{
    struct Case {
        const char *type;
        QString text;
        bool underline;
        BubbleTextStyle::Colour colour;
        bool bold;
        BubbleTapTarget tap;
    };
    const auto link = BubbleTextStyle::LinkColour;
    const auto plain = BubbleTextStyle::TextColour;
    // Hashtags, cashtags and card numbers look like links but have an empty tap. Timestamps and
    // dates take the link colour without the underline.
    const QList<Case> cases = {
        {"textEntityTypeTextUrl", "docs", true, link, false, {BubbleTapTarget::OpenLink, "https://example.org/x", 0}},
        {"textEntityTypeUrl", "example.org", true, link, false, {BubbleTapTarget::OpenLink, "example.org", 0}},
        {"textEntityTypeMention",
         "@someone",
         true,
         link,
         false,
         {BubbleTapTarget::OpenLink, "https://t.example/someone", 0}},
        {"textEntityTypeMentionName",
         "@abcde",
         true,
         link,
         false,
         {BubbleTapTarget::OpenLink, "https://t.example/abcde", 0}},
        {"textEntityTypeHashtag", "#tag", true, link, false, {}},
        {"textEntityTypeCashtag", "$USD", true, link, false, {}},
        {"textEntityTypeBotCommand", "/start", true, link, false, {BubbleTapTarget::SendCommand, "/start", 0}},
        {"textEntityTypeEmailAddress", "a@b.org", true, link, false, {BubbleTapTarget::OpenLink, "mailto:a@b.org", 0}},
        {"textEntityTypePhoneNumber", "+1 555", true, link, false, {BubbleTapTarget::OpenLink, "tel:+1555", 0}},
        {"textEntityTypeBankCardNumber", "4111", true, link, false, {}},
        {"textEntityTypeMediaTimestamp", "1:05", false, link, true, {}},
        {"textEntityTypeDateTime", "noon", false, link, false, {}},
        {"textEntityTypeBold", "x", false, plain, true, {}},
        {"textEntityTypeUnderline", "x", true, plain, false, {}},
        {"textEntityTypeCode", "x = 1", false, plain, false, {BubbleTapTarget::CopyText, "x = 1", 0}},
    };
    for (const auto &c : cases) {
        MessageTextEntity entity = e(0, c.text.size(), c.type);
        // Every entity gets this url, though only the TextUrl row expects it. The other rows
        // thereby show that the field is ignored, for example a plain Url taps on its own text.
        entity.url = QStringLiteral("https://example.org/x");
        // This path is handed the range and its covering entities directly, while spans() below
        // filters and cuts the text itself.
        const QList<BubbleTextSpan> bubble
            = BubbleText::entitySpans(c.text, 0, c.text.size(), {entity}, BubbleTextState{}, hosts);
        const QList<BubbleTextSpan> rich = spans(c.text, {entity}, hosts);
        for (const auto &[caller, drawn] : {std::pair{"bubble", bubble}, std::pair{"rich text", rich}}) {
            // The assertion guards first() below, and the caller's name in each message tells
            // which of the two paths differs.
            ASSERT_EQ(drawn.size(), 1) << c.type << " in " << caller;
            const BubbleTextSpan &span = drawn.first();
            EXPECT_EQ(span.style.underline, c.underline) << c.type << " in " << caller;
            EXPECT_EQ(span.style.colour, c.colour) << c.type << " in " << caller;
            EXPECT_EQ(span.style.bold, c.bold) << c.type << " in " << caller;
            EXPECT_EQ(span.tap.kind, c.tap.kind) << c.type << " in " << caller;
            EXPECT_EQ(span.tap.value, c.tap.value) << c.type << " in " << caller;
        }
    }
    // A link under a spoiler keeps the spoiler's faint colour whichever entity comes first.
    for (const bool spoilerFirst : {true, false}) {
        const MessageTextEntity spoiler = e(0, 11, "textEntityTypeSpoiler");
        const MessageTextEntity url = e(0, 11, "textEntityTypeUrl");
        // Both orders are tried because merging styles one after another could let the later
        // entity's colour win. The spoiler's colour and background must hold either way.
        const auto style = BubbleText::entityStyle(spoilerFirst ? QList{spoiler, url} : QList{url, spoiler});
        EXPECT_EQ(style.colour, BubbleTextStyle::SpoilerColour) << spoilerFirst;
        EXPECT_EQ(style.background, BubbleTextStyle::SpoilerBackground) << spoilerFirst;
    }
}
