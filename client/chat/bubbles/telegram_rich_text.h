#pragma once

#include "bubble_text.h"
#include "tdlib/message_text_entity.h"

#include <QList>
#include <QString>

// A text with its formatting entities as it is drawn outside bubbles (topic and feed posts,
// comments, the replies sheet): pieces between entity boundaries, automatic links, and
// optionally block quotes laid out as boxes.
namespace TelegramRichText {

// Entities inside the text with a length, sorted by offset and, for equal offsets, the
// longer (enclosing) one first; any entity that runs out of the text is dropped.
QList<MessageTextEntity> validEntities(qint64 length, const QList<MessageTextEntity> &entities);

// A stretch between two entity boundaries and the valid entities that cover it.
struct Piece {
    qint64 start = 0;
    qint64 end = 0;
    QList<MessageTextEntity> covering;
};
QList<Piece> pieces(const QString &text, const QList<MessageTextEntity> &valid);

// Links and @names found in plain text.
QList<BubbleTextSpan> autoLinkSpans(const QString &text, const BubbleTextStyle &style, const BubbleLinkHosts &hosts);
// The spans of a whole text (no quote boxes), styled and tapped as in bubbles
// (BubbleText::entityStyle, BubbleText::entityTapTarget); spoilers are never revealed here.
QList<BubbleTextSpan> spans(const QString &text, const QList<MessageTextEntity> &entities,
                            const BubbleLinkHosts &hosts);

// Entities of text[a, b), moved to the slice; block quotes left out.
QList<MessageTextEntity> sliceEntities(const QList<MessageTextEntity> &entities, qint64 a, qint64 b);

// A slice of the text drawn on its own: plain or inside a quote box.
struct Segment {
    bool quote = false;
    qint64 start = 0;
    qint64 end = 0;
    double gapAbove = 0;
    double gapBelow = 0;
    QString text;
    QList<MessageTextEntity> entities;
};
// With quote boxes: text, boxes and text in order; without, one segment of the whole text.
QList<Segment> segments(const QString &text, const QList<MessageTextEntity> &entities, bool quoteBoxes);

// HTML options of this view: bold 700, spoilers at 8 % / 28 %, emoji 1.25 x the size.
BubbleText::HtmlColors htmlColors(const QColor &text, const QColor &link, const QColor &codeBackground,
                                  double fontSize);

} // namespace TelegramRichText
