/*
 * Flattens layers of translucent colour into the blur strength and gradient stops of a glass
 * surface. The getters for QML turn loose QVariant colours into QColors, choose a palette by the
 * dark flag, build a whole look and hand back one stop of it. The static functions do the
 * arithmetic and keep no state, so the stops may be asked for in any order. With transparency
 * reduced, the blur is zero and the stops share one colour laid over the background.
 */
#include "frosted_surface.h"

namespace {
// A colour, or an invalid one for null, undefined or anything that is no colour.
QColor colorOrNone(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // The type must match exactly: a number, for instance, falls through to no colour instead of
    // being converted.
    if (value.metaType() == QMetaType::fromType<QColor>())
        return value.value<QColor>();
    // Text that names no colour gives an invalid QColor, which look() counts as none.
    if (value.metaType() == QMetaType::fromType<QString>())
        return QColor::fromString(value.toString());
    return {};
}
} // namespace

QColor FrostedStyle::over(const QColor &top, const QColor &base)
{
    const double ta = top.alphaF();
    const double ba = base.alphaF();
    // The base shows only through what the top leaves open: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75.
    const double a = ta + ba * (1 - ta);
    // Two fully transparent colours end here; the division below would be 0 / 0.
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    // Channels are not premultiplied, so each is weighted by its alpha and divided by the
    // result's. With both alphas 0.5, a channel of 1 over 0 gives 0.5 / 0.75, about 0.67.
    const auto channel = [&](double t, double b) { return (t * ta + b * ba * (1 - ta)) / a; };
    return QColor::fromRgbF(channel(top.redF(), base.redF()), channel(top.greenF(), base.greenF()),
                            channel(top.blueF(), base.blueF()), a);
}

QColor FrostedStyle::withOpacity(const QColor &color, double opacity)
{
    QColor result = color;
    // Replaces the alpha and does not scale it: a half-transparent colour given 0.18 ends at 0.18.
    result.setAlphaF(opacity);
    return result;
}

FrostedLook FrostedStyle::look(const AppPalette &palette, GlassBlur::Level level, const QColor &fillColor,
                               const QColor &tintColor, bool reduce, bool desktop)
{
    FrostedLook look;
    look.sigma = reduce ? 0 : AppGlassBlur::sigma(level, desktop);
    // A given fill wins over the level; without one, every level but Thick shares the plain glass
    // colour.
    QColor fill = fillColor.isValid() ? fillColor : (level == GlassBlur::Thick ? palette.glassThick : palette.glass);
    if (tintColor.isValid() && !reduce)
        fill = over(withOpacity(tintColor, 0.18), fill);
    if (reduce) {
        // Comes out opaque when the background is: ta + 1 * (1 - ta) = 1.
        const QColor opaque = over(fill, palette.background);
        look.top = look.middle = look.bottom = opaque;
        return look;
    }
    look.top = over(palette.glassHighlight, fill);
    look.middle = fill;
    look.bottom = over(withOpacity(palette.glassBorder, 0.08), fill);
    return look;
}

FrostedLook FrostedStyle::barLook(const AppPalette &palette, bool reduce, bool desktop)
{
    FrostedLook look;
    look.sigma = reduce ? 0 : AppGlassBlur::sigma(GlassBlur::Regular, desktop);
    if (reduce) {
        look.top = look.middle = look.bottom = over(palette.glass, palette.background);
        return look;
    }
    look.top = over(palette.glassHighlight, palette.glass);
    look.middle = look.bottom = palette.glass;
    return look;
}

double FrostedStyle::iconGridTileWidth(double width, int columns)
{
    // Keeps zero columns out of the division below.
    if (columns < 1)
        return width;
    // Columns have one gap fewer than their count: 320 wide with 4 columns gives (320 - 24) / 4 =
    // 74.
    return (width - (columns - 1) * 8.0) / columns;
}

double FrostedStyle::sigma(GlassBlur::Level level, bool reduce) const
{
    return reduce ? 0 : AppGlassBlur::sigma(level, AppGlassBlur::desktop());
}

QColor FrostedStyle::gradientTop(GlassBlur::Level level, const QVariant &fillColor, const QVariant &tintColor,
                                 bool reduce, bool dark) const
{
    // The desktop argument keeps its default because it affects only the sigma, which is dropped
    // here.
    return look(AppColors::of(dark), level, colorOrNone(fillColor), colorOrNone(tintColor), reduce).top;
}

QColor FrostedStyle::gradientMiddle(GlassBlur::Level level, const QVariant &fillColor, const QVariant &tintColor,
                                    bool reduce, bool dark) const
{
    return look(AppColors::of(dark), level, colorOrNone(fillColor), colorOrNone(tintColor), reduce).middle;
}

QColor FrostedStyle::gradientBottom(GlassBlur::Level level, const QVariant &fillColor, const QVariant &tintColor,
                                    bool reduce, bool dark) const
{
    return look(AppColors::of(dark), level, colorOrNone(fillColor), colorOrNone(tintColor), reduce).bottom;
}
