// The share image: its size and layout from the measured texts, its colours, the bullets it
// falls back to.
#include "summary/summary_share_image.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

const SummaryShareStyle kLight{QColor(0x2A, 0xAB, 0xEE), false, {"Noto Sans", "Noto Sans CJK SC", "Noto Color Emoji"}};

QImage render(const SummaryShareStyle &style, const QString &chat, const QString &range, const SummaryResult &r,
              const QString &todoLabel = "Todo")
{
    const std::optional<QByteArray> png = buildSummarySharePng(style, chat, range, r, todoLabel);
    if (!png)
        return {};
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    return QImage::fromData(*png, "PNG");
}

// Keeps an image under the build tree for people to look at.
void keep(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir + "/summary");
    image.save(dir + "/summary/" + name);
}

bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(SummaryShareImage, SizeFollowsTheMeasuredTexts)
{
    const SummaryResult r("Weekend plans for the whole team",
                          {"Hiking on Saturday", QString::fromUtf8("日曜日は休み 🎉")}, "book the bus", {});
    const SummaryShareLayout l = SummaryShareImage::measure(kLight, "Team", "24 hours", r, "Todo");
    const QImage image = render(kLight, "Team", "24 hours", r);
    ASSERT_FALSE(image.isNull());
    keep(image, "share-light.png");
    EXPECT_EQ(image.width(), 1080);
    EXPECT_EQ(image.size(), l.size);
    EXPECT_TRUE(l.hasRangePill);
    EXPECT_TRUE(l.hasChatTitle);
    EXPECT_TRUE(l.hasTodo);
    ASSERT_EQ(l.rowHeights.size(), 2);
    for (const qreal h : l.rowHeights)
        EXPECT_GE(h, 36) << "a one-line bullet still takes a whole row";
    EXPECT_GT(l.titleTop, 124);
    // The panel holds the rows, the gaps between them, the to-do box and its padding.
    EXPECT_GT(l.panelHeight, l.rowHeights[0] + 18 + l.rowHeights[1] + 24 + 36 + 56);
    // Corners outside the rounded card stay transparent.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1079, image.height() - 1)), 0);
}

TEST(SummaryShareImage, BulletsFallBackToFiveLinesOfTheRawText)
{
    const SummaryResult raw({}, {}, {}, "one\n\ntwo\r\nthree\nfour\n  \nfive\nsix\nseven");
    EXPECT_EQ(SummaryShareImage::bullets(raw), QStringList({"one", "two", "three", "four", "five"}));
    EXPECT_EQ(SummaryShareImage::measure(kLight, {}, {}, raw, {}).rowHeights.size(), 5);

    // Nothing to list: an empty panel, or the to-do box alone; no chat line and no pill.
    const SummaryShareLayout empty = SummaryShareImage::measure(kLight, "  ", "", SummaryResult(), "Todo");
    EXPECT_EQ(empty.panelHeight, 56);
    EXPECT_FALSE(empty.hasRangePill);
    EXPECT_FALSE(empty.hasChatTitle);
    EXPECT_EQ(empty.titleTop, 124);
    const SummaryShareLayout todoOnly
        = SummaryShareImage::measure(kLight, "", "", SummaryResult({}, {}, "call", {}), "");
    EXPECT_TRUE(todoOnly.hasTodo);
    EXPECT_GT(todoOnly.panelHeight, 56 + 36);
    EXPECT_EQ(SummaryShareImage::todoText(SummaryResult({}, {}, "call", {}), ""), "Todo: call");
    EXPECT_FALSE(render(kLight, "", "", SummaryResult()).isNull());
}

TEST(SummaryShareImage, DarkAndLightPalettes)
{
    const SummaryResult r("Title", {"a"}, {}, {});
    SummaryShareStyle dark = kLight;
    dark.dark = true;
    const QImage d = render(dark, "Team", "", r);
    const QImage l = render(kLight, "Team", "", r);
    ASSERT_FALSE(d.isNull());
    ASSERT_FALSE(l.isNull());
    keep(d, "share-dark.png");
    // Near the bottom-right corner the gradient has reached the background.
    const QPoint corner(1079 - 30, d.height() - 12);
    EXPECT_TRUE(near(d.pixelColor(corner), QColor(0x14, 0x18, 0x20), 6)) << d.pixelColor(corner).name().toStdString();
    EXPECT_TRUE(near(l.pixelColor(QPoint(1079 - 30, l.height() - 12)), QColor(0xF7, 0xF8, 0xFB), 6));
    // Inside the panel, right of the rows: the card colour over the gradient.
    const SummaryShareLayout layout = SummaryShareImage::measure(dark, "Team", "", r, {});
    const QPoint inPanel(1000, int(layout.panelTop + layout.panelHeight - 10));
    EXPECT_TRUE(near(d.pixelColor(inPanel), QColor(0x1C, 0x22, 0x30), 10))
        << d.pixelColor(inPanel).name().toStdString();
    EXPECT_TRUE(near(l.pixelColor(inPanel), QColor(0xFF, 0xFF, 0xFF), 10));
}
