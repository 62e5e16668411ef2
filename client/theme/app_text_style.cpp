#include "app_text_style.h"

QFont TextStyleSpec::font() const
{
    QFont font;
    font.setPixelSize(qRound(size));
    if (weight)
        font.setWeight(static_cast<QFont::Weight>(*weight));
    return font;
}

namespace {
TextStyleSpec make(double size, const QColor &color, std::optional<int> weight, std::optional<int> fallback)
{
    return TextStyleSpec{size, weight ? weight : fallback, color};
}
} // namespace

TextStyleSpec AppTextStyle::tiny(const QColor &color, std::optional<int> weight) { return make(10, color, weight, std::nullopt); }
TextStyleSpec AppTextStyle::caption(const QColor &color, std::optional<int> weight) { return make(12, color, weight, 400); }
TextStyleSpec AppTextStyle::footnote(const QColor &color, std::optional<int> weight) { return make(13, color, weight, 400); }
TextStyleSpec AppTextStyle::callout(const QColor &color, std::optional<int> weight) { return make(14, color, weight, 400); }
TextStyleSpec AppTextStyle::body(const QColor &color, std::optional<int> weight) { return make(15, color, weight, 400); }
TextStyleSpec AppTextStyle::bodyLarge(const QColor &color, std::optional<int> weight) { return make(16, color, weight, 400); }
TextStyleSpec AppTextStyle::title(const QColor &color, std::optional<int> weight) { return make(17, color, weight, 500); }
