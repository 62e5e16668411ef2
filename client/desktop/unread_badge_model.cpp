#include "unread_badge_model.h"

#include "tdlib/td_client.h"

UnreadBadgeModel::UnreadBadgeModel(TdClient *client, QObject *parent) : QObject(parent), m_client(client) {}

void UnreadBadgeModel::start()
{
    if (m_started || !m_client)
        return;
    m_started = true;
    syncFromCache();
    connect(m_client, &TdClient::unreadCountsChanged, this, &UnreadBadgeModel::syncFromCache);
    connect(m_client, &TdClient::activeSlotChanged, this, &UnreadBadgeModel::syncFromCache);
}

void UnreadBadgeModel::syncFromCache()
{
    if (!m_client)
        return;
    const int slot = m_client->activeSlot();
    const TdUnreadCounts counts = m_client->unreadCountsForSlot(slot);
    if (slot == m_slot && counts.chatCount == m_chatCount && counts.messageCount == m_messageCount)
        return;
    m_slot = slot;
    m_chatCount = counts.chatCount;
    m_messageCount = counts.messageCount;
    emit changed();
}
