/*
 * Pins down how single values are read from TDLib JSON, where a field may be missing, null or of
 * another kind. Each table feeds small objects with one key, "v", to the readers and compares the
 * optional results. Number, list and object readers answer a wrong kind with an empty result,
 * whereas the plain text readers throw; the name readers also strip direction controls.
 */
#include "platform/app_errors.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_json_safe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

namespace {
// Broken JSON, or JSON that is not an object, gives an empty object, so a typo in a case looks
// like a missing key.
QJsonObject parse(const char *json) { return QJsonDocument::fromJson(json).object(); }
const QLatin1StringView v("v");
} // namespace

TEST(TdJson, IntegerRule)
{
    // Text is accepted only if all of it is a number that fits 64 bits, so "12abc" fails.
    // Fractions are cut towards zero: 7.9 gives 7 and -7.9 gives -7. Booleans do not count as 0 or
    // 1.
    struct Case {
        const char *json;
        std::optional<qint64> expected;
    } cases[] = {
        {R"({"v": 42})", 42},
        {R"({"v": "-5"})", -5},
        {R"({"v": "9223372036854775807"})", 9223372036854775807LL},
        {R"({"v": "99999999999999999999"})", std::nullopt},
        {R"({"v": 7.9})", 7},
        {R"({"v": -7.9})", -7},
        {R"({"v": 1e30})", std::nullopt},
        {R"({"v": "12abc"})", std::nullopt},
        {R"({"v": true})", std::nullopt},
        {R"({"v": null})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"v": [1]})", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TdJson::integer(parse(c.json), v), c.expected) << c.json;
        EXPECT_EQ(TdJson::int64(parse(c.json), v), c.expected) << c.json;
    }
}

TEST(TdJson, DoublesBecomeIntegersOnlyInRange)
{
    // The lower limit, -2^63, is exactly a double and is accepted, while 2^63 is one past the
    // largest qint64 and refused. The next double below the lower limit is 2048 further down and
    // refused as well. The range has to be checked before the cast, because casting an
    // out-of-range double is undefined in C++. A fraction such as 8.75 truncates to 8 but has no
    // exact form.
    struct Case {
        double number;
        std::optional<qint64> truncated;
        std::optional<qint64> exact;
    } cases[] = {
        {443.0, 443, 443},
        {-0.5, 0, std::nullopt},
        {8.75, 8, std::nullopt},
        {-9223372036854775808.0, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()},
        {9223372036854775808.0, std::nullopt, std::nullopt},
        {-9223372036854777856.0, std::nullopt, std::nullopt},
        {1e300, std::nullopt, std::nullopt},
        {-1e300, std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TdJson::truncatedInteger(c.number), c.truncated) << c.number;
        EXPECT_EQ(TdJson::exactInteger(c.number), c.exact) << c.number;
    }
}

TEST(TdJson, BooleanAndDouble)
{
    // Numbers convert to booleans, with anything but 0 tested here being true, but the text "true"
    // does not. For doubles it is the reverse: numeric text converts and a boolean does not.
    EXPECT_EQ(TdJson::boolean(parse(R"({"v": 0})"), v), false);
    EXPECT_EQ(TdJson::boolean(parse(R"({"v": 2})"), v), true);
    EXPECT_EQ(TdJson::boolean(parse(R"({"v": true})"), v), true);
    EXPECT_EQ(TdJson::boolean(parse(R"({"v": "true"})"), v), std::nullopt);
    EXPECT_EQ(TdJson::dbl(parse(R"({"v": 3})"), v), 3.0);
    EXPECT_EQ(TdJson::dbl(parse(R"({"v": "2.5"})"), v), 2.5);
    EXPECT_EQ(TdJson::dbl(parse(R"({"v": "x"})"), v), std::nullopt);
    EXPECT_EQ(TdJson::dbl(parse(R"({"v": false})"), v), std::nullopt);
}

TEST(TdJson, ListsAndObjects)
{
    const auto list = TdJson::objects(parse(R"({"v": [1, {"@type": "a"}, null]})"), v);
    ASSERT_TRUE(list);
    // The 1 and the null are dropped without failing the list; only a value that is no array gives
    // an empty result.
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(list->at(0).value("@type"), "a");
    EXPECT_FALSE(TdJson::objects(parse(R"({"v": {"@type": "a"}})"), v));
    // Elements follow the integer rule one by one: 3.5 becomes 3, while "x" and null are left out.
    EXPECT_EQ(TdJson::int64Array(parse(R"({"v": ["1", 2, 3.5, "x", null]})"), v), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(TdJson::int64Array(parse(R"({"v": "1"})"), v));
    EXPECT_TRUE(TdJson::obj(parse(R"({"v": {}})"), v));
    EXPECT_FALSE(TdJson::obj(parse(R"({"v": []})"), v));
    EXPECT_EQ(TdJson::typeOf(parse(R"({"v": {"@type": "chatListMain"}})"), v), "chatListMain");
}

TEST(TdJson, TextReadersThrowOnOtherKinds)
{
    EXPECT_EQ(TdJson::str(parse(R"({"v": "x"})"), v), QString("x"));
    EXPECT_EQ(TdJson::str(parse(R"({})"), v), std::nullopt);
    EXPECT_EQ(TdJson::str(parse(R"({"v": null})"), v), std::nullopt);
    // A missing or null text is normal and gives nothing, but a number in its place is an error.
    EXPECT_THROW(TdJson::str(parse(R"({"v": 5})"), v), TypeError);
    EXPECT_THROW(TdJson::type(parse(R"({"@type": {}})")), TypeError);
    EXPECT_EQ(TdJson::type(parse(R"({"@type": "ok"})")), QString("ok"));
}

// Names and titles keep every character but the explicit direction controls, which would
// let a name reorder itself ("\u202Egnp.exe" showing as "exe.png") or the text after it.
TEST(TdText, NamesLoseTheirDirectionControls)
{
    const struct {
        QString raw;
        QString shown;
    } cases[] = {
        {QStringLiteral("Ann Lee"), QStringLiteral("Ann Lee")},
        {QString(QChar(0x202E)) + "gnp.exe", QStringLiteral("gnp.exe")},
        {QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De"), QStringLiteral("abcde")},
        {QStringLiteral("\u2066x\u2067y\u2068z\u2069"), QStringLiteral("xyz")},
        // Marks that only take a side stay, as do right-to-left letters.
        {QStringLiteral("\u200Fשלום\u200E"), QStringLiteral("\u200Fשלום\u200E")},
        {QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TdText::name(c.raw), c.shown) << c.raw.toStdString();
    // The doubled backslash leaves the escape to the JSON parser, so the control arrives as it
    // would from TDLib.
    EXPECT_EQ(TdText::name(parse("{\"v\": \"\\u202Etxt.exe\"}"), v), QString("txt.exe"));
    // Unlike str(), name() does not throw on a number.
    EXPECT_EQ(TdText::name(parse(R"({"v": 5})"), v), std::nullopt);
    EXPECT_EQ(TdText::nameOr(parse(R"({})"), v), QString());
}
