#pragma once

#include "tdlib/chat_message.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>

// What a bubble draws around its text and content: rich blocks, link previews, reply
// quotes, floating meta, inline keyboards, comment rows, and the texts of its cards.
namespace BubbleBlocks {

// One cell of a laid-out table.
struct TableCell {
    QString text;
    QList<MessageTextEntity> entities;
    // Header fill: a cell of the first row or one marked as a header.
    bool headerFill = false;
    // Header text size: only a cell marked as a header.
    bool headerText = false;
    // Added to fill up a short row.
    bool filler = false;
    bool isEmpty() const { return text.isEmpty(); }
};

// One rich block as it is drawn.
struct RichBlock {
    enum Kind { Nothing, Table, Math };
    Kind kind = Nothing;
    // Space above the block: 8 after anything earlier in the list.
    double gapBefore = 0;
    QString tex;
    QString caption;
    QList<MessageTextEntity> captionEntities;
    int columns = 0;
    QList<QList<TableCell>> rows;
};

inline constexpr double kRichBlockGap = 8;

// Tables (rows set) and formulas (expression not empty) in order; any other block draws
// nothing but still takes its gap.
QList<RichBlock> richBlocks(const QList<RichMessageBlock> &blocks);

// The size of a picture kept in shape within both limits; the fallback when the pixel
// size is absent or not positive.
QSizeF fitSize(QSizeF fallback, std::optional<qint64> height, std::optional<qint64> width, double maxHeight,
               double maxWidth);
// Large previews span the card; photo previews always are large.
bool isLargePreview(const MessageLinkPreview &preview);
// The preview's picture box in a card that wide; none without a picture.
std::optional<QSizeF> linkPreviewImageSize(const MessageLinkPreview &preview, double cardWidth);

// The quote's fill: the bubble's fill moved 10 % towards white (dark) or black (light).
QColor replyQuoteBackground(const QColor &bubbleFill, bool dark);

// Text-like messages whose meta sits in their text (checklists count as text).
bool usesInlineMeta(const ChatMessage &message);
// Pictures and stickers: the meta is a dark pill.
bool usesMediaMetaPill(const ChatMessage &message);
// Photos and videos draw their own meta and reactions.
bool drawsOwnMeta(const ChatMessage &message);

// How meta and reaction chips float over a non-text content.
struct FloatingMeta {
    // False: the content is drawn unchanged.
    bool wraps = false;
    double bottomPadding = 0;
    bool chips = false;
    bool meta = false;
    bool pill = false;
};
FloatingMeta floatingMeta(const ChatMessage &message, bool showMetaSetting);

bool isLinkLikeInlineButton(const MessageButton &button);
// The inline keyboard: reply-keyboard buttons left out, empty rows dropped.
MessageButtonRows inlineButtonRows(const MessageButtonRows &rows);
bool showsCommentRow(bool showComments, qint64 commentCount);

// mm:ss below an hour, hh:mm:ss from then on; negative counts as 0.
QString formatCallDuration(qint64 seconds);
// The call card's text, already looked up, and whether it is drawn in red.
struct CallLine {
    QString text;
    bool alarm = false;
};
CallLine callLine(const ChatMessage &message, bool ownSide);

// "2/5".
QString checklistCounter(const MessageChecklist &checklist);

} // namespace BubbleBlocks
