/*
 * Checks the code-entry rules and the obscuring controller through tables of inputs and expected
 * results. The filter and layout functions keep no state between calls, so their rows are
 * independent and can be added in any order. The controller test is one sequence instead: every
 * step starts from the text and reveal state left by the step before, and its signal count adds up
 * along the way.
 */
#include "auth/verification_code_rules.h"
#include "components/obscuring_controller.h"
#include "qstring_printer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using Rules = VerificationCodeRules;

TEST(FilterCode, DigitsOnlyWhenNumericThenTheDeclaredLength)
{
    struct Case {
        const char *text;
        bool numeric;
        int length;
        const char *code;
    };
    // A length of zero or less switches the cut off but not the digit filter.
    const Case cases[] = {
        {"12345", true, 5, "12345"},
        {"123456", true, 5, "12345"}, // the sixth character is refused
        {"12-34 5", true, 5, "12345"}, // pasted with separators: digits kept
        {"12-34 567", true, 5, "12345"}, // filtered first, then cut
        {"a1b2c3", true, 5, "123"},
        {"١٢٣", true, 5, ""}, // only 0 to 9 count as digits
        {"", true, 5, ""},
        {"1234", true, 3, "123"},
        {"123456789012345", true, 12, "123456789012"},
        {"ab-12", false, 5, "ab-12"},
        {"abcdef", false, 5, "abcde"},
        {"apple banana", false, 0, "apple banana"}, // unknown length: no limit
        {"apple banana", false, -1, "apple banana"},
        {"1234567", true, 0, "1234567"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterCode(QString::fromUtf8(c.text), c.numeric, c.length), QString::fromUtf8(c.code))
            << c.text << " numeric " << c.numeric << " length " << c.length;

    // A cut never leaves half of a surrogate pair.
    EXPECT_EQ(filterCode(QString::fromUtf8("ab\U0001F600"), false, 3), "ab");
    // The emoji takes two UTF-16 units, so "ab" plus emoji is four. A limit of 3 would split the
    // pair and falls back to 2; a limit of 4 keeps it whole and drops only the "c".
    EXPECT_EQ(filterCode(QString::fromUtf8("ab\U0001F600c"), false, 4), QString::fromUtf8("ab\U0001F600"));
}

TEST(VerificationCodeLayout, BoxesWidthsActiveBoxAndCounter)
{
    struct Boxes {
        int length;
        int boxes;
    };
    // The count follows the length but stays between 4 and 8, so 0 gives 4 and 12 gives 8.
    for (const Boxes &c : {Boxes{0, 4}, Boxes{3, 4}, Boxes{4, 4}, Boxes{5, 5}, Boxes{6, 6}, Boxes{8, 8}, Boxes{12, 8}})
        EXPECT_EQ(Rules::boxCount(c.length), c.boxes) << c.length;

    struct Width {
        double available;
        int boxes;
        double width;
    };
    const Width widths[] = {
        {400, 5, 48}, // wide: capped
        {272, 5, 48}, // exactly 5 × 48 + 4 × 8
        {232, 5, 40}, // narrow: (232 − 32) / 5
        {120, 8, 8}, // (120 − 56) / 8
        {20, 8, 0}, // no room: never negative
    };
    for (const Width &c : widths)
        EXPECT_DOUBLE_EQ(Rules::boxWidth(c.available, c.boxes), c.width) << c.available << " " << c.boxes;

    struct Active {
        bool enabled;
        bool focused;
        int boxes;
        int textLength;
        int active;
    };
    // The active index is the text length, held to the last box: 9 characters in 8 boxes give 7.
    // Without focus, or when disabled, it is -1.
    const Active actives[] = {
        {true, true, 5, 0, 0}, {true, true, 5, 2, 2},   {true, true, 5, 5, 4}, // all filled: the last stays active
        {true, true, 4, 3, 3}, // length 3: the fourth, empty box
        {true, true, 8, 9, 7}, {false, true, 5, 2, -1}, {true, false, 5, 2, -1},
    };
    for (const Active &c : actives)
        EXPECT_EQ(Rules::activeBox(c.enabled, c.focused, c.boxes, c.textLength), c.active)
            << c.enabled << c.focused << " " << c.boxes << " " << c.textLength;

    struct Counter {
        int textLength;
        int length;
        const char *text;
    };
    // The counter appears only once the text outgrows the boxes. Length 12 draws 8 boxes, so 8
    // characters show nothing and 9 show "9/12".
    const Counter counters[] = {
        {8, 12, ""}, {9, 12, "9/12"}, {12, 12, "12/12"},
        {5, 5, ""},  {4, 0, ""},      {11, 0, "11"}, // unknown length: the count alone
    };
    for (const Counter &c : counters)
        EXPECT_EQ(Rules::counterText(c.textLength, c.length, Rules::boxCount(c.length)), QString::fromLatin1(c.text))
            << c.textLength << "/" << c.length;
}

TEST(ObscuringController, BulletsPerCodeUnitUntilRevealedTextUnchanged)
{
    ObscuringController controller;
    EXPECT_FALSE(controller.revealed());
    // The spy is attached before the first text, so the three signals counted below are the text,
    // the reveal and the hiding.
    QSignalSpy shown(&controller, &ObscuringController::displayTextChanged);
    controller.setText(QStringLiteral("abc"));
    EXPECT_EQ(controller.displayText(), QString::fromUtf8("•••"));
    controller.setRevealed(true);
    EXPECT_EQ(controller.displayText(), "abc");
    EXPECT_EQ(controller.text(), "abc");
    controller.setRevealed(false);
    EXPECT_EQ(controller.text(), "abc");
    EXPECT_EQ(shown.count(), 3);
    controller.setRevealed(false);
    EXPECT_EQ(shown.count(), 3) << "no change, no signal";

    // One unit for "p" and two for the emoji make three bullets.
    controller.setText(QString::fromUtf8("p\U0001F600"));
    EXPECT_EQ(controller.displayText(), QString::fromUtf8("•••")) << "one bullet per UTF-16 code unit";
    controller.clear();
    EXPECT_EQ(controller.displayText(), "");
}
