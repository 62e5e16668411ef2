/*
 * Computes the values a message bubble shows for its content and picks the part class for each
 * content kind. makeBubbleContentPart creates the part; from then on its getters read the bubble's
 * MessageBubbleData and message at each call, so a part keeps no copy that could go stale. Where
 * the message lacks the content asked for, numeric file ids come back as 0 and texts as empty
 * strings. Rich text is built through BubbleText, sizes and lines through BubbleMetrics and
 * BubbleBlocks, and songs are handed to the shared MusicPlayerController.
 */
#include "bubble_content_parts.h"

#include "chat/media/music_player_controller.h"
#include "l10n/app_strings.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Numeric file ids use 0 for "no file", so the getters below can return a plain number.
qint64 fileIdOf(const std::optional<TdFileRef> &file) { return file ? file->id : 0; }
} // namespace

// Stores only the address of data: the data must outlive the part and must not move while the part
// exists.
BubbleContentPart::BubbleContentPart(const MessageBubbleData &data, QObject *parent) : QObject(parent), m_data(&data) {}

BubbleContentPart *makeBubbleContentPart(BubbleMetrics::ContentKind kind, const MessageBubbleData &data,
                                         QObject *parent)
{
    using K = BubbleMetrics::ContentKind;
    // Kinds that share a class are told apart later through m_kind, as in isVideo(). With no
    // default label, a compiler that warns about switches can point out a new kind without a case;
    // at run time such a kind would get the text part.
    switch (kind) {
    case K::Service:
        return new BubbleServicePart(data, parent);
    case K::Call:
        return new BubbleCallPart(data, parent);
    case K::AnimatedSticker:
    case K::VideoSticker:
    case K::StaticSticker:
        return new BubbleStickerPart(data, parent);
    case K::Dice:
        return new BubbleDicePart(data, parent);
    case K::Video:
    case K::Photo:
        return new BubbleMediaPart(data, parent);
    case K::Music:
    case K::Voice:
        return new BubbleAudioPart(data, parent);
    case K::Location:
        return new BubbleLocationPart(data, parent);
    case K::Checklist:
        return new BubbleChecklistPart(data, parent);
    case K::Document:
        return new BubbleFilePart(data, parent);
    case K::Text:
        break;
    }
    return new BubbleTextPart(data, parent);
}

// Gives the same empty size for no preview and for a preview without a picture.
QSizeF BubbleTextPart::linkPreviewImageSize(double cardWidth) const
{
    if (!msg().linkPreview)
        return {};
    return BubbleBlocks::linkPreviewImageSize(*msg().linkPreview, cardWidth).value_or(QSizeF());
}

QString BubbleTextPart::pieceHtml(int key, const QColor &text, const QColor &link, const QColor &codeBackground,
                                  double fontSize) const
{
    // Negative keys stand for "no text", as in table cells, and a key past the end can come from a
    // caller holding an older block list; both give an empty string.
    if (key < 0 || key >= d().m_pieces.size())
        return {};
    return BubbleText::spansHtml(d().m_pieces[key], {text, link, codeBackground, fontSize});
}

// Works in two passes over the same rows: the first measures every cell that has text to settle
// the column widths, the second writes the HTML with those widths.
QString BubbleTextPart::tableHtml(int blockIndex, const TableColors &colors) const
{
    const auto &pieces = d().m_pieces;
    if (blockIndex < 0 || blockIndex >= d().m_richBlocks.size())
        return {};
    const auto block = d().m_richBlocks[blockIndex].value<BubbleRichBlockItem>();
    if (block.kind != u"table" || block.columns == 0)
        return {};
    // Column widths from the longest line of each column's cells.
    QList<double> widths(block.columns, 72.0);
    for (const QVariant &rowValue : block.rows) {
        const QVariantList row = rowValue.toList();
        for (int c = 0; c < row.size() && c < block.columns; ++c) {
            const auto cell = row[c].value<BubbleTableCellItem>();
            // A cell without text leaves the column at its current width.
            if (cell.key < 0)
                continue;
            QFont font = QGuiApplication::font();
            // Pixel sizes are whole numbers, so header text is measured at 14 although it is drawn
            // at 13.5 below; the measured width errs on the wide side.
            font.setPixelSize(cell.headerText ? 14 : 13);
            if (cell.headerText)
                font.setWeight(QFont::DemiBold);
            const QFontMetricsF metrics(font);
            double longest = 0;
            for (const QString &line : BubbleText::spansPlainText(pieces[cell.key]).split(u'\n'))
                longest = std::max(longest, metrics.horizontalAdvance(line));
            // The lower bound is the width reached so far, so a column only grows, from 72 up to
            // 180. The 16 is the 8px padding on both sides. A longest line of 100.3 gives 101 + 18
            // = 119; one of 40 gives 58 and stays at 72; one of 300 stops at 180, where the text
            // has to wrap.
            widths[c] = std::clamp(std::ceil(longest) + 16 + 2, widths[c], 180.0);
        }
    }
    auto hex = [](const QColor &c) { return c.name(QColor::HexArgb); };
    QString html
        = QStringLiteral(
              "<table cellspacing=\"0\" cellpadding=\"0\" style=\"border-collapse:collapse; border:1px solid %1;\">")
              .arg(hex(colors.grid));
    for (const QVariant &rowValue : block.rows) {
        html += u"<tr>"_s;
        const QVariantList row = rowValue.toList();
        for (int c = 0; c < row.size(); ++c) {
            const auto cell = row[c].value<BubbleTableCellItem>();
            const double size = cell.headerText ? 13.5 : 13;
            // An empty cell still gets a non-breaking space, so that it has content to lay out.
            QString body = cell.key >= 0
                ? BubbleText::spansHtml(pieces[cell.key], {colors.text, colors.link, QColor(0, 0, 0, 25), size})
                : QStringLiteral("<span style=\"color:%1;\">&nbsp;</span>").arg(hex(colors.empty));
            // The width attribute excludes the padding, hence the 16 taken off again: a 119 column
            // is written as 103. The cell's body goes in with the last arg() call, which fills %4
            // and %5 in one pass, so text such as "%1" inside a cell is not taken for a
            // placeholder.
            html += QStringLiteral("<td width=\"%1\" bgcolor=\"%2\" style=\"padding:7px 8px; font-size:%3px; "
                                   "border:1px solid %5;\">%4</td>")
                        .arg(int(widths[c] - 16))
                        .arg(hex(cell.headerFill ? colors.headerFill : colors.bodyFill))
                        .arg(size)
                        .arg(body, hex(colors.grid));
        }
        html += u"</tr>"_s;
    }
    html += u"</table>"_s;
    return html;
}

QString BubblePicturePart::imageFileId() const { return msg().image ? QString::number(msg().image->id) : QString(); }

QString BubblePicturePart::imageThumbnailId() const
{
    if (!msg().image || !msg().image->thumbnail)
        return {};
    return QString::number(msg().image->thumbnail->id);
}

QByteArray BubblePicturePart::imageMiniThumbnail() const
{
    return msg().image ? msg().image->miniThumb.value_or(QByteArray()) : QByteArray();
}

QSizeF BubbleMediaPart::mediaSize(double layoutWidth) const
{
    return BubbleMetrics::imageDisplaySize(msg().imageWidth, msg().imageHeight, layoutWidth);
}

// A still sticker has no id here; its picture comes from imageFileId() instead.
QString BubbleStickerPart::stickerFileId() const
{
    if (msg().animatedSticker)
        return QString::number(msg().animatedSticker->id);
    if (msg().videoSticker)
        return QString::number(msg().videoSticker->id);
    return {};
}

QSizeF BubbleStickerPart::stickerSize() const
{
    return BubbleMetrics::stickerSize(msg().imageWidth, msg().imageHeight);
}

QString BubbleFilePart::fileSizeText() const
{
    if (!msg().document || msg().document->size <= 0)
        return {};
    // Counts in steps of 1024 with one decimal, in the system locale: 1536 bytes show as 1.5
    // kilobytes.
    return QLocale::system().formattedDataSize(msg().document->size, 1, QLocale::DataSizeTraditionalFormat);
}

QString BubbleFilePart::fileExtension() const
{
    const QString suffix = QFileInfo(fileName()).suffix();
    // Only the part after the last dot counts, and only up to four characters: "a.tar.gz" gives
    // "GZ", "report.docx" gives "DOCX", "notes.markdown" gives nothing.
    return suffix.isEmpty() || suffix.size() > 4 ? QString() : suffix.toUpper();
}

qint64 BubbleFilePart::fileId() const { return msg().document ? fileIdOf(msg().document->file) : 0; }

qint64 BubbleAudioPart::fileId() const
{
    if (msg().voice)
        return fileIdOf(msg().voice->file);
    return msg().music ? fileIdOf(msg().music->file) : 0;
}

int BubbleAudioPart::duration() const
{
    const qint64 seconds = msg().voice ? msg().voice->duration : msg().music ? msg().music->duration : 0;
    // A negative duration is shown as 0.
    return int(std::max<qint64>(0, seconds));
}

qint64 BubbleAudioPart::coverFileId() const { return msg().music ? fileIdOf(msg().music->cover) : 0; }

void BubbleAudioPart::playMusic()
{
    // The player gets its own copy of the message, so what it holds does not depend on this bubble
    // staying alive.
    if (msg().music)
        MusicPlayerController::shared().play(std::make_shared<ChatMessage>(msg()));
}

QString BubbleLocationPart::title() const
{
    if (!msg().location)
        return {};
    const QString title = msg().location->title.value_or(QString());
    // A missing title and an empty one both fall back to the localized word.
    return title.isEmpty() ? AppStrings::t(u"composerLocation"_s) : title;
}

QString BubbleChecklistPart::title() const
{
    if (!msg().checklist)
        return {};
    const QString title = msg().checklist->title;
    return title.isEmpty() ? AppStrings::t(u"tdMessageChecklist"_s) : title;
}

QString BubbleChecklistPart::counter() const
{
    return msg().checklist ? BubbleBlocks::checklistCounter(*msg().checklist) : QString();
}

QVariantList BubbleChecklistPart::tasks() const
{
    QVariantList tasks;
    if (!msg().checklist)
        return tasks;
    const auto &list = msg().checklist->tasks;
    // Each item carries its position in the message's list as its first field, so the order here
    // must stay that of the message.
    for (int i = 0; i < list.size(); ++i)
        tasks.append(QVariant::fromValue(BubbleChecklistTaskItem{i, list[i].text, list[i].isCompleted}));
    return tasks;
}

QString BubbleCallPart::text() const
{
    // text() and alarm() ask callLine with the same message and side, so wording and colour cannot
    // disagree.
    return msg().isCall ? BubbleBlocks::callLine(msg(), d().m_ownSide).text : QString();
}

bool BubbleCallPart::alarm() const { return msg().isCall && BubbleBlocks::callLine(msg(), d().m_ownSide).alarm; }

// Follows the track, while the inherited fileId() follows the document.
qint64 BubbleFileRowPart::audioFileId() const { return msg().music ? fileIdOf(msg().music->file) : 0; }

void BubbleFileRowPart::playSong()
{
    if (msg().music)
        MusicPlayerController::shared().play(std::make_shared<ChatMessage>(msg()));
}

qint64 BubbleFileRowPart::coverFileId() const
{
    // The message's own picture comes first; the track's cover is used only without one.
    if (msg().image)
        return msg().image->id;
    return msg().music ? fileIdOf(msg().music->cover) : 0;
}
