/*
 * Finds the country for typed phone digits and supplies the names, flags and ordered list for
 * choosing one by hand. The constant table is turned into Country values once, and the other
 * functions work on that list or on copies of its entries. match keeps the entries with the
 * longest fitting calling code; if several share it, the phone-number metadata, a prefix rule, the
 * preferred regions and last the table order decide between them. Names are looked up on each
 * call, not stored.
 */
#include "country.h"

#include "l10n/app_strings.h"
#include "tdlib/phone_numbers.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

// Holds only pointers to literals, so the table can be constexpr; buildTable makes the strings.
struct Entry {
    const char *iso;
    const char *dial;
};

// Order matters: it breaks ties between entries that share a calling code.
constexpr Entry kTable[] = {
    {"CN", "86"},  {"HK", "852"}, {"MO", "853"}, {"TW", "886"}, {"JP", "81"},  {"KR", "82"},  {"KP", "850"},
    {"MN", "976"}, {"SG", "65"},  {"MY", "60"},  {"TH", "66"},  {"VN", "84"},  {"ID", "62"},  {"PH", "63"},
    {"KH", "855"}, {"MM", "95"},  {"LA", "856"}, {"BN", "673"}, {"TL", "670"}, {"IN", "91"},  {"PK", "92"},
    {"BD", "880"}, {"LK", "94"},  {"NP", "977"}, {"BT", "975"}, {"MV", "960"}, {"AF", "93"},  {"KZ", "7"},
    {"UZ", "998"}, {"TM", "993"}, {"TJ", "992"}, {"KG", "996"}, {"AE", "971"}, {"SA", "966"}, {"IL", "972"},
    {"PS", "970"}, {"QA", "974"}, {"KW", "965"}, {"BH", "973"}, {"OM", "968"}, {"JO", "962"}, {"LB", "961"},
    {"IQ", "964"}, {"IR", "98"},  {"SY", "963"}, {"YE", "967"}, {"TR", "90"},  {"GE", "995"}, {"AM", "374"},
    {"AZ", "994"}, {"GB", "44"},  {"IE", "353"}, {"FR", "33"},  {"DE", "49"},  {"IT", "39"},  {"ES", "34"},
    {"PT", "351"}, {"NL", "31"},  {"BE", "32"},  {"LU", "352"}, {"CH", "41"},  {"AT", "43"},  {"SE", "46"},
    {"NO", "47"},  {"DK", "45"},  {"FI", "358"}, {"IS", "354"}, {"PL", "48"},  {"CZ", "420"}, {"SK", "421"},
    {"HU", "36"},  {"RO", "40"},  {"BG", "359"}, {"GR", "30"},  {"RU", "7"},   {"UA", "380"}, {"BY", "375"},
    {"MD", "373"}, {"LT", "370"}, {"LV", "371"}, {"EE", "372"}, {"RS", "381"}, {"HR", "385"}, {"SI", "386"},
    {"BA", "387"}, {"MK", "389"}, {"AL", "355"}, {"ME", "382"}, {"XK", "383"}, {"MT", "356"}, {"CY", "357"},
    {"AD", "376"}, {"MC", "377"}, {"SM", "378"}, {"LI", "423"}, {"EG", "20"},  {"ZA", "27"},  {"MA", "212"},
    {"DZ", "213"}, {"TN", "216"}, {"LY", "218"}, {"NG", "234"}, {"GH", "233"}, {"CI", "225"}, {"SN", "221"},
    {"CM", "237"}, {"KE", "254"}, {"ET", "251"}, {"TZ", "255"}, {"UG", "256"}, {"ZM", "260"}, {"ZW", "263"},
    {"AO", "244"}, {"MZ", "258"}, {"BW", "267"}, {"NA", "264"}, {"RW", "250"}, {"ML", "223"}, {"BF", "226"},
    {"NE", "227"}, {"TD", "235"}, {"SD", "249"}, {"SS", "211"}, {"SO", "252"}, {"MG", "261"}, {"MW", "265"},
    {"GA", "241"}, {"CG", "242"}, {"CD", "243"}, {"BJ", "229"}, {"TG", "228"}, {"GN", "224"}, {"MR", "222"},
    {"MU", "230"}, {"US", "1"},   {"CA", "1"},   {"MX", "52"},  {"GT", "502"}, {"BZ", "501"}, {"SV", "503"},
    {"HN", "504"}, {"NI", "505"}, {"CR", "506"}, {"PA", "507"}, {"CU", "53"},  {"HT", "509"}, {"BR", "55"},
    {"AR", "54"},  {"CL", "56"},  {"CO", "57"},  {"PE", "51"},  {"VE", "58"},  {"EC", "593"}, {"BO", "591"},
    {"PY", "595"}, {"UY", "598"}, {"GY", "592"}, {"SR", "597"}, {"AU", "61"},  {"NZ", "64"},  {"FJ", "679"},
    {"PG", "675"}, {"WS", "685"}, {"TO", "676"}, {"VU", "678"}, {"SB", "677"},
};

QList<Country> buildTable()
{
    QList<Country> list;
    list.reserve(std::size(kTable));
    for (const Entry &entry : kTable) {
        // The code also makes the name's key: "CN" gives "countryCN", so a new table entry needs a
        // string under such a key.
        const QString iso = QString::fromLatin1(entry.iso);
        list.append(Country{QStringLiteral("country") + iso, iso, QString::fromLatin1(entry.dial)});
    }
    return list;
}

// The region that the phone-number metadata gives "+digits", or "" when it gives none.
QString regionOf(const QString &digits) { return PhoneNumbers::regionOf(digits); }

} // namespace

QString Country::flagOf(const QString &isoCode)
{
    QString flag;
    for (const QChar c : isoCode.toUpper()) {
        if (c >= u'A' && c <= u'Z') {
            // Moves A to Z onto the regional indicator symbols: A is 65, and 65 + 127397 = 127462,
            // or U+1F1E6. "US" gives U+1F1FA and U+1F1F8, which fonts may draw as one flag.
            const char32_t point = char32_t(c.unicode()) + 127397;
            // These code points lie above U+FFFF, so each takes two QChars and cannot be appended
            // as one.
            flag += QString::fromUcs4(&point, 1);
        }
    }
    return flag;
}

QString Country::flag() const { return flagOf(isoCode); }

QString Country::name() const { return AppStrings::t(nameKey); }

const QList<Country> &Country::all()
{
    // Built on the first call and kept until exit, so the returned reference stays valid; C++ runs
    // the initialiser once even when threads race.
    static const QList<Country> table = buildTable();
    return table;
}

const QHash<QString, QString> &Country::preferred()
{
    // The entry for "7" overrides the table order, in which KZ stands before RU.
    static const QHash<QString, QString> map{
        {QStringLiteral("1"), QStringLiteral("US")},
        {QStringLiteral("7"), QStringLiteral("RU")},
        {QStringLiteral("44"), QStringLiteral("GB")},
        {QStringLiteral("86"), QStringLiteral("CN")},
    };
    return map;
}

QList<Country> Country::sorted()
{
    // Keeps each name beside its country, so the sort does one lookup for each entry instead of
    // two for each comparison.
    struct Named {
        QString name;
        Country country;
    };
    QList<Named> named;
    named.reserve(all().size());
    for (const Country &country : all())
        named.append({country.name(), country});
    // The language's own alphabetical order: "Côte d’Ivoire" among the C's, "Österreich"
    // among the O's in German.
    QCollator collator{QLocale(AppStrings::defaultLocaleTag())};
    // The sort is stable, so countries whose names compare equal keep their table order.
    std::stable_sort(named.begin(), named.end(),
                     [&collator](const Named &a, const Named &b) { return collator.compare(a.name, b.name) < 0; });
    QList<Country> list;
    list.reserve(named.size());
    for (const Named &entry : named)
        list.append(entry.country);
    return list;
}

std::optional<Country> Country::match(const QString &digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    QList<Country> candidates;
    qsizetype longest = 0;
    for (const Country &country : all()) {
        if (country.dialCode.isEmpty() || !digits.startsWith(country.dialCode))
            continue;
        // A longer code throws out the shorter ones found so far, and one of equal length joins
        // them. For "7916", KZ sets the length to 1 and RU joins it, leaving two candidates.
        if (country.dialCode.size() > longest) {
            longest = country.dialCode.size();
            candidates.clear();
        }
        if (country.dialCode.size() == longest)
            candidates.append(country);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // A code with one owner is settled here, without asking the metadata: "81" is JP however few
    // digits follow.
    if (candidates.size() == 1)
        return candidates.first();

    // The number itself is tried before the fixed preferences, so a number under "1" that the
    // metadata places in CA gives CA, not US.
    if (std::optional<Country> found = matchSharedCodeFromPhoneMetadata(digits, candidates))
        return found;
    const Country &first = candidates.first();
    // Reached, for example, with "7" alone, which gives RU. A code without a preferred region
    // yields an empty string, for which byIso finds nothing, and the first candidate in table
    // order is taken.
    if (std::optional<Country> found = byIso(preferred().value(first.dialCode), candidates))
        return found;
    return first;
}

std::optional<Country> Country::matchSharedCodeFromPhoneMetadata(const QString &digits,
                                                                 const QList<Country> &candidates)
{
    // The calling code alone says nothing about the region, so at least one more digit is needed.
    // The candidates share one code length, so the first stands for them all.
    if (candidates.isEmpty() || digits.size() <= candidates.first().dialCode.size())
        return std::nullopt;
    // The region counts only if it is a candidate. One that is not in the table, such as JM under
    // "1", finds nothing here, and match falls back to US.
    if (std::optional<Country> found = byIso(regionOf(digits), candidates))
        return found;
    // Settles numbers the metadata could not place, such as ones still being typed: "77" gives KZ,
    // while "79" finds nothing here and becomes RU through the preferred regions.
    if (digits.startsWith(QLatin1String("76")) || digits.startsWith(QLatin1String("77")))
        return byIso(QStringLiteral("KZ"), candidates);
    return std::nullopt;
}

std::optional<Country> Country::byIso(const QString &code, const QList<Country> &list)
{
    // An empty code means that no region is known, so it matches nothing.
    if (code.isEmpty())
        return std::nullopt;
    // Only the wanted code is upper-cased, because the table's codes already are.
    const QString upper = code.toUpper();
    for (const Country &country : list) {
        if (country.isoCode == upper)
            return country;
    }
    return std::nullopt;
}
