/*
 * Builds the fonts of the app's text styles. A style function fills a value with size, weight and
 * colour, and font() hands that value to the current ThemeController, or uses size and weight
 * alone when there is none. The shared notifier links font changes to the AppTextStyle objects,
 * whose signal makes QML read the fonts again.
 */
#include "app_text_style.h"

#include "theme_controller.h"

#include <algorithm>

QFont AppTextStyleValue::baseFont() const
{
    QFont font;
    font.setPixelSize(qRound(size));
    // Without a weight the font keeps the default weight of QFont.
    if (weight)
        font.setWeight(static_cast<QFont::Weight>(*weight));
    return font;
}

QFont AppTextStyleValue::font() const
{
    // Bold-text accessibility has no desktop setting here, so styles keep their weight.
    const ThemeController *theme = ThemeController::current();
    return theme ? theme->applyAppTextStyle(*this, false) : baseFont();
}

TextStyleNotifier &TextStyleNotifier::shared()
{
    static TextStyleNotifier notifier;
    return notifier;
}

AppTextStyle::AppTextStyle(QObject *parent) : QObject(parent)
{
    // The signal is forwarded as a signal; Qt drops the connection when this object is destroyed.
    connect(&TextStyleNotifier::shared(), &TextStyleNotifier::changed, this, &AppTextStyle::fontsChanged);
}

QFont AppTextStyle::codeStyle() const
{
    // The colour is left invalid because a QFont carries none.
    const AppTextStyleValue style = body({});
    const ThemeController *theme = ThemeController::current();
    return theme ? theme->codeTextStyle(style) : style.baseFont();
}

int AppTextStyle::pixelSize(double nominal) const
{
    const ThemeController *theme = ThemeController::current();
    // QFont does not accept pixel sizes below 1, hence the lower bound. A nominal 15 at a scale of
    // 1.2 gives 18.
    return std::max(1, qRound(nominal * (theme ? theme->textScale() : 1.0)));
}

namespace {
AppTextStyleValue make(double size, const QColor &color, std::optional<int> weight, std::optional<int> fallback)
{
    return AppTextStyleValue{size, weight ? weight : fallback, color};
}
} // namespace

AppTextStyleValue AppTextStyle::tiny(const QColor &color, std::optional<int> weight)
{
    return make(10, color, weight, std::nullopt);
}
AppTextStyleValue AppTextStyle::caption(const QColor &color, std::optional<int> weight)
{
    return make(12, color, weight, 400);
}
AppTextStyleValue AppTextStyle::footnote(const QColor &color, std::optional<int> weight)
{
    return make(13, color, weight, 400);
}
AppTextStyleValue AppTextStyle::callout(const QColor &color, std::optional<int> weight)
{
    return make(14, color, weight, 400);
}
AppTextStyleValue AppTextStyle::body(const QColor &color, std::optional<int> weight)
{
    return make(15, color, weight, 400);
}
AppTextStyleValue AppTextStyle::bodyLarge(const QColor &color, std::optional<int> weight)
{
    return make(16, color, weight, 400);
}
AppTextStyleValue AppTextStyle::title(const QColor &color, std::optional<int> weight)
{
    return make(17, color, weight, 500);
}
