#pragma once

#include "tdlib/chat_message.h"

#include <QColor>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The kinds of content a bubble shows; QML reads them as BubbleContent.Photo and so on.
namespace BubbleContent {
Q_NAMESPACE
QML_ELEMENT
enum Kind {
    Service,
    Call,
    AnimatedSticker,
    VideoSticker,
    Dice,
    Video,
    StaticSticker,
    Photo,
    Music,
    Location,
    Voice,
    Checklist,
    Document,
    Text
};
Q_ENUM_NS(Kind)
} // namespace BubbleContent

// The media box width for an available width: 0.55 of it, within 160..420.
double chatMediaMaxWidth(double availableWidth);
// The height limit of a media box of that width.
double chatMediaMaxHeight(double mediaWidth);

namespace BubbleMetrics {

// Whitespace as texts are trimmed here: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
bool isWhitespace(QChar c);
QString trimmed(const QString &text);

// The widest any part of a bubble may be in a row of that width.
double bubbleMaxWidth(double layoutWidth);
// The photo or video box for the media's pixel size (absent or non-positive: the default).
QSizeF imageDisplaySize(std::optional<qint64> width, std::optional<qint64> height, double availableWidth);
// The sticker box: the longer side 120, the aspect kept.
QSizeF stickerSize(std::optional<qint64> width, std::optional<qint64> height);
// Decode size in device pixels of a logical length.
int cachePx(double logical, double devicePixelRatio);
// "m:ss", minutes not wrapped into hours.
QString durationString(qint64 seconds);
// 999, 1.5K, 12K, 2.4M.
QString compactViewCount(qint64 count);
// The sender accent colour of an id; other ids give the brand colour.
QColor senderAccentColor(qint64 colorId, const QColor &brand);
// Whether a media message's text is only the placeholder the parser wrote for it.
bool isPlaceholderMediaText(const ChatMessage &message);

// What fills a bubble, first match wins.
using ContentKind = BubbleContent::Kind;
ContentKind contentKind(const ChatMessage &message);

// Delivery mark of the own side, first match wins.
enum class Ticks { None, Failed, Sending, Read, Sent };
Ticks ticks(const ChatMessage &message, bool ownSide, bool isRead);

} // namespace BubbleMetrics
