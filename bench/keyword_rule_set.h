/*
 * Builds a repeatable list of spam rules for benchmarks: numbered plain keywords come first, then
 * expressions, each part cycling through fixed shapes by its loop index.
 */
#pragma once

#include <QRandomGenerator>
#include <QStringList>

// A large rule list for the keyword benchmarks: plain keywords (Latin words and phrases and
// CJK words) and expressions of both forms, the kind a downloaded spam list holds.
inline QStringList benchKeywordRules(int count, int expressions)
{
    // The fixed seed gives the same sequence on each run, so timings compare like with like.
    QRandomGenerator rng(11);
    const QStringList words{"promo",    "bonus",   "casino", "winner", "crypto",  "airdrop", "giveaway", "invest",
                            "profit",   "signal",  "wallet", "token",  "presale", "jackpot", "lottery",  "prize",
                            "discount", "voucher", "coupon", "offer",  "deal",    "cash",    "loan",     "credit"};
    const QStringList cjk{"广告", "优惠", "加微信", "免费", "领取", "代刷", "赌场", "博彩", "返利", "刷单"};
    QStringList rules;
    // For 1,000 rules with 200 expressions this adds 800 keywords, 200 of each shape. Each ends in
    // its own i, so none repeats.
    for (int i = 0; rules.size() < count - expressions; ++i) {
        const QString a = words.at(rng.bounded(int(words.size())));
        const QString b = words.at(rng.bounded(int(words.size())));
        switch (i % 4) {
        case 0:
            rules << QStringLiteral("%1 %2 %3").arg(a, b).arg(i);
            break;
        case 1:
            rules << cjk.at(rng.bounded(int(cjk.size()))) + cjk.at(rng.bounded(int(cjk.size()))) + QString::number(i);
            break;
        case 2:
            rules << QStringLiteral("%1%2").arg(a).arg(i);
            break;
        default:
            rules << QStringLiteral("%1-%2-%3").arg(a, b).arg(i);
        }
    }
    for (int i = 0; i < expressions; ++i) {
        const QString a = words.at(i % words.size());
        switch (i % 5) {
        case 0:
            // Carries no index, so it repeats when word and shape line up again, after 120 steps
            // (24 words, 5 shapes).
            rules << QStringLiteral("re:%1\\s+\\d{2,}\\s*(?:usd|usdt|btc)").arg(a);
            break;
        case 1:
            rules << QStringLiteral("/%1[-_ ]?code%2/i").arg(a).arg(i);
            break;
        case 2:
            // The repeat count runs from 8 to 16; i = 7 gives invest and 15.
            rules << QStringLiteral("regex:t\\.me/\\+%1[A-Za-z0-9_-]{%2}").arg(a).arg(8 + i % 9);
            break;
        case 3:
            rules << QStringLiteral("re:(?:free|claim)\\s+%1\\s+now%2").arg(a).arg(i);
            break;
        default:
            rules << QStringLiteral("/bit\\.ly\\/%1\\w{%2}/").arg(a).arg(3 + i % 5);
        }
    }
    return rules;
}
