// The world's member changes: adding users to groups and channels, and banning members.
#include "fake_world.h"

#include "td_objects.h"

namespace {

QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

bool isAdmin(const QJsonObject &group)
{
    const QString type = typeOf(group.value(QLatin1StringView("status")).toObject());
    return type == QLatin1StringView("chatMemberStatusCreator")
        || type == QLatin1StringView("chatMemberStatusAdministrator");
}

// The creator, or an admin with the right to restrict members.
bool mayBan(const QJsonObject &group)
{
    // An administrator without the rights object, or without can_restrict_members in it, reads as
    // false, because a missing JSON value turns into an empty object and then into false.
    const QJsonObject status = group.value(QLatin1StringView("status")).toObject();
    if (typeOf(status) == QLatin1StringView("chatMemberStatusCreator"))
        return true;
    return typeOf(status) == QLatin1StringView("chatMemberStatusAdministrator")
        && status.value(QLatin1StringView("rights"))
               .toObject()
               .value(QLatin1StringView("can_restrict_members"))
               .toBool();
}

qint64 userOf(const QJsonValue &member)
{
    // A sender without a user_id gives 0 here, as the indexing yields an undefined value rather
    // than failing.
    return int64Of(member[QLatin1StringView("member_id")][QLatin1StringView("user_id")]);
}

QJsonObject memberObject(qint64 userId)
{
    return td::obj("chatMember",
                   {{"member_id", td::senderUser(userId)},
                    {"inviter_user_id", 0},
                    {"joined_chat_date", 1700000000},
                    {"status", td::obj("chatMemberStatusMember", {{"member_until_date", 0}})}});
}

} // namespace

// Returns nullopt for a request of another type. For its own three types it returns either an
// error or the result, and a change to the list is posted as an update before that result is
// returned.
std::optional<QJsonObject> FakeWorld::handleRoster(int clientId, const QString &type, const QJsonObject &r)
{
    Q_UNUSED(clientId);
    if (type != QLatin1StringView("addChatMembers") && type != QLatin1StringView("addChatMember")
        && type != QLatin1StringView("setChatMemberStatus"))
        return std::nullopt;
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    const QJsonObject chatType = m_chats.value(chatId).value(QLatin1StringView("type")).toObject();
    const bool basic = typeOf(chatType) == QLatin1StringView("chatTypeBasicGroup");
    const bool super = typeOf(chatType) == QLatin1StringView("chatTypeSupergroup");
    if (!basic && !super)
        return error(400, QStringLiteral("Chat is not a group"));
    const qint64 groupId = int64Of(chatType.value(QLatin1StringView(basic ? "basic_group_id" : "supergroup_id")));
    // The reference lets store() change the world's own record. Indexing creates an empty record
    // for a group id the map lacks, and such a record has no status, so the rights checks below
    // refuse the request.
    QJsonObject &group = basic ? m_basicGroups[groupId] : m_supergroups[groupId];
    // The member list the world keeps for the group, and its count.
    auto members = [&]() -> QJsonArray {
        return basic ? m_basicGroupFull.value(groupId).value(QLatin1StringView("members")).toArray()
                     : m_supergroupMembers.value(groupId);
    };
    // The caller passes the complete new list together with the difference in size. The count is
    // written before the update is posted, so that the posted group already carries the new
    // number.
    auto store = [&](const QJsonArray &list, int countChange) {
        if (basic)
            m_basicGroupFull[groupId].insert(QStringLiteral("members"), list);
        else
            m_supergroupMembers.insert(groupId, list);
        // The count is kept apart from the length of the list and moves by the difference, so a
        // group may claim more members than it lists. It stops at 0: a count of 0 with a change of
        // -1 stays 0.
        group.insert(QStringLiteral("member_count"),
                     std::max<qint64>(0, int64Of(group.value(QLatin1StringView("member_count"))) + countChange));
        postAll(
            td::obj(basic ? "updateBasicGroup" : "updateSupergroup", {{basic ? "basic_group" : "supergroup", group}}));
    };

    if (type == QLatin1StringView("setChatMemberStatus")) {
        if (!mayBan(group))
            return error(400, QStringLiteral("CHAT_ADMIN_REQUIRED"));
        const qint64 userId = int64Of(r.value(QLatin1StringView("member_id"))[QLatin1StringView("user_id")]);
        const QString status = typeOf(r.value(QLatin1StringView("status")).toObject());
        if (userId == m_me)
            return error(400, QStringLiteral("Can't change own status here"));
        // A status other than banned or left is accepted without changing the list or posting an
        // update.
        if (status != QLatin1StringView("chatMemberStatusBanned")
            && status != QLatin1StringView("chatMemberStatusLeft"))
            return td::obj("ok");
        QJsonArray list = members();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // The loop ends right after the removal, because the indexes behind the removed entry
            // have shifted. A user who is not listed leaves the group untouched and the answer is
            // still ok.
            if (userOf(list[i]) == userId) {
                list.removeAt(i);
                store(list, -1);
                break;
            }
        }
        return td::obj("ok");
    }

    // Adding: admins, or members when the group lets members invite.
    const bool membersInvite = m_chats.value(chatId)
                                   .value(QLatin1StringView("permissions"))
                                   .toObject()
                                   .value(QLatin1StringView("can_invite_users"))
                                   .toBool();
    const bool channel = group.value(QLatin1StringView("is_channel")).toBool();
    // In a channel the members' invite permission does not count, so a plain member is refused
    // there even when can_invite_users is true.
    if (!isAdmin(group) && (channel || !membersInvite))
        return error(400, QStringLiteral("CHAT_ADMIN_REQUIRED"));
    QList<qint64> ids;
    if (type == QLatin1StringView("addChatMember")) {
        ids << int64Of(r.value(QLatin1StringView("user_id")));
    } else {
        if (basic)
            return error(400, QStringLiteral("Method is available only for supergroups"));
        for (const QJsonValue &v : r.value(QLatin1StringView("user_ids")).toArray())
            ids << int64Of(v);
        // The limit applies to the ids as sent, before repeated or already listed ones are
        // dropped: 21 ids are refused in a supergroup but accepted in a channel.
        if (ids.size() > (channel ? 100 : 20))
            return error(400, QStringLiteral("Too many users"));
    }
    QJsonArray list = members();
    // The ids already in the list, kept as a set so that the loop below can skip present members
    // without searching the array again.
    QSet<qint64> listed;
    for (const QJsonValue &m : std::as_const(list))
        listed.insert(userOf(m));
    QJsonArray failed;
    int added = 0;
    for (qint64 id : std::as_const(ids)) {
        // Users the world does not know, and bots, refuse to be added.
        const bool bot
            = typeOf(m_users.value(id).value(QLatin1StringView("type")).toObject()).contains(QLatin1StringView("Bot"));
        if (!m_users.contains(id) || bot) {
            failed.append(td::obj("failedToAddMember",
                                  {{"user_id", id},
                                   {"premium_would_allow_invite", false},
                                   {"premium_required_to_send_messages", false}}));
            continue;
        }
        // A present member is passed over in silence: it is neither added nor reported as failed.
        if (listed.contains(id))
            continue;
        list.append(memberObject(id));
        // Recording the new id at once makes a repeat in the same request count once: ids 5, 5
        // append one member and add 1 to the count.
        listed.insert(id);
        ++added;
    }
    // With nobody added there is no change to announce, so neither the list nor the count is
    // written and no update goes out.
    if (added > 0)
        store(list, added);
    // The answer has this form for one user as well as for several, and an empty list means that
    // nobody was refused.
    return td::obj("failedToAddMembers", {{"failed_to_add_members", failed}});
}
