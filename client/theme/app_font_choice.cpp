/*
 * Turns stored font names into families and back, and answers lookups on a table of named
 * interface fonts. A stored web font is marked by a "google:" prefix, which is added on encoding
 * and checked and stripped on decoding; a name without it is treated as an installed family. The
 * AppFontChoice functions use the enum value directly as the row index, so table and enum must
 * keep the same order.
 */
#include "app_font_choice.h"

#include <array>

// The family is neither trimmed nor checked; an empty one gives a bare "google:", which
// decodeGoogleFontFamily reads as nothing.
QString encodeGoogleFontFamily(const QString &family) { return QStringLiteral("google:") + family; }

std::optional<QString> decodeGoogleFontFamily(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The prefix match is case-sensitive, so "Google:Inter" is not taken for a web font.
    if (!trimmed.startsWith(QLatin1StringView("google:")))
        return std::nullopt;
    // 7 is the length of "google:" and must change with it. The second trim lets "google: Open
    // Sans" give "Open Sans".
    const QString family = trimmed.mid(7).trimmed();
    if (family.isEmpty())
        return std::nullopt;
    return family;
}

// A bare "google:" has no family to decode, so it comes back as it stands, prefix included.
QString displayStoredFontFamily(const QString &text) { return decodeGoogleFontFamily(text).value_or(text.trimmed()); }

namespace AppFontChoice {

namespace {

// Each row sets exactly one of the two family pointers and leaves the other null.
struct Row {
    const char *label;
    // For web fonts the family comes from the web family.
    const char *family;
    const char *webFamily;
    bool cjk;
};

constexpr const char *kSystemUi = ".AppleSystemUIFont";

// Rows follow the order of the enum. One row too many fails to compile, but one too few compiles
// and leaves null pointers at the end.
constexpr std::array<Row, kCount> kRows{{
    {"emojiFontCatalogSystemDefault", kSystemUi, nullptr, true},
    {"themeApplePingFangFamily", kSystemUi, nullptr, true},
    {"themePingFangSimplifiedChinese", "PingFang SC", nullptr, true},
    {"themePingFangHongKong", "PingFang HK", nullptr, true},
    {"themePingFangTraditionalChinese", "PingFang TC", nullptr, true},
    {"Hiragino [JP]", "Hiragino Sans", nullptr, true},
    {"Custom Font", kSystemUi, nullptr, true},
    {"Helvetica Neue", "Helvetica Neue", nullptr, false},
    {"Avenir Next", "Avenir Next", nullptr, false},
    {"Avenir", "Avenir", nullptr, false},
    {"Futura", "Futura", nullptr, false},
    {"Optima", "Optima", nullptr, false},
    {"Palatino", "Palatino", nullptr, false},
    {"Georgia", "Georgia", nullptr, false},
    {"Times New Roman", "Times New Roman", nullptr, false},
    {"Verdana", "Verdana", nullptr, false},
    {"Trebuchet MS", "Trebuchet MS", nullptr, false},
    {"Gill Sans", "Gill Sans", nullptr, false},
    {"Didot", "Didot", nullptr, false},
    {"American Typewriter", "American Typewriter", nullptr, false},
    {"Menlo", "Menlo", nullptr, false},
    {"Courier New", "Courier New", nullptr, false},
    {"Custom Font", kSystemUi, nullptr, false},
    {"Noteworthy", "Noteworthy", nullptr, false},
    {"Marker Felt", "Marker Felt", nullptr, false},
    {"Roboto", "Roboto", nullptr, false},
    {"Noto Sans", "Noto Sans", nullptr, false},
    {"Noto Sans CJK [CN]", "Noto Sans CJK SC", nullptr, true},
    {"Inter", nullptr, "Inter", false},
    {"Open Sans", nullptr, "Open Sans", false},
    {"Lato", nullptr, "Lato", false},
    {"Montserrat", nullptr, "Montserrat", false},
    {"Poppins", nullptr, "Poppins", false},
    {"Nunito", nullptr, "Nunito", false},
    {"Raleway", nullptr, "Raleway", false},
    {"Source Sans 3", nullptr, "Source Sans 3", false},
    {"Merriweather", nullptr, "Merriweather", false},
    {"Playfair Display", nullptr, "Playfair Display", false},
    {"Noto Serif", nullptr, "Noto Serif", false},
    {"Klee One [JP]", nullptr, "Klee One", true},
    {"DotGothic16 [JP]", nullptr, "DotGothic16", true},
    {"Stick [JP]", nullptr, "Stick", true},
    {"M PLUS 1p [JP]", nullptr, "M PLUS 1p", true},
    {"LINE Seed JP [JP]", "LINE Seed Sans JP", nullptr, true},
    {"Chocolate Classical Sans [TW]", nullptr, "Chocolate Classical Sans", true},
    {"Noto Sans SC [CN]", nullptr, "Noto Sans SC", true},
    {"Noto Sans HK [HK]", nullptr, "Noto Sans HK", true},
    {"Noto Sans TC [TW]", nullptr, "Noto Sans TC", true},
    {"Noto Sans JP [JP]", nullptr, "Noto Sans JP", true},
    {"LXGW WenKai TC [TW]", nullptr, "LXGW WenKai TC", true},
    {"ZCOOL XiaoWei [CN]", nullptr, "ZCOOL XiaoWei", true},
}};

} // namespace

QString label(Value value) { return QString::fromUtf8(kRows[value].label); }

QString fontFamily(Value value)
{
    const Row &row = kRows[value];
    // The web family has to be tested first, because family is null in those rows. "Open Sans"
    // comes out as "OpenSans".
    if (row.webFamily)
        return QString::fromUtf8(row.webFamily).remove(u' ');
    return QString::fromUtf8(row.family);
}

std::optional<QString> webFamily(Value value)
{
    if (!kRows[value].webFamily)
        return std::nullopt;
    return QString::fromUtf8(kRows[value].webFamily);
}

bool isCjk(Value value) { return kRows[value].cjk; }

QList<Value> cjkOptions()
{
    QList<Value> options;
    for (int i = 0; i < kCount; ++i) {
        // System carries the CJK flag in its row as well, so it has to be left out by name. The
        // result keeps the enum order and starts with Apple.
        if (i != System && kRows[i].cjk)
            options.append(static_cast<Value>(i));
    }
    return options;
}

} // namespace AppFontChoice
