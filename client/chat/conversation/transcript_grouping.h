#pragma once

#include "tdlib/chat_message.h"

#include <QList>
#include <QString>

// The read state the grouping depends on.
struct TranscriptReadState {
    int unreadCount = 0;
    qint64 lastReadInboxId = 0;
};

// One transcript row: one message, or consecutive parts of one album.
struct TranscriptEntry {
    QList<ChatMessagePtr> messages;
    // Position of the first message in the list the entries were built from.
    int index = 0;
    // The unread divider stands above the entry.
    bool unreadDivider = false;
    // A date separator stands above the entry.
    bool dateSeparator = false;
    // The last message repeats the one before it ("+1").
    bool repeatTail = false;
    // The previous message is of the same sender and direction and follows closely: the
    // avatar and name line are not repeated.
    bool groupedWithPrevious = false;

    const ChatMessagePtr &first() const { return messages.first(); }
    bool isAlbum() const { return messages.size() > 1; }
    bool isService() const { return messages.first()->isService; }
    bool contains(qint64 messageId) const;
    // "message-<id>" or "album-<id>-<id>...": made on demand, for the view.
    QString key() const;
    // Holds the messages of the same ids, in the same order.
    bool sameKey(const TranscriptEntry &other) const;
};

namespace TranscriptGrouping {

// Messages further apart than this start a new album and get a date separator.
inline constexpr qint64 kGapSeconds = 300;

bool canGroupImage(const ChatMessage &message);
// The unread divider stands before the message at i.
bool needsUnreadDivider(int i, const QList<ChatMessagePtr> &list, TranscriptReadState read);
// The message at index is the newest one and repeats the one before it.
bool isRepeatTail(int index, const QList<ChatMessagePtr> &list);
QString entryKey(const QList<ChatMessagePtr> &messages);
// The entries of a list ordered oldest first.
QList<TranscriptEntry> group(const QList<ChatMessagePtr> &list, TranscriptReadState read);
// The entries from the one that starts at `start` on, as group() makes them: an entry reads
// only the messages before it and its own, so those before `start` need not be grouped again.
QList<TranscriptEntry> groupFrom(const QList<ChatMessagePtr> &list, int start, TranscriptReadState read);
// Whether the unread divider can stand elsewhere after the read state moved from `was` to `now`.
bool dividerMoved(TranscriptReadState was, TranscriptReadState now);
// Index of the first message newer than the last read one: where the unread divider can
// stand; list.size() when there is none.
int firstUnreadIndex(const QList<ChatMessagePtr> &list, qint64 lastReadInboxId);

} // namespace TranscriptGrouping
