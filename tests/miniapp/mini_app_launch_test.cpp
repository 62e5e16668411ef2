// The launch record's URL extraction and the theme in TDLib's and the page's forms.
#include "miniapp/mini_app_launch.h"
#include "theme/app_colors.h"

#include <QJsonArray>
#include <gtest/gtest.h>

TEST(MiniAppLaunchTest, ThemeInBothFormsFollowsThePaletteAndTheBrand)
{
    const MiniAppTheme light;
    const QJsonObject td = miniAppThemeParameters(light);
    EXPECT_EQ(td.value("@type").toString(), "themeParameters");
    // The count includes "@type", which leaves fifteen colours, as many as the page's form has
    // below.
    EXPECT_EQ(td.size(), 16);
    // 31487 is 0x007AFF, so the accent text has the same default brand blue as the button.
    EXPECT_EQ(td.value("accent_text_color").toInt(), 31487);
    EXPECT_EQ(td.value("button_color").toInt(), 0x007AFF);
    EXPECT_EQ(td.value("background_color").toInt(), 0xF2F2F7);
    EXPECT_EQ(td.value("section_separator_color").toInt(), 0xC6C6C8);
    EXPECT_EQ(td.value("text_color").toInt(), 0);
    EXPECT_EQ(td.value("destructive_text_color").toInt(), 0xFF3B30);

    const QJsonObject web = miniAppThemeParamsJs(light);
    EXPECT_EQ(web.size(), 15);
    EXPECT_EQ(web.value("accent_text_color").toString(), "#007aff");
    EXPECT_EQ(web.value("bg_color").toString(), "#f2f2f7");
    // Black is the number 0, which would come out as "#0" without padding to six digits.
    EXPECT_EQ(web.value("text_color").toString(), "#000000") << "zero-padded";
    EXPECT_EQ(web.value("button_text_color").toString(), "#ffffff");

    // The dark palette with a custom brand colour at half alpha, to separate what follows the
    // palette from what follows the brand.
    const MiniAppTheme dark{true, QColor(0x12, 0x34, 0x56, 0x80)};
    const QJsonObject darkTd = miniAppThemeParameters(dark);
    EXPECT_EQ(darkTd.value("background_color").toInt(), 0);
    EXPECT_EQ(darkTd.value("header_background_color").toInt(), 0x1C1C1E);
    // The link colour stays with the dark palette and does not take the brand's 0x123456.
    EXPECT_EQ(darkTd.value("link_color").toInt(), 0x0A84FF);
    EXPECT_EQ(darkTd.value("button_color").toInt(), 0x123456) << "alpha dropped";
    const QJsonObject darkWeb = miniAppThemeParamsJs(dark);
    EXPECT_EQ(darkWeb.value("secondary_bg_color").toString(), "#2c2c2e");
    // rgb() sets the top byte to FF, so the mask is needed to get six digits instead of eight.
    EXPECT_EQ(darkWeb.value("hint_color").toString(),
              QString("#%1").arg(AppColors::of(true).textSecondary.rgb() & 0xFFFFFF, 6, 16, QChar('0')));
    EXPECT_EQ(darkWeb.value("button_text_color").toString(), "#ffffff");
}

TEST(MiniAppLaunchTest, OpenParametersCarryTheThemeNameAndMode)
{
    const QJsonObject parameters = miniAppOpenParameters(MiniAppTheme{});
    EXPECT_EQ(parameters.value("@type").toString(), "webAppOpenParameters");
    EXPECT_EQ(parameters.value("application_name").toString(), "vesk");
    EXPECT_EQ(parameters.value("mode").toObject().value("@type").toString(), "webAppOpenModeFullSize");
    EXPECT_EQ(parameters.value("theme").toObject().value("@type").toString(), "themeParameters");
    // These are the parameters without a theme, the form the launcher's second try is expected to
    // send.
    EXPECT_FALSE(miniAppPlainOpenParameters().contains("theme"));
}

TEST(MiniAppLaunchTest, UrlOfEachAnswerShape)
{
    // The address may sit in a nested webAppUrl object or be a bare string. Anything else, such as
    // the number 5 or a missing field, gives an empty string and not an error.
    const struct {
        QJsonObject answer;
        QString url;
    } cases[] = {
        {{{"url", QJsonObject{{"@type", "webAppUrl"}, {"url", "https://app.example/a"}}}}, "https://app.example/a"},
        {{{"url", QJsonObject{{"@type", "webAppUrl"}, {"url", ""}}}}, ""},
        {{{"url", "https://app.example/b"}}, "https://app.example/b"},
        {{{"url", 5}}, ""},
        {{}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(extractMiniAppUrl(c.answer), c.url) << c.url.toStdString();
}
