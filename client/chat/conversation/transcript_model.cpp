#include "transcript_model.h"

#include <QQmlEngine>

#include "chat_view_model.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

int chatKindOf(const ChatViewModel &chat)
{
    if (chat.isChannel())
        return BubbleContext::Channel;
    return chat.isGroupOrChannel() ? BubbleContext::Group : BubbleContext::Private;
}

// Whether a change of these message rows reaches what the grouping reads: ids, dates,
// senders, directions, service and album marks, content types, and the text of the newest
// two (whose "+1" compares them).
bool touchesGrouping(int lastRow, int rowCount, const QList<int> &roles)
{
    using R = MessageListModel::Role;
    static const QSet<int> unread{
        R::SenderNameRole,       R::SenderTitleRole,  R::SenderRoleRole,        R::SenderPhotoFileIdRole,
        R::ReplyToMessageIdRole, R::ReplyToTextRole,  R::ReplyToSenderNameRole, R::ForwardSenderNameRole,
        R::IsEditedRole,         R::IsSendingRole,    R::IsFailedRole,          R::UploadProgressRole,
        R::ViewCountRole,        R::CommentCountRole, R::ReactionCountRole,     R::ChecklistRole};
    if (roles.isEmpty())
        return true;
    const bool newest = lastRow >= rowCount - 2;
    return std::any_of(roles.cbegin(), roles.cend(),
                       [&](int role) { return role == R::TextRole ? newest : !unread.contains(role); });
}

} // namespace

TranscriptModel::TranscriptModel(QObject *parent) : QAbstractListModel(parent)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kCoalesceMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &TranscriptModel::flush);
}

TranscriptModel::~TranscriptModel()
{
    for (Row &r : m_rows)
        retire(r);
}

void TranscriptModel::setChat(ChatViewModel *chat)
{
    if (m_chat == chat)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    beginResetModel();
    for (Row &r : m_rows)
        retire(r);
    m_rows.clear();
    m_groupedCount = 0;
    m_groupedRead = {};
    m_dirty.clear();
    m_regroupPending = false;
    m_outboxPending = false;
    m_contextPending = false;
    m_flushTimer.stop();
    m_chat = chat;
    endResetModel();
    if (chat) {
        MessageListModel *rows = chat->messages();
        m_connections << connect(rows, &QAbstractItemModel::rowsInserted, this, &TranscriptModel::refresh)
                      << connect(rows, &QAbstractItemModel::rowsRemoved, this, &TranscriptModel::refresh)
                      << connect(rows, &QAbstractItemModel::rowsMoved, this, &TranscriptModel::regroupAll)
                      << connect(rows, &QAbstractItemModel::modelReset, this, &TranscriptModel::regroupAll)
                      << connect(rows, &QAbstractItemModel::dataChanged, this, &TranscriptModel::rowsChanged)
                      << connect(rows, &MessageListModel::recordChanged, this, &TranscriptModel::recordChanged)
                      << connect(chat, &ChatViewModel::changed, this, &TranscriptModel::headerChanged)
                      << connect(chat, &QObject::destroyed, this, [this] { setChat(nullptr); });
        m_unreadCount = chat->unreadCount();
        m_lastReadInboxId = chat->lastReadInboxId();
        m_lastReadOutboxId = chat->lastReadOutboxId();
        m_chatKind = chatKindOf(*chat);
        m_title = chat->title();
        m_selfLabel = chat->selfLabel();
        m_selfPhoto = chat->myPhoto();
        refresh();
    }
    emit chatChanged();
    emit countChanged();
}

void TranscriptModel::rowsChanged(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles)
{
    if (!m_chat)
        return;
    const MessageListModel *rows = m_chat->messages();
    for (int r = from.row(); r <= to.row(); ++r)
        m_dirty.insert(rows->messageIdAt(r));
    if (touchesGrouping(to.row(), rows->count(), roles))
        m_regroupPending = true;
    schedule();
}

void TranscriptModel::recordChanged(int row)
{
    if (!m_chat)
        return;
    m_dirty.insert(m_chat->messages()->messageIdAt(row));
    schedule();
}

void TranscriptModel::schedule()
{
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void TranscriptModel::flush()
{
    m_flushTimer.stop();
    if (!m_chat)
        return;
    if (m_regroupPending)
        refresh();
    else
        patchDirtyRows();
}

void TranscriptModel::headerChanged()
{
    const ChatViewModel &chat = *m_chat;
    const int kind = chatKindOf(chat);
    // The divider reads only whether anything is unread and where the read part ends; with
    // nothing unread before or after, there is no divider wherever the read part ends.
    const bool boundaryMoved = TranscriptGrouping::dividerMoved({m_unreadCount, m_lastReadInboxId},
                                                                {chat.unreadCount(), chat.lastReadInboxId()});
    const bool outboxMoved = chat.lastReadOutboxId() != m_lastReadOutboxId;
    const bool contextChanged = kind != m_chatKind || chat.title() != m_title || chat.selfLabel() != m_selfLabel
        || chat.myPhoto() != m_selfPhoto;
    if (!boundaryMoved && !outboxMoved && !contextChanged) {
        m_unreadCount = chat.unreadCount();
        m_lastReadInboxId = chat.lastReadInboxId();
        return;
    }
    m_unreadCount = chat.unreadCount();
    m_lastReadInboxId = chat.lastReadInboxId();
    m_lastReadOutboxId = chat.lastReadOutboxId();
    m_chatKind = kind;
    m_title = chat.title();
    m_selfLabel = chat.selfLabel();
    m_selfPhoto = chat.myPhoto();
    m_outboxPending = m_outboxPending || outboxMoved;
    m_contextPending = m_contextPending || contextChanged;
    // The unread divider moves at once: the scroller places the opening by it.
    if (boundaryMoved)
        refresh();
    else
        schedule();
}

QList<bool> TranscriptModel::readFlags(const TranscriptEntry &entry) const
{
    QList<bool> flags;
    for (const ChatMessagePtr &m : entry.messages)
        flags << (m->isOutgoing && !m->isSending && !m->isFailed && m->id <= m_lastReadOutboxId);
    return flags;
}

BubbleContext TranscriptModel::context(const TranscriptEntry &entry, const ChatMessagePtr &message) const
{
    BubbleContext c;
    c.chatKind = BubbleContext::ChatKind(m_chatKind);
    c.groupedWithPrevious = entry.groupedWithPrevious;
    c.isRepeatTail = entry.repeatTail;
    c.isRead = message->isOutgoing && !message->isSending && !message->isFailed && message->id <= m_lastReadOutboxId;
    c.peerTitle = m_title;
    if (m_chat)
        c.peerPhoto = m_chat->chatPhoto();
    c.selfLabel = m_selfLabel;
    c.selfPhoto = m_selfPhoto;
    // A channel post with a discussion shows its comment row.
    c.showComments = m_chatKind == int(BubbleContext::Channel) && message->hasCommentThread;
    return c;
}

void TranscriptModel::retire(const Row &row) const
{
    if (!row.bubbles.empty())
        --m_builtRows;
    // A removed row's delegate lives on for a while and its bindings keep reading the
    // bubble: the engine deletes a bubble the view has seen once nothing refers to it.
    for (auto &bubble : row.bubbles) {
        if (row.exposed) {
            MessageBubbleModel *b = bubble.release();
            b->setParent(nullptr);
            QQmlEngine::setObjectOwnership(b, QQmlEngine::JavaScriptOwnership);
        } else {
            bubble.release()->deleteLater();
        }
    }
    row.bubbles.clear();
    row.exposed = false;
}

void TranscriptModel::ensureBuilt(const Row &row) const
{
    row.lastUse = ++m_useClock;
    if (!row.bubbles.empty())
        return;
    for (const ChatMessagePtr &m : row.entry.messages) {
        row.bubbles.push_back(MessageBubbleModel::build(m, context(row.entry, m)));
        connectReactions(row.bubbles.back().get(), m->id);
    }
    // Released in batches, so that scrolling does not sort the rows at every step.
    if (++m_builtRows > kKeptRows + kKeptRows / 4)
        releaseLeastRecent();
}

void TranscriptModel::connectReactions(MessageBubbleModel *bubble, qint64 messageId) const
{
    // Bubbles are made while the view reads the rows; the connections belong to the model.
    auto *self = const_cast<TranscriptModel *>(this);
    connect(bubble, &MessageBubbleModel::reactionToggled, self, [self, messageId](int index) {
        // The current record: whether the user chose the reaction decides add or remove.
        const ChatMessagePtr message = self->m_chat ? self->m_chat->messageById(messageId) : nullptr;
        if (message && index >= 0 && index < message->reactions.size())
            self->m_chat->toggleReaction(message, message->reactions.at(index));
    });
    connect(bubble, &MessageBubbleModel::reactionUsersRequested, self,
            [self, messageId](int index) { emit self->reactionUsersRequested(messageId, index); });
}

void TranscriptModel::releaseLeastRecent() const
{
    std::vector<const Row *> built;
    for (const Row &r : m_rows) {
        if (!r.bubbles.empty())
            built.push_back(&r);
    }
    if (int(built.size()) <= kKeptRows) {
        m_builtRows = int(built.size());
        return;
    }
    const auto cut = built.end() - kKeptRows;
    std::nth_element(built.begin(), cut, built.end(),
                     [](const Row *a, const Row *b) { return a->lastUse < b->lastUse; });
    for (auto it = built.begin(); it != cut; ++it)
        retire(**it);
}

bool TranscriptModel::sameBuild(const Row &row, const TranscriptEntry &entry, const QList<bool> &flags) const
{
    const TranscriptEntry &old = row.entry;
    if (!old.sameKey(entry) || old.unreadDivider != entry.unreadDivider || old.dateSeparator != entry.dateSeparator
        || old.repeatTail != entry.repeatTail || old.groupedWithPrevious != entry.groupedWithPrevious
        || row.readFlags != flags)
        return false;
    for (int i = 0; i < entry.messages.size(); ++i) {
        if (old.messages.at(i) != entry.messages.at(i) || m_dirty.contains(entry.messages.at(i)->id))
            return false;
    }
    return true;
}

void TranscriptModel::updateRow(int row, const TranscriptEntry &entry, const QList<bool> &flags)
{
    Row &r = m_rows[size_t(row)];
    const TranscriptEntry old = r.entry;
    bool patched = !r.bubbles.empty();
    for (size_t i = 0; patched && i < r.bubbles.size(); ++i)
        patched = r.bubbles[i]->patch(entry.messages.at(qsizetype(i)), context(entry, entry.messages.at(qsizetype(i))));
    if (patched) {
        m_work.patchedBubbles += qint64(r.bubbles.size());
    } else {
        // New bubbles when the view asks again, as it does on the change.
        if (!r.bubbles.empty())
            ++m_work.rebuiltRows;
        retire(r);
    }
    r.entry = entry;
    r.readFlags = flags;
    const QModelIndex at = index(row);
    if (!patched) {
        emit dataChanged(at, at);
        return;
    }
    QList<int> roles;
    if (old.unreadDivider != entry.unreadDivider)
        roles << UnreadDividerRole;
    if (old.dateSeparator != entry.dateSeparator)
        roles << DateSeparatorRole;
    if (old.first()->date != entry.first()->date)
        roles << DateRole;
    if (!roles.isEmpty())
        emit dataChanged(at, at, roles);
}

void TranscriptModel::patchDirtyRows()
{
    const bool outbox = std::exchange(m_outboxPending, false);
    const bool allRows = std::exchange(m_contextPending, false);
    QList<int> rows;
    if (allRows || outbox) {
        rows.reserve(count());
        for (int r = 0; r < count(); ++r)
            rows << r;
    } else {
        for (qint64 id : std::as_const(m_dirty)) {
            if (const int r = rowOfMessage(id); r >= 0)
                rows << r;
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    const MessageListModel *list = m_chat->messages();
    for (int r : std::as_const(rows)) {
        TranscriptEntry entry = m_rows[size_t(r)].entry;
        // A changed message may come as a new record in its place.
        for (ChatMessagePtr &m : entry.messages) {
            if (ChatMessagePtr shown = list->byId(m->id))
                m = std::move(shown);
        }
        const QList<bool> flags = readFlags(entry);
        if (allRows || !sameBuild(m_rows[size_t(r)], entry, flags))
            updateRow(r, entry, flags);
    }
    m_dirty.clear();
}

// Where the grouping has to start again, when what was grouped last time is still the start
// of the list: new messages at the end regroup from the newest row on, and a moved read
// boundary from the rows around both of its places. -1 when the whole list is regrouped.
int TranscriptModel::regroupStart(const QList<ChatMessagePtr> &list, TranscriptReadState read) const
{
    if (m_rows.empty() || m_groupedCount <= 0 || m_contextPending || m_regroupPending || list.size() < m_groupedCount)
        return -1;
    const TranscriptEntry &newest = m_rows.front().entry;
    if (newest.index >= list.size() || list.at(newest.index) != newest.first()
        || list.at(m_groupedCount - 1) != newest.messages.last())
        return -1;
    int start = newest.index;
    const bool boundaryMoved = TranscriptGrouping::dividerMoved(m_groupedRead, read);
    if (boundaryMoved) {
        // An album stops before the divider: the entry before each place is read again.
        const int at = std::min(TranscriptGrouping::firstUnreadIndex(list, m_groupedRead.lastReadInboxId),
                                TranscriptGrouping::firstUnreadIndex(list, read.lastReadInboxId))
            - 1;
        if (at < newest.index)
            start = std::min(start, entryStartOf(std::max(0, at)));
    }
    return start;
}

// Start of the entry that holds the message at this index of the grouped list.
int TranscriptModel::entryStartOf(int messageIndex) const
{
    // Rows are newest first: their first indices fall as the row grows.
    int lo = 0;
    int hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (m_rows[size_t(mid)].entry.index > messageIndex)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < count() ? m_rows[size_t(lo)].entry.index : 0;
}

void TranscriptModel::regroupAll()
{
    // Nothing of the last grouping can be taken as it was.
    m_groupedCount = 0;
    refresh();
}

void TranscriptModel::refresh()
{
    if (!m_chat)
        return;
    m_flushTimer.stop();
    const QList<ChatMessagePtr> &list = m_chat->visibleMessages();
    const TranscriptReadState read{m_unreadCount, m_lastReadInboxId};
    const int start = regroupStart(list, read);
    const int before = count();
    if (start >= 0) {
        // Only the rows from the start on are grouped again; the older ones stay as they are.
        ++m_work.tailRegroups;
        int rows = 0;
        while (rows < count() && m_rows[size_t(rows)].entry.index >= start)
            ++rows;
        applyEntries(TranscriptGrouping::groupFrom(list, start, read), rows, false);
        // Changed messages and read marks of the older rows are patched at the next flush.
        if (m_outboxPending || !m_dirty.isEmpty())
            schedule();
    } else {
        m_regroupPending = false;
        m_outboxPending = false;
        const bool allRows = std::exchange(m_contextPending, false);
        ++m_work.regroups;
        applyEntries(TranscriptGrouping::group(list, read), count(), allRows);
        m_dirty.clear();
    }
    m_groupedCount = int(list.size());
    m_groupedRead = read;
    if (count() != before)
        emit countChanged();
}

// Brings rows [0, end) to the entries (oldest first), which replace them: both sequences
// newest first, ordered by their first message id, so a merge walk turns the difference into
// runs of removals and inserts and in-place changes. Rows from `end` on are older than every
// entry and stay.
void TranscriptModel::applyEntries(const QList<TranscriptEntry> &grouped, int end, bool allRows)
{
    int row = 0;
    int next = int(grouped.size()) - 1;
    while (next >= 0 || row < end) {
        if (next < 0) {
            beginRemoveRows({}, row, end - 1);
            for (auto it = m_rows.begin() + row; it != m_rows.begin() + end; ++it)
                retire(*it);
            m_rows.erase(m_rows.begin() + row, m_rows.begin() + end);
            endRemoveRows();
            break;
        }
        const qint64 newId = grouped.at(next).first()->id;
        if (row < end && m_rows[size_t(row)].entry.first()->id > newId) {
            int last = row;
            while (last + 1 < end && m_rows[size_t(last + 1)].entry.first()->id > newId)
                ++last;
            beginRemoveRows({}, row, last);
            for (int r = row; r <= last; ++r)
                retire(m_rows[size_t(r)]);
            m_rows.erase(m_rows.begin() + row, m_rows.begin() + last + 1);
            endRemoveRows();
            end -= last - row + 1;
            continue;
        }
        if (row >= end || m_rows[size_t(row)].entry.first()->id < newId) {
            // A run of new entries that all sort before the old row.
            const qint64 limit = row < end ? m_rows[size_t(row)].entry.first()->id : std::numeric_limits<qint64>::min();
            int last = next;
            while (last - 1 >= 0 && grouped.at(last - 1).first()->id > limit)
                --last;
            std::vector<Row> fresh;
            for (int i = next; i >= last; --i) {
                Row r;
                r.entry = grouped.at(i);
                r.readFlags = readFlags(r.entry);
                fresh.push_back(std::move(r));
            }
            const int n = int(fresh.size());
            beginInsertRows({}, row, row + n - 1);
            m_rows.insert(m_rows.begin() + row, std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
            endInsertRows();
            row += n;
            end += n;
            next = last - 1;
            continue;
        }
        // The same first message.
        Row &r = m_rows[size_t(row)];
        const TranscriptEntry &entry = grouped.at(next);
        const QList<bool> flags = readFlags(entry);
        const bool sameKey = r.entry.sameKey(entry);
        if (sameKey && (allRows || !sameBuild(r, entry, flags))) {
            updateRow(row, entry, flags);
        } else if (!sameKey) {
            // New bubbles when the view asks again, as it does on the change.
            if (!r.bubbles.empty())
                ++m_work.rebuiltRows;
            retire(r);
            r.entry = entry;
            r.readFlags = flags;
            emit dataChanged(index(row), index(row));
        } else {
            r.entry.index = entry.index;
        }
        ++row;
        --next;
    }
}

int TranscriptModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant TranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case KeyRole:
        return row.entry.key();
    case BubbleRole:
        ensureBuilt(row);
        row.exposed = true;
        return QVariant::fromValue(static_cast<QObject *>(row.bubbles.front().get()));
    case AlbumBubblesRole: {
        ensureBuilt(row);
        row.exposed = true;
        QVariantList list;
        for (const auto &b : row.bubbles)
            list << QVariant::fromValue(static_cast<QObject *>(b.get()));
        return list;
    }
    case IsAlbumRole:
        return row.entry.isAlbum();
    case IsServiceRole:
        return row.entry.isService();
    case UnreadDividerRole:
        return row.entry.unreadDivider;
    case DateSeparatorRole:
        return row.entry.dateSeparator;
    case DateRole:
        return int(row.entry.first()->date);
    case FirstMessageIdRole:
        return row.entry.first()->id;
    case LastMessageIdRole:
        return row.entry.messages.last()->id;
    }
    return {};
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    return {{KeyRole, "key"},
            {BubbleRole, "bubble"},
            {AlbumBubblesRole, "albumBubbles"},
            {IsAlbumRole, "isAlbum"},
            {IsServiceRole, "isService"},
            {UnreadDividerRole, "unreadDivider"},
            {DateSeparatorRole, "dateSeparator"},
            {DateRole, "date"},
            {FirstMessageIdRole, "firstMessageId"},
            {LastMessageIdRole, "lastMessageId"}};
}

QList<TranscriptEntry> TranscriptModel::entries() const
{
    QList<TranscriptEntry> list;
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
        list << it->entry;
    return list;
}

int TranscriptModel::rowOfMessage(qint64 messageId) const
{
    // Rows are ordered by descending first id: the entry is the first whose first id is not above it.
    int lo = 0;
    int hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (m_rows[size_t(mid)].entry.first()->id > messageId)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < count() && m_rows[size_t(lo)].entry.contains(messageId) ? lo : -1;
}

int TranscriptModel::unreadDividerRow() const
{
    for (int r = 0; r < count(); ++r) {
        if (m_rows[size_t(r)].entry.unreadDivider)
            return r;
    }
    return -1;
}

qint64 TranscriptModel::firstMessageIdAt(int row) const
{
    return row >= 0 && row < count() ? m_rows[size_t(row)].entry.first()->id : 0;
}

qint64 TranscriptModel::lastMessageIdAt(int row) const
{
    return row >= 0 && row < count() ? m_rows[size_t(row)].entry.messages.last()->id : 0;
}

BubbleAlbumLayout TranscriptModel::albumLayout(int row, double layoutWidth) const
{
    if (row < 0 || row >= count())
        return {};
    QList<MediaAlbumItem> items;
    for (const ChatMessagePtr &m : m_rows[size_t(row)].entry.messages)
        items.append({m->imageWidth, m->imageHeight});
    const MediaAlbumLayout layout = conversationAlbumLayout(items, layoutWidth);
    return {layout.width, layout.height, layout.cells};
}
