#include "theme/chat_wallpaper.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage render(const QString &id, QSize size, bool dark)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    ChatWallpapers::byId(id).paint(painter, QSizeF(size), dark);
    return image;
}

TEST(ChatWallpapers, ByIdMatchesExactlyElseAurora)
{
    const std::pair<const char *, const char *> cases[] = {
        {"mist", "mist"},         {"Mist", "aurora"}, {"", "aurora"},       {"retired", "aurora"},
        {"gradient", "gradient"}, {"dusk", "dusk"},   {"aurora", "aurora"},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(ChatWallpapers::byId(QString::fromLatin1(id)).id, QString::fromLatin1(expected)) << id;
    ASSERT_EQ(ChatWallpapers::all().size(), 4);
    EXPECT_EQ(ChatWallpapers::all().at(0).id, "gradient");
    EXPECT_EQ(ChatWallpapers::all().at(3).labelKey, "wallpaperMist");
    EXPECT_FALSE(ChatWallpapers::isKnown(QStringLiteral("Mist")));
}

TEST(ChatWallpapers, PaintingIsRepeatableAndScales)
{
    EXPECT_EQ(render("gradient", {200, 300}, false), render("gradient", {200, 300}, false));

    const QList<WallpaperOrb> small = ChatWallpapers::orbs({200, 300});
    const QList<WallpaperOrb> large = ChatWallpapers::orbs({400, 600});
    ASSERT_EQ(small.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(large[i].centre.x(), 2 * small[i].centre.x(), 1e-9);
        EXPECT_NEAR(large[i].centre.y(), 2 * small[i].centre.y(), 1e-9);
        EXPECT_NEAR(large[i].radius, 2 * small[i].radius, 1e-9);
        // Centres in the middle 70 % x 80 %, radii 28 % to 50 % of the shorter side.
        EXPECT_GE(small[i].centre.x(), 200 * 0.15);
        EXPECT_LE(small[i].centre.x(), 200 * 0.85);
        EXPECT_GE(small[i].centre.y(), 300 * 0.1);
        EXPECT_LE(small[i].centre.y(), 300 * 0.9);
        EXPECT_GE(small[i].radius, 200 * 0.28);
        EXPECT_LE(small[i].radius, 200 * 0.5);
    }
}

TEST(ChatWallpapers, BrightnessChangesTheColours)
{
    const QImage light = render("dusk", {120, 160}, false);
    const QImage dark = render("dusk", {120, 160}, true);
    EXPECT_NE(light, dark);
    // Dusk runs top to bottom: the top-left corner is near its first stop.
    EXPECT_GT(qGray(light.pixel(0, 0)), 150);
    EXPECT_LT(qGray(dark.pixel(0, 0)), 100);
    // An unknown id paints aurora.
    EXPECT_EQ(render("nope", {50, 50}, true), render("aurora", {50, 50}, true));
}

} // namespace

// The item paints a large wallpaper at a quarter of its size, a small or rounded one at full
// size in device pixels, and the picture is the wallpaper's own, clipped by the corners.
TEST(ChatWallpaperPainter, PaintsAQuarterPictureForLargeAreasAndFullForRoundedTiles)
{
    ChatWallpaperPainter item;
    item.setWallpaperId(QStringLiteral("dusk"));
    item.setSize(QSizeF(1001, 760));
    EXPECT_EQ(item.textureSize(2), QSize(251, 190));
    const QImage quarter = item.render(1);
    ASSERT_EQ(quarter.size(), QSize(251, 190));
    // Opaque everywhere, and the same top as the wallpaper painted directly.
    EXPECT_EQ(qAlpha(quarter.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(quarter.pixel(250, 189)), 255);
    EXPECT_NEAR(qGray(quarter.pixel(125, 0)), qGray(render("dusk", {1001, 760}, false).pixel(500, 0)), 8);

    item.setSize(QSizeF(200, 100));
    EXPECT_EQ(item.textureSize(2), QSize(400, 200));
    item.setCornerRadius(16);
    item.setSize(QSizeF(1001, 760));
    EXPECT_EQ(item.textureSize(1), QSize(1001, 760));
    const QImage rounded = item.render(1);
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(rounded.pixel(500, 380)), 255);
}
