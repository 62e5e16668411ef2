/*
 * Checks the link rules on their own, mostly with tables of input and expected result. Links are
 * normalised or rejected by host, public names are accepted or refused, a link's label is compared
 * with its target, and a private channel number becomes a chat id. The tables print their input on
 * failure, so a new case needs only a new row.
 */
#include "chat/links/link_rules.h"

#include <gtest/gtest.h>

TEST(LinkRules, Normalisation)
{
    // For web links the scheme becomes https and the host lower case, while a tg link is only
    // trimmed. std::nullopt means the link does not belong to the service.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"http://t.me/durov", "https://t.me/durov"},
        {"  t.me/durov  ", "https://t.me/durov"},
        {"WWW.TELEGRAM.DOG/x?start=1", "https://www.telegram.dog/x?start=1"},
        {"ftp://telegram.me/x", "https://telegram.me/x"},
        {" TG://resolve?domain=x ", "TG://resolve?domain=x"},
        {"tg:resolve", "tg:resolve"},
        {"https://t.me.evil.example/x", std::nullopt},
        {"https://evil.example/t.me", std::nullopt},
        {"https://me/x", std::nullopt},
        {"", std::nullopt},
        {"https://t.me:99999/x", std::nullopt},
    };
    for (const auto &[link, expected] : cases)
        EXPECT_EQ(LinkRules::normalizeServiceLink(link), expected) << link.toStdString();
}

TEST(LinkRules, PublicUsernames)
{
    // The length limits are 3 and 32, both included. The row ending in a newline guards against a
    // pattern whose end anchor accepts a final line break.
    const std::pair<QString, bool> cases[] = {
        {"abc", true},
        {"ab", false},
        {QString(32, u'z'), true},
        {QString(33, u'z'), false},
        {"a_b9", true},
        {"ab-cd", false},
        {QStringLiteral("caf\u00e9"), false},
        {"", false},
        {"abc\n", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(LinkRules::isPublicUsername(text), expected) << text.toStdString();
}

TEST(LinkRules, ShownTextAgainstTarget)
{
    // An empty label claims nothing, so it matches whatever the target is.
    const std::tuple<QString, QString, bool> cases[] = {
        {"", "https://evil.example", true},
        {"example.com", "https://example.com/", true},
        {"http://Example.com/a", "https://example.com/a", true},
        {"example.com/a", "https://example.com/b", false},
        {"Click here", "https://example.com", false},
        {"bank.example", "https://bank.example.evil.example", false},
        {"https://bank.example", "https://bank.example@evil.example", false},
        {"someone@example.com", "mailto:someone@example.com", true},
        {"mailto:someone@example.com", "https://example.com", false},
        {QStringLiteral("b\u0430nk.example"), "https://bank.example", false},
        {"tg://n", "tg:n", false},
        {"tg:n", "tg://n", false},
        {"b", "//b", false},
        {"t.me/durov", "//t.me/durov", false},
        {"tg://resolve?domain=abc", "tg://resolve?domain=abc", true},
    };
    for (const auto &[shown, target, same] : cases)
        EXPECT_EQ(LinkRules::shownTextMatches(shown, QUrl(target)), same)
            << shown.toStdString() << " / " << target.toStdString();
}

TEST(LinkRules, PrivateChannelChatIds)
{
    EXPECT_EQ(LinkRules::privateChannelChatId(123), -100123);
    // The digits are appended to -100 without padding, so 0 gives -1000.
    EXPECT_EQ(LinkRules::privateChannelChatId(0), -1000);
    // Putting -100 before the largest qint64 would overflow, so there is no result.
    EXPECT_EQ(LinkRules::privateChannelChatId(9223372036854775807LL), std::nullopt);
    EXPECT_EQ(LinkRules::privateChannelChatId(-5), std::nullopt);
}
