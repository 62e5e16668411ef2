/*
 * Checks the way from a locale and a key to a text, and the parsing and resolving of tags that
 * pick the table. tForLocale is given the table's key directly, while t goes through a
 * process-wide default tag, which the fixture resets after each test. A lookup falls back from the
 * locale's table to English and then to the key itself. The last tests cover the two other ways
 * in: the delegate, whose load moves the default tag, and a context object, which is answered by
 * the shared LocalizationScope.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/app_strings.h"
#include "l10n/country_names.h"
#include "l10n/localization_scope.h"
#include "l10n/localized_string.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

const AppStrings::Args kNoArgs;

class AppStringsTest : public ::testing::Test {
protected:
    // The default tag outlives a test, so it goes back to en_US here;
    // UnsetDefaultTagReadsEnglishUs expects that value whichever test of this fixture ran before
    // it.
    void TearDown() override { AppStrings::setDefaultLocaleTag(QStringLiteral("en_US")); }
};

// The list includes it, which has no table of its own, so the key must come back unchanged after
// the fallback to English as well.
TEST_F(AppStringsTest, UnknownKeyIsItsOwnTextInEveryLocale)
{
    for (const QString locale : {"zhHans", "zhHant", "ja", "ko", "en", "fr", "es", "de", "it"})
        EXPECT_EQ(AppStrings::tForLocale(locale, QStringLiteral("noSuchKeyAnywhere")), u"noSuchKeyAnywhere")
            << locale.toStdString();
}

TEST_F(AppStringsTest, MissingLocaleRowsAndTablesFallBackToEnglish)
{
    // This key has a row in English and zhHans but none in Japanese. Japanese therefore shows a
    // single missing row falling back, and Italian below shows a whole missing table doing so.
    const QString english = AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("appearanceChatWallpaper"));
    EXPECT_EQ(english, u"Chat Wallpaper");
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("ja"), QStringLiteral("appearanceChatWallpaper")), english);
    EXPECT_NE(AppStrings::tForLocale(QStringLiteral("zhHans"), QStringLiteral("appearanceChatWallpaper")), english);
    // Italian has no table: its key is its language code.
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("it"), QStringLiteral("chatDelete")), u"Delete");
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("ja"), QStringLiteral("chatDelete")), u"削除");
}

TEST_F(AppStringsTest, CountryKeysComeFromTheCountryTable)
{
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("countryJP")), u"Japan");
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("ja"), QStringLiteral("countryJP")), u"日本");
    // The fallback to English holds for country names too, as Italian has no country table.
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("it"), QStringLiteral("countryJP")), u"Japan");
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("zhHant"), QStringLiteral("countryTW")), u"中國台灣");
    // No table has a country QQ, so the key comes back as its own text.
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("countryQQ")), u"countryQQ");
    // String-table keys that begin with "country" are answered by the string table.
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("countryPickerCancel")), u"Cancel");
    // Asked directly, the country lookup gives no value for a key outside its table; it does not
    // echo the key as tForLocale does.
    EXPECT_FALSE(CountryNames::countryNameForLocale(QStringLiteral("en"), QStringLiteral("chatDelete")));
}

// Arguments are applied one after another, each over the whole text so far. With value1 set to
// "{value2}" and value2 set to "7", "Last seen {value1}/{value2}" becomes "Last seen
// {value2}/{value2}" and then "Last seen 7/7", so the order of the arguments matters.
TEST_F(AppStringsTest, PlaceholdersAreReplacedInOrder)
{
    const QString imported = AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("accountBackupImported"),
                                                    {{QStringLiteral("value1"), QStringLiteral("3")}});
    EXPECT_EQ(imported, u"Imported to account slot 3");
    // An argument without a matching placeholder is ignored.
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("chatDelete"),
                                     {{QStringLiteral("value1"), QStringLiteral("3")}}),
              u"Delete");
    // Only value1 is passed, so {value2} stays in the text as it is.
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("loginCodeSentByMissedCall"),
                                     {{QStringLiteral("value1"), QStringLiteral("+1 555")}}),
              u"Enter the last {value2} digits of the missed call from +1 555.");
    // A value that holds a later placeholder is replaced by the later argument too.
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("tdMessageLastSeenMonthDay"),
                                     {{QStringLiteral("value1"), QStringLiteral("{value2}")},
                                      {QStringLiteral("value2"), QStringLiteral("7")}}),
              u"Last seen 7/7");
    // Without arguments the placeholders stay.
    EXPECT_EQ(AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("tdMessageLastSeenYearMonthDay")),
              u"Last seen {value1}/{value2}/{value3}");
}

TEST_F(AppStringsTest, PlaceholdersWorkInEveryLocale)
{
    // These are the locales that have a table; Italian would only repeat the English result.
    for (const QString locale : {"zhHans", "zhHant", "ja", "ko", "en", "fr", "es", "de"}) {
        const QString text = AppStrings::tForLocale(
            locale, QStringLiteral("proxyRescueDoneDetail"),
            {{QStringLiteral("server"), QStringLiteral("srv.example")}, {QStringLiteral("ms"), QStringLiteral("42")}});
        // The wording and the order of the two values may differ between languages, so only their
        // presence is checked, and then that no brace is left over.
        EXPECT_TRUE(text.contains(u"srv.example") && text.contains(u"42")) << text.toStdString();
        EXPECT_FALSE(text.contains(u'{')) << text.toStdString();
    }
}

// Pairs a language tag with the key of the table it should select.
struct TagCase {
    const char *tag;
    const char *localeKey;
};

TEST_F(AppStringsTest, DefaultLocaleTagSelectsTheTable)
{
    // For Chinese the script decides, and without one the region does: TW, HK and MO give zhHant,
    // while SG and a bare zh give zhHans. Other languages drop their region, and pt-BR and the
    // empty tag end at English.
    const TagCase cases[] = {
        {"zh_TW", "zhHant"}, {"zh-HK", "zhHant"},      {"zh-MO", "zhHant"}, {"zh-Hant", "zhHant"}, {"zh-SG", "zhHans"},
        {"zh", "zhHans"},    {"zh-Hans-CN", "zhHans"}, {"fr-CA", "fr"},     {"pt-BR", "en"},       {"en_US", "en"},
        {"ja", "ja"},        {"de_AT", "de"},          {"", "en"}};
    for (const TagCase &c : cases) {
        AppStrings::setDefaultLocaleTag(QString::fromLatin1(c.tag));
        // The selected table is recognised by its text for chatDelete, compared with the text read
        // from the expected table directly.
        EXPECT_EQ(AppStrings::t(QStringLiteral("chatDelete")),
                  AppStrings::tForLocale(QString::fromLatin1(c.localeKey), QStringLiteral("chatDelete")))
            << c.tag;
    }
}

TEST_F(AppStringsTest, UnsetDefaultTagReadsEnglishUs)
{
    EXPECT_EQ(AppStrings::defaultLocaleTag(), u"en_US");
    EXPECT_EQ(AppStrings::t(QStringLiteral("confirmOk")), u"OK");
}

TEST_F(AppStringsTest, LocaleFromTagParsesLooseTags)
{
    // Outer spaces are dropped, underscores separate like hyphens, and each part gets its usual
    // case: zh, Hant, TW.
    const auto zh = AppLocalizations::localeFromTag(QStringLiteral("  zh_hant_tw "));
    ASSERT_TRUE(zh);
    EXPECT_EQ(zh->language(), u"zh");
    EXPECT_EQ(zh->script(), u"Hant");
    EXPECT_EQ(zh->region(), u"TW");
    // The word for following the system, an empty tag, a tag of separators alone and no tag at all
    // each give no locale, so callers must check before they dereference.
    EXPECT_FALSE(AppLocalizations::localeFromTag(QStringLiteral("system")));
    EXPECT_FALSE(AppLocalizations::localeFromTag(QStringLiteral("")));
    EXPECT_FALSE(AppLocalizations::localeFromTag(QStringLiteral(" - _ ")));
    EXPECT_FALSE(AppLocalizations::localeFromTag(std::nullopt));
    const auto en = AppLocalizations::localeFromTag(QStringLiteral("en-us"));
    ASSERT_TRUE(en);
    EXPECT_EQ(*en, AppLocale(QStringLiteral("en"), {}, QStringLiteral("US")));
    // Later parts of script or region length are ignored, other lengths too.
    const auto many = AppLocalizations::localeFromTag(QStringLiteral("sr-Latn-RS-Cyrl-ME-variant1"));
    ASSERT_TRUE(many);
    EXPECT_EQ(*many, AppLocale(QStringLiteral("sr"), QStringLiteral("Latn"), QStringLiteral("RS")));
    // Deprecated subtags read in their canonical form.
    EXPECT_EQ(AppLocalizations::localeFromTag(QStringLiteral("iw-BU"))->languageTag(), u"he-MM");
}

TEST_F(AppStringsTest, ResolveAndSupport)
{
    EXPECT_EQ(AppLocalizations::resolve(AppLocale("fr", {}, "CA")), AppLocale("fr"));
    EXPECT_EQ(AppLocalizations::resolve(AppLocale("pt")), AppLocale("en"));
    EXPECT_EQ(AppLocalizations::resolve(AppLocale("zh", {}, "HK")), AppLocale("zh", "Hant"));
    // resolve and isSupportedLocale differ on purpose here: zh-Latn resolves to zh-Hans, the
    // nearest table, yet counts as unsupported below. A region does not matter in that way, as
    // de-CH is supported.
    EXPECT_EQ(AppLocalizations::resolve(AppLocale("zh", "Latn")), AppLocale("zh", "Hans"));
    // A language without a table still gets its own code as key; the fallback to English happens
    // later, in the lookup.
    EXPECT_EQ(AppLocalizations::localeKeyFor(AppLocale("it")), u"it");
    EXPECT_TRUE(AppLocalizations::isSupportedLocale(AppLocale("zh", {}, "TW")));
    EXPECT_TRUE(AppLocalizations::isSupportedLocale(AppLocale("zh", "Hant")));
    EXPECT_TRUE(AppLocalizations::isSupportedLocale(AppLocale("de", {}, "CH")));
    EXPECT_FALSE(AppLocalizations::isSupportedLocale(AppLocale("zh", "Latn")));
    EXPECT_FALSE(AppLocalizations::isSupportedLocale(AppLocale("it")));
    EXPECT_EQ(AppLocalizations(AppLocale("en")).format(QStringLiteral("4")), u"4 new posts");
}

TEST_F(AppStringsTest, DelegateLoadMakesContextFreeLookupFollow)
{
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(AppLocale("ko")));
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
    // load resolves zh-TW to zh-Hant and also stores that as the default tag, which is why t finds
    // the zhHant text below without being given a locale.
    const AppLocalizations loaded = AppLocalizationsDelegate::load(AppLocale("zh", {}, "TW"));
    EXPECT_EQ(loaded.locale(), AppLocale("zh", "Hant"));
    EXPECT_EQ(AppStrings::defaultLocaleTag(), u"zh-Hant");
    EXPECT_EQ(AppStrings::t(QStringLiteral("countryTW")), u"中國台灣");
}

TEST_F(AppStringsTest, ContextWithoutScopeGetsEnglish)
{
    // A null context gives English, whatever the shared scope holds.
    EXPECT_EQ(AppLocalizations::of(nullptr).locale(), AppLocale("en"));
    EXPECT_EQ(LocalizedString::l10n(QStringLiteral("chatDelete"), nullptr), u"Delete");
    // A bare object with no parent is enough as context: the shared scope answers for it, so the
    // text follows the German set on the next line.
    QObject context;
    LocalizationScope::shared().setLocale(AppLocale("de"));
    EXPECT_EQ(LocalizedString::l10n(QStringLiteral("chatDelete"), &context), u"Löschen");
    // The fixture resets only the default tag, so the scope's locale has to be put back here.
    LocalizationScope::shared().setLocale(AppLocale("en"));
}

} // namespace
