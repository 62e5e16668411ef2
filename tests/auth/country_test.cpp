/*
 * Checks the country table, the making of flags, the lookup of a country from typed digits and the
 * sorted list. The table test pins down what the lookup builds on: just the calling codes 1 and 7
 * are shared, and no code is the beginning of another. Names and their order depend on the app's
 * global locale tag, so the sorting test sets it through LocaleGuard.
 */
#include "auth/country.h"
#include "l10n/app_strings.h"
#include "l10n/country_names.h"
#include "qstring_printer.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Sets the default locale tag for one test and puts the previous one back.
class LocaleGuard {
public:
    // The old tag is read in the initialiser, before the body replaces it. Guards may be nested in
    // one scope: they are destroyed in reverse order, so the first tag comes back last.
    explicit LocaleGuard(const QString &tag) : m_previous(AppStrings::defaultLocaleTag())
    {
        AppStrings::setDefaultLocaleTag(tag);
    }
    ~LocaleGuard() { AppStrings::setDefaultLocaleTag(m_previous); }

private:
    QString m_previous;
};

QString isoOf(const std::optional<Country> &country) { return country ? country->isoCode : QStringLiteral("none"); }

} // namespace

TEST(CountryTable, HoldsTheEntriesInTheirOrderWithNamesInEveryLocale)
{
    const QList<Country> &all = Country::all();
    ASSERT_EQ(all.size(), 166);
    EXPECT_EQ(all.first(), (Country{"countryCN", "CN", "86"}));
    EXPECT_EQ(all.last(), (Country{"countrySB", "SB", "677"}));
    // Gives the size of the list, 166, for a code that is not in it.
    const auto indexOf = [&all](const char *iso) {
        return std::find_if(all.begin(), all.end(), [iso](const Country &c) { return c.isoCode == iso; }) - all.begin();
    };
    EXPECT_LT(indexOf("KZ"), indexOf("RU")) << "KZ first among the sevens";
    EXPECT_EQ(indexOf("US") + 1, indexOf("CA"));
    EXPECT_EQ(indexOf("XK"), indexOf("ME") + 1);

    QSet<QString> codes;
    for (const Country &country : all) {
        EXPECT_EQ(country.nameKey, "country" + country.isoCode);
        EXPECT_EQ(country.isoCode.size(), 2);
        EXPECT_EQ(country.isoCode, country.isoCode.toUpper());
        EXPECT_FALSE(country.dialCode.isEmpty());
        EXPECT_TRUE(std::all_of(country.dialCode.begin(), country.dialCode.end(), [](QChar c) { return c.isDigit(); }))
            << country.isoCode.toStdString();
        codes.insert(country.isoCode);
        for (const char *locale : {"en", "zhHans", "zhHant", "ja", "ko", "fr", "es", "de"}) {
            const auto name = CountryNames::countryNameForLocale(QString::fromLatin1(locale), country.nameKey);
            EXPECT_TRUE(name && !name->isEmpty()) << locale << " " << country.nameKey.toStdString();
        }
    }
    EXPECT_EQ(codes.size(), 166) << "no code twice";
    EXPECT_EQ(QSet<QString>(CountryNames::keys().begin(), CountryNames::keys().end()).size(), 166);

    // Only "1" and "7" are shared, and no calling code begins another one.
    QHash<QString, int> uses;
    for (const Country &country : all)
        ++uses[country.dialCode];
    // With no code beginning another, a full number fits at most one code: 244923123456 starts
    // with 244, and 44 does not begin it. The shared codes are then the one case that needs a
    // further rule.
    for (auto it = uses.cbegin(); it != uses.cend(); ++it) {
        EXPECT_EQ(it.value(), (it.key() == "1" || it.key() == "7") ? 2 : 1) << it.key().toStdString();
        for (auto other = uses.cbegin(); other != uses.cend(); ++other) {
            if (other.key() != it.key()) {
                EXPECT_FALSE(other.key().startsWith(it.key()))
                    << it.key().toStdString() << " begins " << other.key().toStdString();
            }
        }
    }
    EXPECT_EQ(Country::preferred().size(), 4);
    EXPECT_EQ(Country::preferred().value("7"), "RU");
}

// Each letter is moved by its place in the alphabet from U+1F1E6: C is 2 further, U+1F1E8. Small
// letters count as capitals and other characters are dropped, so A1-z gives A and Z.
TEST(CountryTable, FlagIsTheRegionalIndicatorsOfTheLetters)
{
    struct Case {
        QString code;
        QList<uint> points;
    };
    const Case cases[] = {
        {"CN", {0x1F1E8, 0x1F1F3}},
        {"XK", {0x1F1FD, 0x1F1F0}},
        {"gb", {0x1F1EC, 0x1F1E7}},
        {"A1-z", {0x1F1E6, 0x1F1FF}},
        {"", {}},
        {"12", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Country::flagOf(c.code).toUcs4(), c.points) << c.code.toStdString();
    EXPECT_EQ(Country::all().first().flag(), QString::fromUtf8("\U0001F1E8\U0001F1F3"));
}

// The calling code alone decides where it is not shared. For 1 and 7 the number's region decides
// if it is one of the code's own countries; otherwise 76 and 77 give KZ, and what is left goes to
// the preferred country, US or RU. So 18765550123, whose region is Jamaica, ends at US.
TEST(CountryMatch, LongestCallingCodeThenRegionThenFallbacks)
{
    struct Case {
        const char *digits;
        const char *iso;
    };
    const Case cases[] = {
        {"", "none"},          {"8", "none"}, // 86 is longer than the input
        {"0", "none"},         {"86", "CN"},           {"8613800138000", "CN"},
        {"852", "HK"},         {"85291234567", "HK"},  {"853", "MO"},
        {"44", "GB"},          {"447911123456", "GB"}, {"244923123456", "AO"}, // 244, not 44
        {"1", "US"}, // no more digits than the code: preferred
        {"7", "RU"}, // KZ stands first, the preferred map names RU
        {"77", "KZ"}, // unplaceable, 76/77 rule
        {"76", "KZ"},          {"771", "KZ"},          {"79", "RU"}, // unplaceable, preferred
        {"791", "RU"},         {"79161234567", "RU"}, // the metadata names RU
        {"77011234567", "KZ"}, // the metadata names KZ
        {"16135550123", "CA"}, // Ottawa: the metadata names CA
        {"14155552671", "US"}, // San Francisco
        {"18765550123", "US"}, // Jamaica's region is no candidate: preferred
        {"1999", "US"},        {"3805012345", "UA"},   {"9", "none"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isoOf(Country::match(QString::fromLatin1(c.digits))), QString::fromLatin1(c.iso)) << c.digits;
}

TEST(CountrySorted, ByLocalisedNameInTheLanguagesOrderAndFreshEachTime)
{
    const LocaleGuard english(QStringLiteral("en_US"));
    QList<Country> sorted = Country::sorted();
    ASSERT_EQ(sorted.size(), 166);
    EXPECT_EQ(sorted.first().isoCode, "AF");
    EXPECT_EQ(sorted.last().isoCode, "ZW");
    QStringList names;
    for (const Country &country : sorted)
        names.append(country.name());
    // Accents and case do not push a name out of its letter.
    EXPECT_LT(names.indexOf("Costa Rica"), names.indexOf("Côte d’Ivoire"));
    // By code point ô comes after r, so plain string order would put Côte d’Ivoire behind Croatia.
    EXPECT_LT(names.indexOf("Côte d’Ivoire"), names.indexOf("Croatia"));
    // A capital R sorts before a small e by code point, which would put DR Congo first.
    EXPECT_LT(names.indexOf("Denmark"), names.indexOf("DR Congo"));

    sorted.removeFirst();
    EXPECT_EQ(Country::sorted().size(), 166) << "every call builds a new list";

    const LocaleGuard german(QStringLiteral("de_DE"));
    const QList<Country> inGerman = Country::sorted();
    QStringList germanNames;
    for (const Country &country : inGerman)
        germanNames.append(country.name());
    // Ö counts as an O here; by code point it would land after P.
    EXPECT_LT(germanNames.indexOf("Oman"), germanNames.indexOf("Österreich"));
    EXPECT_LT(germanNames.indexOf("Österreich"), germanNames.indexOf("Pakistan"));
}
