/*
 * Holds the size, text and classification rules for message bubbles as functions without state.
 * Picture sizes build on one another: the row width gives the media width, that gives the height
 * limit, and imageDisplaySize fits the picture into both. contentKind reduces a message to the
 * single kind it is shown as, by testing its fields in a fixed order.
 */
#include "bubble_metrics.h"

#include <algorithm>
#include <cmath>

// The 55% share applies to rows of about 291 to 764; outside that the limits hold.
double chatMediaMaxWidth(double availableWidth) { return std::clamp(availableWidth * 0.55, 160.0, 420.0); }

double chatMediaMaxHeight(double mediaWidth) { return std::min(mediaWidth * 1.2, 360.0); }

namespace BubbleMetrics {

// Counts U+FEFF as a space, which QChar::isSpace does not; the zero-width space U+200B is not
// counted.
bool isWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680
        || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000
        || u == 0xFEFF;
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhitespace(text[start]))
        ++start;
    // Stopping at start keeps an all-whitespace text from running past its beginning; it gives an
    // empty string.
    while (end > start && isWhitespace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The floor of 1 keeps the width positive while a row has no width yet.
double bubbleMaxWidth(double layoutWidth) { return std::max(1.0, 0.75 * layoutWidth); }

QSizeF imageDisplaySize(std::optional<qint64> width, std::optional<qint64> height, double availableWidth)
{
    const double w = chatMediaMaxWidth(availableWidth);
    const double h = chatMediaMaxHeight(w);
    if (!width || !height || *width <= 0 || *height <= 0)
        return {w, 0.72 * w};
    const double aspect = double(*width) / double(*height);
    const double natural = w / aspect;
    // Small pictures are scaled up to the full width too. In a row of 600 the box is 330 by 360: a
    // 1000x2000 picture would need a height of 660, so it becomes 180x360.
    if (h < natural)
        return {h * aspect, h};
    return {w, natural};
}

QSizeF stickerSize(std::optional<qint64> width, std::optional<qint64> height)
{
    if (!width || !height || *width <= 0 || *height <= 0)
        return {120, 120};
    const double aspect = double(*width) / double(*height);
    // The longer side becomes 120: 512x256 gives 120x60.
    if (aspect >= 1)
        return {120, 120 / aspect};
    return {120 * aspect, 120};
}

// Rounds up, so the cached picture is never smaller than the pixels it covers.
int cachePx(double logical, double devicePixelRatio) { return int(std::ceil(logical * devicePixelRatio)); }

QString durationString(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    // Minutes do not roll over into hours: 3725 gives "62:05".
    return QString::number(seconds / 60) + u':' + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {
QString oneDecimal(double value, const char *suffix)
{
    // Rounding comes before the ".0" check, so 9.96 becomes "10" and not "10.0".
    QString text = QString::number(std::round(value * 10) / 10, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text + QLatin1String(suffix);
}
} // namespace

QString compactViewCount(qint64 n)
{
    if (n < 1000)
        return QString::number(n);
    if (n < 10000)
        return oneDecimal(double(n) / 1000, "K");
    // Whole thousands are cut, not rounded: 12999 gives "12K" and 999999 gives "999K", never
    // "1000K".
    if (n < 1000000)
        return QString::number(n / 1000) + u'K';
    return oneDecimal(double(n) / 1000000, "M");
}

QColor senderAccentColor(qint64 colorId, const QColor &brand)
{
    static const quint32 colours[] = {0xCC5049, 0xD67722, 0x955CDB, 0x40A920, 0x309EBA, 0x368AD1, 0xC7508B};
    // The bound must match the table's seven entries.
    if (colorId < 0 || colorId > 6)
        return brand;
    return QColor::fromRgb(colours[colorId]);
}

bool isPlaceholderMediaText(const ChatMessage &message)
{
    const QString text = trimmed(message.text);
    if (text.isEmpty())
        return true;
    if (text.startsWith(u'[') && text.endsWith(u']'))
        return true;
    if (message.document) {
        const QString name = trimmed(message.document->fileName);
        // With a file named "a.pdf", both "a.pdf" and "[File] a.pdf" count as placeholders.
        if (!name.isEmpty() && (text == name || (text.endsWith(name) && text.contains(u'['))))
            return true;
    }
    return false;
}

// The first match wins, so the order matters where a message fills several fields: a video with a
// picture stays a video, a still sticker is caught before Photo, and a document with a picture
// shows as a photo.
ContentKind contentKind(const ChatMessage &m)
{
    if (m.isService)
        return ContentKind::Service;
    if (m.isCall)
        return ContentKind::Call;
    if (m.animatedSticker)
        return ContentKind::AnimatedSticker;
    if (m.videoSticker)
        return ContentKind::VideoSticker;
    if (m.isDice())
        return ContentKind::Dice;
    if (m.video)
        return ContentKind::Video;
    if (m.stickerFileId && m.image)
        return ContentKind::StaticSticker;
    if (m.image)
        return ContentKind::Photo;
    if (m.music)
        return ContentKind::Music;
    if (m.location)
        return ContentKind::Location;
    if (m.voice)
        return ContentKind::Voice;
    if (m.checklist)
        return ContentKind::Checklist;
    if (m.document)
        return ContentKind::Document;
    return ContentKind::Text;
}

Ticks ticks(const ChatMessage &m, bool ownSide, bool isRead)
{
    if (!ownSide)
        return Ticks::None;
    // Failure outranks sending, and both outrank the read state.
    if (m.isFailed)
        return Ticks::Failed;
    if (m.isSending)
        return Ticks::Sending;
    return isRead ? Ticks::Read : Ticks::Sent;
}

} // namespace BubbleMetrics
