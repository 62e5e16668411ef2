/*
 * Sums up a chat rows model for display, computing each value from the rows whenever it is read,
 * with nothing cached. Changes to the model's rows, or setting another model, come out as the one
 * changed signal, which tells bindings to read the values again. Without a model the values are
 * zero or empty.
 */
#include "archive_summary.h"

void ArchiveSummary::setRows(ChatRowsModel *rows)
{
    if (m_rows == rows)
        return;
    // The old model may live on, and without this its signals would still raise changed here.
    if (m_rows)
        disconnect(m_rows, nullptr, this, nullptr);
    m_rows = rows;
    if (m_rows) {
        connect(m_rows, &QAbstractItemModel::rowsInserted, this, &ArchiveSummary::changed);
        connect(m_rows, &QAbstractItemModel::rowsRemoved, this, &ArchiveSummary::changed);
        connect(m_rows, &QAbstractItemModel::rowsMoved, this, &ArchiveSummary::changed);
        connect(m_rows, &QAbstractItemModel::dataChanged, this, &ArchiveSummary::changed);
        connect(m_rows, &QAbstractItemModel::modelReset, this, &ArchiveSummary::changed);
    }
    emit changed();
}

qint64 ArchiveSummary::totalUnread() const
{
    qint64 total = 0;
    if (m_rows) {
        for (const ChatSummaryPtr &chat : m_rows->rows())
            total += std::max<qint64>(0, chat->unreadCount);
    }
    return total;
}

QString ArchiveSummary::latestTitle() const
{
    const ChatSummaryPtr first = m_rows ? m_rows->at(0) : nullptr;
    return first ? first->title : QString();
}

QString ArchiveSummary::latestText() const
{
    const ChatSummaryPtr first = m_rows ? m_rows->at(0) : nullptr;
    return first ? first->lastMessageText : QString();
}

qint64 ArchiveSummary::latestDate() const
{
    const ChatSummaryPtr first = m_rows ? m_rows->at(0) : nullptr;
    return first ? first->lastMessageDate : 0;
}
