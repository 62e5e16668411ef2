// Reading model replies into summaries, their JSON forms and the share text.
#include "platform/app_errors.h"
#include "summary/summary_result.h"

#include <QJsonArray>
#include <gtest/gtest.h>

// Checks how a model's free-form reply is read into a title, bullets and a to-do, and how the
// result is turned into JSON, cache payloads and share text. Labelled lines set the title or the
// to-do, marked lines become bullets, and the trimmed reply is kept as raw text. That raw text
// stands in when no structure was found, so the tests follow it through the cache and the share
// text as well.
TEST(SummaryResult, ParsesLabelsAndBullets)
{
    struct Case {
        const char *name;
        QString reply;
        QString title;
        QStringList bullets;
        QString todo;
        bool hasTodo;
    };
    const QList<Case> cases{
        {"labels and dashes",
         "Title: Launch plan\n- first\n- second\nTodo: none",
         "Launch plan",
         {"first", "second"},
         "none",
         false},
        {"CJK title, full-width colon",
         QString::fromUtf8("标题：周末计划\r\n1) 去爬山\r\n待办：订票"),
         QString::fromUtf8("周末计划"),
         {QString::fromUtf8("去爬山")},
         QString::fromUtf8("订票"),
         true},
        {"capitals, space before the colon",
         "TITLE : Big news\n2、 item\n• dot",
         "Big news",
         {"item", "dot"},
         "",
         false},
        {"a decimal starts a bullet after its dot",
         "1.5 litres of water\nNote: ignored line",
         "",
         {"5 litres of water"},
         "",
         false},
        {"seven bullets keep five", "- a\n- b\n- c\n- d\n- e\n- f\n- g", "", {"a", "b", "c", "d", "e"}, "", false},
        {"the last title wins", "Title: one\nTitle: two\naction: call Bo", "two", {}, "call Bo", true},
        {"no structure keeps the raw text", "  just some words\nand more  ", "", {}, "", false},
        {"a to-do of n/a", "Todo: N/A", "", {}, "N/A", false},
    };
    for (const Case &k : cases) {
        const SummaryResult r = SummaryResult::parse(k.reply);
        EXPECT_EQ(r.title(), k.title) << k.name;
        EXPECT_EQ(r.bullets(), k.bullets) << k.name;
        EXPECT_EQ(r.todo(), k.todo) << k.name;
        EXPECT_EQ(r.hasTodo(), k.hasTodo) << k.name;
        EXPECT_EQ(r.raw(), k.reply.trimmed()) << k.name;
    }
    const SummaryResult plain = SummaryResult::parse("just words");
    EXPECT_FALSE(plain.hasStructured());
    // A blank reply equals a default-made result.
    EXPECT_EQ(SummaryResult::parse("   "), SummaryResult());
}

TEST(SummaryResult, JsonAndCachePayloads)
{
    const SummaryResult r("T", {"a", "b"}, "do it", "Title: T\n- a\n- b\nTodo: do it");
    EXPECT_EQ(SummaryResult::fromJson(r.toJson()), r);
    // Bullets of other kinds by their text; blank ones dropped; a non-list gives none.
    const SummaryResult mixed = SummaryResult::fromJson({{"bullets", QJsonArray{" x ", 3, "  "}}, {"title", " t "}});
    EXPECT_EQ(mixed.bullets(), QStringList({"x", "3"}));
    EXPECT_EQ(mixed.title(), "t");
    EXPECT_TRUE(SummaryResult::fromJson({{"bullets", "x"}}).bullets().isEmpty());
    // A title of the wrong type throws, whereas bullets of the wrong type just give an empty list.
    EXPECT_THROW(SummaryResult::fromJson({{"title", 5}}), TypeError);

    // The older cache kept the reply's text.
    EXPECT_EQ(SummaryResult::fromCachePayload(QJsonValue("Title: Old\n- one"))->bullets(), QStringList({"one"}));
    const auto raw = SummaryResult::fromCachePayload(QJsonValue("  free text  "));
    EXPECT_EQ(raw->raw(), "free text");
    EXPECT_FALSE(raw->hasStructured());
    // Blank text and values of other kinds give no result at all, not an empty one.
    EXPECT_FALSE(SummaryResult::fromCachePayload(QJsonValue("  ")).has_value());
    EXPECT_FALSE(SummaryResult::fromCachePayload(QJsonValue(7)).has_value());
}

TEST(SummaryResult, ShareText)
{
    const SummaryResult noTitle({}, {"first", "second"}, "call Bo", {});
    // Without a title the chat name becomes the headline, so Team appears there and again before
    // the range. The arguments are trimmed.
    EXPECT_EQ(noTitle.formatShareText(" Team ", " Vesk ", " 24 hours "),
              QString::fromUtf8("Team\nTeam · 24 hours\n\n1. first\n2. second\n\n→ call Bo\n\nVesk"));
    const SummaryResult rawOnly({}, {}, "none", "  only raw  ");
    // A to-do of "none" adds no arrow line, and the raw text takes the place of the missing
    // bullets.
    EXPECT_EQ(rawOnly.formatShareText("", "", ""), "Summary\n\nonly raw");
    const SummaryResult titled("Headline", {}, {}, {});
    // With no chat name the range stands alone, without the dot between them.
    EXPECT_EQ(titled.formatShareText("", "", "7 days"), QString::fromUtf8("Headline\n7 days"));
}

// The reply is outside text: direction controls in it cannot reorder what is shown.
TEST(SummaryResult, DirectionControlsAreDropped)
{
    // U+202E makes the text after it display right to left, so "fdp.exe" would look like
    // "exe.pdf". The isolates around b and the override at the end have to go too.
    const SummaryResult r
        = SummaryResult::parse(QString("Title: invoice\u202Efdp.exe\n- a\u2066b\u2069\nTodo: pay\u202D"));
    EXPECT_EQ(r.title(), "invoicefdp.exe");
    EXPECT_EQ(r.bullets(), QStringList({"ab"}));
    EXPECT_EQ(r.todo(), "pay");
    // The raw text can be shown in place of bullets, so it must lose the controls as well.
    EXPECT_FALSE(r.raw().contains(QChar(0x202E)));
}
