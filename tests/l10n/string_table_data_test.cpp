/*
 * Checks the string and country tables themselves, mostly without the lookup code in between.
 * English is the reference: the other string tables are compared with its keys and placeholders,
 * and the other country tables with its key order. Six string keys are an exception, held only by
 * English and zhHans, and the lookup must show their English text elsewhere.
 */
#include "l10n/app_strings.h"
#include "l10n/country_names.h"
#include "l10n/l10n_tables.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Adding a translation of one of these to another locale breaks two tests: the key comparison and
// the check that English is shown.
const QStringList kEnglishOnlyKeys{"appearanceChatWallpaper", "appearanceReduceTransparency",
                                   "wallpaperGradient",       "wallpaperAurora",
                                   "wallpaperDusk",           "wallpaperMist"};

// Collects the names between braces, so "{value1}/{value2}" gives value1 and value2. As a set it
// ignores order and repetition, which a translation may change.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\{(\\w+)\\}"));
    QSet<QString> names;
    for (const auto &match : pattern.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

TEST(StringTableData, EnglishHoldsEveryKeyWithText)
{
    const L10nTable *en = L10nTables::strings(QStringLiteral("en"));
    ASSERT_TRUE(en);
    // Adding or removing a string means changing both numbers. The map and the ordered list are
    // counted apart, so a key that is in only one of them shows up.
    EXPECT_EQ(en->texts.size(), 1312);
    EXPECT_EQ(en->order.size(), 1312);
    for (auto it = en->texts.begin(); it != en->texts.end(); ++it)
        EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
}

TEST(StringTableData, EveryLocaleHasTheEnglishKeysLessTheSixAndTheirPlaceholders)
{
    const L10nTable *en = L10nTables::strings(QStringLiteral("en"));
    ASSERT_TRUE(en);
    for (const QString &locale : L10nTables::localeKeys()) {
        const L10nTable *table = L10nTables::strings(locale);
        ASSERT_TRUE(table) << locale.toStdString();
        // Starts from every English key and takes out the six where the locale is not meant to
        // have them, so the comparison below reports missing and surplus keys alike.
        QSet<QString> expected(en->order.begin(), en->order.end());
        if (locale != u"en" && locale != u"zhHans") {
            for (const QString &key : kEnglishOnlyKeys)
                expected.remove(key);
        }
        // The keys are kept in a named list because begin and end must come from the same
        // container; two calls to keys() would give two separate ones.
        const QList<QString> keys = table->texts.keys();
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), expected) << locale.toStdString();
        for (auto it = table->texts.begin(); it != table->texts.end(); ++it) {
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << locale.toStdString() << " " << it.key().toStdString();
            // A placeholder lost or misspelt in a translation would stay unfilled at run time, as
            // arguments are matched by name.
            EXPECT_EQ(placeholders(it.value()), placeholders(en->texts.value(it.key())))
                << locale.toStdString() << " " << it.key().toStdString();
        }
    }
}

TEST(StringTableData, TheSixEnglishOnlyKeysShowEnglishOutsideChinese)
{
    // zhHant belongs to the locales that fall back: it gets the English text, not the zhHans one.
    for (const QString &key : kEnglishOnlyKeys) {
        const QString english = AppStrings::tForLocale(QStringLiteral("en"), key);
        EXPECT_NE(AppStrings::tForLocale(QStringLiteral("zhHans"), key), english);
        for (const char *locale : {"zhHant", "ja", "ko", "fr", "es", "de"})
            EXPECT_EQ(AppStrings::tForLocale(locale, key), english) << key.toStdString();
    }
}

TEST(StringTableData, CountryTablesHoldTheSameKeysInTheSameOrder)
{
    const L10nTable *en = L10nTables::countries(QStringLiteral("en"));
    ASSERT_TRUE(en);
    EXPECT_EQ(en->order.size(), 166);
    EXPECT_EQ(en->order.first(), u"countryAF");
    EXPECT_TRUE(en->texts.contains(QStringLiteral("countryXK")));
    // The public key list follows the order of the English table, not just its contents.
    EXPECT_EQ(CountryNames::keys(), en->order);
    for (const QString &locale : L10nTables::localeKeys()) {
        const L10nTable *table = L10nTables::countries(locale);
        ASSERT_TRUE(table);
        // Comparing the ordered lists also catches a row that was moved, which a comparison of
        // sets would miss.
        EXPECT_EQ(table->order, en->order) << locale.toStdString();
    }
}

TEST(StringTableData, HongKongMacaoAndTaiwanRows)
{
    struct Row {
        const char *locale;
        const char *hk;
        const char *mo;
        const char *tw;
    };
    const Row rows[] = {{"en", "Hong Kong, China", "Macao, China", "Taiwan, China"},
                        {"zhHans", "中国香港", "中国澳门", "中国台湾"},
                        {"zhHant", "中國香港", "中國澳門", "中國台灣"},
                        {"ja", "香港", "マカオ", "台湾"},
                        {"ko", "홍콩", "마카오", "대만"},
                        {"fr", "Hong Kong, Chine", "Macao, Chine", "Taïwan, Chine"},
                        {"es", "Hong Kong, China", "Macao, China", "Taiwán, China"},
                        {"de", "Hongkong, China", "Macau, China", "Taiwan, China"}};
    for (const Row &row : rows) {
        const QString locale = QString::fromLatin1(row.locale);
        // The names hold characters outside ASCII and are read as UTF-8, while the locale keys are
        // plain ASCII. A country missing from the table would give no value and fail the
        // comparison too.
        EXPECT_EQ(CountryNames::countryNameForLocale(locale, QStringLiteral("countryHK")), QString::fromUtf8(row.hk));
        EXPECT_EQ(CountryNames::countryNameForLocale(locale, QStringLiteral("countryMO")), QString::fromUtf8(row.mo));
        EXPECT_EQ(CountryNames::countryNameForLocale(locale, QStringLiteral("countryTW")), QString::fromUtf8(row.tw));
    }
}

} // namespace
