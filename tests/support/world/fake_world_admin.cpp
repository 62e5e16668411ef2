// The world's answers to group management and folder membership: the own member status,
// an admin log made from the group's members, and the writes, of which the title and the
// folders change the world and the rest are accepted as they are.
#include "fake_world.h"

#include "td_objects.h"

namespace {

// Answers the group management and chat folder requests. handleAdmin first resolves chat_id to its
// group and the own member status, then tests the request type; the member and event log answers
// build on those values. A title change is stored and posted as an update, and folder writes
// replace entries of m_folders without posting one. The description, permission, username and join
// settings are acknowledged with no change to the world. Other types give an empty optional.
QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
// Reads an id sent as a string or as a number. A missing one gives 0, which the code below takes
// to mean that there is no such id.
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

// The creator has a status type of its own in TDLib, so both types have to be tested.
bool isAdmin(const QJsonObject &status)
{
    const QString type = typeOf(status);
    return type == QLatin1StringView("chatMemberStatusCreator")
        || type == QLatin1StringView("chatMemberStatusAdministrator");
}

// The id is a separate argument because the folder object from the request does not supply it.
QJsonObject folderInfo(int id, const QJsonObject &folder)
{
    return td::obj("chatFolderInfo",
                   {{"id", id},
                    {"name", folder.value(QLatin1StringView("name"))},
                    {"icon", folder.value(QLatin1StringView("icon"))},
                    {"color_id", folder.value(QLatin1StringView("color_id"))},
                    {"is_shareable", false},
                    {"has_my_invite_links", false}});
}

} // namespace

std::optional<QJsonObject> FakeWorld::handleAdmin(int clientId, const QString &type, const QJsonObject &r)
{
    Q_UNUSED(clientId);
    // These lookups run for every type, also for requests without a chat. value() then yields
    // empty objects and the ids become 0, so nothing is added to the maps.
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const QJsonObject chatType = m_chats.value(chatId).value(QLatin1StringView("type")).toObject();
    const qint64 supergroupId = int64Of(chatType.value(QLatin1StringView("supergroup_id")));
    const qint64 basicGroupId = int64Of(chatType.value(QLatin1StringView("basic_group_id")));
    // A chat that is neither kind of group, or is unknown, falls back to a plain member. The
    // status therefore cannot show that a chat exists, which is why chatKnown is kept apart.
    const QJsonObject ownStatus = supergroupId
        ? m_supergroups.value(supergroupId).value(QLatin1StringView("status")).toObject()
        : basicGroupId ? m_basicGroups.value(basicGroupId).value(QLatin1StringView("status")).toObject()
                       : td::obj("chatMemberStatusMember", {{"member_until_date", 0}});
    const bool chatKnown = m_chats.contains(chatId);
    if (type == QLatin1StringView("getChatMember")) {
        if (!chatKnown)
            return error(400, QStringLiteral("Chat not found"));
        const QJsonObject member = r.value(QLatin1StringView("member_id")).toObject();
        // A member_id naming a chat has no user_id and reads as 0, so it does not match the own
        // user. Only the own status is looked up; others are answered as plain members.
        const bool me = int64Of(member.value(QLatin1StringView("user_id"))) == m_me;
        return td::obj("chatMember",
                       {{"member_id", member},
                        {"inviter_user_id", 0},
                        {"joined_chat_date", 1690000000},
                        {"status", me ? ownStatus : td::obj("chatMemberStatusMember", {{"member_until_date", 0}})}});
    }
    if (type == QLatin1StringView("getChatEventLog")) {
        // Basic groups, private chats and unknown chats all have a supergroup id of 0 and stop
        // here, before the admin check.
        if (!supergroupId)
            return error(400, QStringLiteral("Chat event log is inaccessible"));
        if (!isAdmin(ownStatus))
            return error(400, QStringLiteral("CHAT_ADMIN_REQUIRED"));
        // A few events by the group's members, newest first.
        const char *actions[] = {"chatEventMessagePinned",    "chatEventMemberJoined",   "chatEventTitleChanged",
                                 "chatEventInviteLinkEdited", "chatEventMessageDeleted", "chatEventMemberPromoted"};
        // Starting with the own user keeps the list from being empty, which the modulo below
        // relies on. The loop skips the own id, so it is not listed twice, and skips members that
        // are chats, which have no user_id.
        QList<qint64> actors{m_me};
        for (const QJsonValue &m : m_supergroupMembers.value(supergroupId))
            if (const qint64 id = int64Of(m[QLatin1StringView("member_id")][QLatin1StringView("user_id")]);
                id && id != m_me)
                actors << id;
        QJsonArray events;
        // The bound must match the number of actions. Ids and dates fall together, from 9000 to
        // 8995 in steps of 90 minutes, which keeps the newest first. With three actors, events 0
        // and 3 are both by the own user.
        for (int i = 0; i < 6; ++i) {
            events.append(td::obj("chatEvent",
                                  {{"id", QString::number(9000 - i)},
                                   {"date", 1700500000 - i * 5400},
                                   {"member_id", td::senderUser(actors.at(i % actors.size()))},
                                   {"action", td::obj(actions[i], {})}}));
        }
        return td::obj("chatEvents", {{"events", events}});
    }
    if (type == QLatin1StringView("setChatTitle")) {
        if (!chatKnown)
            return error(400, QStringLiteral("Chat not found"));
        const QString title = r.value(QLatin1StringView("title")).toString();
        // operator[] would create an empty chat for an unknown id, so the check above has to come
        // first.
        m_chats[chatId].insert(QStringLiteral("title"), title);
        postAll(td::obj("updateChatTitle", {{"chat_id", chatId}, {"title", title}}));
        return td::obj("ok");
    }
    if (type == QLatin1StringView("checkChatUsername")) {
        const QString wanted = r.value(QLatin1StringView("username")).toString().toLower();
        for (const QJsonObject &group : std::as_const(m_supergroups)) {
            const QString taken
                = group.value(QLatin1StringView("usernames"))[QLatin1StringView("editable_username")].toString();
            // Names are compared without regard to case. Groups without a username are skipped, or
            // an empty request would match them.
            if (!taken.isEmpty() && taken.toLower() == wanted)
                return td::obj("checkChatUsernameResultUsernameOccupied");
        }
        // Length is judged after the search, so a taken name is reported as occupied even when it
        // is short. Four characters are invalid, five are fine.
        return td::obj(wanted.size() < 5 ? "checkChatUsernameResultUsernameInvalid" : "checkChatUsernameResultOk");
    }
    if (type == QLatin1StringView("setChatDescription") || type == QLatin1StringView("setChatPermissions")
        || type == QLatin1StringView("setSupergroupUsername")
        || type == QLatin1StringView("toggleSupergroupJoinToSendMessages")
        || type == QLatin1StringView("toggleSupergroupJoinByRequest"))
        return td::obj("ok");
    if (type == QLatin1StringView("editChatFolder") || type == QLatin1StringView("createChatFolder")) {
        int id = r.value(QLatin1StringView("chat_folder_id")).toInt();
        // The map is sorted, so lastKey is the highest id: folders 2 and 5 give 6, and gaps are
        // not filled. lastKey needs a non-empty map, hence the separate first id.
        if (type == QLatin1StringView("createChatFolder"))
            id = m_folders.isEmpty() ? 1 : m_folders.lastKey() + 1;
        else if (!m_folders.contains(id))
            return error(400, QStringLiteral("Chat folder not found"));
        const QJsonObject folder = r.value(QLatin1StringView("folder")).toObject();
        // An edit replaces the whole folder, so fields left out of the request are gone
        // afterwards.
        m_folders.insert(id, folder);
        return folderInfo(id, folder);
    }
    return std::nullopt;
}
