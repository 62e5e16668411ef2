// The parts of a bubble around its text: rich blocks, link preview, reply quote, inline
// keyboard and comment row, floating meta, and the cards' actions.
#include "message_bubble_model.h"

#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"

using namespace Qt::StringLiterals;

// Stores one text with its entities as a run of spans in m_pieces and returns its position there,
// which table cells, captions and the preview description keep as their key. Empty text stores
// nothing and gives -1, so a key must be checked before it is used as an index. With three pieces
// stored, the next non-empty text gets key 3.
int MessageBubbleModel::addPiece(const QString &text, const QList<MessageTextEntity> &entities)
{
    if (text.isEmpty())
        return -1;
    m_pieces.append(BubbleText::entitySpans(text, 0, text.size(), entities, m_state, m_hosts));
    return int(m_pieces.size() - 1);
}

// Needs m_message to be set, and appends to m_richBlocks, m_buttonRows and m_pieces without
// clearing them, so a second run over the same data would double the blocks and buttons.
void MessageBubbleModel::buildBlocks()
{
    const ChatMessage &msg = *m_message;
    bool showMeta = true;
    // The meta stays on both when there is no preferences object and when the setting was never
    // stored.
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
        // The caption is stored before the cells: with no pieces yet, a caption and two filled
        // cells get keys 0, 1 and 2.
        item.captionKey = addPiece(block.caption, block.captionEntities);
        item.columns = block.columns;
        for (const auto &row : block.rows) {
            QVariantList cells;
            // An empty cell is still appended, with key -1, so that the cells after it stay in
            // their columns.
            for (const auto &cell : row)
                cells.append(QVariant::fromValue(
                    BubbleTableCellItem{addPiece(cell.text, cell.entities), cell.headerFill, cell.headerText}));
            // The QVariant wrapper keeps the row as one nested element; appending the bare list
            // would add its cells one by one to the outer list.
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

    // m_inlineRows keeps the full buttons while m_buttonRows gets items for the view. Both have
    // the same order, so the r and c in an item lead inlineButton() back to its button.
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
    // Most messages quote nothing: the clock (and the zone file behind it) is read only for a date.
    if (!m_message || m_message->replyToDate.value_or(0) < 1)
        return {};
    return DateText::separatorLabelAt(*m_message->replyToDate, QDateTime::currentDateTime());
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
    // Also covers a bubble without a message, for which showCommentRow() is false, so the count
    // below can be read.
    if (!showCommentRow())
        return {};
    return AppStrings::t(u"momentsCommentCount"_s, {{u"value1"_s, QString::number(m_message->commentCount)}});
}

QColor MessageBubbleModel::replyQuoteBackground(const QColor &bubbleFill, bool dark) const
{
    return BubbleBlocks::replyQuoteBackground(bubbleFill, dark);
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
    // The row is checked before it is indexed, and the column against that row's own length: with
    // rows of two and one buttons, row 1 column 1 gives nothing.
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
    // task refers into the record's own list, so the flip lands there and not in a copy.
    task.isCompleted = !task.isCompleted;
    // Done before the signals, because directly connected slots read the checklist again while
    // they are emitted.
    m_message->checklist = m_record->checklist;
    if (auto *checklist = contentAs<BubbleChecklistPart>()) {
        emit checklist->tasksChanged();
        emit checklist->counterChanged();
    }
    // Carries the state after the flip: true for a task just marked as done.
    emit checklistTaskToggled(task.id, task.isCompleted);
}
