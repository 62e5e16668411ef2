/*
 * Turns a chat's messages, oldest first, into transcript rows. One forward walk gathers album
 * parts into an entry, then sets its marks by comparing its first message with the one before it.
 * The read state matters only for the unread divider, which also splits albums. dividerMoved and
 * firstUnreadIndex let TranscriptModel regroup from a later start instead of from the beginning.
 */
#include "transcript_grouping.h"

#include "chat/bubbles/bubble_metrics.h"

#include <algorithm>

bool TranscriptEntry::contains(qint64 messageId) const
{
    for (const ChatMessagePtr &m : messages) {
        if (m->id == messageId)
            return true;
    }
    return false;
}

QString TranscriptEntry::key() const { return TranscriptGrouping::entryKey(messages); }

bool TranscriptEntry::sameKey(const TranscriptEntry &other) const
{
    // Compares ids directly, which spares building two key strings.
    if (messages.size() != other.messages.size())
        return false;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i)->id != other.messages.at(i)->id)
            return false;
    }
    return true;
}

namespace TranscriptGrouping {

bool canGroupImage(const ChatMessage &m) { return !m.isService && m.mediaAlbumId != 0 && m.isAlbumMedia(); }

bool needsUnreadDivider(int i, const QList<ChatMessagePtr> &list, TranscriptReadState read)
{
    if (read.unreadCount <= 0 || i < 0 || i >= list.size())
        return false;
    const ChatMessage &m = *list.at(i);
    if (m.isOutgoing || m.isService || m.id <= read.lastReadInboxId)
        return false;
    // Only the first message past the boundary qualifies. With 10 as the last read id and incoming
    // messages 9, 10, 12 and 13, the divider stands at 12; 13 follows a message that is itself
    // unread.
    return i == 0 || list.at(i - 1)->id <= read.lastReadInboxId;
}

bool isRepeatTail(int index, const QList<ChatMessagePtr> &list)
{
    if (index <= 0 || index != list.size() - 1)
        return false;
    const ChatMessage &last = *list.at(index);
    const ChatMessage &previous = *list.at(index - 1);
    if (last.isService || previous.isService)
        return false;
    const QString type = last.contentType.value_or(QString());
    if (type != previous.contentType.value_or(QString()))
        return false;
    if (type == u"messageText") {
        const QString text = BubbleMetrics::trimmed(last.text);
        // Blank texts never count as a repeat.
        return !text.isEmpty() && text == BubbleMetrics::trimmed(previous.text);
    }
    if (type == u"messagePhoto")
        return last.image && previous.image && last.image->id == previous.image->id;
    return false;
}

QString entryKey(const QList<ChatMessagePtr> &messages)
{
    if (messages.size() == 1)
        return QStringLiteral("message-") + QString::number(messages.first()->id);
    QString key = QStringLiteral("album");
    for (const ChatMessagePtr &m : messages)
        key += u'-' + QString::number(m->id);
    return key;
}

namespace {

bool sameRun(const ChatMessage &a, const ChatMessage &b)
{
    return !a.isService && !b.isService && a.isOutgoing == b.isOutgoing && a.senderId == b.senderId;
}

} // namespace

QList<TranscriptEntry> group(const QList<ChatMessagePtr> &list, TranscriptReadState read)
{
    return groupFrom(list, 0, read);
}

bool dividerMoved(TranscriptReadState was, TranscriptReadState now)
{
    // Nothing unread before and after: no divider, wherever the read part ends.
    if ((was.unreadCount > 0) != (now.unreadCount > 0))
        return true;
    // A new count alone moves nothing: from 3 to 2 unread with the same last read id gives false.
    return now.unreadCount > 0 && was.lastReadInboxId != now.lastReadInboxId;
}

int firstUnreadIndex(const QList<ChatMessagePtr> &list, qint64 lastReadInboxId)
{
    // A binary search, so ids must ascend. For ids 5, 8 and 11, last read 8 gives index 2 and last
    // read 11 gives 3, the list size.
    const auto it = std::upper_bound(list.cbegin(), list.cend(), lastReadInboxId,
                                     [](qint64 id, const ChatMessagePtr &m) { return id < m->id; });
    return int(it - list.cbegin());
}

QList<TranscriptEntry> groupFrom(const QList<ChatMessagePtr> &list, int start, TranscriptReadState read)
{
    QList<TranscriptEntry> entries;
    // The start has to be the first message of an entry; from the middle of an album, the walk
    // would make its remaining parts an entry of their own.
    int j = std::max(0, start);
    while (j < list.size()) {
        const ChatMessagePtr &m = list.at(j);
        TranscriptEntry entry;
        entry.index = j;
        entry.messages = {m};
        int next = j + 1;
        if (canGroupImage(*m)) {
            for (int i = j + 1; i < list.size(); ++i) {
                const ChatMessage &n = *list.at(i);
                const ChatMessage &last = *entry.messages.last();
                // The gap is measured from the part just before, not from the album's start: parts
                // at 0, 200 and 400 seconds stay together. The divider test keeps the divider from
                // falling inside an album.
                if (n.date - list.at(i - 1)->date > kGapSeconds || needsUnreadDivider(i, list, read)
                    || !canGroupImage(n) || n.isOutgoing != last.isOutgoing || n.senderId != last.senderId
                    || n.mediaAlbumId != last.mediaAlbumId)
                    break;
                entry.messages.append(list.at(i));
                next = i + 1;
            }
        }
        entry.unreadDivider = needsUnreadDivider(j, list, read);
        // Exactly 300 seconds gives no separator; 301 does.
        entry.dateSeparator = j == 0 || m->date - list.at(j - 1)->date > kGapSeconds;
        // next - 1 == j holds only for an entry of one message, so an album is never marked as a
        // repeat.
        entry.repeatTail = isRepeatTail(next - 1, list) && next - 1 == j;
        // Reads the two marks set above, so it has to follow them: below a divider or separator
        // the name and avatar are shown again.
        entry.groupedWithPrevious
            = j > 0 && !entry.dateSeparator && !entry.unreadDivider && sameRun(*list.at(j - 1), *m);
        entries.append(std::move(entry));
        j = next;
    }
    return entries;
}

} // namespace TranscriptGrouping
