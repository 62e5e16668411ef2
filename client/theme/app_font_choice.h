#pragma once

#include <QList>
#include <QString>
#include <optional>

// Stored font names: an installed family, or "google:" and the family of a web font.
QString encodeGoogleFontFamily(const QString &family);
// The web family of a stored name, or nothing.
std::optional<QString> decodeGoogleFontFamily(const QString &text);
// The web family when the name is one, else the trimmed name.
QString displayStoredFontFamily(const QString &text);

// The named interface fonts. In this release they serve to recognise stored names as web
// fonts.
namespace AppFontChoice {

enum Value {
    System,
    Apple,
    PingFang,
    PingFangHk,
    PingFangTw,
    HiraginoSansJp,
    CustomCjk,
    Helvetica,
    AvenirNext,
    Avenir,
    Futura,
    Optima,
    Palatino,
    Georgia,
    TimesNewRoman,
    Verdana,
    TrebuchetMs,
    GillSans,
    Didot,
    AmericanTypewriter,
    Menlo,
    CourierNew,
    Custom,
    Noteworthy,
    MarkerFelt,
    Roboto,
    NotoSans,
    NotoSansCjk,
    GoogleInter,
    GoogleOpenSans,
    GoogleLato,
    GoogleMontserrat,
    GooglePoppins,
    GoogleNunito,
    GoogleRaleway,
    GoogleSourceSans3,
    GoogleMerriweather,
    GooglePlayfairDisplay,
    GoogleNotoSerif,
    GoogleKleeOne,
    GoogleDotGothic16,
    GoogleStick,
    GoogleMPlus1p,
    LineSeedJp,
    GoogleChocolateClassicalSans,
    GoogleNotoSansSc,
    GoogleNotoSansHk,
    GoogleNotoSansTc,
    GoogleNotoSansJp,
    GoogleLxgwWenKaiTc,
    GoogleZcoolXiaoWei
};
constexpr int kCount = GoogleZcoolXiaoWei + 1;

// String-table key or plain text.
QString label(Value value);
// The family; for a web font, its web family without blanks.
QString fontFamily(Value value);
// The web family of a web font.
std::optional<QString> webFamily(Value value);
bool isCjk(Value value);
// The members flagged CJK, without System.
QList<Value> cjkOptions();

} // namespace AppFontChoice
