#include "unread_badge_model.h"

#include "components/decoy_state.h"
#include "tdlib/td_client.h"

UnreadBadgeModel::UnreadBadgeModel(TdClient *client, QObject *parent) : QObject(parent), m_client(client)
{
    setDecoyState(DecoyState::installed());
}

void UnreadBadgeModel::setDecoyState(DecoyState *state)
{
    if (m_decoy == state)
        return;
    disconnect(m_decoyConnection);
    m_decoy = state;
    if (state)
        m_decoyConnection = connect(state, &DecoyState::decoyActiveChanged, this, &UnreadBadgeModel::syncFromCache);
    syncFromCache();
}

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
    const bool hidden = DecoyState::hides(m_decoy);
    if (!m_started || !m_client) {
        if (hidden != m_hidden) {
            m_hidden = hidden;
            emit changed();
        }
        return;
    }
    const int slot = m_client->activeSlot();
    const TdUnreadCounts counts = hidden ? TdUnreadCounts{} : m_client->unreadCountsForSlot(slot);
    if (slot == m_slot && hidden == m_hidden && counts.chatCount == m_chatCount
        && counts.messageCount == m_messageCount)
        return;
    m_hidden = hidden;
    m_slot = slot;
    m_chatCount = counts.chatCount;
    m_messageCount = counts.messageCount;
    emit changed();
}
