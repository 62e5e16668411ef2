// The world's answers to the profile and account settings: the own profile's writes, the
// logged-in devices, a block list of more than one page (130 users and a chat), the three
// notification scopes and the default auto-delete time. The state is made on first use.
#include "fake_world.h"

#include "td_objects.h"

namespace {

// Answers the profile, device, block list, notification scope and auto-delete requests from
// m_account, m_users and m_userFull. handleAccount seeds m_account on its first run, whatever the
// request type, and then tests the type in a chain where a match returns its answer. Profile
// writes go through two lambdas that copy the own record, edit it and put it back, while the
// device, block list, scope and auto-delete writes replace entries of m_account. No write here
// posts an update. An empty optional tells the caller that the request was not answered here.
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
// TDLib's JSON carries 64-bit integers as strings and smaller ones as numbers, so both forms are
// read. A missing value or text that is not a number gives 0.
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}
QJsonObject ok() { return td::obj("ok", {}); }

// The blocked users have ids 880001 to 880130. Both the seeded list and the getUser range check
// are built from these two constants, so changing one keeps them in step.
constexpr qint64 kFirstBlocked = 880001;
constexpr int kBlockedUsers = 130;
// blockedUser picks from this table with a literal modulo 8, so the table must keep at least eight
// names.
const char *const kBlockedNames[] = {"Mallory", "Trudy", "Eve", "Oscar", "Sybil", "Chuck", "Grace", "Wendy"};

// The id is stored as a string because terminateSession compares it as text. The current flag also
// selects the device type, and it protects the session from both terminate requests.
QJsonObject session(qint64 id, bool current, const char *app, const char *device, const char *platform,
                    const char *location, int lastActive)
{
    return td::obj("session",
                   {{"id", QString::number(id)},
                    {"is_current", current},
                    {"is_password_pending", false},
                    {"is_unconfirmed", false},
                    {"can_accept_secret_chats", true},
                    {"can_accept_calls", true},
                    {"device_type", td::obj(current ? "sessionTypeLinux" : "sessionTypeUnknown", {})},
                    {"api_id", 1},
                    {"application_name", QString::fromUtf8(app)},
                    {"application_version", "1.0"},
                    {"is_official_application", false},
                    {"device_model", QString::fromUtf8(device)},
                    {"platform", QString::fromUtf8(platform)},
                    {"system_version", ""},
                    {"log_in_date", 1700000000},
                    {"last_active_date", lastActive},
                    {"ip_address", "192.0.2.1"},
                    {"location", QString::fromUtf8(location)}});
}

// Only the mute time, sound and preview differ between the scopes. The sound id is passed as text,
// the form in which TDLib's JSON carries 64-bit ids.
QJsonObject scope(int muteFor, const char *soundId, bool preview)
{
    return td::obj("scopeNotificationSettings",
                   {{"mute_for", muteFor},
                    {"sound_id", QString::fromLatin1(soundId)},
                    {"show_preview", preview},
                    {"use_default_mute_stories", true},
                    {"mute_stories", false},
                    {"story_sound_id", "0"},
                    {"show_story_poster", true},
                    {"disable_pinned_message_notifications", false},
                    {"disable_mention_notifications", false}});
}

// Needs an id in the blocked range, since a smaller one would give a negative index into the
// names. Nothing is stored: the same id gives the same user each time. For example, 880009 gives n
// = 8, so the first name wraps round to Mallory and the last name is 9.
QJsonObject blockedUser(qint64 id)
{
    const int n = int(id - kFirstBlocked);
    return td::obj("user",
                   {{"id", id},
                    {"first_name", QString::fromLatin1(kBlockedNames[n % 8])},
                    {"last_name", QString::number(n + 1)},
                    {"usernames", QJsonValue::Null},
                    {"phone_number", ""},
                    {"type", td::obj("userTypeRegular", {})}});
}

} // namespace

// getUser is not in this set: handleAccount answers it for the block list's ids alone and returns
// nothing for any other id. A new branch in handleAccount needs its type added here for this check
// to report it.
bool FakeWorld::servesAccount(const QString &type)
{
    static const QSet<QString> types{"setName",
                                     "setUsername",
                                     "setBio",
                                     "setBirthdate",
                                     "setAccentColor",
                                     "setProfileAccentColor",
                                     "setProfilePhoto",
                                     "getActiveSessions",
                                     "terminateSession",
                                     "terminateAllOtherSessions",
                                     "getBlockedMessageSenders",
                                     "setMessageSenderBlockList",
                                     "getScopeNotificationSettings",
                                     "setScopeNotificationSettings",
                                     "getDefaultMessageAutoDeleteTime",
                                     "setDefaultMessageAutoDeleteTime"};
    return types.contains(type);
}

std::optional<QJsonObject> FakeWorld::handleAccount(int clientId, const QString &type, const QJsonObject &r)
{
    Q_UNUSED(clientId);
    // An empty object means not yet seeded. Later writes replace entries but keep the keys, so the
    // seeding does not run again over a client's changes. The last active dates are fixed from
    // m_now at this moment.
    if (m_account.isEmpty()) {
        QJsonArray blocked;
        for (int i = 0; i < kBlockedUsers; ++i)
            blocked << td::obj("messageSenderUser", {{"user_id", kFirstBlocked + i}});
        // The chat goes in at index 3, so even a short first page mixes users with a chat. It
        // brings the list to 131 entries.
        blocked.insert(3, td::obj("messageSenderChat", {{"chat_id", -1009900}}));
        // Each scope is stored under its TDLib type name, which lets the scope requests use the
        // @type they receive directly as the key.
        m_account
            = {{"sessions",
                QJsonArray{session(1, true, "Vesk", "Desktop", "Linux", "Lisbon, Portugal", m_now),
                           session(2, false, "Telegram Web", "Firefox", "Windows", "Porto, Portugal", m_now - 3600),
                           session(3, false, "", "iPhone", "iOS", "", m_now - 86400),
                           session(4, false, "Tablet", "", "Android", "Madrid, Spain", m_now - 7 * 86400)}},
               {"blocked", blocked},
               {"notificationSettingsScopePrivateChats", scope(0, "-1", true)},
               {"notificationSettingsScopeGroupChats", scope(0, "0", true)},
               {"notificationSettingsScopeChannelChats", scope(3600, "0", false)},
               {"auto_delete", 0}};
    }
    // value() returns a copy, so the edited record must be inserted again or the change would be
    // lost.
    auto editMe = [&](const std::function<void(QJsonObject &)> &edit) {
        QJsonObject me = m_users.value(m_me);
        edit(me);
        m_users.insert(m_me, me);
        return ok();
    };
    // The same copy, edit and insert for the full info, which is where TDLib keeps the bio and
    // birthdate.
    auto editFull = [&](const std::function<void(QJsonObject &)> &edit) {
        QJsonObject full = m_userFull.value(m_me);
        edit(full);
        m_userFull.insert(m_me, full);
        return ok();
    };
    // An id outside the block list gives an empty optional instead of an error, which leaves the
    // caller free to answer for the world's other users.
    if (type == QLatin1StringView("getUser")) {
        const qint64 id = int64Of(r.value(QLatin1StringView("user_id")));
        if (id >= kFirstBlocked && id < kFirstBlocked + kBlockedUsers)
            return blockedUser(id);
        return std::nullopt;
    }
    if (type == QLatin1StringView("setName"))
        return editMe([&](QJsonObject &me) {
            me.insert("first_name", r.value(QLatin1StringView("first_name")));
            me.insert("last_name", r.value(QLatin1StringView("last_name")));
        });
    if (type == QLatin1StringView("setUsername")) {
        const QString name = r.value(QLatin1StringView("username")).toString();
        // An empty name is let through because it clears the username. Otherwise only the length
        // is checked: four characters are refused, five are accepted.
        if (!name.isEmpty() && name.size() < 5)
            return error(400, QStringLiteral("USERNAME_INVALID"));
        return editMe([&](QJsonObject &me) {
            // Without a username the field becomes null, as TDLib reports it, and not an object
            // with empty lists.
            me.insert("usernames",
                      name.isEmpty() ? QJsonValue(QJsonValue::Null)
                                     : QJsonValue(td::obj("usernames",
                                                          {{"active_usernames", QJsonArray{name}},
                                                           {"disabled_usernames", QJsonArray{}},
                                                           {"editable_username", name}})));
        });
    }
    if (type == QLatin1StringView("setBio"))
        return editFull([&](QJsonObject &full) {
            // The request carries the bio as plain text but the full info holds a formattedText,
            // so it is wrapped with no entities.
            full.insert(
                "bio",
                td::obj("formattedText", {{"text", r.value(QLatin1StringView("bio"))}, {"entities", QJsonArray{}}}));
        });
    // A request without a birthdate removes the field, because inserting an undefined value into a
    // QJsonObject erases the key.
    if (type == QLatin1StringView("setBirthdate"))
        return editFull([&](QJsonObject &full) { full.insert("birthdate", r.value(QLatin1StringView("birthdate"))); });
    if (type == QLatin1StringView("setAccentColor"))
        return editMe(
            [&](QJsonObject &me) { me.insert("accent_color_id", r.value(QLatin1StringView("accent_color_id"))); });
    if (type == QLatin1StringView("setProfileAccentColor"))
        return editMe([&](QJsonObject &me) {
            me.insert("profile_accent_color_id", r.value(QLatin1StringView("profile_accent_color_id")));
        });
    // Accepted without touching the user's record, so the photo served afterwards is the same as
    // before.
    if (type == QLatin1StringView("setProfilePhoto"))
        return ok();
    if (type == QLatin1StringView("getActiveSessions"))
        return td::obj("sessions", {{"sessions", m_account.value("sessions")}, {"inactive_session_ttl_days", 180}});
    if (type == QLatin1StringView("terminateSession") || type == QLatin1StringView("terminateAllOtherSessions")) {
        // Going through a variant gives the same text whether the client sent the id as a string
        // or as a number. When all other sessions are ended, the id is not used.
        const QString id = r.value(QLatin1StringView("session_id")).toVariant().toString();
        QJsonArray kept;
        bool found = false;
        for (const QJsonValue &v : m_account.value("sessions").toArray()) {
            const QJsonObject s = v.toObject();
            const bool current = s.value(QLatin1StringView("is_current")).toBool();
            // The current session is kept in both cases, so terminateSession with its own id 1
            // finds nothing to end and gets the 404 below.
            const bool gone = !current
                && (type == QLatin1StringView("terminateAllOtherSessions")
                    || s.value(QLatin1StringView("id")).toString() == id);
            found = found || gone;
            if (!gone)
                kept << s;
        }
        // Checked before the list is stored, so a failed request changes nothing. Ending all other
        // sessions succeeds even when none are left.
        if (type == QLatin1StringView("terminateSession") && !found)
            return error(404, QStringLiteral("SESSION_NOT_FOUND"));
        m_account.insert("sessions", kept);
        return ok();
    }
    if (type == QLatin1StringView("getBlockedMessageSenders")) {
        const QJsonArray all = m_account.value("blocked").toArray();
        const int offset = r.value(QLatin1StringView("offset")).toInt();
        const int limit = r.value(QLatin1StringView("limit")).toInt();
        QJsonArray page;
        // Offset 100 with limit 50 runs from 100 to min(131, 150) and returns 31 senders. An
        // offset past the end gives an empty page, while total_count still reports the whole list.
        for (int i = std::max(0, offset); i < std::min<int>(int(all.size()), offset + limit); ++i)
            page << all.at(i);
        return td::obj("messageSenders", {{"total_count", int(all.size())}, {"senders", page}});
    }
    if (type == QLatin1StringView("setMessageSenderBlockList")) {
        const QJsonObject sender = r.value(QLatin1StringView("sender_id")).toObject();
        QJsonArray all = m_account.value("blocked").toArray();
        for (qsizetype i = 0; i < all.size(); ++i) {
            // Whole objects are compared, @type included, so a user and a chat with the same
            // number stay distinct. The loop stops after the first match, since removal shifts the
            // indexes behind it.
            if (all.at(i).toObject() == sender) {
                all.removeAt(i);
                break;
            }
        }
        m_account.insert("blocked", all);
        return ok();
    }
    if (type == QLatin1StringView("getScopeNotificationSettings")
        || type == QLatin1StringView("setScopeNotificationSettings")) {
        const QString scopeType
            = r.value(QLatin1StringView("scope")).toObject().value(QLatin1StringView("@type")).toString();
        // A missing scope gives an empty type, which is no key of m_account and so ends here as
        // well.
        if (!m_account.contains(scopeType))
            return error(400, QStringLiteral("Invalid scope"));
        if (type == QLatin1StringView("getScopeNotificationSettings"))
            return m_account.value(scopeType).toObject();
        // The settings are stored whole, not merged, so a field the client leaves out is also
        // absent from the next answer.
        m_account.insert(scopeType, r.value(QLatin1StringView("notification_settings")));
        return ok();
    }
    if (type == QLatin1StringView("getDefaultMessageAutoDeleteTime"))
        return td::obj("messageAutoDeleteTime", {{"time", m_account.value("auto_delete")}});
    if (type == QLatin1StringView("setDefaultMessageAutoDeleteTime")) {
        // Only the bare number is kept; the getter wraps it in messageAutoDeleteTime again.
        m_account.insert(
            "auto_delete",
            r.value(QLatin1StringView("message_auto_delete_time")).toObject().value(QLatin1StringView("time")));
        return ok();
    }
    return std::nullopt;
}
