/*
 * Keeps one chat request in a process-wide object, so that it can be made before anyone is there
 * to take it.
 */
#include "chat_deep_link_controller.h"

ChatDeepLinkController &ChatDeepLinkController::shared()
{
    static ChatDeepLinkController *instance = new ChatDeepLinkController;
    return *instance;
}

ChatDeepLinkController::ChatDeepLinkController(QObject *parent) : QObject(parent) {}

void ChatDeepLinkController::openChat(qint64 chatId, std::optional<qint64> messageId, const QString &title)
{
    m_pending = ChatDeepLinkRequest{chatId, title, messageId};
    emit changed();
}

std::optional<ChatDeepLinkRequest> ChatDeepLinkController::consumePending()
{
    std::optional<ChatDeepLinkRequest> request = std::move(m_pending);
    // A moved-from optional still holds a value, so without the reset hasPending() would stay
    // true.
    m_pending.reset();
    return request;
}
