// The parts of a bubble around its text: rich blocks, link preview, reply quote, inline
// keyboard and comment row, floating meta, and the cards' values.
#include "message_bubble_model.h"

#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

int MessageBubbleModel::addPiece(const QString &text, const QList<MessageTextEntity> &entities)
{
    if (text.isEmpty())
        return -1;
    m_pieces.append(BubbleText::entitySpans(text, 0, text.size(), entities, m_state, m_hosts));
    return int(m_pieces.size() - 1);
}

void MessageBubbleModel::buildBlocks()
{
    const ChatMessage &msg = *m_message;
    bool showMeta = true;
    if (auto prefs = Preferences::shared())
        showMeta = prefs->getBool(u"showMessageMetaIndicators"_s).value_or(true);
    m_float = BubbleBlocks::floatingMeta(msg, showMeta);

    for (const BubbleBlocks::RichBlock &block : BubbleBlocks::richBlocks(msg.richBlocks)) {
        BubbleRichBlockItem item;
        item.kind = block.kind == BubbleBlocks::RichBlock::Table ? u"table"_s
            : block.kind == BubbleBlocks::RichBlock::Math        ? u"math"_s
                                                                 : u"none"_s;
        item.gapBefore = block.gapBefore;
        item.tex = block.tex;
        item.captionKey = addPiece(block.caption, block.captionEntities);
        item.columns = block.columns;
        for (const auto &row : block.rows) {
            QVariantList cells;
            for (const auto &cell : row)
                cells.append(QVariant::fromValue(
                    BubbleTableCellItem{addPiece(cell.text, cell.entities), cell.headerFill, cell.headerText}));
            item.rows.append(QVariant(cells));
        }
        m_richBlocks.append(QVariant::fromValue(item));
    }

    if (msg.linkPreview) {
        const MessageLinkPreview &p = *msg.linkPreview;
        m_preview.url = p.url;
        m_preview.siteName = p.siteName;
        m_preview.title = p.title;
        m_preview.descriptionKey = addPiece(p.description, p.descriptionEntities);
        m_preview.displayUrl = p.displayUrl;
        if (p.image) {
            m_preview.imageFileId = QString::number(p.image->id);
            m_preview.imageMiniThumbnail = p.image->miniThumb.value_or(QByteArray());
        }
        m_preview.hasVideo = p.video.has_value();
        m_preview.mediaFirst = p.showMediaAboveDescription;
        m_preview.aboveText = p.showAboveText;
    }

    m_inlineRows = BubbleBlocks::inlineButtonRows(msg.buttonRows);
    for (int r = 0; r < m_inlineRows.size(); ++r) {
        QVariantList row;
        for (int c = 0; c < m_inlineRows[r].size(); ++c) {
            const MessageButton &b = m_inlineRows[r][c];
            row.append(QVariant::fromValue(BubbleButtonItem{b.text, BubbleBlocks::isLinkLikeInlineButton(b), r, c}));
        }
        m_buttonRows.append(QVariant(row));
    }
}

QString MessageBubbleModel::replySenderName() const
{
    return m_message ? m_message->replyToSenderName.value_or(QString()) : QString();
}

QString MessageBubbleModel::replyDateLabel() const
{
    if (!m_message)
        return {};
    return DateText::separatorLabelAt(m_message->replyToDate.value_or(0), QDateTime::currentDateTime());
}

QString MessageBubbleModel::replyText() const
{
    return m_message ? m_message->replyToText.value_or(QString()) : QString();
}

bool MessageBubbleModel::showCommentRow() const
{
    return m_message && BubbleBlocks::showsCommentRow(m_context.showComments, m_message->commentCount);
}

QString MessageBubbleModel::commentText() const
{
    if (!showCommentRow())
        return {};
    return AppStrings::t(u"momentsCommentCount"_s, {{u"value1"_s, QString::number(m_message->commentCount)}});
}

QString MessageBubbleModel::callText() const
{
    return m_message && m_message->isCall ? BubbleBlocks::callLine(*m_message, m_ownSide).text : QString();
}

bool MessageBubbleModel::callAlarm() const
{
    return m_message && m_message->isCall && BubbleBlocks::callLine(*m_message, m_ownSide).alarm;
}

QString MessageBubbleModel::checklistTitle() const
{
    if (!m_message || !m_message->checklist)
        return {};
    const QString title = m_message->checklist->title;
    return title.isEmpty() ? AppStrings::t(u"tdMessageChecklist"_s) : title;
}

QString MessageBubbleModel::checklistCounter() const
{
    return m_message && m_message->checklist ? BubbleBlocks::checklistCounter(*m_message->checklist) : QString();
}

QVariantList MessageBubbleModel::checklistTasks() const
{
    QVariantList tasks;
    if (!m_message || !m_message->checklist)
        return tasks;
    const auto &list = m_message->checklist->tasks;
    for (int i = 0; i < list.size(); ++i)
        tasks.append(QVariant::fromValue(BubbleChecklistTaskItem{i, list[i].text, list[i].isCompleted}));
    return tasks;
}

QString MessageBubbleModel::locationTitle() const
{
    if (!m_message || !m_message->location)
        return {};
    const QString title = m_message->location->title.value_or(QString());
    return title.isEmpty() ? AppStrings::t(u"composerLocation"_s) : title;
}

QString MessageBubbleModel::locationAddress() const
{
    return m_message && m_message->location ? m_message->location->address.value_or(QString()) : QString();
}

QString MessageBubbleModel::fileSizeText() const
{
    if (!m_message || !m_message->document || m_message->document->size <= 0)
        return {};
    return QLocale::system().formattedDataSize(m_message->document->size, 1, QLocale::DataSizeTraditionalFormat);
}

QString MessageBubbleModel::fileExtension() const
{
    const QString suffix = QFileInfo(fileName()).suffix();
    return suffix.isEmpty() || suffix.size() > 4 ? QString() : suffix.toUpper();
}

namespace {
qint64 fileIdOf(const std::optional<TdFileRef> &file) { return file ? file->id : 0; }
} // namespace

qint64 MessageBubbleModel::fileId() const
{
    return m_message && m_message->document ? fileIdOf(m_message->document->file) : 0;
}

qint64 MessageBubbleModel::voiceFileId() const
{
    return m_message && m_message->voice ? fileIdOf(m_message->voice->file) : 0;
}

int MessageBubbleModel::voiceDuration() const
{
    return m_message && m_message->voice ? int(std::max<qint64>(0, m_message->voice->duration)) : 0;
}

QByteArray MessageBubbleModel::voiceWaveform() const
{
    return m_message && m_message->voice ? m_message->voice->waveform : QByteArray();
}

QString MessageBubbleModel::musicTitle() const
{
    return m_message && m_message->music ? m_message->music->title : QString();
}

QString MessageBubbleModel::musicPerformer() const
{
    return m_message && m_message->music ? m_message->music->performer.value_or(QString()) : QString();
}

qint64 MessageBubbleModel::musicFileId() const
{
    return m_message && m_message->music ? fileIdOf(m_message->music->file) : 0;
}

qint64 MessageBubbleModel::musicCoverFileId() const
{
    return m_message && m_message->music ? fileIdOf(m_message->music->cover) : 0;
}

int MessageBubbleModel::musicDuration() const
{
    return m_message && m_message->music ? int(std::max<qint64>(0, m_message->music->duration)) : 0;
}

QSizeF MessageBubbleModel::linkPreviewImageSize(double cardWidth) const
{
    if (!m_message || !m_message->linkPreview)
        return {};
    return BubbleBlocks::linkPreviewImageSize(*m_message->linkPreview, cardWidth).value_or(QSizeF());
}

QColor MessageBubbleModel::replyQuoteBackground(const QColor &bubbleFill, bool dark) const
{
    return BubbleBlocks::replyQuoteBackground(bubbleFill, dark);
}

QString MessageBubbleModel::pieceHtml(int key, const QColor &text, const QColor &link, const QColor &codeBackground,
                                      double fontSize) const
{
    if (key < 0 || key >= m_pieces.size())
        return {};
    return BubbleText::spansHtml(m_pieces[key], {text, link, codeBackground, fontSize});
}

void MessageBubbleModel::openLinkPreview()
{
    if (!m_preview.url.isEmpty())
        emit openLinkRequested(m_preview.url, QString());
}

void MessageBubbleModel::jumpToReply()
{
    if (m_message && m_message->replyToMessageId)
        emit jumpRequested(*m_message->replyToMessageId);
}

std::optional<MessageButton> MessageBubbleModel::inlineButton(int row, int column) const
{
    if (row < 0 || row >= m_inlineRows.size() || column < 0 || column >= m_inlineRows[row].size())
        return std::nullopt;
    return m_inlineRows[row][column];
}

void MessageBubbleModel::pressButton(int row, int column)
{
    if (inlineButton(row, column))
        emit buttonPressed(row, column);
}

void MessageBubbleModel::openComments()
{
    if (showCommentRow())
        emit commentsRequested();
}

void MessageBubbleModel::callBack()
{
    if (m_message && m_message->isCall)
        emit callRequested(m_message->callIsVideo);
}

void MessageBubbleModel::openLocation()
{
    if (m_message && m_message->location)
        emit locationRequested();
}

void MessageBubbleModel::toggleTask(int index)
{
    // The shared record decides and takes the flip, so that a later patch keeps it.
    if (!m_record || !m_record->checklist || !m_record->checklist->canMarkTasksAsDone)
        return;
    auto &tasks = m_record->checklist->tasks;
    if (index < 0 || index >= tasks.size())
        return;
    MessageChecklistTask &task = tasks[index];
    task.isCompleted = !task.isCompleted;
    m_message->checklist = m_record->checklist;
    emit checklistChanged();
    emit checklistTaskToggled(task.id, task.isCompleted);
}

QString MessageBubbleModel::tableHtml(int blockIndex, const TableColors &colors) const
{
    if (blockIndex < 0 || blockIndex >= m_richBlocks.size())
        return {};
    const auto block = m_richBlocks[blockIndex].value<BubbleRichBlockItem>();
    if (block.kind != u"table" || block.columns == 0)
        return {};
    // Column widths from the longest line of each column's cells.
    QList<double> widths(block.columns, 72.0);
    for (const QVariant &rowValue : block.rows) {
        const QVariantList row = rowValue.toList();
        for (int c = 0; c < row.size() && c < block.columns; ++c) {
            const auto cell = row[c].value<BubbleTableCellItem>();
            if (cell.key < 0)
                continue;
            QFont font = QGuiApplication::font();
            font.setPixelSize(cell.headerText ? 14 : 13);
            if (cell.headerText)
                font.setWeight(QFont::DemiBold);
            const QFontMetricsF metrics(font);
            double longest = 0;
            for (const QString &line : BubbleText::spansPlainText(m_pieces[cell.key]).split(u'\n'))
                longest = std::max(longest, metrics.horizontalAdvance(line));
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
            QString body = cell.key >= 0
                ? BubbleText::spansHtml(m_pieces[cell.key], {colors.text, colors.link, QColor(0, 0, 0, 25), size})
                : QStringLiteral("<span style=\"color:%1;\">&nbsp;</span>").arg(hex(colors.empty));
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
