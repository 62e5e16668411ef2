/*
 * Pins the theme's fixed values: palette colours, avatar colours, brand, text styles and blur
 * strengths. The expected numbers are written out here, so a deliberate design change has to be
 * made in both places. The brand lives in one shared AppTheme object, and a test that changes it
 * affects whatever runs later in the same process.
 */
#include "theme/app_colors.h"
#include "theme/app_text_style.h"
#include "theme/app_theme.h"

#include <gtest/gtest.h>

namespace {

TEST(AppColors, PalettesHoldTheTokens)
{
    const AppPalette &light = AppPalette::light();
    const AppPalette &dark = AppPalette::dark();
    EXPECT_EQ(light.background, rgb(0xF2F2F7));
    EXPECT_EQ(dark.background, rgb(0x000000));
    // 0.55 * 255 is 140.25, so the stored alpha is 140.
    EXPECT_EQ(light.surface.alpha(), qRound(0.55 * 255));
    EXPECT_EQ(dark.glassThick, rgb(0x2C2C2E, 0.58));
    // QColor::rgb() reports an opaque colour, so this compares red, green and blue and leaves the
    // separator's alpha unchecked.
    EXPECT_EQ(light.separator.rgb(), rgb(0xC6C6C8).rgb());
    EXPECT_EQ(light.clear.alpha(), 0);
    EXPECT_EQ(light.accent, rgb(0x007AFF));
    EXPECT_EQ(dark.accent, rgb(0x0A84FF));
    EXPECT_EQ(dark.selection, rgb(0x0A84FF, 0.22));
    EXPECT_EQ(dark.outgoingBubbleBorder, rgb(0xFFFFFF, 0.28));
}

TEST(AppColors, LerpEndsAtThePalettes)
{
    const AppPalette &light = AppPalette::light();
    const AppPalette &dark = AppPalette::dark();
    EXPECT_TRUE(light.lerp(dark, 0) == light);
    EXPECT_TRUE(light.lerp(dark, 1) == dark);
    // A red of 0.5 at the halfway point means that the two text colours' reds add up to about 1,
    // as black and white would; the tolerance covers rounding.
    const AppPalette half = light.lerp(dark, 0.5);
    EXPECT_NEAR(half.textPrimary.redF(), 0.5, 0.01);
}

TEST(AppTheme, AvatarColourIsTheCodePointSumModuloEight)
{
    // "A" is 65, and 65 mod 8 picks colour 1. "AB" is 65 + 66 = 131, which picks colour 3. An
    // empty name sums to 0 and gets the first colour, the same as code point 16.
    const std::pair<QString, QColor> cases[] = {
        {QStringLiteral("A"), rgb(0x34C759)},
        {QString(QChar(16)), rgb(0x007AFF)},
        {QString(), rgb(0x007AFF)},
        // U+1F600 = 128512, a multiple of 8; UTF-16 units would sum to 111381.
        {QString::fromUcs4(U"\U0001F600"), rgb(0x007AFF)},
        {QStringLiteral("AB"), rgb(0xFF2D55)},
    };
    for (const auto &[name, colour] : cases)
        EXPECT_EQ(AppTheme::avatarColorOf(name), colour) << name.toStdString();
}

TEST(AppTheme, ApplyBrandLeavesTheAccentAlone)
{
    AppTheme::applyBrand(rgb(0xFF9500));
    AppTheme &theme = AppTheme::shared();
    EXPECT_EQ(theme.brand(), rgb(0xFF9500));
    EXPECT_EQ(theme.bubbleOutgoing(), rgb(0xFF9500));
    EXPECT_EQ(theme.brandGradientTop(), rgb(0xFF9500));
    EXPECT_EQ(theme.brandGradientBottom(), rgb(0xFF9500));
    EXPECT_EQ(AppPalette::light().accent, rgb(0x007AFF));
    EXPECT_EQ(AppPalette::dark().accent, rgb(0x0A84FF));
    // Replaces the orange in the shared theme so that it does not reach later tests. The status
    // colours below must not follow the brand.
    AppTheme::applyBrand(rgb(0x007AFF));
    EXPECT_EQ(theme.onlineDot(), rgb(0x34C759));
    EXPECT_EQ(theme.unreadBadge(), rgb(0xFF3B30));
    EXPECT_EQ(theme.tagRed(), rgb(0xFF3B30));
}

TEST(AppTextStyle, SizesAndWeights)
{
    struct Case {
        AppTextStyleValue style;
        double size;
        // No value means that the style sets no weight: tiny has none unless the caller passes
        // one, while title falls back to 500.
        std::optional<int> weight;
    };
    const QColor c(Qt::black);
    const Case cases[] = {
        {AppTextStyle::tiny(c), 10, std::nullopt}, {AppTextStyle::tiny(c, 600), 10, 600},
        {AppTextStyle::caption(c), 12, 400},       {AppTextStyle::footnote(c), 13, 400},
        {AppTextStyle::callout(c), 14, 400},       {AppTextStyle::body(c), 15, 400},
        {AppTextStyle::bodyLarge(c), 16, 400},     {AppTextStyle::title(c), 17, 500},
        {AppTextStyle::title(c, 700), 17, 700},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(k.style.size, k.size);
        EXPECT_EQ(k.style.weight, k.weight) << k.size;
        // QFont takes whole pixels only, hence the rounding of the double size.
        EXPECT_EQ(k.style.font().pixelSize(), qRound(k.size));
    }
    EXPECT_EQ(AppTextStyle::title(c, 700).font().weight(), 700);
}

// The flag selects one of two sets, true giving the larger sigma at each level, so both sets can
// be checked on one machine.
TEST(AppGlassBlur, SigmaByLevelAndPlatform)
{
    EXPECT_EQ(AppGlassBlur::thin(true), 14);
    EXPECT_EQ(AppGlassBlur::regular(true), 24);
    EXPECT_EQ(AppGlassBlur::thick(true), 36);
    EXPECT_EQ(AppGlassBlur::thin(false), 10);
    EXPECT_EQ(AppGlassBlur::regular(false), 18);
    EXPECT_EQ(AppGlassBlur::thick(false), 28);
    EXPECT_TRUE(AppGlassBlur::desktop());
}

} // namespace
