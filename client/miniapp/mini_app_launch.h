#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <optional>

// How a mini app's URL was obtained.
enum class MiniAppLaunchKind {
    // From "openWebApp" with a launch id: TDLib keeps a session that the page closes.
    Session,
    // From "getMainWebApp", "getWebAppLinkUrl" or "getWebAppUrl"; no launch id.
    UrlOnly,
};

// One mini-app launch as the launcher hands it to the page.
struct MiniAppLaunchArgs {
    QString url;
    qint64 botUserId = 0;
    MiniAppLaunchKind kind = MiniAppLaunchKind::UrlOnly;
    std::optional<qint64> webAppLaunchId;
    // The reply-keyboard button's text for such a launch, else empty.
    QString buttonText;
    // May be empty: the page then shows its default title.
    QString title;
};

// The palette a mini app is themed with: the light or dark tokens and the brand colour.
struct MiniAppTheme {
    bool dark = false;
    QColor brand = QColor(0x00, 0x7A, 0xFF);

    // The theme the app shows now.
    static MiniAppTheme current();
};

// The URL of a web-app answer: "url" as an object's non-empty "url", else "url" as text.
QString extractMiniAppUrl(const QJsonObject &answer);
// TDLib's "webAppOpenParameters" with the theme, the app's name and the full-size mode.
QJsonObject miniAppOpenParameters(const MiniAppTheme &theme);
// The same without a theme, for a retry after TDLib refused the themed parameters.
QJsonObject miniAppPlainOpenParameters();
// TDLib's "themeParameters": each colour as the integer RRGGBB.
QJsonObject miniAppThemeParameters(const MiniAppTheme &theme);
// The page's form: web keys to "#rrggbb" texts.
QJsonObject miniAppThemeParamsJs(const MiniAppTheme &theme);
