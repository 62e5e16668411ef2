/*
 * Keeps the list of pinned messages together with a place in it and the message at that place.
 * Changes to the list or the place end in showAt, which sets m_index and m_shown together so that
 * they agree.
 */
#include "pinned_strip.h"

#include <algorithm>

ChatMessagePtr PinnedStrip::find(qint64 messageId) const
{
    for (const ChatMessagePtr &m : m_messages) {
        if (m->id == messageId)
            return m;
    }
    return nullptr;
}

void PinnedStrip::showAt(int index)
{
    if (m_messages.isEmpty()) {
        m_index = 0;
        m_shown = nullptr;
        return;
    }
    // An index outside the list moves to the nearest end: index 2 with two messages left becomes
    // 1.
    m_index = std::clamp(index, 0, count() - 1);
    m_shown = m_messages.at(m_index);
}

void PinnedStrip::setMessages(QList<ChatMessagePtr> messages)
{
    // An empty list changes nothing, not even the shown message.
    if (messages.isEmpty())
        return;
    m_messages = std::move(messages);
    showAt(m_index);
}

ChatMessagePtr PinnedStrip::next()
{
    if (m_index >= count() - 1)
        return nullptr;
    showAt(m_index + 1);
    m_dismissed = false;
    return m_shown;
}

ChatMessagePtr PinnedStrip::previous()
{
    if (m_index < 1 || m_messages.isEmpty())
        return nullptr;
    showAt(m_index - 1);
    m_dismissed = false;
    return m_shown;
}

void PinnedStrip::pinned(const ChatMessagePtr &message)
{
    // Removed first, so that a message pinned again is not listed twice.
    m_messages.removeIf([&](const ChatMessagePtr &m) { return m->id == message->id; });
    m_messages.prepend(message);
    showAt(0);
    m_dismissed = false;
}

void PinnedStrip::unpinned(qint64 messageId)
{
    qsizetype removedAt = -1;
    for (qsizetype i = 0; i < m_messages.size(); ++i) {
        if (m_messages.at(i)->id == messageId) {
            removedAt = i;
            break;
        }
    }
    m_messages.removeIf([&](const ChatMessagePtr &m) { return m->id == messageId; });
    int index = m_index;
    // With ids 30, 20, 10 and 20 shown at index 1, removing 30 gives index 0, still 20; removing
    // 20 itself also gives 0 and shows 30.
    if (removedAt >= 0 && removedAt <= index)
        --index;
    showAt(index);
    m_dismissed = false;
}

bool PinnedStrip::forget(const QSet<qint64> &gone)
{
    const qsizetype before = m_messages.size();
    m_messages.removeIf([&](const ChatMessagePtr &m) { return gone.contains(m->id); });
    if (m_messages.size() == before)
        return false;
    if (m_messages.isEmpty())
        m_dismissed = false;
    showAt(m_index);
    return true;
}
