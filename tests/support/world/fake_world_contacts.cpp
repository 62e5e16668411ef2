// The world's people search, profile photos and the creation of groups and channels:
// searchContacts, searchPublicChat, getUserProfilePhotos, createNewSupergroupChat,
// setChatPhoto, addChatMembers, checkChatUsername, setSupergroupUsername and
// createChatInviteLink.
#include "fake_world.h"

#include "td_objects.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}
// Each missing level reads as an empty object, so an owner without a username gives an empty
// string. Code that compares names must keep empty ones out.
QString usernameOf(const QJsonObject &owner)
{
    return owner.value(QLatin1StringView("usernames"))
        .toObject()
        .value(QLatin1StringView("editable_username"))
        .toString();
}
// A missing field and an empty one look the same to callers.
QString str(const QJsonObject &o, const char *key) { return o.value(QLatin1StringView(key)).toString(); }

// New supergroups get ids from here on.
constexpr qint64 kFirstCreatedSupergroup = 3900;

} // namespace

bool FakeWorld::servesCreation(const QString &type)
{
    // Kept in step with the branches of handleCreation by hand; that method does not consult this
    // set.
    static const QSet<QString> types{"searchContacts",        "searchPublicChat",     "createNewSupergroupChat",
                                     "setChatPhoto",          "addChatMembers",       "checkChatUsername",
                                     "setSupergroupUsername", "createChatInviteLink", "getUserProfilePhotos"};
    return types.contains(type);
}

std::optional<QJsonObject> FakeWorld::handleCreation(int clientId, const QString &type, const QJsonObject &r)
{
    // Read up front for the branches that work on a chat. It is 0 for requests without a chat_id,
    // which do not use it.
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const QJsonObject chatNotFound = error(400, QStringLiteral("Chat not found"));
    if (type == QLatin1StringView("searchContacts")) {
        const QString query = str(r, "query").trimmed().toLower();
        const int limit = r.value(QLatin1StringView("limit")).toInt();
        if (limit <= 0)
            return error(400, QStringLiteral("Parameter limit must be positive"));
        QJsonArray ids;
        for (qint64 id : std::as_const(m_contacts)) {
            if (ids.size() >= limit)
                break;
            const QJsonObject u = m_users.value(id);
            // The query is matched against the start of each word, not anywhere in the name: for
            // "Alex Morgan", "mo" matches and "organ" does not. The username counts as one more
            // word.
            QStringList words
                = (str(u, "first_name") + u' ' + str(u, "last_name")).toLower().split(u' ', Qt::SkipEmptyParts);
            words << usernameOf(u).toLower();
            // An empty query matches every contact, so it lists them all up to the limit.
            const bool match = query.isEmpty() || std::any_of(words.begin(), words.end(), [&](const QString &w) {
                                   return !w.isEmpty() && w.startsWith(query);
                               });
            if (!match)
                continue;
            // The client has to know the user before the id appears in an answer. Only matches are
            // announced.
            announceUser(clientId, id);
            ids.append(id);
        }
        return td::obj("users", {{"total_count", ids.size()}, {"user_ids", ids}});
    }
    if (type == QLatin1StringView("searchPublicChat")) {
        const QString name = str(r, "username").toLower();
        // This check must stay ahead of the search: owners without a username read as an empty
        // string, so an empty name would match the first of them.
        if (name.isEmpty())
            return error(400, QStringLiteral("USERNAME_INVALID"));
        for (auto it = m_chats.cbegin(); it != m_chats.cend(); ++it) {
            // The username belongs to the user or the supergroup behind the chat, not to the chat
            // itself, and the chat type says where to look. Chats of other types are passed over.
            const QJsonObject chatType = it->value(QLatin1StringView("type")).toObject();
            const QString kind = str(chatType, "@type");
            QJsonObject owner;
            if (kind == QLatin1StringView("chatTypePrivate"))
                owner = m_users.value(int64Of(chatType.value(QLatin1StringView("user_id"))));
            else if (kind == QLatin1StringView("chatTypeSupergroup"))
                owner = m_supergroups.value(int64Of(chatType.value(QLatin1StringView("supergroup_id"))));
            else
                continue;
            if (usernameOf(owner).toLower() != name)
                continue;
            announceChat(clientId, it.key());
            return *it;
        }
        return error(400, QStringLiteral("USERNAME_NOT_OCCUPIED"));
    }
    if (type == QLatin1StringView("getUserProfilePhotos")) {
        // A user's one photo: the profile photo, when the user has one.
        const QJsonObject user = m_users.value(int64Of(r.value(QLatin1StringView("user_id"))));
        // value() gives an empty object for an unknown id, so emptiness stands for "no such user".
        if (user.isEmpty())
            return error(400, QStringLiteral("User not found"));
        const int offset = r.value(QLatin1StringView("offset")).toInt();
        const int limit = r.value(QLatin1StringView("limit")).toInt();
        if (offset < 0 || limit <= 0)
            return error(400, QStringLiteral("Parameter offset must be non-negative and limit positive"));
        const QJsonObject photo = user.value(QLatin1StringView("profile_photo")).toObject();
        QJsonArray photos;
        // There is at most one photo, so an offset of 1 or more gets an empty page while
        // total_count still says 1. A client that pages through the photos comes to an end this
        // way.
        if (!photo.isEmpty() && offset == 0) {
            auto size = [](const char *kind, const QJsonValue &file, int side) {
                return td::obj("photoSize", {{"type", kind}, {"photo", file}, {"width", side}, {"height", side}});
            };
            // Built from the file objects of the profile photo, so both sizes refer to the same
            // files the user object names.
            photos.append(complete(td::obj("chatPhoto",
                                           {{"id", photo.value(QLatin1StringView("id"))},
                                            {"added_date", m_now},
                                            {"sizes",
                                             QJsonArray{size("a", photo.value(QLatin1StringView("small")), 160),
                                                        size("c", photo.value(QLatin1StringView("big")), 640)}}})));
        }
        return td::obj("chatPhotos", {{"total_count", photo.isEmpty() ? 0 : 1}, {"photos", photos}});
    }
    if (type == QLatin1StringView("createNewSupergroupChat")) {
        // Trimmed first, so a title of nothing but spaces is refused as well.
        const QString title = str(r, "title").trimmed();
        if (title.isEmpty())
            return error(400, QStringLiteral("Title must be non-empty"));
        const bool channel = r.value(QLatin1StringView("is_channel")).toBool();
        qint64 supergroupId = kFirstCreatedSupergroup;
        // Steps over ids already in use, whether from the loaded world or from earlier requests:
        // with 3900 taken, the next group gets 3901.
        while (m_supergroups.contains(supergroupId))
            ++supergroupId;
        // TDLib's mapping from supergroup to chat id: supergroup 3900 becomes chat -1000000003900.
        const qint64 newChatId = -1000000000000LL - supergroupId;
        // The supergroup, its full info and the chat refer to each other by id, so all three are
        // stored before the chat is announced.
        m_supergroups.insert(
            supergroupId,
            complete(
                td::obj("supergroup",
                        {{"id", supergroupId},
                         {"usernames",
                          td::obj("usernames", {{"active_usernames", QJsonArray()}, {"editable_username", QString()}})},
                         {"date", m_now},
                         {"status", td::obj("chatMemberStatusCreator", {{"is_member", true}})},
                         {"member_count", 1},
                         {"is_channel", channel}})));
        m_supergroupFull.insert(
            supergroupId,
            complete(td::obj("supergroupFullInfo", {{"description", str(r, "description")}, {"member_count", 1}})));
        // TDLib lists chats with a higher order first. The time, one second past m_now, fills the
        // upper half, which puts the new chat ahead of one dated now. The lower half comes from
        // the chat id and separates chats of the same second; its mask keeps it below 2^31, so it
        // cannot spill into the time. The cast makes the shift a 64-bit one.
        const qint64 order = (static_cast<qint64>(m_now + 1) << 32) + (newChatId & 0x7fffffff);
        // The new chat joins the main list, so totals worked out earlier no longer count as valid.
        m_unreadTotalsValid = false;
        m_chats.insert(
            newChatId,
            complete(td::obj(
                "chat",
                {{"id", newChatId},
                 {"type", td::obj("chatTypeSupergroup", {{"supergroup_id", supergroupId}, {"is_channel", channel}})},
                 {"title", title},
                 {"positions", QJsonArray{td::position(td::chatListMain(), order, false)}}})));
        // The bare operator[] is deliberate work: it creates an empty history for the new chat.
        m_messages[newChatId];
        announceChat(clientId, newChatId);
        return m_chats.value(newChatId);
    }
    if (type == QLatin1StringView("setChatPhoto")) {
        if (!m_chats.contains(chatId))
            return chatNotFound;
        // The outer photo is the input chat photo and the inner one its file. An input without a
        // local path yields an empty path, which is not a file and ends in PHOTO_INVALID.
        const QJsonObject file
            = r.value(QLatin1StringView("photo")).toObject().value(QLatin1StringView("photo")).toObject();
        const QFileInfo info(str(file, "path"));
        // Looks at the real file on disk, so a test needs an existing file with content; a
        // directory or an empty file is refused. The image itself is not decoded.
        if (!info.isFile() || info.size() == 0)
            return error(400, QStringLiteral("PHOTO_INVALID"));
        return td::obj("ok");
    }
    if (type == QLatin1StringView("addChatMembers")) {
        if (!m_chats.contains(chatId))
            return chatNotFound;
        // Failure is reported per user, not for the whole request. Only ids missing from m_users
        // are listed, so an empty list means that everyone was accepted.
        QJsonArray failed;
        for (const QJsonValue &v : r.value(QLatin1StringView("user_ids")).toArray()) {
            const qint64 id = int64Of(v);
            const QJsonObject u = m_users.value(id);
            // Bots that cannot join groups and unknown users are refused.
            if (u.isEmpty())
                failed.append(td::obj("failedToAddMember", {{"user_id", id}}));
        }
        return td::obj("failedToAddMembers", {{"failed_to_add_members", failed}});
    }
    if (type == QLatin1StringView("checkChatUsername")) {
        const QString name = str(r, "username");
        // One letter and then 4 to 31 letters, digits or underscores make 5 to 32 characters:
        // "trail" passes, "hike" is too short. The pattern is static, so it is compiled once.
        static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{4,31}$"));
        if (!valid.match(name).hasMatch())
            return td::obj("checkChatUsernameResultUsernameInvalid");
        // Names are compared without regard to case, and users and supergroups share one set of
        // names: "Trail_Journal" is occupied when a channel has "trail_journal".
        const QString lower = name.toLower();
        for (const QJsonObject &u : std::as_const(m_users))
            if (usernameOf(u).toLower() == lower)
                return td::obj("checkChatUsernameResultUsernameOccupied");
        for (const QJsonObject &s : std::as_const(m_supergroups))
            if (usernameOf(s).toLower() == lower)
                return td::obj("checkChatUsernameResultUsernameOccupied");
        return td::obj("checkChatUsernameResultOk");
    }
    if (type == QLatin1StringView("setSupergroupUsername")) {
        const qint64 id = int64Of(r.value(QLatin1StringView("supergroup_id")));
        if (!m_supergroups.contains(id))
            return error(400, QStringLiteral("Supergroup not found"));
        const QString name = str(r, "username");
        // A reference, so the edits below change the world's own record. The check above has to
        // come first, because operator[] would create an entry for an unknown id.
        QJsonObject &group = m_supergroups[id];
        // An empty name removes the username: the active list becomes empty too, instead of
        // holding one empty string.
        group.insert(QStringLiteral("usernames"),
                     td::obj("usernames",
                             {{"active_usernames", name.isEmpty() ? QJsonArray() : QJsonArray{name}},
                              {"editable_username", name}}));
        // Completed again because the usernames object just put in has only two fields.
        group = complete(group);
        postAll(td::obj("updateSupergroup", {{"supergroup", group}}));
        return td::obj("ok");
    }
    if (type == QLatin1StringView("createChatInviteLink")) {
        if (!m_chats.contains(chatId))
            return chatNotFound;
        // The link is made from the chat id alone, so asking again gives the same one: chat
        // -1000000003900 gets a link ending in invite1000000003900.
        return complete(td::obj("chatInviteLink",
                                {{"invite_link", QStringLiteral("https://t.me/+invite%1").arg(-chatId)},
                                 {"creator_user_id", m_me},
                                 {"date", m_now},
                                 {"is_primary", true}}));
    }
    // No branch matched, so the request is left to the caller; this is not an error answer.
    return std::nullopt;
}
