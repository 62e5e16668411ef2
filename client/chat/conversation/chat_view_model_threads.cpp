#include "chat_view_model.h"

void ChatViewModel::countSentComment(const ChatMessagePtr &message)
{
    if (!message)
        return;
    // The window's record, when it holds the message, is the one its row shows.
    const ChatMessagePtr shown = m_window->byId(message->id);
    patch(shown ? shown : message, [](ChatMessage &m) { ++m.commentCount; });
}
