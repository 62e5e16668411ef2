#pragma once

#include "tdlib/chat_message.h"

#include <QList>
#include <QSet>

// The pinned messages a chat's bar steps through, newest first: the one shown, its place,
// and whether the reader dismissed the bar.
class PinnedStrip {
public:
    ChatMessagePtr shown() const { return m_shown; }
    const QList<ChatMessagePtr> &messages() const { return m_messages; }
    int index() const { return m_index; }
    int count() const { return int(m_messages.size()); }
    bool dismissed() const { return m_dismissed; }
    bool hasNext() const { return m_index < count() - 1; }
    ChatMessagePtr find(qint64 messageId) const;

    // The chat's pinned messages as loaded; the place is kept where it still exists.
    void setMessages(QList<ChatMessagePtr> messages);
    // Steps to the next older or newer one; null at the end.
    ChatMessagePtr next();
    ChatMessagePtr previous();
    void dismiss() { m_dismissed = true; }
    // A message just pinned shows first.
    void pinned(const ChatMessagePtr &message);
    // A message unpinned or deleted leaves; the shown place moves with what stays.
    void unpinned(qint64 messageId);
    // False when none of them was pinned.
    bool forget(const QSet<qint64> &gone);

private:
    void showAt(int index);

    ChatMessagePtr m_shown;
    QList<ChatMessagePtr> m_messages;
    int m_index = 0;
    bool m_dismissed = false;
};
