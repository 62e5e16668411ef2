#include "platform/preferences.h"
#include "settings/keyword_blocker.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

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
    };
    for (const Case &c : cases) {
        KeywordBlocker blocker;
        useRules(blocker, {c.rule});
        EXPECT_EQ(blocker.matches(c.text), c.matches) << c.rule.toStdString() << " / " << c.text.toStdString();
    }
    KeywordBlocker off;
    useRules(off, {"Crypto"}, false);
    EXPECT_FALSE(off.matches("crypto"));
    EXPECT_EQ(off.keywords(), QStringList{"Crypto"});
}

TEST(KeywordBlocker, AnExpressionOutOfBudgetFailsAndIsReported)
{
    KeywordBlocker blocker;
    const QString rule = QStringLiteral("re:(a+)+$");
    useRules(blocker, {rule, QStringLiteral("casino")});
    QSignalSpy failed(&blocker, &KeywordBlocker::ruleFailed);
    // Catastrophic backtracking: the engine's step limit ends it.
    const QString text = QString(4094, u'a') + u'!';
    EXPECT_FALSE(blocker.matches(text));
    EXPECT_EQ(blocker.failedRules(), QStringList{rule});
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
    EXPECT_TRUE(blocker.matches(QStringLiteral("aaa")));
}

TEST(KeywordBlocker, ExpressionsSeeTheStartOfALongText)
{
    KeywordBlocker blocker;
    useRules(blocker, {QStringLiteral("re:needle$"), QStringLiteral("tail")});
    const qsizetype limit = KeywordBlocker::kExpressionTextLimit;
    const QString cutAfterNeedle = QString(limit - 6, u'x') + QStringLiteral("needle") + QStringLiteral("more");
    // Where the text was cut is not its end.
    EXPECT_FALSE(blocker.matches(cutAfterNeedle));
    EXPECT_TRUE(blocker.matches(QStringLiteral("a needle")));
    // Keywords look at the whole text.
    EXPECT_TRUE(blocker.matches(QString(limit * 4, u'x') + QStringLiteral("tail")));
    EXPECT_TRUE(blocker.failedRules().isEmpty());
}
