#include "app_colors.h"

#include "theme_controller.h"

QColor rgb(quint32 rgb24, double alpha)
{
    QColor color(QRgb(0xFF000000u | (rgb24 & 0xFFFFFFu)));
    color.setAlpha(qRound(alpha * 255.0));
    return color;
}

const AppPalette &AppPalette::light()
{
    static const AppPalette palette{
        rgb(0xF2F2F7),       rgb(0xFFFFFF, 0.55), rgb(0xFFFFFF, 0.72), rgb(0xFFFFFF, 0.72), rgb(0xFFFFFF, 0.55),
        rgb(0xE8E8ED),       rgb(0x000000, 0.0),  rgb(0xFFFFFF, 0.45), rgb(0xFFFFFF, 0.55), rgb(0xFFFFFF, 0.72),
        rgb(0xFFFFFF, 0.72), rgb(0x000000),       rgb(0x000000),       rgb(0x636366),       rgb(0x8E8E93),
        rgb(0xC6C6C8, 0.55), rgb(0x007AFF),       rgb(0x000000, 0.06), rgb(0x000000, 0.1),  rgb(0x007AFF, 0.14),
        rgb(0x000000, 0.28), rgb(0x000000, 0.12), rgb(0xFFFFFF, 0.42), rgb(0xFFFFFF, 0.62), rgb(0xFFFFFF, 0.65),
        rgb(0xFFFFFF, 0.48), rgb(0x007AFF, 0.78), rgb(0xFFFFFF, 0.4),
    };
    return palette;
}

const AppPalette &AppPalette::dark()
{
    static const AppPalette palette{
        rgb(0x000000),       rgb(0x2C2C2E, 0.72), rgb(0x1C1C1E, 0.72), rgb(0x2C2C2E, 0.72), rgb(0x1C1C1E, 0.55),
        rgb(0x000000),       rgb(0x000000, 0.0),  rgb(0x3A3A3C, 0.55), rgb(0x1C1C1E, 0.55), rgb(0x2C2C2E, 0.78),
        rgb(0x3A3A3C, 0.78), rgb(0xFFFFFF),       rgb(0xFFFFFF),       rgb(0xA5A5AA),       rgb(0x636366),
        rgb(0x545458, 0.55), rgb(0x0A84FF),       rgb(0xFFFFFF, 0.06), rgb(0xFFFFFF, 0.1),  rgb(0x0A84FF, 0.22),
        rgb(0x000000, 0.45), rgb(0x000000, 0.45), rgb(0x1C1C1E, 0.42), rgb(0x2C2C2E, 0.58), rgb(0xFFFFFF, 0.22),
        rgb(0xFFFFFF, 0.18), rgb(0x0A84FF, 0.72), rgb(0xFFFFFF, 0.28),
    };
    return palette;
}

namespace {
QColor mix(const QColor &a, const QColor &b, double t)
{
    const auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}
} // namespace

AppPalette AppPalette::lerp(const AppPalette &other, double t) const
{
    return AppPalette{
        mix(background, other.background, t),
        mix(surface, other.surface, t),
        mix(tabHeader, other.tabHeader, t),
        mix(card, other.card, t),
        mix(header, other.header, t),
        mix(groupedBackground, other.groupedBackground, t),
        mix(clear, other.clear, t),
        mix(fill, other.fill, t),
        mix(bottomBar, other.bottomBar, t),
        mix(banner, other.banner, t),
        mix(incomingBubble, other.incomingBubble, t),
        mix(incomingText, other.incomingText, t),
        mix(textPrimary, other.textPrimary, t),
        mix(textSecondary, other.textSecondary, t),
        mix(textTertiary, other.textTertiary, t),
        mix(separator, other.separator, t),
        mix(accent, other.accent, t),
        mix(hover, other.hover, t),
        mix(pressed, other.pressed, t),
        mix(selection, other.selection, t),
        mix(barrier, other.barrier, t),
        mix(shadow, other.shadow, t),
        mix(glass, other.glass, t),
        mix(glassThick, other.glassThick, t),
        mix(glassBorder, other.glassBorder, t),
        mix(glassHighlight, other.glassHighlight, t),
        mix(accentGlass, other.accentGlass, t),
        mix(outgoingBubbleBorder, other.outgoingBubbleBorder, t),
    };
}

bool AppPalette::operator==(const AppPalette &other) const
{
    return background == other.background && surface == other.surface && tabHeader == other.tabHeader
        && card == other.card && header == other.header && groupedBackground == other.groupedBackground
        && clear == other.clear && fill == other.fill && bottomBar == other.bottomBar && banner == other.banner
        && incomingBubble == other.incomingBubble && incomingText == other.incomingText
        && textPrimary == other.textPrimary && textSecondary == other.textSecondary
        && textTertiary == other.textTertiary && separator == other.separator && accent == other.accent
        && hover == other.hover && pressed == other.pressed && selection == other.selection && barrier == other.barrier
        && shadow == other.shadow && glass == other.glass && glassThick == other.glassThick
        && glassBorder == other.glassBorder && glassHighlight == other.glassHighlight
        && accentGlass == other.accentGlass && outgoingBubbleBorder == other.outgoingBubbleBorder;
}

AppColors::AppColors(QObject *parent) : QObject(parent)
{
    if (ThemeController *theme = ThemeController::create(nullptr, nullptr)) {
        connect(theme, &ThemeController::changed, this, &AppColors::follow);
        m_dark = theme->isDark();
    }
}

void AppColors::follow()
{
    ThemeController *theme = ThemeController::current();
    const bool dark = theme && theme->isDark();
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}
