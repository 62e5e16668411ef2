/*
 * Pins the sizing, labelling and classifying helpers of a chat bubble to fixed numbers and
 * answers. The box tests give a width or a pair of sides and compare the result; the later tests
 * build a ChatMessage through two small helpers and pass it straight to the function under test.
 * No view or event loop takes part, and no test depends on another.
 */
#include "chat/bubbles/bubble_metrics.h"

#include <gtest/gtest.h>

using namespace BubbleMetrics;

TEST(BubbleMetrics, MediaBoxes)
{
    // At 500 the result is 55% of the width. The same share would give 110 at 200 and 550 at 1000,
    // so the outer two rows show where it stops applying.
    EXPECT_DOUBLE_EQ(chatMediaMaxWidth(200), 160);
    EXPECT_DOUBLE_EQ(chatMediaMaxWidth(500), 275);
    EXPECT_DOUBLE_EQ(chatMediaMaxWidth(1000), 420);
    EXPECT_DOUBLE_EQ(chatMediaMaxHeight(275), 330);
    EXPECT_DOUBLE_EQ(chatMediaMaxHeight(420), 360);

    struct Case {
        std::optional<qint64> w, h;
        QSizeF box;
    };
    const QList<Case> photos = {
        {4000, 1000, {420, 105}}, {1000, 4000, {90, 360}}, {std::nullopt, 1000, {420, 302.4}},
        {0, 1000, {420, 302.4}},  {-3, -3, {420, 302.4}},
    };
    for (const auto &c : photos) {
        // Both sides shrink by one factor: 4000x1000 takes 420/4000 = 0.105 and 1000x4000 takes
        // 360/4000 = 0.09. A missing, zero or negative side gives the 420x302.4 box.
        const QSizeF box = imageDisplaySize(c.w, c.h, 1000);
        EXPECT_NEAR(box.width(), c.box.width(), 1e-9);
        EXPECT_NEAR(box.height(), c.box.height(), 1e-9);
    }
    EXPECT_EQ(stickerSize(512, 256), QSizeF(120, 60));
    EXPECT_EQ(stickerSize(256, 512), QSizeF(60, 120));
    EXPECT_EQ(stickerSize(std::nullopt, std::nullopt), QSizeF(120, 120));
    EXPECT_EQ(cachePx(200, 2), 400);
    // 100.2 x 1.5 = 150.3, and the part of a pixel counts as a whole one.
    EXPECT_EQ(cachePx(100.2, 1.5), 151);
    EXPECT_DOUBLE_EQ(bubbleMaxWidth(800), 600);
    EXPECT_DOUBLE_EQ(bubbleMaxWidth(0), 1);
}

TEST(BubbleMetrics, Texts)
{
    const QList<std::pair<qint64, QString>> views = {
        {999, "999"},   {1000, "1K"},     {1500, "1.5K"},  {9999, "10K"},     {10000, "10K"},
        {12345, "12K"}, {999999, "999K"}, {1000000, "1M"}, {2400000, "2.4M"},
    };
    // 9999 rounds up to 10K, but 999999 is cut to 999K, so the label does not reach 1000K.
    for (const auto &[n, text] : views)
        EXPECT_EQ(compactViewCount(n), text) << n;
    EXPECT_EQ(durationString(65), "1:05");
    EXPECT_EQ(durationString(3600), "60:00");
    EXPECT_EQ(durationString(0), "0:00");
    const QColor brand(0x00, 0x7A, 0xFF);
    EXPECT_EQ(senderAccentColor(6, brand), QColor(0xC7, 0x50, 0x8B));
    EXPECT_EQ(senderAccentColor(7, brand), brand);
    EXPECT_EQ(senderAccentColor(-1, brand), brand);
    // U+FEFF is not whitespace to QString::trimmed, so that alone would leave it in front.
    EXPECT_EQ(trimmed(QStringLiteral("\uFEFF a \u3000")), "a");
}

namespace {
ChatMessage message(QString text, ChatMessageFields fields = {})
{
    return ChatMessage(1, 100, 1, true, std::move(text), std::move(fields));
}
TdFileRef file(qint64 id) { return {id, std::nullopt, nullptr}; }
} // namespace

TEST(BubbleMetrics, PlaceholderCaptions)
{
    EXPECT_TRUE(isPlaceholderMediaText(message("[Photo]")));
    EXPECT_TRUE(isPlaceholderMediaText(message("   ")));
    EXPECT_FALSE(isPlaceholderMediaText(message("[Photo] at the lake")));
    EXPECT_FALSE(isPlaceholderMediaText(message("At the lake")));
    EXPECT_TRUE(isPlaceholderMediaText(message("report.pdf", {.document = MessageDocument{"report.pdf"}})));
    EXPECT_TRUE(isPlaceholderMediaText(message("[File] report.pdf", {.document = MessageDocument{"report.pdf"}})));
    // The file name counts as a placeholder only when nothing but the [File] tag stands beside it.
    EXPECT_FALSE(isPlaceholderMediaText(message("read report.pdf", {.document = MessageDocument{"report.pdf"}})));
}

TEST(BubbleMetrics, ContentDispatchAndTicks)
{
    // A message can carry several kinds of content at once, so these rows fix which one wins:
    // video over image, sticker over image, animated over static, image over document, and service
    // over an image.
    EXPECT_EQ(contentKind(message("", {.image = file(1), .video = file(2)})), ContentKind::Video);
    EXPECT_EQ(contentKind(message("", {.image = file(1)})), ContentKind::Photo);
    EXPECT_EQ(contentKind(message("", {.image = file(1), .stickerFileId = 3})), ContentKind::StaticSticker);
    EXPECT_EQ(contentKind(message("", {.image = file(1), .animatedSticker = file(4), .stickerFileId = 3})),
              ContentKind::AnimatedSticker);
    EXPECT_EQ(contentKind(message("", {.image = file(1), .document = MessageDocument{"a.png"}})), ContentKind::Photo);
    EXPECT_EQ(contentKind(message("🎲", {.contentType = "messageDice", .diceEmoji = "🎲"})), ContentKind::Dice);
    EXPECT_EQ(contentKind(message("hi")), ContentKind::Text);
    EXPECT_EQ(contentKind(message("x", {.isService = true, .image = file(1)})), ContentKind::Service);

    // The failed and sending states are passed with both flags true, to show that they outrank the
    // read mark.
    EXPECT_EQ(ticks(message("", {.isFailed = true}), true, true), Ticks::Failed);
    EXPECT_EQ(ticks(message("", {.isSending = true}), true, true), Ticks::Sending);
    EXPECT_EQ(ticks(message(""), true, true), Ticks::Read);
    EXPECT_EQ(ticks(message(""), true, false), Ticks::Sent);
    EXPECT_EQ(ticks(message(""), false, true), Ticks::None);
}
