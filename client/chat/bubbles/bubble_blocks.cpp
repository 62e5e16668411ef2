/*
 * Works out the layout and texts of a bubble's extras from message data, without drawing or
 * keeping anything between calls. richBlocks and inlineButtonRows rebuild message content into
 * lists ready to draw, and linkPreviewImageSize picks the limits that fitSize scales a picture
 * into. floatingMeta combines the three meta predicates into one plan, so a change to any of them
 * also changes where the time and reactions appear.
 */
#include "bubble_blocks.h"

#include "l10n/app_strings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace BubbleBlocks {

QList<RichBlock> richBlocks(const QList<RichMessageBlock> &blocks)
{
    QList<RichBlock> out;
    for (const RichMessageBlock &block : blocks) {
        RichBlock drawn;
        drawn.gapBefore = out.isEmpty() ? 0 : kRichBlockGap;
        // Rows are tested before the expression, so a block that has both is drawn as a table.
        if (!block.rows.isEmpty()) {
            drawn.kind = RichBlock::Table;
            drawn.caption = block.caption;
            drawn.captionEntities = block.captionEntities;
            // The widest row fixes the column count before any cell is built, so shorter rows can
            // be padded. Rows of 3 and 2 cells give 3 columns, and the second row ends in one
            // filler.
            for (const auto &row : block.rows)
                drawn.columns = std::max(drawn.columns, int(row.size()));
            for (int r = 0; r < block.rows.size(); ++r) {
                QList<TableCell> cells;
                const auto &row = block.rows[r];
                for (int c = 0; c < drawn.columns; ++c) {
                    TableCell cell;
                    if (c < row.size()) {
                        cell.text = row[c].text;
                        cell.entities = row[c].entities;
                        cell.headerText = row[c].isHeader;
                        cell.headerFill = r == 0 || row[c].isHeader;
                    } else {
                        cell.filler = true;
                    }
                    cells.append(cell);
                }
                drawn.rows.append(cells);
            }
        } else if (block.expression && !block.expression->isEmpty()) {
            drawn.kind = RichBlock::Math;
            drawn.tex = *block.expression;
        }
        out.append(drawn);
    }
    return out;
}

// Height comes before width in both pairs of arguments; they share a type, so a swapped call would
// still compile.
QSizeF fitSize(QSizeF fallback, std::optional<qint64> height, std::optional<qint64> width, double maxHeight,
               double maxWidth)
{
    // This must come before the division below, which needs a height above zero.
    if (!width || !height || *width <= 0 || *height <= 0)
        return fallback;
    const double aspect = double(*width) / double(*height);
    // Tries the full width first and falls back to the full height if that is too tall. With
    // limits of 200 wide and 180 high, 1000x500 becomes 200x100, while 500x1000 would be 400 high
    // and so becomes 90x180. Small pictures are scaled up in the same way.
    const double h = maxWidth / aspect;
    if (maxHeight < h)
        return {maxHeight * aspect, maxHeight};
    return {maxWidth, h};
}

bool isLargePreview(const MessageLinkPreview &preview)
{
    return preview.showLargeMedia || preview.type == u"linkPreviewTypePhoto";
}

std::optional<QSizeF> linkPreviewImageSize(const MessageLinkPreview &preview, double cardWidth)
{
    if (!preview.image)
        return std::nullopt;
    if (isLargePreview(preview))
        return fitSize({cardWidth, 140}, preview.imageHeight, preview.imageWidth, 180, cardWidth);
    // In a card 300 wide, a square picture gets a width limit of 210, exceeds the height limit of
    // 120 and ends up 120x120.
    const double width = std::min(cardWidth, 210.0);
    return fitSize({width, 96}, preview.imageHeight, preview.imageWidth, 120, width);
}

QColor replyQuoteBackground(const QColor &bubbleFill, bool dark)
{
    const double toward = dark ? 1.0 : 0.0;
    // Moves a channel a tenth of the way to the target: 0.5 becomes 0.55 in dark mode and 0.45 in
    // light. Alpha below moves towards 1 in both modes, so a fully transparent bubble still gives
    // a quote fill of 0.1.
    auto mix = [toward](double channel) { return channel + (toward - channel) * 0.1; };
    QColor c;
    c.setRgbF(float(mix(bubbleFill.redF())), float(mix(bubbleFill.greenF())), float(mix(bubbleFill.blueF())),
              float(bubbleFill.alphaF() + (1.0 - bubbleFill.alphaF()) * 0.1));
    return c;
}

bool usesInlineMeta(const ChatMessage &m)
{
    // A call is ruled out by its own flag, since none of the media tests below looks at it.
    if (m.isCall)
        return false;
    return !m.image && !m.video && !m.animatedSticker && !m.videoSticker && !m.isDice() && !m.document && !m.music
        && !m.voice && !m.location && !m.stickerFileId;
}

bool usesMediaMetaPill(const ChatMessage &m)
{
    return m.image || m.video || m.animatedSticker || m.videoSticker || m.stickerFileId;
}

bool drawsOwnMeta(const ChatMessage &m)
{
    // A sticker field overrules image and video, so a sticker that also carries an image still
    // gets its meta from floatingMeta.
    return (m.image || m.video) && !m.animatedSticker && !m.videoSticker && !m.stickerFileId;
}

FloatingMeta floatingMeta(const ChatMessage &m, bool showMetaSetting)
{
    FloatingMeta plan;
    const bool reactions = !m.reactions.isEmpty();
    // Nothing floats when the meta sits in the text, when the content draws its own, or when there
    // is neither meta nor a reaction to show. With the setting off, reactions alone still wrap the
    // content.
    if (usesInlineMeta(m) || drawsOwnMeta(m) || (!showMetaSetting && !reactions))
        return plan;
    plan.wraps = true;
    plan.chips = reactions;
    plan.bottomPadding = reactions ? 30 : 0;
    plan.meta = showMetaSetting;
    // Photos and videos that draw their own meta have already returned, so only messages with a
    // sticker field get the pill here.
    plan.pill = showMetaSetting && usesMediaMetaPill(m);
    return plan;
}

bool isLinkLikeInlineButton(const MessageButton &b)
{
    if (b.isWebApp())
        return true;
    if ((b.url && !b.url->isEmpty()) || (b.copyText && !b.copyText->isEmpty()) || (b.query && !b.query->isEmpty()))
        return true;
    // The type decides when the fields above are absent or empty, such as a switch-inline button
    // with an empty query.
    static const QStringList linkTypes = {
        u"inlineKeyboardButtonTypeUrl"_s,          u"inlineKeyboardButtonTypeLoginUrl"_s,
        u"inlineKeyboardButtonTypeSwitchInline"_s, u"inlineKeyboardButtonTypeSwitchInlineChosenChats"_s,
        u"inlineKeyboardButtonTypeCopyText"_s,     u"inlineKeyboardButtonTypeUser"_s,
    };
    return linkTypes.contains(b.type);
}

MessageButtonRows inlineButtonRows(const MessageButtonRows &rows)
{
    MessageButtonRows out;
    for (const auto &row : rows) {
        QList<MessageButton> kept;
        for (const auto &button : row) {
            if (!button.isKeyboardButton)
                kept.append(button);
        }
        // Dropping a row moves the later ones up, so positions in the result can differ from those
        // in the input.
        if (!kept.isEmpty())
            out.append(kept);
    }
    return out;
}

bool showsCommentRow(bool showComments, qint64 commentCount) { return showComments && commentCount >= 1; }

QString formatCallDuration(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
    // 3725 seconds split into 1, 2 and 5 and give "01:02:05"; 65 seconds give "01:05".
    const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    if (h == 0)
        return two(m) + u':' + two(s);
    return two(h) + u':' + two(m) + u':' + two(s);
}

CallLine callLine(const ChatMessage &m, bool ownSide)
{
    // A call that lasted at least a second shows its duration, whatever its discard reason.
    if (m.callDuration >= 1)
        return {AppStrings::t(u"messageBubbleCallDuration"_s, {{u"value1"_s, formatCallDuration(m.callDuration)}}),
                false};
    // A missing reason becomes an empty string, which matches neither case below and ends in the
    // canceled text. For declined and missed calls, ownSide picks the wording, and only the other
    // side's card is marked as an alarm.
    const QString reason = m.callDiscardReason ? *m.callDiscardReason : QString();
    if (reason == u"callDiscardReasonDeclined")
        return {AppStrings::t(ownSide ? u"messageBubbleCallDeclinedByOther"_s : u"messageBubbleCallDeclined"_s),
                !ownSide};
    if (reason == u"callDiscardReasonMissed")
        return {AppStrings::t(ownSide ? u"messageBubbleCallNoAnswer"_s : u"messageBubbleCallMissed"_s), !ownSide};
    return {AppStrings::t(u"messageBubbleCallCanceled"_s), false};
}

QString checklistCounter(const MessageChecklist &checklist)
{
    return QString::number(checklist.completedCount()) + u'/' + QString::number(checklist.tasks.size());
}

} // namespace BubbleBlocks
