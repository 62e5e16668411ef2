#include "chat_list_controller.h"

ChatListController::ChatListController(QObject *parent) : QObject(parent) {}

void ChatListController::toggleFirstUnreadOrTop(bool toFirstUnread)
{
    m_scrollToFirstUnread = toFirstUnread;
    ++m_scrollRequests;
    emit changed();
}

void ChatListController::markAllRead()
{
    ++m_markAllReadRequests;
    emit changed();
}

void ChatListController::openSearch()
{
    ++m_openSearchRequests;
    emit changed();
}

void ChatListController::navigateRelative(int delta)
{
    if (delta == 0)
        return;
    m_navigateDelta = delta;
    ++m_navigateRequests;
    emit changed();
}

void ChatListController::activateSelection()
{
    ++m_activateRequests;
    emit changed();
}
