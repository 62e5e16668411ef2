/*
 * Checks the searchable country model through its rows: which countries a query leaves, in which
 * order, and what the roles of a row answer. A query goes in with setQuery() and the rows are read
 * back as ISO codes. The app's default locale tag is global and decides the names, so each test
 * sets it before it makes the model.
 */
#include "auth/country_list_model.h"
#include "auth/country_search_model.h"
#include "l10n/app_strings.h"
#include "qstring_printer.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QStringList isoCodes(const CountrySearchModel &model)
{
    QStringList codes;
    for (int row = 0; row < model.rowCount(); ++row)
        codes.append(model.index(row, 0).data(CountryListModel::IsoCodeRole).toString());
    return codes;
}

} // namespace

TEST(CountrySearch, MatchesNamesWithoutCaseOrAccentsAndPutsExactCallingCodesFirst)
{
    AppStrings::setDefaultLocaleTag(QStringLiteral("en_US"));
    CountrySearchModel model;
    // Follows the model's signals through each query below and aborts the run if rows and signals
    // disagree.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    struct Case {
        const char *query;
        QStringList isoCodes;
    };
    const Case cases[] = {
        {"+44", {"GB", "AO"}}, // the exact code first; "+" plays no part
        {"86", {"CN", "SI", "TW"}}, // 86, then 386 and 886 in name order
        {"germany", {"DE"}}, // case set aside
        {"cote", {"CI"}}, // accents set aside
        {"CÔTE", {"CI"}},
        {"  Japan ", {"JP"}}, // trimmed
        {"jp", {"JP"}},
        {"Kosovo", {"XK"}},
        {"+", {}},
        {"zz", {}},
    };
    for (const Case &c : cases) {
        model.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(isoCodes(model), c.isoCodes) << c.query;
    }
    // "+1": the two countries of the exact code lead, in name order.
    model.setQuery(QStringLiteral("+1"));
    // More rows than the two must match, so that what is checked next is their place in front and
    // not just the filter.
    ASSERT_GT(model.rowCount(), 2);
    EXPECT_EQ(isoCodes(model).mid(0, 2), (QStringList{"CA", "US"}));
    // Name matches keep the name order.
    model.setQuery(QStringLiteral("ch"));
    const QStringList ch = isoCodes(model);
    EXPECT_TRUE(ch.contains("CH") && ch.contains("CN") && ch.contains("TD") && ch.contains("CZ"));
    // Chad stands before China, which shows order by name; by code, CN would come before TD.
    EXPECT_LT(ch.indexOf("TD"), ch.indexOf("CN"));

    for (const char *blank : {"", "   ", "\t"}) {
        model.setQuery(QString::fromLatin1(blank));
        // A query of blanks counts as none and gives the whole table back.
        ASSERT_EQ(model.rowCount(), 166) << "'" << blank << "'";
        EXPECT_EQ(isoCodes(model).first(), "AF");
    }
}

TEST(CountrySearch, RowsCarryTheCountryAndQueryNotifiesOnlyOnChange)
{
    AppStrings::setDefaultLocaleTag(QStringLiteral("en_US"));
    CountrySearchModel model;
    QSignalSpy changes(&model, &CountrySearchModel::queryChanged);
    model.setQuery(QStringLiteral("852"));
    // The same text again is no change, so the count stays at 1.
    model.setQuery(QStringLiteral("852"));
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex row = model.index(0, 0);
    EXPECT_EQ(row.data(CountryListModel::NameRole).toString(), "Hong Kong, China");
    EXPECT_EQ(row.data(CountryListModel::DialCodeRole).toString(), "852");
    EXPECT_EQ(row.data(CountryListModel::FlagRole).toString(), Country::flagOf("HK"));
    EXPECT_EQ(row.data(CountryListModel::CountryRole).value<Country>(), (Country{"countryHK", "HK", "852"}));
    const QHash<int, QByteArray> roles = model.roleNames();
    EXPECT_EQ(roles.value(CountryListModel::CountryRole), "country");
    EXPECT_EQ(roles.value(CountryListModel::DialCodeRole), "dialCode");
}

TEST(CountrySearch, NamesFollowTheLocaleTheModelIsMadeIn)
{
    AppStrings::setDefaultLocaleTag(QStringLiteral("de_DE"));
    // Made after the tag is set, so "Deutsch" finds the German name of DE.
    CountrySearchModel german;
    german.setQuery(QStringLiteral("Deutsch"));
    EXPECT_EQ(isoCodes(german), QStringList{"DE"});
    // The tag is global and outlives the test, so it is put back by hand.
    AppStrings::setDefaultLocaleTag(QStringLiteral("en_US"));
}
