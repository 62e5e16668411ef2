/*
 * Builds what a mini app launch exchanges as JSON: the open parameters with the theme, and the web
 * address from the answer. MiniAppTheme::current() collects darkness and brand colour, and one
 * table of colour rules then feeds two forms, integers under TDLib names and hex strings under web
 * names. Sharing the table keeps both forms in the same colours.
 */
#include "mini_app_launch.h"

#include "theme/app_colors.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"

#include <array>

namespace {

// One theme colour: its name in each form and the rule that picks it from the palette or the
// brand.
struct ThemeKey {
    const char *tdKey;
    const char *webKey;
    QColor (*colour)(const AppPalette &palette, const QColor &brand);
};

const std::array<ThemeKey, 15> &themeKeys()
{
    // The array size must follow the number of rows. With fewer rows than 15 the rest would hold
    // null pointers, and both theme builders call the colour function of each entry.
    static const std::array<ThemeKey, 15> keys{{
        {"background_color", "bg_color", [](const AppPalette &p, const QColor &) { return p.background; }},
        {"secondary_background_color", "secondary_bg_color",
         [](const AppPalette &p, const QColor &) { return p.card; }},
        {"header_background_color", "header_bg_color", [](const AppPalette &p, const QColor &) { return p.header; }},
        {"bottom_bar_background_color", "bottom_bar_bg_color",
         [](const AppPalette &p, const QColor &) { return p.bottomBar; }},
        {"section_background_color", "section_bg_color", [](const AppPalette &p, const QColor &) { return p.card; }},
        {"section_separator_color", "section_separator_color",
         [](const AppPalette &p, const QColor &) { return p.separator; }},
        {"text_color", "text_color", [](const AppPalette &p, const QColor &) { return p.textPrimary; }},
        {"accent_text_color", "accent_text_color", [](const AppPalette &, const QColor &brand) { return brand; }},
        {"section_header_text_color", "section_header_text_color",
         [](const AppPalette &p, const QColor &) { return p.textSecondary; }},
        {"subtitle_text_color", "subtitle_text_color",
         [](const AppPalette &p, const QColor &) { return p.textSecondary; }},
        {"destructive_text_color", "destructive_text_color",
         [](const AppPalette &, const QColor &) { return QColor(0xFF, 0x3B, 0x30); }},
        {"hint_color", "hint_color", [](const AppPalette &p, const QColor &) { return p.textSecondary; }},
        {"link_color", "link_color", [](const AppPalette &p, const QColor &) { return p.accent; }},
        {"button_color", "button_color", [](const AppPalette &, const QColor &brand) { return brand; }},
        {"button_text_color", "button_text_color",
         [](const AppPalette &, const QColor &) { return QColor(Qt::white); }},
    }};
    return keys;
}

// Drops the alpha byte and keeps 0xRRGGBB: the destructive red FF 3B 30 becomes 16726832.
int rgbOf(const QColor &colour) { return int(colour.rgb() & 0xFFFFFF); }

} // namespace

MiniAppTheme MiniAppTheme::current()
{
    MiniAppTheme theme;
    // A live controller decides alone: if its brand is invalid, the theme's default brand stays
    // and AppTheme is not asked. Without a controller, darkness keeps its default too.
    if (const ThemeController *controller = ThemeController::current()) {
        theme.dark = controller->isDark();
        if (controller->brandColor().isValid())
            theme.brand = controller->brandColor();
    } else if (AppTheme::shared().brand().isValid()) {
        theme.brand = AppTheme::shared().brand();
    }
    return theme;
}

QString extractMiniAppUrl(const QJsonObject &answer)
{
    const QJsonValue url = answer.value(QLatin1String("url"));
    // The address may be a plain string or sit one level deeper, as "url" inside a "url" object.
    // An object without a non-empty inner string gives an empty result.
    if (url.isObject()) {
        const QJsonValue inner = url.toObject().value(QLatin1String("url"));
        if (inner.isString() && !inner.toString().isEmpty())
            return inner.toString();
    }
    return url.isString() ? url.toString() : QString();
}

QJsonObject miniAppPlainOpenParameters()
{
    return QJsonObject{{"@type", "webAppOpenParameters"},
                       {"application_name", "vesk"},
                       {"mode", QJsonObject{{"@type", "webAppOpenModeFullSize"}}}};
}

// The plain parameters plus the theme, so a change to the name or mode above reaches both kinds of
// launch.
QJsonObject miniAppOpenParameters(const MiniAppTheme &theme)
{
    QJsonObject parameters = miniAppPlainOpenParameters();
    parameters.insert(QLatin1String("theme"), miniAppThemeParameters(theme));
    return parameters;
}

QJsonObject miniAppThemeParameters(const MiniAppTheme &theme)
{
    const AppPalette &palette = AppColors::of(theme.dark);
    QJsonObject parameters{{"@type", "themeParameters"}};
    for (const ThemeKey &key : themeKeys())
        parameters.insert(QLatin1String(key.tdKey), rgbOf(key.colour(palette, theme.brand)));
    return parameters;
}

QJsonObject miniAppThemeParamsJs(const MiniAppTheme &theme)
{
    const AppPalette &palette = AppColors::of(theme.dark);
    QJsonObject parameters;
    // Padding to six hex digits keeps leading zeros: the value 10 is written "#00000a", not "#a".
    for (const ThemeKey &key : themeKeys())
        parameters.insert(QLatin1String(key.webKey),
                          QStringLiteral("#%1").arg(rgbOf(key.colour(palette, theme.brand)), 6, 16, QLatin1Char('0')));
    return parameters;
}
