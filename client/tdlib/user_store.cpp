#include "user_store.h"

#include "json_helpers.h"
#include "td_json_safe.h"
#include "td_parse.h"
#include "td_requests.h"

using namespace Qt::StringLiterals;

std::optional<TdUser> TdUser::from(const QJsonObject &user)
{
    const auto id = TdJson::integer(user, "id"_L1);
    if (!id)
        return std::nullopt;
    TdUser u;
    u.id = *id;
    u.firstName = TdText::strOr(user, "first_name"_L1);
    u.lastName = TdText::strOr(user, "last_name"_L1);
    u.name = TDParse::userName(user);
    if (const auto usernames = TdJson::obj(user, "usernames"_L1)) {
        const QString editable = TdText::strOr(*usernames, "editable_username"_L1);
        if (!editable.isEmpty())
            u.username = editable;
    }
    u.phone = TdText::strOr(user, "phone_number"_L1);
    u.photo = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
    u.accentColorId = TdJson::integer(user, "accent_color_id"_L1).value_or(-1);
    u.emojiStatusId = emojiStatusIdOf(user);
    u.isPremium = TdJson::boolean(user, "is_premium"_L1).value_or(false);
    u.isContact = TdJson::boolean(user, "is_contact"_L1).value_or(false);
    const auto type = TdJson::obj(user, "type"_L1);
    const QString typeName = type ? TdText::type(*type) : QString();
    u.isBot = typeName == u"userTypeBot";
    u.hasMainWebApp = u.isBot && TdJson::boolean(*type, "has_main_web_app"_L1).value_or(false);
    u.isDeleted = typeName == u"userTypeDeleted";
    u.object = user;
    return u;
}

qint64 TdUser::emojiStatusIdOf(const QJsonObject &user)
{
    const auto status = TdJson::obj(user, "emoji_status"_L1);
    if (!status)
        return 0;
    std::optional<qint64> custom;
    if (const auto type = TdJson::obj(*status, "type"_L1))
        custom = TdJson::integer(*type, "custom_emoji_id"_L1);
    if (!custom)
        custom = TdJson::integer(*status, "custom_emoji_id"_L1);
    return custom.value_or(0);
}

UserStore::UserStore(Query query, QObject *parent) : QObject(parent), m_query(std::move(query)) {}

QCoro::Task<std::optional<TdUser>> UserStore::user(qint64 userId)
{
    return m_cache.get(userId, TdRequests::getUser(userId), m_query, this,
                       [this](const QJsonObject &user) { ingestUser(user); });
}

void UserStore::ingestUser(const QJsonObject &user)
{
    std::optional<TdUser> record = TdUser::from(user);
    if (!record)
        return;
    const qint64 id = record->id;
    m_cache.put(id, std::move(*record));
    emit userChanged(id);
}

void UserStore::ingestStatus(const QJsonObject &update)
{
    const auto id = TdJson::integer(update, "user_id"_L1);
    const auto status = TdJson::obj(update, "status"_L1);
    TdUser *user = id ? m_cache.findMutable(*id) : nullptr;
    if (!user || !status)
        return;
    user->object.insert(u"status"_s, *status);
    emit userStatusChanged(*id);
}
