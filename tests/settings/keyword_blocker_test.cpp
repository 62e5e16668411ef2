/*
 * Exercises KeywordBlocker from loading through matching, editing and downloading. The tests put
 * rules into an in-memory preference store and hand it to initialize(), then check what matches()
 * answers and what is written back to the store. The download test serves lists from a loopback
 * server and waits for the refresh task to finish. Rules come in two kinds, plain keywords and
 * regular expressions, and much of the checking concerns when an expression is treated as a
 * keyword instead.
 */
#include "platform/preferences.h"
#include "settings/keyword_blocker.h"
#include "support/await_task.h"
#include "support/loopback_http_server.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The store is filled before initialize() because that call reads the rules. Calling this again on
// the same blocker gives it a fresh store and reloads everything, which also clears the record of
// failed expressions.
void useRules(KeywordBlocker &blocker, const QStringList &rules, bool enabled = true)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setStringList(QStringLiteral("spamBlockKeywords"), rules);
    prefs->setBool(QStringLiteral("spamBlockKeywordsEnabled"), enabled);
    blocker.initialize(prefs);
}

} // namespace

TEST(KeywordBlocker, RuleForms)
{
    struct Case {
        QString rule;
        QString text;
        bool matches;
    };
    // "re:" expressions ignore case, while the slash form does so only with the i flag. A form
    // that is incomplete or does not compile is matched literally: "re:" finds "a re: b", "/[/"
    // finds "x /[/ y", and "/abc" has no closing slash. "//" is the exception, an empty expression
    // that matches "anything". The "/sk/i" text consists of the long s (U+017F) and the Kelvin
    // sign (U+212A), which fold to s and k, so an ASCII-only shortcut would miss it.
    const QList<Case> cases{
        {"Crypto", "crypto giveaway", true},
        {"Crypto", "CRYPTO", true},
        {"Crypto", "crypt", false},
        {"re:^free\\s+money$", "Free money", true},
        {"re:^free\\s+money$", "free money now", false},
        {"/Free/", "Free", true},
        {"/Free/", "free", false},
        {"/Free/i", "free", true},
        {"/Free/gi", "FREE", true},
        {"//", "anything", true},
        {"re:", "a re: b", true},
        {"re:", "nothing", false},
        {"/[/", "x /[/ y", true},
        {"/[/", "x [ y", false},
        {"/abc", "x/abcx", true},
        {"Crypto", "   ", false},
        // Text that is not valid UTF-16 is matched around its lone surrogate.
        {"re:abc", QString(QChar(0xD800)) + "abc", true},
        {"re:é", "CAFÉ", true},
        // Expressions are tried only where the text holds what every match needs; these
        // match although a plain reading of the pattern would suggest otherwise.
        {"re:colou?r", "COLOR", true},
        {"re:ab*c", "ac", true},
        {"re:x{0}yz", "yz", true},
        {"re:a(b|c)d", "acd", true},
        {"re:free|money", "money", true},
        {"/bit\\.ly\\/\\w+/i", "see BIT.LY/abc", true},
        {"/bit\\.ly\\/\\w+/i", "see bitxly/abc", false},
        {"re:\\d+ usd", "5 USD", true},
        {"/sk/i", QString(QChar(0x017F)) + QChar(0x212A), true},
        {"/Ab[c]de/", "Abcde", true},
        {"re:(?i)ABC", "abc", true},
        {"re:(?:free|claim)\\s+money", "CLAIM   money", true},
        {"re:(?:free|claim)\\s+money", "claim cash", false},
        {"re:\\QA.B\\E", "a.b", true},
    };
    for (const Case &c : cases) {
        KeywordBlocker blocker;
        useRules(blocker, {c.rule});
        EXPECT_EQ(blocker.matches(c.text), c.matches) << c.rule.toStdString() << " / " << c.text.toStdString();
    }
    // Switching filtering off stops matching but still loads the rules, so they remain available
    // for display.
    KeywordBlocker off;
    useRules(off, {"Crypto"}, false);
    EXPECT_FALSE(off.matches("crypto"));
    EXPECT_EQ(off.keywords(), QStringList{"Crypto"});
}

TEST(KeywordBlocker, AnExpressionOutOfBudgetFailsAndIsReported)
{
    KeywordBlocker blocker;
    // The nested quantifiers can split a run of a's in exponentially many ways, and the closing
    // "!" makes $ fail for each of them.
    const QString rule = QStringLiteral("re:(a+)+$");
    useRules(blocker, {rule, QStringLiteral("casino")});
    QSignalSpy failed(&blocker, &KeywordBlocker::ruleFailed);
    // Catastrophic backtracking: the engine's step limit ends it.
    const QString text = QString(4094, u'a') + u'!';
    EXPECT_FALSE(blocker.matches(text));
    EXPECT_EQ(blocker.failedRules(), QStringList{rule});
    // The rule is listed as failed as soon as matches() returns, but the signal comes later
    // through the event loop. wait() counts only emissions that happen while it is waiting.
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.first().first().toString(), rule);
    // From now on the rule is a plain keyword; the other rules still work.
    EXPECT_FALSE(blocker.matches(text));
    EXPECT_TRUE(blocker.matches(QStringLiteral("about ") + rule));
    EXPECT_TRUE(blocker.matches(text + QStringLiteral(" casino")));
    EXPECT_EQ(failed.size(), 1);
    // Loading the rules again gives the expression another chance.
    useRules(blocker, {rule});
    EXPECT_TRUE(blocker.failedRules().isEmpty());
    // "aaa" does not contain the rule's literal text, so this match proves the rule is an
    // expression again.
    EXPECT_TRUE(blocker.matches(QStringLiteral("aaa")));
}

TEST(KeywordBlocker, ExpressionsSeeTheStartOfALongText)
{
    KeywordBlocker blocker;
    useRules(blocker, {QStringLiteral("re:needle$"), QStringLiteral("tail")});
    const qsizetype limit = KeywordBlocker::kExpressionTextLimit;
    // limit - 6 filler characters plus the six of "needle" end exactly at the limit, and "more"
    // lies beyond it. A $ that accepted the cut as the end would match here.
    const QString cutAfterNeedle = QString(limit - 6, u'x') + QStringLiteral("needle") + QStringLiteral("more");
    // Where the text was cut is not its end.
    EXPECT_FALSE(blocker.matches(cutAfterNeedle));
    EXPECT_TRUE(blocker.matches(QStringLiteral("a needle")));
    // Keywords look at the whole text.
    EXPECT_TRUE(blocker.matches(QString(limit * 4, u'x') + QStringLiteral("tail")));
    EXPECT_TRUE(blocker.failedRules().isEmpty());
}

TEST(KeywordBlocker, EditingKeepsTheRulesNormalisedAndStored)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    // Loading trims, drops empty entries and removes duplicates regardless of case, keeping the
    // first spelling: four entries become "a" and "b".
    prefs->setStringList(QStringLiteral("spamBlockKeywords"), {"a", "A", " b ", ""});
    KeywordBlocker blocker;
    blocker.initialize(prefs);
    EXPECT_EQ(blocker.keywords(), (QStringList{"a", "b"}));
    QSignalSpy changed(&blocker, &KeywordBlocker::changed);
    // Only the first of these three calls changes the list. "spam" duplicates "Spam" and the blank
    // is dropped, so changed fires once.
    blocker.add(" Spam ");
    blocker.add("spam");
    blocker.add("   ");
    EXPECT_EQ(blocker.keywords(), (QStringList{"a", "b", "Spam"}));
    EXPECT_EQ(changed.size(), 1);
    blocker.remove("SPAM");
    blocker.remove("nothing");
    EXPECT_EQ(prefs->getStringList(QStringLiteral("spamBlockKeywords")), (QStringList{"a", "b"}));
    EXPECT_EQ(changed.size(), 2);
    // A user's list is never mixed with the starter list.
    blocker.ensureStarterKeywords();
    EXPECT_EQ(blocker.keywords().size(), 2);
    // Starter rules are added only to an empty list, so it has to be emptied first.
    blocker.replaceAll({});
    blocker.ensureStarterKeywords();
    EXPECT_EQ(blocker.keywords(), KeywordBlocker::kStarterRules);
    EXPECT_EQ(blocker.keywords().size(), 15);
    blocker.setFilteringEnabled(false);
    blocker.setFilteringEnabled(false);
    EXPECT_EQ(prefs->getBool(QStringLiteral("spamBlockKeywordsEnabled")), std::optional<bool>(false));
    EXPECT_FALSE(blocker.matches("airdrop"));
    blocker.setListUrl("  http://example.invalid/list  ");
    EXPECT_EQ(prefs->getString(QStringLiteral("spamBlockKeywordListUrl")), QString("http://example.invalid/list"));
    // A removed expression rule no longer matches.
    blocker.setFilteringEnabled(true);
    blocker.replaceAll({"re:^x+$"});
    EXPECT_TRUE(blocker.matches("xxx"));
    blocker.remove("re:^x+$");
    EXPECT_FALSE(blocker.matches("xxx"));
}

TEST(KeywordBlocker, ADownloadedListMergesAndLeavesOutBrokenPatterns)
{
    LoopbackHttpServer server;
    // CRLF endings, blank lines and lines starting with # or // are skipped. "X" repeats "x" and
    // "y" is already stored, leaving "x" and "re:ok+" as the two additions. Unlike a typed rule, a
    // downloaded pattern that does not compile is rejected rather than kept as a keyword.
    server.respond("/list.txt", {200, "x\r\n# comment\n// note\n\nX\ny\n/[/\nre:(unclosed\nre:ok+\n", "text/plain"});
    server.respond("/same.txt", {200, "y\n", "text/plain"});
    // The bytes FF FE are not valid UTF-8. The whole list is refused, so the readable "ok" line is
    // not merged either.
    server.respond("/bad.txt", {200, QByteArray("ok\n\xff\xfe\n"), "text/plain"});
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setStringList(QStringLiteral("spamBlockKeywords"), {"y"});
    KeywordBlocker blocker;
    blocker.initialize(prefs);

    blocker.setListUrl(server.baseUrl() + "/list.txt");
    const KeywordListRefresh merged = awaitTask(blocker.refreshFromUrl());
    EXPECT_EQ(merged.added, 2);
    EXPECT_EQ(blocker.keywords(), (QStringList{"y", "x", "re:ok+"}));
    EXPECT_EQ(merged.rejected, (QStringList{"/[/", "re:(unclosed"}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("accept"), "text/plain,*/*");
    // The expression is not anchored: "ok+" finds "okk" from the second character.
    EXPECT_TRUE(blocker.matches("ookk"));

    blocker.setListUrl(server.baseUrl() + "/same.txt");
    EXPECT_EQ(awaitTask(blocker.refreshFromUrl()).added, 0);

    // Failures leave the rules as they were.
    const QStringList before = blocker.keywords();
    // An empty message means only that the refresh must throw, whatever the wording.
    const struct {
        QString url;
        QString message;
    } failures[] = {
        {"", "Invalid keyword list URL"},          {"ftp://127.0.0.1/list.txt", "Invalid keyword list URL"},
        {"not a url", "Invalid keyword list URL"}, {server.baseUrl() + "/missing.txt", "HTTP 404"},
        {server.baseUrl() + "/bad.txt", ""},
    };
    for (const auto &f : failures) {
        blocker.setListUrl(f.url);
        try {
            awaitTask(blocker.refreshFromUrl());
            ADD_FAILURE() << f.url.toStdString() << " did not fail";
        } catch (const std::exception &e) {
            if (!f.message.isEmpty())
                EXPECT_EQ(QString::fromUtf8(e.what()), f.message) << f.url.toStdString();
        }
        EXPECT_EQ(blocker.keywords(), before);
    }
}
