// Cost of one KeywordBlocker::matches call (it runs on the UI thread for every chat-list
// preview, notification and message), next to QRegularExpression on the same rule and text.
#include "keyword_rule_set.h"
#include "platform/preferences.h"
#include "ratio_reporter.h"
#include "settings/keyword_blocker.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const QStringList kStarterList{"广告",     "優惠",       "优惠",      "加微信", "加V",  "免费领取",
                               "点击领取", "限时优惠",   "代刷",      "赌场",   "博彩", "crypto giveaway",
                               "airdrop",  "free money", "click here"};
// Three notations are covered: the re: and regex: prefixes, and a slash form with a trailing i
// flag. Together with the 15 starter keywords they make the 20 rules named in the printed summary.
const QStringList kExpressions{"re:^free\\s+money$", "/bit\\.ly\\/\\w+/i", "re:(?:win|won)\\s+\\d+\\s*(?:usd|\\$)",
                               "regex:t\\.me/\\+[A-Za-z0-9_-]{16}", "/airdrop.*claim/i"};
// Nested repetition: a run of a's can be split between the inner and outer plus in exponentially
// many ways, and a backtracking engine tries them when the end anchor fails.
const QString kPathological = QStringLiteral("re:(a+)+$");

// Repeats a 59-character sentence until the text is long enough, then cuts it to exactly the
// length asked for. For 4096 that is 70 copies, 4,130 characters, truncated. No starter keyword or
// expression above occurs in the sentence, so those rules find nothing in it.
QString message(qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += QStringLiteral("Meeting moved to Thursday, bring the notes and the slides. ");
    text.truncate(length);
    return text;
}

// 4,094 letters that the rule almost matches, then one that it does not.
QString pathologicalText() { return QString(4094, u'a') + u'!'; }

// Feeds the rules in through an in-memory preference store, so each benchmark has its own blocker
// and touches no stored settings. The list must be set before initialize is given the store.
std::unique_ptr<KeywordBlocker> blockerWith(const QStringList &rules)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setStringList(QStringLiteral("spamBlockKeywords"), rules);
    auto blocker = std::make_unique<KeywordBlocker>();
    blocker->initialize(prefs);
    return blocker;
}

void BM_StarterListOnAMessage(benchmark::State &state)
{
    const auto blocker = blockerWith(kStarterList);
    const QString text = message(300);
    for (auto _ : state)
        benchmark::DoNotOptimize(blocker->matches(text));
}

void BM_ExpressionsOnALongMessage(benchmark::State &state)
{
    const auto blocker = blockerWith(kExpressions + kStarterList);
    const QString text = message(4096);
    for (auto _ : state)
        benchmark::DoNotOptimize(blocker->matches(text));
}

// A downloaded list's size: 1,000 rules, 200 of them expressions, on a 4 kB message that
// matches none (every rule is tried).
void BM_ThousandRulesOnALongMessage(benchmark::State &state)
{
    const auto blocker = blockerWith(benchKeywordRules(1000, 200));
    const QString text = message(4096);
    // An untimed check before the loop: a matching rule could end the search early, and the figure
    // would then not cost all 1,000 rules. SkipWithError keeps the timed loop from running.
    if (blocker->matches(text))
        state.SkipWithError("the message should match no rule");
    for (auto _ : state)
        benchmark::DoNotOptimize(blocker->matches(text));
}

// The same expressions through QRegularExpression, compiled once: the baseline.
void BM_ExpressionsOnALongMessageQRegularExpression(benchmark::State &state)
{
    QList<QRegularExpression> expressions;
    for (const QString &rule : kExpressions) {
        const bool slash = rule.startsWith(u'/');
        // Strips the notation to leave the bare pattern. The slash form is cut at the last slash,
        // so the escaped one in bit\.ly\/ survives; /airdrop.*claim/i has its last slash at 15,
        // and mid(1, 14) gives airdrop.*claim. The prefixed form is cut at the first colon, so a
        // later (?: stays whole.
        const QString pattern = slash ? rule.mid(1, rule.lastIndexOf(u'/') - 1) : rule.mid(rule.indexOf(u':') + 1);
        expressions.append(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    }
    const QString text = message(4096);
    // The text is lowered once, outside the timing, but each keyword is lowered again inside the
    // loop, so this baseline includes 15 short conversions per pass.
    const QString lower = text.toLower();
    for (auto _ : state) {
        // Once any is true the remaining checks are skipped. This text matches nothing, so every
        // pass runs all 5 expressions and all 15 keyword searches.
        bool any = false;
        for (const QRegularExpression &re : expressions)
            any = any || re.match(text).hasMatch();
        for (const QString &keyword : kStarterList)
            any = any || lower.contains(keyword.toLower());
        benchmark::DoNotOptimize(any);
    }
}

// The first call with a catastrophic rule: it runs until the budget ends it.
void BM_PathologicalRuleFirstCall(benchmark::State &state)
{
    const QString text = pathologicalText();
    for (auto _ : state) {
        state.PauseTiming();
        // A new blocker for each iteration, built while the clock is stopped: a reused one would
        // already hold the rule as failed and would measure the later-call case instead.
        const auto blocker = blockerWith({kPathological});
        state.ResumeTiming();
        benchmark::DoNotOptimize(blocker->matches(text));
    }
}

// Every later call: the rule has failed and is a plain keyword.
void BM_PathologicalRuleLaterCalls(benchmark::State &state)
{
    const auto blocker = blockerWith({kPathological});
    const QString text = pathologicalText();
    // Spends the one expensive call before timing starts, so the loop sees only the state after
    // the rule has failed.
    blocker->matches(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(blocker->matches(text));
}

// The same rule through QRegularExpression (the engine's own limit): the baseline.
void BM_PathologicalRuleQRegularExpression(benchmark::State &state)
{
    const QRegularExpression re(QStringLiteral("(a+)+$"), QRegularExpression::CaseInsensitiveOption);
    const QString text = pathologicalText();
    for (auto _ : state)
        benchmark::DoNotOptimize(re.match(text).hasMatch());
}

BENCHMARK(BM_StarterListOnAMessage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpressionsOnALongMessage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpressionsOnALongMessageQRegularExpression)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThousandRulesOnALongMessage)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ComputeStatistics("median", [](const std::vector<double> &v) {
        std::vector<double> s = v;
        // Works on a copy because nth_element reorders its input. With 9 repetitions the middle is
        // index 4, with four values on either side.
        std::nth_element(s.begin(), s.begin() + long(s.size() / 2), s.end());
        return s[s.size() / 2];
    });
BENCHMARK(BM_PathologicalRuleFirstCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathologicalRuleLaterCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathologicalRuleQRegularExpression)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The failed-rule warning would print once per pass.
    QLoggingCategory::setFilterRules(QStringLiteral("vesk.settings.keywords.warning=false\nqt.core.*=false"));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto find = [&](const std::string &name) { return reporter.find(name); };
    const double first = find("BM_PathologicalRuleFirstCall");
    const double later = find("BM_PathologicalRuleLaterCalls");
    // Names must match the library's full run names: a fixed iteration count appends
    // /iterations:3, and repetitions append /repeats:9 before the statistic's suffix. Changing
    // either count at the registration means changing the string here.
    const double qt = find("BM_PathologicalRuleQRegularExpression/iterations:3");
    // The figures are used as seconds, scaled by 1e3 to milliseconds and 1e6 to microseconds.
    // Requiring a positive baseline also keeps zero out of the division.
    if (first > 0 && qt > 0)
        std::printf("pathological rule on 4,095 characters: first call %.2f ms, later calls %.1f us; "
                    "QRegularExpression %.0f ms (ratio first call / baseline %.4f)\n",
                    first * 1e3, later * 1e6, qt * 1e3, first / qt);
    const double thousand = find("BM_ThousandRulesOnALongMessage/repeats:9_median");
    if (thousand > 0)
        std::printf("1,000 rules (200 expressions) on 4,096 characters: median %.1f us per text (goal: at most "
                    "50 us)\n",
                    thousand * 1e6);
    const double ours = find("BM_ExpressionsOnALongMessage");
    const double theirs = find("BM_ExpressionsOnALongMessageQRegularExpression");
    // A ratio below 1 means the blocker was faster than the baseline.
    if (ours > 0 && theirs > 0)
        std::printf("20 rules on 4,096 characters: %.1f us; ratio to QRegularExpression %.2f\n", ours * 1e6,
                    ours / theirs);
    benchmark::Shutdown();
    return 0;
}
