/*
 * Checks the Markdown parser and the blank-text helpers by comparing their results with fixed
 * expectations. Each table row passes a source string to parseTelegramMarkdown, then compares the
 * plain text and the JSON entities that come back. The remaining tests cover the serialized form
 * of a payload and the whitespace rules. Nothing here needs a client or an event loop.
 */
#include "chat/composer/rich_text_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Offsets and lengths count UTF-16 units of the output text, after the markers are gone. In "😀
// **😀x**" the bold part starts at 3 (two units plus a space) and is 3 long.
struct Entity {
    int offset;
    int length;
    const char *type;
};

struct MarkdownCase {
    const char *name;
    QString source;
    QString text;
    QList<Entity> entities;
};

} // namespace

TEST(Markdown, CaseTable)
{
    // An opener pairs with the first closer after it. "***a***" opens at 0 and closes right after
    // "*a", so bold covers 2 units and the last asterisk stays as text.
    const QList<MarkdownCase> cases = {
        {"empty", "", "", {}},
        {"bold word and italic word",
         "**bold** and _it_",
         "bold and it",
         {{0, 4, "textEntityTypeBold"}, {9, 2, "textEntityTypeItalic"}}},
        {"unclosed double falls back to single", "**a*", "*a", {{1, 1, "textEntityTypeItalic"}}},
        {"triple asterisks", "***a***", "*a*", {{0, 2, "textEntityTypeBold"}}},
        {"empty inner text stays", "****", "****", {}},
        {"blank inner text stays", "** **", "** **", {}},
        {"no closing token", "a*b", "a*b", {}},
        {"pre block across lines", "```\ncode\n```", "\ncode\n", {{0, 6, "textEntityTypePre"}}},
        {"strike and underline",
         "~~a~~ __b__",
         "a b",
         {{0, 1, "textEntityTypeStrikethrough"}, {2, 1, "textEntityTypeUnderline"}}},
        {"italic spans a line break", "*a\nb*", "a\nb", {{0, 3, "textEntityTypeItalic"}}},
        {"markers inside a range stay", "**a _b_ c**", "a _b_ c", {{0, 7, "textEntityTypeBold"}}},
        {"code", "say `hi` now", "say hi now", {{4, 2, "textEntityTypeCode"}}},
        {"underscores inside a word", "snake_case_name", "snakecasename", {{5, 4, "textEntityTypeItalic"}}},
        {"backslash is no escape", "\\*a*", "\\a", {{1, 1, "textEntityTypeItalic"}}},
        {"astral characters count two units", u"😀 **😀x**"_qs, u"😀 😀x"_qs, {{3, 3, "textEntityTypeBold"}}},
    };
    for (const MarkdownCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        const FormattedTextPayload out = parseTelegramMarkdown(tc.source);
        EXPECT_EQ(out.text, tc.text);
        // The loop below indexes both lists, so a size mismatch has to end the test here.
        ASSERT_EQ(out.entities.size(), tc.entities.size());
        for (qsizetype i = 0; i < tc.entities.size(); ++i) {
            const QJsonObject e = out.entities.at(i).toObject();
            EXPECT_EQ(e.value("@type").toString(), "textEntity");
            EXPECT_EQ(e.value("offset").toInt(), tc.entities.at(i).offset);
            EXPECT_EQ(e.value("length").toInt(), tc.entities.at(i).length);
            EXPECT_EQ(e.value("type").toObject().value("@type").toString(), tc.entities.at(i).type);
        }
    }
}

TEST(Markdown, FormattedTextOmitsEmptyEntities)
{
    // Without entities the key is left out altogether instead of holding an empty array.
    EXPECT_EQ(QJsonDocument(parseTelegramMarkdown("").toTdJson()).toJson(QJsonDocument::Compact),
              R"({"@type":"formattedText","text":""})");
    EXPECT_TRUE(parseTelegramMarkdown("**x**").toTdJson().contains("entities"));
}

TEST(Markdown, WhitespaceRules)
{
    EXPECT_TRUE(isBlankText(u" \t\u00A0\u3000\uFEFF"));
    EXPECT_FALSE(isBlankText(u" a "));
    EXPECT_EQ(trimmedText(u"\u2028 hi \u205F"_qs), "hi");
}
