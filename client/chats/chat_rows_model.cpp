/*
 * Keeps several views of one chat list in step: the ordered ids, the records in the same order, a
 * hash of records with the values last shown, and an id-to-row index built on demand. setRows()
 * takes a whole list and lets applyListDiff() turn it into row signals, while the single-row
 * methods serve a caller that already knows the row. Both setRows() and the refresh methods
 * compare a fresh snapshot of the shown values with the stored one and signal the roles that
 * differ. Structural changes happen between Qt's begin and end calls, so listeners of the end
 * signals find the new state.
 */
#include "chat_rows_model.h"

#include "list_diff.h"

ChatRowsModel::ChatRowsModel(QObject *parent) : QAbstractListModel(parent) {}

int ChatRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_ids.size()); }

QHash<int, QByteArray> ChatRowsModel::roleNames() const
{
    return {{ChatIdRole, "chatId"},
            {TitleRole, "title"},
            {LastMessageTextRole, "lastMessageText"},
            {LastMessageIdRole, "lastMessageId"},
            {LastMessageDateRole, "lastMessageDate"},
            {LastSenderNameRole, "lastSenderName"},
            {UnreadCountRole, "unreadCount"},
            {OrderRole, "order"},
            {ArchiveOrderRole, "archiveOrder"},
            {IsPinnedRole, "isPinned"},
            {IsMutedRole, "isMuted"},
            {IsMarkedAsUnreadRole, "isMarkedAsUnread"},
            {KindRole, "kind"},
            {PhotoFileIdRole, "photoFileId"},
            {DraftTextRole, "draftText"},
            {UserIdRole, "userId"},
            {IsPremiumRole, "isPremium"},
            {IsBotRole, "isBot"},
            {HasMainWebAppRole, "hasMainWebApp"},
            {AccentColorIdRole, "accentColorId"},
            {EmojiStatusIdRole, "emojiStatusId"},
            {ViewAsTopicsRole, "viewAsTopics"},
            {IsProxySponsoredRole, "isProxySponsored"},
            {IsSavedMessagesRole, "isSavedMessages"}};
}

QVariant ChatRowsModel::data(const QModelIndex &index, int role) const
{
    // checkIndex() also refuses a row past the end, so the m_ids.at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Looked up in place: a copy of the row would copy its shown texts on every role read.
    const auto found = m_rows.constFind(m_ids.at(index.row()));
    if (found == m_rows.cend() || !found->chat)
        return {};
    const ChatSummary &c = *found->chat;
    switch (role) {
    case ChatIdRole:
        return c.id;
    case Qt::DisplayRole:
    case TitleRole:
        return c.title;
    case LastMessageTextRole:
        return c.lastMessageText;
    case LastMessageIdRole:
        return c.lastMessageId;
    case LastMessageDateRole:
        return c.lastMessageDate;
    case LastSenderNameRole:
        // Without a sender the variant is invalid, which QML reads as undefined and not as an
        // empty name.
        return c.lastSenderName ? QVariant(*c.lastSenderName) : QVariant();
    case UnreadCountRole:
        return c.unreadCount;
    case OrderRole:
        return c.order;
    case ArchiveOrderRole:
        return c.archiveOrder;
    case IsPinnedRole:
        return c.isPinned;
    case IsMutedRole:
        return c.isMuted;
    case IsMarkedAsUnreadRole:
        return c.isMarkedAsUnread;
    case KindRole:
        // The cast goes by number, so ChatKind and Kind have to list their values in the same
        // order.
        return QVariant::fromValue(static_cast<Kind>(c.kind));
    case PhotoFileIdRole:
        return c.photo ? c.photo->id : qint64(0);
    case DraftTextRole:
        return c.draftText;
    case UserIdRole:
        return c.userId ? QVariant(*c.userId) : QVariant();
    case IsPremiumRole:
        return c.isPremium;
    case IsBotRole:
        return c.isBot;
    case HasMainWebAppRole:
        return c.hasMainWebApp;
    case AccentColorIdRole:
        return c.accentColorId;
    case EmojiStatusIdRole:
        // As text: a number in QML cannot hold every 64-bit id.
        return c.emojiStatusId ? QString::number(c.emojiStatusId) : QString();
    case ViewAsTopicsRole:
        return c.viewAsTopics;
    case IsProxySponsoredRole:
        return c.isProxySponsored;
    case IsSavedMessagesRole:
        return c.isSavedMessages;
    default:
        return {};
    }
}

ChatSummaryPtr ChatRowsModel::at(int row) const { return row >= 0 && row < m_chats.size() ? m_chats.at(row) : nullptr; }

int ChatRowsModel::rowOf(qint64 chatId) const
{
    // m_rowById may be out of date after a change, so it must not be read before this call.
    ensureIndex();
    return m_rowById.value(chatId, -1);
}

// Gives 0 for a row outside the list, so callers can pass -1 without a check of their own.
qint64 ChatRowsModel::chatIdAt(int row) const { return row >= 0 && row < m_ids.size() ? m_ids.at(row) : 0; }

// Copies the values instead of relying on the record, because a record can be altered in place
// through its pointer and would then compare equal to itself. Of the photo only the id is taken,
// so a new photo object with the same id is no change.
ChatRowsModel::Shown ChatRowsModel::shownOf(const ChatSummary &c)
{
    Shown s;
    s.title = c.title;
    s.lastMessageText = c.lastMessageText;
    s.lastSenderName = c.lastSenderName;
    s.draftText = c.draftText;
    s.lastMessageId = c.lastMessageId;
    s.lastMessageDate = c.lastMessageDate;
    s.unreadCount = c.unreadCount;
    s.order = c.order;
    s.archiveOrder = c.archiveOrder;
    s.photoFileId = c.photo ? c.photo->id : 0;
    s.accentColorId = c.accentColorId;
    s.emojiStatusId = c.emojiStatusId;
    s.kind = c.kind;
    s.isPinned = c.isPinned;
    s.isMuted = c.isMuted;
    s.isMarkedAsUnread = c.isMarkedAsUnread;
    s.isPremium = c.isPremium;
    s.isBot = c.isBot;
    s.hasMainWebApp = c.hasMainWebApp;
    s.viewAsTopics = c.viewAsTopics;
    s.isProxySponsored = c.isProxySponsored;
    s.isSavedMessages = c.isSavedMessages;
    return s;
}

// Callers must stop on an empty result: Qt reads an empty role list in dataChanged as a change of
// every role. A value that is added to Shown needs its line both here and in shownOf().
QList<int> ChatRowsModel::changedRoles(const Shown &a, const Shown &b)
{
    QList<int> roles;
    auto check = [&roles](bool differs, int role) {
        if (differs)
            roles.append(role);
    };
    check(a.title != b.title, TitleRole);
    // data() serves the title for DisplayRole too, so a new title has to report both roles.
    if (a.title != b.title)
        roles.append(Qt::DisplayRole);
    check(a.lastMessageText != b.lastMessageText, LastMessageTextRole);
    check(a.lastSenderName != b.lastSenderName, LastSenderNameRole);
    check(a.draftText != b.draftText, DraftTextRole);
    check(a.lastMessageId != b.lastMessageId, LastMessageIdRole);
    check(a.lastMessageDate != b.lastMessageDate, LastMessageDateRole);
    check(a.unreadCount != b.unreadCount, UnreadCountRole);
    check(a.order != b.order, OrderRole);
    check(a.archiveOrder != b.archiveOrder, ArchiveOrderRole);
    check(a.photoFileId != b.photoFileId, PhotoFileIdRole);
    check(a.accentColorId != b.accentColorId, AccentColorIdRole);
    check(a.emojiStatusId != b.emojiStatusId, EmojiStatusIdRole);
    check(a.kind != b.kind, KindRole);
    check(a.isPinned != b.isPinned, IsPinnedRole);
    check(a.isMuted != b.isMuted, IsMutedRole);
    check(a.isMarkedAsUnread != b.isMarkedAsUnread, IsMarkedAsUnreadRole);
    check(a.isPremium != b.isPremium, IsPremiumRole);
    check(a.isBot != b.isBot, IsBotRole);
    check(a.hasMainWebApp != b.hasMainWebApp, HasMainWebAppRole);
    check(a.viewAsTopics != b.viewAsTopics, ViewAsTopicsRole);
    check(a.isProxySponsored != b.isProxySponsored, IsProxySponsoredRole);
    check(a.isSavedMessages != b.isSavedMessages, IsSavedMessagesRole);
    return roles;
}

// Works in three passes: clean the input, let applyListDiff() change the structure, then swap and
// compare the records of the rows that stayed.
void ChatRowsModel::setRows(const QList<ChatSummaryPtr> &rows)
{
    const int before = count();
    QList<qint64> target;
    target.reserve(rows.size());
    QHash<qint64, ChatSummaryPtr> incoming;
    incoming.reserve(rows.size());
    for (const ChatSummaryPtr &chat : rows) {
        // Null records are skipped and the first record of an id wins: ids 5, 7, 5 give the target
        // 5, 7. Ids must be unique because m_rows holds one record for each.
        if (!chat || incoming.contains(chat->id))
            continue;
        target.append(chat->id);
        incoming.insert(chat->id, chat);
    }

    // m_chats follows each step with m_ids, so that a listener reading rows() or at() in a
    // row signal sees the list as the signal describes it.
    struct Ops {
        ChatRowsModel *m;
        const QHash<qint64, ChatSummaryPtr> &incoming;
        int first = 0;
        int n = 0;
        int to = 0;
        QList<qint64> removing;
        void beginRemove(int f, int last)
        {
            m->beginRemoveRows({}, f, last);
            first = f;
            n = last - f + 1;
            // The ids are noted now, since they have left m_ids by the time endRemove() has to
            // drop their records.
            removing = m->m_ids.mid(f, n);
            m->m_counts.removals += n;
        }
        void endRemove()
        {
            for (qint64 id : std::as_const(removing))
                m->m_rows.remove(id);
            m->m_chats.remove(first, n);
            // Marked before endRemoveRows(), because a listener of that signal may call rowOf()
            // and must not get an old row.
            m->rebuildIndex();
            m->endRemoveRows();
        }
        void beginMove(int from, int before)
        {
            m->beginMoveRows({}, from, from, {}, before);
            first = from;
            // The row before which the moved one lands is counted before the move, and taking the
            // row out shifts the later ones up. From 1 before 4 it ends at 3; from 4 before 1 it
            // ends at 1.
            to = from < before ? before - 1 : before;
            ++m->m_counts.moves;
        }
        void endMove()
        {
            m->m_chats.move(first, to);
            m->rebuildIndex();
            m->endMoveRows();
        }
        void beginInsert(int f, int last)
        {
            m->beginInsertRows({}, f, last);
            first = f;
            n = last - f + 1;
            m->m_counts.inserts += n;
        }
        void endInsert()
        {
            // The keys are in place now; their records follow.
            m->m_chats.insert(first, n, nullptr);
            for (int r = first; r < first + n; ++r) {
                const qint64 id = m->m_ids.at(r);
                const ChatSummaryPtr chat = incoming.value(id);
                // The current values are stored as already shown, so a fresh row does not get a
                // dataChanged as well in the last pass.
                m->m_rows.insert(id, Row{chat, shownOf(*chat)});
                m->m_chats[r] = chat;
            }
            m->rebuildIndex();
            m->endInsertRows();
        }
    };
    applyListDiff(m_ids, target, Ops{this, incoming, 0, 0, 0, {}});
    rebuildIndex();

    // A record replaced under the same id shows as a change of that row.
    for (int r = 0; r < m_ids.size(); ++r) {
        Row &row = m_rows[m_ids.at(r)];
        const ChatSummaryPtr &chat = incoming.value(m_ids.at(r));
        // Only the record is replaced. The stored snapshot stays as it was, so that
        // signalChangedRows() can still find what differs from the values last published.
        if (chat && chat != row.chat) {
            row.chat = chat;
            m_chats[r] = chat;
        }
    }
    Q_ASSERT(m_chats.size() == m_ids.size());
    signalChangedRows();
    // A list that loses 2 rows and gains 2 others sends row signals but no countChanged.
    if (count() != before)
        emit countChanged();
}

void ChatRowsModel::refreshRows() { signalChangedRows(); }

void ChatRowsModel::insertRow(int row, const ChatSummaryPtr &chat)
{
    // Release builds drop the assertion, so the caller has to keep these rules. A repeated id
    // would leave two rows sharing one entry of m_rows.
    Q_ASSERT(chat && row >= 0 && row <= m_ids.size() && !m_rows.contains(chat->id));
    beginInsertRows({}, row, row);
    m_ids.insert(row, chat->id);
    m_chats.insert(row, chat);
    m_rows.insert(chat->id, Row{chat, shownOf(*chat)});
    rebuildIndex();
    ++m_counts.inserts;
    endInsertRows();
    emit countChanged();
}

void ChatRowsModel::removeRow(int row)
{
    Q_ASSERT(row >= 0 && row < m_ids.size());
    beginRemoveRows({}, row, row);
    m_rows.remove(m_ids.takeAt(row));
    m_chats.removeAt(row);
    rebuildIndex();
    ++m_counts.removals;
    endRemoveRows();
    emit countChanged();
}

// From 1 to 3 hands 4 to beginMoveRows(), and from 3 to 1 hands it 1; QList::move() takes the
// final row in both cases.
void ChatRowsModel::moveRow(int from, int to)
{
    Q_ASSERT(from >= 0 && from < m_ids.size() && to >= 0 && to < m_ids.size());
    // Qt rejects a move of a row onto itself, so beginMoveRows() must not be reached with equal
    // rows.
    if (from == to)
        return;
    // beginMoveRows takes the row before which the moved row lands, counted before the move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_ids.move(from, to);
    m_chats.move(from, to);
    rebuildIndex();
    ++m_counts.moves;
    endMoveRows();
}

// With a null chat the row keeps its record and is only compared again, which suits a record
// altered in place.
void ChatRowsModel::refreshRow(int row, const ChatSummaryPtr &chat)
{
    Q_ASSERT(row >= 0 && row < m_ids.size());
    const auto found = m_rows.find(m_ids.at(row));
    if (found == m_rows.end())
        return;
    if (chat) {
        found->chat = chat;
        m_chats[row] = chat;
    }
    Shown now = shownOf(*found->chat);
    const QList<int> roles = changedRoles(found->shown, now);
    if (roles.isEmpty())
        return;
    // Stored before the signal, so that a listener asking for another refresh does not get the
    // same change twice.
    found->shown = std::move(now);
    const QModelIndex at = index(row);
    ++m_counts.dataChanged;
    emit dataChanged(at, at, roles);
}

void ChatRowsModel::signalChangedRows()
{
    for (int r = 0; r < m_ids.size(); ++r) {
        Row &row = m_rows[m_ids.at(r)];
        // The record must not be null here; setRows() skips null records and insertRow() asserts
        // against them.
        Shown now = shownOf(*row.chat);
        const QList<int> roles = changedRoles(row.shown, now);
        if (roles.isEmpty())
            continue;
        row.shown = std::move(now);
        const QModelIndex at = index(r);
        ++m_counts.dataChanged;
        emit dataChanged(at, at, roles);
    }
}

// Only marks the index as old, so a diff of many steps costs one rebuild at the next rowOf() and
// not one for each step.
void ChatRowsModel::rebuildIndex() { m_indexDirty = true; }

// Fills mutable members behind a const call, so even rowOf() writes to the model and must not run
// in two threads at once.
void ChatRowsModel::ensureIndex() const
{
    if (!m_indexDirty)
        return;
    m_indexDirty = false;
    m_rowById.clear();
    m_rowById.reserve(m_ids.size());
    for (int r = 0; r < m_ids.size(); ++r)
        m_rowById.insert(m_ids.at(r), r);
}
