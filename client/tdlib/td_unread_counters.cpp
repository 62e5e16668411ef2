#include "td_unread_counters.h"

#include "json_helpers.h"

#include <algorithm>

namespace {
const QLatin1StringView kType("@type");
const QLatin1StringView kChatList("chat_list");
const QLatin1StringView kMain("chatListMain");
} // namespace

bool TdUnreadCounters::ingest(int clientId, const QJsonObject &update)
{
    return ingest(clientId, update, update.value(kType).toString());
}

bool TdUnreadCounters::ingest(int clientId, const QJsonObject &update, const QString &type)
{
    if (type == QLatin1StringView("updateChatFolders")) {
        m_chatFoldersByClient.insert(clientId, update);
        return false;
    }
    if (clientId < 0)
        return false;
    const bool chats = type == QLatin1StringView("updateUnreadChatCount");
    if (!chats && type != QLatin1StringView("updateUnreadMessageCount"))
        return false;
    if (TdJson::typeOf(update, kChatList) != kMain)
        return false;
    const int n = static_cast<int>(TdJson::integer(update, QLatin1StringView("unread_unmuted_count")).value_or(0));
    const TdUnreadCounts current = countsOf(clientId);
    if ((chats ? current.chatCount : current.messageCount) == n)
        return false;
    m_unreadByClient.insert(clientId, chats ? current.withChatCount(n) : current.withMessageCount(n));
    return true;
}

bool TdUnreadCounters::applyLocalDelta(int clientId, const QJsonObject &update)
{
    if (update.value(kType).toString() != QLatin1StringView("veskUnreadDelta"))
        return false;
    if (TdJson::typeOf(update, kChatList) != kMain)
        return false;
    const qint64 dChats = TdJson::integer(update, QLatin1StringView("chat_delta")).value_or(0);
    const qint64 dMessages = TdJson::integer(update, QLatin1StringView("message_delta")).value_or(0);
    if ((dChats == 0 && dMessages == 0) || clientId == 0)
        return false;
    const TdUnreadCounts current = countsOf(clientId);
    const TdUnreadCounts next{static_cast<int>(std::max<qint64>(0, current.chatCount + dChats)),
                              static_cast<int>(std::max<qint64>(0, current.messageCount + dMessages))};
    if (next == current)
        return false;
    m_unreadByClient.insert(clientId, next);
    return true;
}

bool TdUnreadCounters::forget(int clientId)
{
    m_chatFoldersByClient.remove(clientId);
    return m_unreadByClient.remove(clientId) > 0;
}

std::optional<QJsonObject> TdUnreadCounters::chatFolders(int clientId) const
{
    const auto it = m_chatFoldersByClient.constFind(clientId);
    if (it == m_chatFoldersByClient.cend())
        return std::nullopt;
    return *it;
}
