// Read marking, the keyword filter and the terms-of-service restriction.
#include "chat_request.h"
#include "chat_texts.h"
#include "chat_view_model.h"
#include "l10n/app_strings.h"
#include "read_marker.h"
#include "settings/keyword_blocker.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::StringLiterals;

QCoro::Task<> ChatViewModel::markLoadedMessagesRead()
{
    if (!m_disposed)
        co_await m_reader->markLoadedRead();
}

void ChatViewModel::markRead() { detachTask(markLoadedMessagesRead()); }

bool ChatViewModel::isBlockedMessage(const ChatMessage &m) const
{
    if (m.isOutgoing || m.isService)
        return false;
    if (m.senderId && m_blockedSenderIds.contains(*m.senderId))
        return true;
    return m_keywords->matches(m.text);
}

bool ChatViewModel::isRestrictionNoticeMessage(const ChatMessage &m) const
{
    // Only the chat itself speaks for the service: a member's message with the same
    // words is an ordinary message.
    if (m.isOutgoing || (m.senderId && *m.senderId > 0))
        return false;
    return ChatTexts::isRestrictionNotice(m.text);
}

void ChatViewModel::applyRestriction() { m_state->applyRestriction(); }
