/*
 * Holds messages sorted by id and reports each change to the views as narrowly as it can.
 * setMessages() compares a whole new list with the rows, while the upserts, remove() and patch()
 * find their place by binary search. Replaced and patched records are compared role by role
 * through value(), which decides between dataChanged and recordChanged. All of this needs
 * ascending ids without duplicates, both in m_rows and in the lists passed in.
 */
#include "message_list_model.h"

#include <algorithm>
#include <limits>

namespace {
constexpr int kFirstRole = MessageListModel::MessageIdRole;
// changedRoles() walks from the first role to this one, so a role added after ChecklistRole needs
// this constant moved, or its changes are not signalled.
constexpr int kLastRole = MessageListModel::ChecklistRole;

// A missing text becomes an empty string and not an invalid QVariant, so QML gets a string either
// way.
QVariant optionalText(const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(QString()); }

int roleValue(MemberRole role)
{
    switch (role) {
    case MemberRole::owner:
        return 2;
    case MemberRole::admin:
        return 1;
    case MemberRole::member:
        break;
    }
    return 0;
}
} // namespace

MessageListModel::MessageListModel(QObject *parent) : QAbstractListModel(parent) {}

int MessageListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    return value(*m_rows.at(index.row()), role);
}

// Depends only on the record and the role, so changedRoles() can also use it on a copy that is not
// in the rows.
QVariant MessageListModel::value(const ChatMessage &m, int role)
{
    switch (role) {
    case MessageIdRole:
        return m.id;
    case TextRole:
        return m.text;
    case DateRole:
        return m.date;
    case IsOutgoingRole:
        return m.isOutgoing;
    case IsServiceRole:
        return m.isService;
    case ContentTypeRole:
        return optionalText(m.contentType);
    case SenderIdRole:
        return m.senderId.value_or(0);
    case SenderNameRole:
        return optionalText(m.senderName);
    case SenderTitleRole:
        return optionalText(m.senderTitle);
    case SenderRoleRole:
        // 0 member (or unknown), 1 admin, 2 owner.
        return m.senderRole ? roleValue(*m.senderRole) : 0;
    case SenderPhotoFileIdRole:
        return m.senderPhoto ? m.senderPhoto->id : 0;
    case ReplyToMessageIdRole:
        return m.replyToMessageId.value_or(0);
    case ReplyToTextRole:
        return optionalText(m.replyToText);
    case ReplyToSenderNameRole:
        return optionalText(m.replyToSenderName);
    case ForwardSenderNameRole:
        return optionalText(m.forwardSenderName);
    case IsEditedRole:
        return m.isEdited;
    case IsSendingRole:
        return m.isSending;
    case IsFailedRole:
        return m.isFailed;
    case UploadProgressRole:
        // -1 when no upload runs.
        return m.uploadProgress.value_or(-1.0);
    case ViewCountRole:
        return m.viewCount;
    case CommentCountRole:
        return m.commentCount;
    // Only the sum is exposed. If counts of 2 and 1 become 1 and 2, the role stays 3 and the
    // change is reported by recordChanged.
    case ReactionCountRole: {
        qint64 total = 0;
        for (const MessageReaction &r : m.reactions)
            total += r.totalCount;
        return total;
    }
    case MediaAlbumIdRole:
        return m.mediaAlbumId;
    case ChecklistRole: {
        if (!m.checklist)
            return QString();
        // Encoding the marks as text lets the comparison of role values notice a tick: "101"
        // becomes "111" when the second task is done.
        QString marks;
        for (const auto &task : m.checklist->tasks)
            marks += task.isCompleted ? u'1' : u'0';
        return marks;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {{MessageIdRole, "messageId"},
            {TextRole, "text"},
            {DateRole, "date"},
            {IsOutgoingRole, "isOutgoing"},
            {IsServiceRole, "isService"},
            {ContentTypeRole, "contentType"},
            {SenderIdRole, "senderId"},
            {SenderNameRole, "senderName"},
            {SenderTitleRole, "senderTitle"},
            {SenderRoleRole, "senderRole"},
            {SenderPhotoFileIdRole, "senderPhotoFileId"},
            {ReplyToMessageIdRole, "replyToMessageId"},
            {ReplyToTextRole, "replyToText"},
            {ReplyToSenderNameRole, "replyToSenderName"},
            {ForwardSenderNameRole, "forwardSenderName"},
            {IsEditedRole, "isEdited"},
            {IsSendingRole, "isSending"},
            {IsFailedRole, "isFailed"},
            {UploadProgressRole, "uploadProgress"},
            {ViewCountRole, "viewCount"},
            {CommentCountRole, "commentCount"},
            {ReactionCountRole, "reactionCount"},
            {MediaAlbumIdRole, "mediaAlbumId"},
            {ChecklistRole, "checklist"}};
}

// A row out of range gives null. byId() relies on this, since rowOf() returns -1 for an id that is
// not shown.
ChatMessagePtr MessageListModel::at(int row) const { return row >= 0 && row < count() ? m_rows.at(row) : nullptr; }

int MessageListModel::lowerBound(qint64 messageId) const
{
    // With ids 10, 20, 30 the result is 1 for 20, 2 for 25 and 3 for 40. The last equals count(),
    // so callers check the range before reading the row.
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), messageId,
                                     [](const ChatMessagePtr &m, qint64 id) { return m->id < id; });
    return int(it - m_rows.cbegin());
}

int MessageListModel::rowOf(qint64 messageId) const
{
    const int row = lowerBound(messageId);
    return row < count() && m_rows.at(row)->id == messageId ? row : -1;
}

ChatMessagePtr MessageListModel::byId(qint64 messageId) const { return at(rowOf(messageId)); }

qint64 MessageListModel::messageIdAt(int row) const
{
    const ChatMessagePtr m = at(row);
    return m ? m->id : 0;
}

QList<int> MessageListModel::changedRoles(const ChatMessage &before, const ChatMessage &after) const
{
    QList<int> roles;
    for (int role = kFirstRole; role <= kLastRole; ++role) {
        if (value(before, role) != value(after, role))
            roles.append(role);
    }
    return roles;
}

void MessageListModel::replaceAt(int row, const ChatMessagePtr &message)
{
    const ChatMessagePtr old = m_rows.at(row);
    m_rows[row] = message;
    // The same record has no earlier state to compare with, so no signal is sent; changes made in
    // place are signalled by patch().
    if (old == message)
        return;
    const QList<int> roles = changedRoles(*old, *message);
    if (roles.isEmpty()) {
        emit recordChanged(row);
        return;
    }
    const QModelIndex at = index(row);
    ++m_counts.dataChanged;
    emit dataChanged(at, at, roles);
}

// With rows 10, 20, 30, 40 and a target of 10, 25, 26, 40, rows 1 to 2 go in one removal, 25 and
// 26 arrive in one insert at row 1, and 10 and 40 are passed to replaceAt().
void MessageListModel::setMessages(const QList<ChatMessagePtr> &target)
{
    const int before = count();
    // Removals, from the end, one contiguous run at a time (both lists are ordered by id).
    {
        QList<bool> keep(m_rows.size(), false);
        // j only moves forward, so one pass over the two ordered lists finds the ids they share.
        qsizetype j = 0;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const qint64 id = m_rows.at(i)->id;
            while (j < target.size() && target.at(j)->id < id)
                ++j;
            keep[i] = j < target.size() && target.at(j)->id == id;
        }
        // Going from the end keeps the lower indexes in step with keep, since a removal shifts
        // only the rows after it.
        for (int i = int(m_rows.size()) - 1; i >= 0;) {
            if (keep.at(i)) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !keep.at(first - 1))
                --first;
            beginRemoveRows({}, first, i);
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            ++m_counts.removals;
            i = first - 1;
        }
    }
    // What is left is in the target, in order: insert the runs around it, replace the rest.
    int row = 0;
    for (qsizetype j = 0; j < target.size();) {
        if (row < count() && m_rows.at(row)->id == target.at(j)->id) {
            replaceAt(row, target.at(j));
            ++row;
            ++j;
            continue;
        }
        qsizetype last = j;
        // The run to insert stops before the next kept row. When no row is left, the maximum value
        // lets it take the rest of the target.
        const qint64 nextKept = row < count() ? m_rows.at(row)->id : std::numeric_limits<qint64>::max();
        while (last + 1 < target.size() && target.at(last + 1)->id < nextKept)
            ++last;
        const int n = int(last - j + 1);
        beginInsertRows({}, row, row + n - 1);
        // The null entries are placeholders filled before endInsertRows(), so views told of the
        // new rows find records in them.
        m_rows.insert(row, n, nullptr);
        for (int k = 0; k < n; ++k)
            m_rows[row + k] = target.at(j + k);
        endInsertRows();
        ++m_counts.inserts;
        row += n;
        j = last + 1;
    }
    // Compares the net size, so a list that swaps some messages for equally many others changes
    // rows without countChanged.
    if (count() != before)
        emit countChanged();
}

void MessageListModel::upsert(const ChatMessagePtr &message)
{
    const int row = lowerBound(message->id);
    if (row < count() && m_rows.at(row)->id == message->id) {
        replaceAt(row, message);
        return;
    }
    beginInsertRows({}, row, row);
    m_rows.insert(row, message);
    endInsertRows();
    ++m_counts.inserts;
    emit countChanged();
}

void MessageListModel::upsertSorted(const QList<ChatMessagePtr> &batch)
{
    bool grew = false;
    for (qsizetype j = 0; j < batch.size();) {
        // Searched anew for each run, because earlier inserts have shifted the rows.
        const int row = lowerBound(batch.at(j)->id);
        if (row < count() && m_rows.at(row)->id == batch.at(j)->id) {
            replaceAt(row, batch.at(j));
            ++j;
            continue;
        }
        // With rows 10 and 50 and a batch of 20, 30, 60, the limit for the first run is 50: 20 and
        // 30 go in together at row 1, then 60 follows at row 4.
        const qint64 nextShown = row < count() ? m_rows.at(row)->id : std::numeric_limits<qint64>::max();
        qsizetype last = j;
        while (last + 1 < batch.size() && batch.at(last + 1)->id < nextShown)
            ++last;
        const int n = int(last - j + 1);
        beginInsertRows({}, row, row + n - 1);
        m_rows.insert(row, n, nullptr);
        for (int k = 0; k < n; ++k)
            m_rows[row + k] = batch.at(j + k);
        endInsertRows();
        ++m_counts.inserts;
        grew = true;
        j = last + 1;
    }
    // Sent once after the whole batch, and not at all when it only replaced records.
    if (grew)
        emit countChanged();
}

void MessageListModel::remove(qint64 messageId)
{
    const int row = rowOf(messageId);
    // An id that is not shown changes nothing and sends no signal.
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    ++m_counts.removals;
    emit countChanged();
}

void MessageListModel::patch(const ChatMessagePtr &message, const std::function<void(ChatMessage &)> &change)
{
    const int row = rowOf(message->id);
    // The pointer is compared as well as the id: if another record has taken the row, the passed
    // one is changed silently and the shown one stays untouched.
    if (row < 0 || m_rows.at(row) != message) {
        change(*message);
        return;
    }
    // Copied first because the change happens in the shown record itself. replaceAt() cannot serve
    // here, as it would see the same pointer and send nothing.
    const ChatMessage before = *message;
    change(*message);
    const QList<int> roles = changedRoles(before, *message);
    if (roles.isEmpty()) {
        emit recordChanged(row);
        return;
    }
    const QModelIndex at = index(row);
    ++m_counts.dataChanged;
    emit dataChanged(at, at, roles);
}
