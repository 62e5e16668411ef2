/*
 * Exercises the composer's text controller, which holds a text, a selection and format ranges that
 * must follow each edit. A table of small edits checks how ranges shift, merge, split and vanish;
 * the later tests cover custom emoji placeholders, change signals, links and the conversion to the
 * payload that is sent. Ranges are stored as start and length, while selections are given as two
 * positions. All offsets count UTF-16 units, and a placeholder takes one unit in the controller
 * but its fallback's full length in the payload.
 */
#include "chat/composer/emoji_text_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QString kBold = QStringLiteral("textEntityTypeBold");
const QString kItalic = QStringLiteral("textEntityTypeItalic");

using Ranges = QList<ComposerTextEntity>;

ComposerTextEntity bold(int start, int length) { return {start, length, kBold}; }
ComposerTextEntity italic(int start, int length) { return {start, length, kItalic}; }

// A controller holding the text, with the ranges put in place by toggling.
void prepare(EmojiTextEditingController &c, const QString &text, const Ranges &ranges)
{
    c.setValue(text, 0, 0);
    for (const ComposerTextEntity &r : ranges) {
        c.setSelection(r.start, r.start + r.length);
        c.toggleFormat(r.type);
    }
    c.setSelection(0, 0);
}

// Renders ranges as text such as "(0,4,Bold)" so that a failed comparison is readable; mid(14)
// cuts the prefix "textEntityType". The list order shows in the string, so expected ranges must
// stand in the controller's order.
std::string dump(const Ranges &ranges)
{
    std::string out;
    for (const ComposerTextEntity &r : ranges)
        out += "(" + std::to_string(r.start) + "," + std::to_string(r.length) + "," + r.type.mid(14).toStdString()
            + ")";
    return out;
}

std::string json(const QJsonArray &array) { return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString(); }

} // namespace

// One row of the edit table: the starting text and ranges, the edit to run, and the text and
// ranges expected afterwards. The name appears in the failure trace.
struct EditCase {
    const char *name;
    QString text;
    Ranges before;
    std::function<void(EmojiTextEditingController &)> edit;
    QString textAfter;
    Ranges after;
};

TEST(EmojiTextEditingController, EditsMoveMergeAndDropRanges)
{
    const QList<EditCase> cases = {
        {"typing inside a bold range lengthens it",
         "abcd",
         {bold(0, 4)},
         [](auto &c) { c.setValue("abXcd", 3, 3); },
         "abXcd",
         {bold(0, 5)}},
        {"typing at a range's first position leaves the letter plain",
         "abcd",
         {bold(1, 2)},
         [](auto &c) { c.setValue("aXbcd", 2, 2); },
         "aXbcd",
         {bold(2, 2)}},
        {"typing right after a range leaves the letter plain",
         "abcd",
         {bold(1, 2)},
         [](auto &c) { c.setValue("abcXd", 4, 4); },
         "abcXd",
         {bold(1, 2)}},
        {"deleting inside a range shortens it",
         "abcd",
         {bold(0, 4)},
         [](auto &c) { c.setValue("abd", 2, 2); },
         "abd",
         {bold(0, 3)}},
        {"deleting all of a range's text drops it",
         "abcd",
         {bold(1, 2)},
         [](auto &c) { c.setValue("ad", 1, 1); },
         "ad",
         {}},
        {"toggling bold on (1,3) adds (1,2)",
         "abcd",
         {},
         [](auto &c) {
             // The selection runs from position 1 up to but not including 3, so the stored range
             // has start 1 and length 3 - 1 = 2.
             c.setSelection(1, 3);
             c.toggleFormat(kBold);
         },
         "abcd",
         {bold(1, 2)}},
        {"toggling again removes it",
         "abcd",
         {bold(1, 2)},
         [](auto &c) {
             // The selection is given backwards, with its base after its extent; it must still
             // count as 1 to 3 and match the existing range exactly.
             c.setSelection(3, 1);
             c.toggleFormat(kBold);
         },
         "abcd",
         {}},
        {"toggling inside a range splits it",
         "abcd",
         {bold(0, 4)},
         [](auto &c) {
             c.setSelection(1, 3);
             c.toggleFormat(kBold);
         },
         "abcd",
         {bold(0, 1), bold(3, 1)}},
        {"a gap is not covered: toggling adds and merges",
         "abcd",
         {bold(0, 1), bold(2, 2)},
         [](auto &c) {
             // Position 1 lies between the two bold ranges, so the selection is not fully bold.
             // Toggling therefore fills it and leaves one range, rather than removing the format.
             c.setSelection(0, 4);
             c.toggleFormat(kBold);
         },
         "abcd",
         {bold(0, 4)}},
        {"italic merges with italic, bold stays",
         "abcd",
         {bold(0, 2), italic(2, 2)},
         [](auto &c) {
             c.setSelection(0, 4);
             c.toggleFormat(kItalic);
         },
         "abcd",
         {bold(0, 2), italic(0, 4)}},
        {"touching ranges of one type merge, another type stays",
         "abcdef",
         {bold(0, 2), bold(2, 2), italic(4, 2)},
         [](auto &) {},
         "abcdef",
         {bold(0, 4), italic(4, 2)}},
        {"formatted insert inside a range joins into one",
         "abcd",
         {bold(0, 4)},
         [](auto &c) {
             // The bold range is 4 long and the insert adds 2 bold units at its middle, giving one
             // range of length 6 rather than three neighbours.
             c.setSelection(2, 2);
             c.insertFormattedText("XY", kBold);
         },
         "abXYcd",
         {bold(0, 6)}},
        {"plain insert inside a range stays plain",
         "abcd",
         {bold(0, 4)},
         [](auto &c) {
             // Unlike typing through setValue, which lengthens the surrounding range, an insert
             // without a type splits it: "ab" keeps (0,2) and "cd" moves to (4,2).
             c.setSelection(2, 2);
             c.insertFormattedText("XY");
         },
         "abXYcd",
         {bold(0, 2), bold(4, 2)}},
        {"insert without selection goes to the end",
         "ab",
         {bold(0, 2)},
         [](auto &c) {
             // A selection of -1 stands for no cursor at all. The text is appended at position 2,
             // and the bold range that ends there does not grow over it.
             c.setSelection(-1, -1);
             c.insertFormattedText("c");
         },
         "abc",
         {bold(0, 2)}},
        {"insert replaces the selection",
         "abcd",
         {bold(1, 2)},
         [](auto &c) {
             // The selection covers exactly the bold "bc", so the range loses all its text and
             // goes, and the plain "Z" does not inherit its format.
             c.setSelection(1, 3);
             c.insertFormattedText("Z");
         },
         "aZd",
         {}},
        {"clearing drops every range", "abcd", {bold(0, 4), italic(1, 1)}, [](auto &c) { c.clear(); }, "", {}},
        {"the same text with another selection moves nothing",
         "abcd",
         {bold(1, 2)},
         [](auto &c) {
             c.setSelection(0, 4);
             c.setText("abcd");
         },
         "abcd",
         {bold(1, 2)}},
        {"toggling outside the text is ignored",
         "ab",
         {},
         [](auto &c) {
             // The selection end, 5, lies past the text length of 2. The toggle is dropped as a
             // whole rather than clipped to the text.
             c.setValue("ab", 1, 5);
             c.toggleFormat(kBold);
         },
         "ab",
         {}},
        {"formatRange marks bold, outside the text nothing",
         "abcd",
         {},
         [](auto &c) {
             // Only the first call has an effect. The second ends beyond the text of 4 units, and
             // the third is empty.
             c.formatRange(1, 3);
             c.formatRange(2, 9);
             c.formatRange(3, 3);
         },
         "abcd",
         {bold(1, 2)}},
        {"an emoji typed at a range boundary stays outside it",
         "abcd",
         {bold(0, 2)},
         [](auto &c) { c.setValue(u"ab😀cd"_qs, 4, 4); },
         u"ab😀cd"_qs,
         {bold(0, 2)}},
    };
    for (const EditCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new controller for each row keeps ranges and placeholders from leaking into the next
        // case.
        EmojiTextEditingController c;
        prepare(c, tc.text, tc.before);
        tc.edit(c);
        EXPECT_EQ(c.text(), tc.textAfter);
        EXPECT_EQ(dump(c.entities()), dump(tc.after));
    }
}

TEST(EmojiTextEditingController, SelectionHasFormatNeedsFullCover)
{
    EmojiTextEditingController c;
    // Bold covers 0 to 2 and 3 to 6, leaving position 2 plain. That gap makes the selection 0 to 4
    // fail, while the backwards selection 5 to 3 lies wholly inside the second range. A collapsed
    // selection reports no format even inside bold text.
    prepare(c, "abcdef", {bold(0, 2), bold(3, 3)});
    c.setSelection(0, 2);
    EXPECT_TRUE(c.selectionHasFormat(kBold));
    c.setSelection(0, 4);
    EXPECT_FALSE(c.selectionHasFormat(kBold));
    c.setSelection(5, 3);
    EXPECT_TRUE(c.selectionHasFormat(kBold));
    EXPECT_FALSE(c.selectionHasFormat(kItalic));
    c.setSelection(1, 1);
    EXPECT_FALSE(c.selectionHasFormat(kBold));
}

TEST(EmojiTextEditingController, ToFormattedExpandsPlaceholdersWithUtf16Offsets)
{
    EmojiTextEditingController c;
    c.setValue("a", 1, 1);
    c.insertCustomEmoji(5, u"🙂"_qs);
    c.insertFormattedText("b");
    // The controller holds three units here: "a", one placeholder and "b". The fallback takes two
    // UTF-16 units, so the bold range grows from length 3 to 4 in the payload, and the custom
    // emoji gets offset 1 and length 2. Custom emoji entities come before format entities,
    // whatever their offsets.
    c.setSelection(0, 3);
    c.toggleFormat(kBold);
    const FormattedTextPayload out = c.toFormatted();
    EXPECT_EQ(out.text, u"a🙂b"_qs);
    EXPECT_EQ(out.text.size(), 4);
    EXPECT_EQ(
        json(out.entities),
        R"([{"@type":"textEntity","length":2,"offset":1,"type":{"@type":"textEntityTypeCustomEmoji","custom_emoji_id":"5"}},)"
        R"({"@type":"textEntity","length":4,"offset":0,"type":{"@type":"textEntityTypeBold"}}])");
}

TEST(EmojiTextEditingController, PlaceholdersKeepTheirCodesForLife)
{
    EmojiTextEditingController c;
    // Codes are handed out per emoji id, starting at 0xE000: id 7 gets the first, id 8 the next,
    // and the second insert of id 7 reuses its code.
    c.insertCustomEmoji(7, u"😺"_qs);
    c.insertCustomEmoji(8, QString());
    c.insertCustomEmoji(7, u"🐱"_qs);
    ASSERT_EQ(c.text().size(), 3);
    EXPECT_EQ(c.text().at(0).unicode(), 0xE000);
    EXPECT_EQ(c.text().at(1).unicode(), 0xE001);
    EXPECT_EQ(c.text().at(2).unicode(), 0xE000);
    // The first fallback stays; an empty one is sent as 🙂.
    EXPECT_EQ(c.toFormatted().text, u"😺🙂😺"_qs);
    // Clearing empties the text but keeps the table of codes, so id 8 gets 0xE001 again below
    // instead of a new code.
    c.clear();
    EXPECT_TRUE(c.placeholder(0xE001).has_value());
    c.insertCustomEmoji(8, u"x"_qs);
    EXPECT_EQ(c.text().at(0).unicode(), 0xE001);

    // A private-use character typed by the user: a known code is that emoji, others plain.
    c.setValue(QString(QChar(0xE000)) + QChar(0xE0AA), 2, 2);
    const FormattedTextPayload out = c.toFormatted();
    EXPECT_EQ(out.text, u"😺"_qs + QChar(0xE0AA));
    EXPECT_EQ(out.entities.size(), 1);
}

TEST(EmojiTextEditingController, DeletingHalfOfAPlaceholderRangeKeepsTheRestConsistent)
{
    // Deleting the placeholder out of a bold range that covered it shortens the range; the
    // fallback never leaves half a surrogate pair behind.
    EmojiTextEditingController c;
    c.setValue("ab", 1, 1);
    c.insertCustomEmoji(9, u"🐶"_qs);
    c.setSelection(0, 3);
    c.toggleFormat(kBold);
    QString without = c.text();
    without.remove(1, 1);
    // The text is now "ab" with the cursor at 1, where the placeholder stood, so the bold range
    // shrinks from length 3 to 2.
    c.setValue(without, 1, 1);
    const FormattedTextPayload out = c.toFormatted();
    EXPECT_EQ(out.text, "ab");
    EXPECT_EQ(json(out.entities),
              R"([{"@type":"textEntity","length":2,"offset":0,"type":{"@type":"textEntityTypeBold"}}])");
}

TEST(EmojiTextEditingController, PastTheLastPrivateUseCodeTheFallbackIsPlainText)
{
    EmojiTextEditingController c;
    const int codes = EmojiTextEditingController::kLastPlaceholder - EmojiTextEditingController::kFirstPlaceholder + 1;
    // Uses a different id on each pass so that every code from first to last is taken. The clear
    // that follows frees none of them, so the next new id has no code left and its fallback goes
    // in as ordinary text without an entity.
    for (int i = 0; i < codes; ++i)
        c.insertCustomEmoji(1000 + i, u"🙂"_qs);
    c.clear();
    c.insertCustomEmoji(1, u"🦊"_qs);
    EXPECT_EQ(c.text(), u"🦊"_qs);
    EXPECT_TRUE(c.toFormatted().entities.isEmpty());
    EXPECT_FALSE(c.placeholderOfId(1).has_value());
}

TEST(EmojiTextEditingController, NeverSendsEmptyOrOutsideRanges)
{
    EmojiTextEditingController c;
    EXPECT_EQ(c.toFormatted().text, "");
    EXPECT_TRUE(c.toFormatted().entities.isEmpty());
    // With no entities the key is left out of the JSON altogether, not sent as an empty array.
    EXPECT_EQ(c.toFormatted().toTdJson().contains("entities"), false);

    // Right-to-left text keeps its logical UTF-16 offsets.
    c.setValue(u"שלום עולם"_qs, 0, 0);
    c.setSelection(5, 9);
    c.toggleFormat(kItalic);
    EXPECT_EQ(json(c.toFormatted().entities),
              R"([{"@type":"textEntity","length":4,"offset":5,"type":{"@type":"textEntityTypeItalic"}}])");
}

TEST(EmojiTextEditingController, NotifiesOnlyOnChange)
{
    EmojiTextEditingController c;
    QSignalSpy spy(&c, &EmojiTextEditingController::changed);
    c.setValue("ab", 2, 2);
    // Repeating the same text and selection must not signal. The selection change and the toggle
    // further down add two more signals, which makes three.
    c.setValue("ab", 2, 2);
    EXPECT_EQ(spy.count(), 1);
    c.setSelection(0, 2);
    c.toggleFormat(kBold);
    EXPECT_EQ(spy.count(), 3);
}

TEST(EmojiTextEditingController, LongPasteConvertsWhole)
{
    EmojiTextEditingController c;
    const QString big(100000, u'x');
    c.setValue(big, 100000, 100000);
    c.setSelection(10, 99990);
    c.toggleFormat(kBold);
    const FormattedTextPayload out = c.toFormatted();
    EXPECT_EQ(out.text.size(), 100000);
    EXPECT_EQ(json(out.entities),
              R"([{"@type":"textEntity","length":99980,"offset":10,"type":{"@type":"textEntityTypeBold"}}])");
}

TEST(EmojiTextEditingController, LinksCarryTheirAddressThroughEditsAndIntoTheText)
{
    const QString kUrl = QStringLiteral("textEntityTypeTextUrl");
    EmojiTextEditingController c;
    c.setValue(QStringLiteral("see docs and faq"), 0, 0);
    c.setLink(4, 8, QStringLiteral("https://a.example/docs"));
    c.setLink(13, 16, QStringLiteral("https://b.example/faq"));
    // Toggling cannot make a link without an address.
    c.setSelection(0, 3);
    c.toggleFormat(kUrl);
    EXPECT_EQ(c.entities().size(), 2);
    EXPECT_EQ(c.linkAt(5, 7), QStringLiteral("https://a.example/docs"));
    // A collapsed cursor right at the end of a link still finds it. A selection that starts before
    // the link, as in the next check, does not.
    EXPECT_EQ(c.linkAt(8, 8), QStringLiteral("https://a.example/docs"));
    EXPECT_EQ(c.linkAt(2, 6), QString());

    // Typing inside a link lengthens it; its address stays.
    c.setValue(QStringLiteral("see doXcs and faq"), 7, 7);
    // Two links that come to touch keep apart; the same address joins.
    c.setLink(8, 14, QStringLiteral("https://b.example/faq"));
    const FormattedTextPayload out = c.toFormatted();
    EXPECT_EQ(out.text, QStringLiteral("see doXcs and faq"));
    EXPECT_EQ(
        json(out.entities),
        R"([{"@type":"textEntity","length":4,"offset":4,"type":{"@type":"textEntityTypeTextUrl","url":"https://a.example/docs"}},)"
        R"({"@type":"textEntity","length":9,"offset":8,"type":{"@type":"textEntityTypeTextUrl","url":"https://b.example/faq"}}])");

    // An empty address removes the link over the range only.
    c.setLink(4, 6, {});
    ASSERT_EQ(c.validEntities().size(), 2);
    EXPECT_EQ(c.validEntities().first().start, 6);
    EXPECT_EQ(c.validEntities().first().url, QStringLiteral("https://a.example/docs"));

    // A new linked text goes in at the cursor.
    c.setValue(QStringLiteral("ab"), 1, 1);
    c.insertLink(QStringLiteral("XY"), QStringLiteral("tg://resolve?domain=x"));
    EXPECT_EQ(c.text(), QStringLiteral("aXYb"));
    EXPECT_EQ(c.selectionStart(), 3);
    ASSERT_EQ(c.validEntities().size(), 1);
    EXPECT_EQ(c.validEntities().first(), (ComposerTextEntity{1, 2, kUrl, QStringLiteral("tg://resolve?domain=x")}));
    // Outside the text nothing happens.
    c.setLink(2, 9, QStringLiteral("https://x.example"));
    EXPECT_EQ(c.validEntities().size(), 1);
}
