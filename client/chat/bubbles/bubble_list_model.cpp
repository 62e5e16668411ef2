/*
 * Holds the transcript's bubbles as a flat list model in which a row is either one message or one
 * album. append and appendAlbum build the bubbles and add a row at the end; data hands them to QML
 * as QObject pointers that stay owned by the model. No row is ever without a bubble, which data
 * and bubbleAt rely on when they take the first one. clear, also run by the destructor, empties
 * the model first and deletes the bubbles later.
 */
#include "bubble_list_model.h"

#include "bubble_metrics.h"

#include <QQmlEngine>
#include <utility>

QVariantList BubbleAlbumLayout::cellList() const
{
    QVariantList list;
    for (const QRectF &cell : cells)
        list.append(cell);
    return list;
}

MediaAlbumLayout conversationAlbumLayout(const QList<MediaAlbumItem> &items, double layoutWidth)
{
    // A row 1000 wide gives a group width of 420, so the builder gets a height limit of 360 and a
    // width of 412.
    const double groupWidth = chatMediaMaxWidth(layoutWidth);
    return buildTelegramMediaAlbumLayout(items, 230, chatMediaMaxHeight(groupWidth), groupWidth - 8, 82, {4, 120});
}

BubbleListModel::BubbleListModel(QObject *parent) : QAbstractListModel(parent) {}

BubbleListModel::~BubbleListModel()
{
    // Runs while the rows' model is still whole, so views can still call it during the reset; an
    // empty model sends no reset.
    if (!m_rows.empty())
        clear();
}

void BubbleListModel::append(ChatMessagePtr message, const BubbleContext &context)
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    Row entry;
    // The id must be read before the message is moved into the bubble below.
    entry.key = QStringLiteral("message-") + QString::number(message->id);
    entry.bubbles.push_back(MessageBubbleModel::build(std::move(message), context, this));
    m_rows.push_back(std::move(entry));
    endInsertRows();
}

void BubbleListModel::appendAlbum(const QList<ChatMessagePtr> &messages, const BubbleContext &context)
{
    // An empty album would make a row without a bubble.
    if (messages.isEmpty())
        return;
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    Row entry;
    entry.album = true;
    QStringList ids;
    for (const auto &message : messages) {
        ids.append(QString::number(message->id));
        entry.bubbles.push_back(MessageBubbleModel::build(message, context, this));
    }
    // Messages 7, 8 and 9 give "album-7-8-9".
    entry.key = QStringLiteral("album-") + ids.join(u'-');
    m_rows.push_back(std::move(entry));
    endInsertRows();
}

void BubbleListModel::clear()
{
    beginResetModel();
    // The rows are taken out before the reset ends, so a view that asks then finds none, while old
    // keeps the bubbles alive.
    std::vector<Row> old = std::exchange(m_rows, {});
    endResetModel();
    // The views drop their delegates at the reset and delete them later; the bubbles go
    // after them, so that no delegate reads through a bubble that is gone.
    for (Row &row : old) {
        for (auto &bubble : row.bubbles) {
            MessageBubbleModel *released = bubble.release();
            // Without this the destructor would still delete the bubble at once as a child of the
            // model. Ownership is then pinned to C++, so the QML engine does not collect the
            // parentless object before its deferred deletion.
            released->setParent(nullptr);
            QQmlEngine::setObjectOwnership(released, QQmlEngine::CppOwnership);
            released->deleteLater();
        }
    }
}

int BubbleListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant BubbleListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case KeyRole:
        return row.key;
    case BubbleRole:
        return QVariant::fromValue<QObject *>(row.bubbles.front().get());
    case AlbumRole: {
        QVariantList list;
        // A single-message row answers with an empty list; its bubble comes from BubbleRole, which
        // for an album gives the first one.
        if (row.album) {
            for (const auto &bubble : row.bubbles)
                list.append(QVariant::fromValue<QObject *>(bubble.get()));
        }
        return list;
    }
    case IsAlbumRole:
        return row.album;
    }
    return {};
}

QHash<int, QByteArray> BubbleListModel::roleNames() const
{
    return {{KeyRole, "key"}, {BubbleRole, "bubble"}, {AlbumRole, "albumBubbles"}, {IsAlbumRole, "isAlbum"}};
}

MessageBubbleModel *BubbleListModel::bubbleAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    return m_rows[size_t(row)].bubbles.front().get();
}

BubbleAlbumLayout BubbleListModel::albumLayout(int row, double layoutWidth) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    QList<MediaAlbumItem> items;
    for (const auto &bubble : m_rows[size_t(row)].bubbles)
        items.append({bubble->message()->imageWidth, bubble->message()->imageHeight});
    const MediaAlbumLayout layout = conversationAlbumLayout(items, layoutWidth);
    return {layout.width, layout.height, layout.cells};
}
