// The world's secret chats, supergroup member lists and the chat settings of the chat
// information page: archive, auto-delete time, clearing and deleting.
#include "fake_world.h"

#include "td_objects.h"

#include <algorithm>

namespace {

// Answers requests about secret chats, supergroup members and chat settings out of records held in
// memory. loadMembers fills the secret chats and member lists from the world's JSON; the chats,
// groups and users it joins them with are shared with the rest of the class. handleMembers picks a
// branch by request type, checks that the object exists, changes the stored record and then posts
// the update, so a client told of a change can already read it back.
QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
// Takes an id as text or as a number, since both forms occur in the JSON. A missing value becomes
// 0, and a number is exact up to 2^53.
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

bool isAdminStatus(const QJsonObject &status)
{
    const QString type = typeOf(status);
    return type == QLatin1StringView("chatMemberStatusCreator")
        || type == QLatin1StringView("chatMemberStatusAdministrator");
}

} // namespace

void FakeWorld::loadMembers(const QJsonObject &world)
{
    for (const QJsonValue &v : world.value(QLatin1StringView("secret_chats")).toArray())
        m_secretChats.insert(int64Of(v[QLatin1StringView("id")]), complete(v.toObject()));
    const QJsonObject members = world.value(QLatin1StringView("supergroup_members")).toObject();
    // JSON object keys are text, so the supergroup id is parsed from the key. Each list keeps the
    // order of the world file, which paging relies on.
    for (auto it = members.begin(); it != members.end(); ++it) {
        QJsonArray list;
        for (const QJsonValue &m : it.value().toArray())
            list.append(complete(m.toObject()));
        m_supergroupMembers.insert(it.key().toLongLong(), list);
    }
}

void FakeWorld::announceSecretChat(int clientId, qint64 secretChatId)
{
    if (m_secretChats.contains(secretChatId))
        post(clientId, td::obj("updateSecretChat", {{"secret_chat", m_secretChats.value(secretChatId)}}));
}

// An empty optional means the type is not handled here, while a refused request still counts as
// handled and returns an error object.
std::optional<QJsonObject> FakeWorld::handleMembers(int clientId, const QString &type, const QJsonObject &r)
{
    Q_UNUSED(clientId);
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const QJsonObject chatNotFound = error(400, QStringLiteral("Chat not found"));
    if (type == QLatin1StringView("getSecretChat")) {
        const qint64 id = int64Of(r.value(QLatin1StringView("secret_chat_id")));
        if (!m_secretChats.contains(id))
            return error(400, QStringLiteral("Secret chat not found"));
        return m_secretChats.value(id);
    }
    if (type == QLatin1StringView("getSupergroupMembers")) {
        const qint64 id = int64Of(r.value(QLatin1StringView("supergroup_id")));
        if (!m_supergroups.contains(id))
            return error(400, QStringLiteral("Supergroup not found"));
        const QJsonObject group = m_supergroups.value(id);
        // Channels list their members to admins only.
        if (group.value(QLatin1StringView("is_channel")).toBool()
            && !isAdminStatus(group.value(QLatin1StringView("status")).toObject()))
            return error(400, QStringLiteral("CHAT_ADMIN_REQUIRED"));
        const QJsonArray all = m_supergroupMembers.value(id);
        const int offset = std::max(0, r.value(QLatin1StringView("offset")).toInt());
        // Out of range limits are clamped without an error: 500 gives 200, and -5 gives 0 and so
        // an empty page.
        const int limit = std::clamp(r.value(QLatin1StringView("limit")).toInt(), 0, 200);
        QJsonArray page;
        // A search keeps the members whose names hold the query.
        const QJsonObject filter = r.value(QLatin1StringView("filter")).toObject();
        // Any other filter leaves the query empty, and an empty query keeps the whole list.
        const QString query = typeOf(filter) == QLatin1StringView("supergroupMembersFilterSearch")
            ? filter.value(QLatin1StringView("query")).toString()
            : QString();
        QJsonArray found;
        for (const QJsonValue &m : all) {
            const QJsonObject user
                = m_users.value(int64Of(m[QLatin1StringView("member_id")][QLatin1StringView("user_id")]));
            // The names are joined by a space so that a query may span both: "n l" finds Ann Lee.
            const QString name = user.value(QLatin1StringView("first_name")).toString() + QLatin1Char(' ')
                + user.value(QLatin1StringView("last_name")).toString();
            if (query.isEmpty() || name.contains(query, Qt::CaseInsensitive))
                found.append(m);
        }
        // The offset counts within the matches, not the full list: with 5 matches and offset 3,
        // the page holds the last two.
        for (int i = offset; i < found.size() && page.size() < limit; ++i) {
            const qint64 userId = int64Of(found[i][QLatin1StringView("member_id")][QLatin1StringView("user_id")]);
            announceUser(clientId, userId);
            page.append(found[i]);
        }
        const qint64 count = int64Of(group.value(QLatin1StringView("member_count")));
        // Without a query the group's own count wins when it is larger, so 3 listed members of a
        // group of 1200 report 1200. A search reports its matches before paging.
        const qint64 total = query.isEmpty() ? std::max<qint64>(count, all.size()) : found.size();
        return td::obj("chatMembers", {{"total_count", total}, {"members", page}});
    }
    if (type == QLatin1StringView("addChatToList")) {
        if (!m_chats.contains(chatId))
            return chatNotFound;
        const QString list = typeOf(r.value(QLatin1StringView("chat_list")).toObject());
        if (list != QLatin1StringView("chatListArchive") && list != QLatin1StringView("chatListMain"))
            return error(400, QStringLiteral("Chat list not supported here"));
        // The answer is ok even when the chat has no place to leave, as setArchived then returns
        // without a change.
        setArchived(chatId, list == QLatin1StringView("chatListArchive"));
        return td::obj("ok");
    }
    if (type == QLatin1StringView("setChatMessageAutoDeleteTime")) {
        if (!m_chats.contains(chatId))
            return chatNotFound;
        const int seconds = r.value(QLatin1StringView("message_auto_delete_time")).toInt();
        m_chats[chatId].insert(QStringLiteral("message_auto_delete_time"), seconds);
        postAll(
            td::obj("updateChatMessageAutoDeleteTime", {{"chat_id", chatId}, {"message_auto_delete_time", seconds}}));
        return td::obj("ok");
    }
    if (type == QLatin1StringView("deleteChatHistory")) {
        if (!m_chats.contains(chatId))
            return chatNotFound;
        m_messages[chatId].clear();
        // Must follow the clearing, because it compares the stored last message with what the
        // history now holds.
        refreshLastMessage(chatId, true);
        return td::obj("ok");
    }
    if (type == QLatin1StringView("deleteChat")) {
        if (!m_chats.contains(chatId))
            return chatNotFound;
        return td::obj("ok");
    }
    if (type == QLatin1StringView("closeSecretChat")) {
        const qint64 id = int64Of(r.value(QLatin1StringView("secret_chat_id")));
        if (!m_secretChats.contains(id))
            return error(400, QStringLiteral("Secret chat not found"));
        // The closed chat stays stored, so getSecretChat goes on answering with its closed state.
        m_secretChats[id].insert(QStringLiteral("state"), td::obj("secretChatStateClosed"));
        postAll(td::obj("updateSecretChat", {{"secret_chat", m_secretChats.value(id)}}));
        return td::obj("ok");
    }
    return std::nullopt;
}
