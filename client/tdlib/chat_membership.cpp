/*
 * Finds out whether the user belongs to a group or channel: the chat's type gives the group's id,
 * and the "status" in the group's answer decides. Missing ids and failed requests count as joined.
 */
#include "chat_membership.h"

#include "json_helpers.h"
#include "td_json_safe.h"
#include "td_requests.h"

using namespace Qt::StringLiterals;

bool isJoinedMemberStatus(const std::optional<QJsonObject> &status)
{
    if (!status)
        return true;
    const QString type = TdText::type(*status);
    if (type == u"chatMemberStatusCreator" || type == u"chatMemberStatusAdministrator"
        || type == u"chatMemberStatusMember")
        return true;
    // A restricted user may be in the chat or outside it, so the flag decides; without a readable
    // flag the user counts as not joined.
    if (type == u"chatMemberStatusRestricted")
        return TdJson::boolean(*status, "is_member"_L1).value_or(false);
    if (type == u"chatMemberStatusLeft" || type == u"chatMemberStatusBanned")
        return false;
    // A status type not named above counts as joined.
    return true;
}

namespace {

QCoro::Task<bool> joinedFromAnswer(TdQuery query, QJsonObject request)
{
    const QJsonObject answer = co_await query(std::move(request));
    co_return isJoinedMemberStatus(TdJson::obj(answer, "status"_L1));
}

} // namespace

QCoro::Task<bool> isJoinedGroupOrChannelChat(qint64 chatId, std::optional<QJsonObject> chat, TdQuery query)
{
    try {
        // A chat passed by the caller saves this request.
        if (!chat)
            chat = co_await query(TdRequests::getChat(chatId));
        const QJsonObject type = TdJson::obj(*chat, "type"_L1).value_or(QJsonObject());
        const QString typeName = TdText::type(type);
        if (typeName == QLatin1StringView("chatTypeBasicGroup")) {
            const auto groupId = TdJson::integer(type, "basic_group_id"_L1);
            if (!groupId)
                co_return true;
            // Awaited here rather than handed on as a task, so that a failure of the second
            // request also reaches the catch below.
            co_return co_await joinedFromAnswer(query, TdRequests::getBasicGroup(*groupId));
        }
        if (typeName == QLatin1StringView("chatTypeSupergroup")) {
            const auto supergroupId = TdJson::integer(type, "supergroup_id"_L1);
            if (!supergroupId)
                co_return true;
            co_return co_await joinedFromAnswer(query, TdRequests::getSupergroup(*supergroupId));
        }
        co_return true;
    } catch (...) {
        co_return true;
    }
}
