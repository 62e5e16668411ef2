// The world's state, its start-up, chat lists and lookups. Messages, files and search are
// in fake_world_messages.cpp.
#include "fake_world.h"

#include "td_objects.h"
#include "td_schema.h"

#include <QDateTime>
#include <algorithm>
#include <stdexcept>

namespace {

QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }

// Failures are returned as ordinary TDLib error objects, so for handle() an error is an answer
// too, distinct from the empty optional that means the request was not served.
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }

// Reads an integer in either JSON form: TDLib writes int64 values as strings and smaller ones as
// numbers. The string path matters for chat orders, which exceed 2^53 and would be rounded as a
// double. A missing or null value gives 0, which callers treat as "none".
qint64 int64Of(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toLongLong();
    return static_cast<qint64>(v.toDouble());
}

// Copies a JSON object whose keys are decimal ids into a map with integer keys. The values go in
// as they are; load() completes them in a second pass.
template <typename Map> QJsonObject keyed(const QJsonValue &value, Map &out)
{
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key().toLongLong(), it.value().toObject());
    return o;
}

} // namespace

// The schema is kept as a plain pointer and may be null; when given, it has to outlive the world.
FakeWorld::FakeWorld(Sink sink, const TdSchema *schema) : m_sink(std::move(sink)), m_schema(schema) {}

// Fills the required fields that the world's short descriptions leave out. Without a loaded schema
// the object passes through unchanged, so the code below reads fields with value(), which
// tolerates missing ones.
QJsonObject FakeWorld::complete(const QJsonObject &object) const
{
    return m_schema && m_schema->isLoaded() ? m_schema->complete(object) : object;
}

void FakeWorld::post(int clientId, const QJsonObject &update, int delayMs) { m_sink(clientId, update, delayMs); }

// Reaches each client that has a session, whether or not it was told about the chat or user
// concerned; updates that depend on this are filtered by the caller, as in sendPositions.
void FakeWorld::postAll(const QJsonObject &update, int delayMs)
{
    for (auto it = m_sessions.keyBegin(); it != m_sessions.keyEnd(); ++it)
        post(*it, update, delayMs);
}

// Assigning a newly built world resets all state together, sessions included, and carries over
// only the sink and the schema.
void FakeWorld::unload() { *this = FakeWorld(m_sink, m_schema); }

// Replaces the world with the one described in JSON. Everything is built in a separate object and
// moved into place at the end, so an exception on bad input leaves the current world untouched.
// The new world has no sessions, so clients have to go through startClient again.
void FakeWorld::load(const QJsonObject &world)
{
    const qint64 me = int64Of(world.value(QLatin1StringView("me_user_id")));
    if (me <= 0)
        throw std::runtime_error("the world names no signed-in user (me_user_id)");
    FakeWorld next(m_sink, m_schema);
    next.m_me = me;
    next.m_options = world.value(QLatin1StringView("options")).toObject();
    for (const QJsonValue &v : world.value(QLatin1StringView("users")).toArray())
        next.m_users.insert(int64Of(v[QLatin1StringView("id")]), complete(v.toObject()));
    // Checked once all users are read, since their order in the array is free.
    if (!next.m_users.contains(me))
        throw std::runtime_error("the world has no user object for me_user_id");
    for (const QJsonValue &v : world.value(QLatin1StringView("basic_groups")).toArray())
        next.m_basicGroups.insert(int64Of(v[QLatin1StringView("id")]), complete(v.toObject()));
    for (const QJsonValue &v : world.value(QLatin1StringView("supergroups")).toArray())
        next.m_supergroups.insert(int64Of(v[QLatin1StringView("id")]), complete(v.toObject()));
    keyed(world.value(QLatin1StringView("user_full_infos")), next.m_userFull);
    keyed(world.value(QLatin1StringView("basic_group_full_infos")), next.m_basicGroupFull);
    keyed(world.value(QLatin1StringView("supergroup_full_infos")), next.m_supergroupFull);
    // The full infos were stored raw by keyed(), so they are completed here, in place.
    for (auto *map : {&next.m_userFull, &next.m_basicGroupFull, &next.m_supergroupFull})
        for (auto it = map->begin(); it != map->end(); ++it)
            *it = complete(*it);
    const QJsonObject messages = world.value(QLatin1StringView("messages")).toObject();
    for (const QJsonValue &v : world.value(QLatin1StringView("chats")).toArray()) {
        const QJsonObject chat = v.toObject();
        const qint64 id = int64Of(chat.value(QLatin1StringView("id")));
        if (id == 0)
            throw std::runtime_error("a chat of the world has no id");
        next.m_chats.insert(id, complete(chat));
        // The reference creates the history even for a chat without messages. Histories are looked
        // up per listed chat, so messages under an id that is not among the chats are not loaded.
        auto &history = next.m_messages[id];
        for (const QJsonValue &m : messages.value(QString::number(id)).toArray()) {
            const QJsonObject message = complete(m.toObject());
            // Histories are keyed by message id; if an id occurs twice, the later message replaces
            // the earlier.
            history[int64Of(message.value(QLatin1StringView("id")))] = message;
        }
    }
    for (const QJsonValue &v : world.value(QLatin1StringView("chat_folders")).toArray()) {
        // A folder comes in two parts: the info is what updateChatFolders lists at start-up, and
        // the folder itself is what getChatFolder answers. Both are tied together by the info's
        // id.
        const QJsonObject info = complete(v[QLatin1StringView("info")].toObject());
        next.m_folderInfos << info;
        next.m_folders.insert(info.value(QLatin1StringView("id")).toInt(),
                              complete(v[QLatin1StringView("folder")].toObject()));
    }
    for (const QJsonValue &v : world.value(QLatin1StringView("files")).toArray()) {
        const QJsonObject file = complete(v[QLatin1StringView("file")].toObject());
        const int id = file.value(QLatin1StringView("id")).toInt();
        next.m_files.insert(id, file);
        // A relative source is taken from the world's media directory, while one beginning with a
        // slash stays as written.
        QString source = v[QLatin1StringView("source")].toString();
        if (!source.startsWith(u'/'))
            source = QStringLiteral(VESK_WORLD_MEDIA_DIR "/") + source;
        next.m_fileSources.insert(id, source);
    }
    const QJsonObject topics = world.value(QLatin1StringView("forum_topics")).toObject();
    for (auto it = topics.begin(); it != topics.end(); ++it) {
        QJsonArray list;
        for (const QJsonValue &t : it.value().toArray())
            list.append(complete(t.toObject()));
        next.m_forumTopics.insert(it.key().toLongLong(), list);
    }
    for (const QJsonValue &v : world.value(QLatin1StringView("contacts")).toArray())
        next.m_contacts << int64Of(v);
    next.loadThreads(world);
    next.loadMembers(world);
    next.loadStories(world);
    // A unix_time option fixes the world's clock, which keeps dates repeatable; without it, or
    // with 0, the system time at loading is used.
    next.m_now = static_cast<int>(int64Of(next.m_options.value(QLatin1StringView("unix_time"))));
    if (next.m_now == 0)
        next.m_now = static_cast<int>(QDateTime::currentSecsSinceEpoch());
    // Last messages and read marks follow the histories.
    for (auto it = next.m_chats.begin(); it != next.m_chats.end(); ++it) {
        next.refreshLastMessage(it.key(), false);
        const int unread = it->value(QLatin1StringView("unread_count")).toInt();
        next.setUnread(it.key(), unread, -1);
    }
    next.m_loaded = true;
    *this = std::move(next);
}

// Sends a client its opening updates in a fixed order: authorization, options, the user's own
// object, folders, sponsored chats, then the counters. Other chats wait until the client loads a
// list or asks for them. Without a loaded world nothing is sent and no session is made.
void FakeWorld::startClient(int clientId, const QString &filesDirectory)
{
    if (!m_loaded)
        return;
    Session &session = m_sessions[clientId];
    // A client id that starts again gets an empty session, so users, chats and counters are
    // announced to it anew rather than being taken as already known.
    session = Session{};
    session.filesDirectory = filesDirectory;
    post(clientId, td::obj("updateAuthorizationState", {{"authorization_state", td::obj("authorizationStateReady")}}));
    for (auto it = m_options.begin(); it != m_options.end(); ++it)
        post(clientId, td::obj("updateOption", {{"name", it.key()}, {"value", td::optionValue(it.value())}}));
    announceUser(clientId, m_me);
    QJsonArray infos;
    for (const QJsonObject &info : std::as_const(m_folderInfos))
        infos.append(info);
    post(clientId,
         td::obj("updateChatFolders",
                 {{"chat_folders", infos}, {"main_chat_list_position", 0}, {"are_tags_enabled", false}}));
    // The sponsored chat is known at once, as TDLib loads it with the proxy.
    for (auto it = m_chats.cbegin(); it != m_chats.cend(); ++it) {
        if (positionIn(it.key(), QStringLiteral("main")).contains(QLatin1StringView("source"))) {
            // Has to precede announceChat, which sends only positions in lists marked here; in the
            // other order the chat would arrive without its place in the main list.
            session.listed[QStringLiteral("main")].insert(it.key());
            announceChat(clientId, it.key());
        }
    }
    // Forced, so that the client hears the counters of each list even where they are all zero.
    sendUnreadCounts(clientId, true);
}

// Tells whether the world answers a request type. handle() asks this first, so a new branch there
// has no effect until its type is named here or in one of the serves... functions below.
bool FakeWorld::serves(const QString &type)
{
    static const QSet<QString> types{
        "getMe", "getUser", "getUserFullInfo", "getBasicGroup", "getBasicGroupFullInfo", "getSupergroup",
        "getSupergroupFullInfo", "getChat", "getChats", "loadChats", "getChatFolder", "createPrivateChat",
        "getContacts", "getChatHistory", "getMessage", "getMessages", "openChat", "closeChat", "viewMessages",
        "sendMessage", "sendMessageAlbum", "editMessageText", "deleteMessages", "downloadFile", "getFile",
        "getFileDownloadedPrefixSize", "deleteFile", "searchChatMessages", "searchMessages", "searchChats",
        "searchPublicChats", "toggleChatIsPinned", "toggleChatIsMarkedAsUnread", "setChatNotificationSettings",
        "getRepliedMessage", "getForumTopics",
        // The composer: typing and the senders the user may post as.
        "sendChatAction", "getChatAvailableMessageSenders",
        // Membership and bots.
        "joinChat", "leaveChat", "sendBotStartMessage", "setChatDraftMessage",
        // Comment threads, pins and scheduled messages.
        "getMessageProperties", "getMessageThread", "getMessageThreadHistory", "unpinChatMessage",
        "getChatScheduledMessages",
        // Reactions and forwarding.
        "addMessageReaction", "removeMessageReaction", "getMessageAddedReactions", "forwardMessages",
        // Secret chats, members and the settings of the chat information page.
        "getSecretChat", "getSupergroupMembers", "addChatToList", "setChatMessageAutoDeleteTime", "deleteChatHistory",
        "deleteChat", "closeSecretChat",
        // Group management and folder membership.
        "getChatMember", "getChatEventLog", "setChatTitle", "setChatDescription", "setChatPermissions",
        "checkChatUsername", "setSupergroupUsername", "toggleSupergroupJoinToSendMessages",
        "toggleSupergroupJoinByRequest", "editChatFolder", "createChatFolder",
        // Adding and banning members.
        "addChatMembers", "addChatMember", "setChatMemberStatus",
        // Stories.
        "loadActiveStories", "getChatActiveStories", "getStory", "openStory"};
    return types.contains(type) || servesCreation(type) || servesCalls(type) || servesForums(type)
        || servesMiniApps(type) || servesAccount(type) || servesSession(type) || servesInfo(type)
        || servesSettings(type) || servesConversation(type);
}

// Answers one request, or returns an empty optional when the world does not serve it. The
// specialised handlers are tried in turn and the first answer wins; what they pass over falls
// through to the basic requests below. Updates caused by a request are posted before its answer is
// returned.
std::optional<QJsonObject> FakeWorld::handle(int clientId, const QJsonObject &r)
{
    const QString type = typeOf(r);
    // Options may be set before a client has its parameters, as TDLib allows.
    if (!m_loaded || !serves(type) || (!m_sessions.contains(clientId) && type != QLatin1StringView("setOption")))
        return std::nullopt;
    // Evaluated at each use, so a request without these fields simply yields 0, which load() never
    // accepts as a chat id.
    auto chatId = [&] { return int64Of(r.value(QLatin1StringView("chat_id"))); };
    auto userId = [&] { return int64Of(r.value(QLatin1StringView("user_id"))); };
    const QJsonObject chatNotFound = error(400, QStringLiteral("Chat not found"));
    if (auto answer = handleForums(clientId, type, r))
        return answer;
    if (auto answer = handleThreads(clientId, type, r))
        return answer;
    if (auto answer = handleReactions(clientId, type, r))
        return answer;
    if (auto answer = handleMembers(clientId, type, r))
        return answer;
    if (auto answer = handleRoster(clientId, type, r))
        return answer;
    if (auto answer = handleMiniApps(clientId, type, r))
        return answer;
    if (auto answer = handleCalls(clientId, type, r))
        return answer;
    // Creation's username check and write come before management's simpler ones.
    if (auto answer = handleCreation(clientId, type, r))
        return answer;
    if (auto answer = handleAdmin(clientId, type, r))
        return answer;
    if (auto answer = handleStories(clientId, type, r))
        return answer;
    if (auto answer = handleAccount(clientId, type, r))
        return answer;
    if (auto answer = handleInfo(clientId, type, r))
        return answer;
    if (auto answer = handleSession(type, r))
        return answer;
    if (auto answer = handleSettings(clientId, type, r))
        return answer;
    if (auto answer = handleConversation(clientId, type, r))
        return answer;
    if (type == QLatin1StringView("getMe"))
        return m_users.value(m_me);
    if (type == QLatin1StringView("getUser")) {
        if (!m_users.contains(userId()))
            return error(400, QStringLiteral("User not found"));
        return m_users.value(userId());
    }
    if (type == QLatin1StringView("getUserFullInfo")) {
        if (!m_userFull.contains(userId()))
            return error(400, QStringLiteral("User not found"));
        return m_userFull.value(userId());
    }
    if (type == QLatin1StringView("getBasicGroup") || type == QLatin1StringView("getBasicGroupFullInfo")) {
        const qint64 id = int64Of(r.value(QLatin1StringView("basic_group_id")));
        const auto &map = type == QLatin1StringView("getBasicGroup") ? m_basicGroups : m_basicGroupFull;
        if (!map.contains(id))
            return error(400, QStringLiteral("Basic group not found"));
        return map.value(id);
    }
    if (type == QLatin1StringView("getSupergroup") || type == QLatin1StringView("getSupergroupFullInfo")) {
        const qint64 id = int64Of(r.value(QLatin1StringView("supergroup_id")));
        const auto &map = type == QLatin1StringView("getSupergroup") ? m_supergroups : m_supergroupFull;
        if (!map.contains(id))
            return error(400, QStringLiteral("Supergroup not found"));
        return map.value(id);
    }
    if (type == QLatin1StringView("getChat")) {
        if (!m_chats.contains(chatId()))
            return chatNotFound;
        // Posts updateNewChat first if this client has not had the chat yet, so that the answer
        // names a chat it already knows.
        announceChat(clientId, chatId());
        return m_chats.value(chatId());
    }
    if (type == QLatin1StringView("createPrivateChat")) {
        // A private chat has the same id as its user, so the user id serves as the key in m_chats.
        // A second request finds the existing chat and changes nothing.
        const qint64 id = userId();
        if (!m_users.contains(id))
            return error(400, QStringLiteral("User not found"));
        if (!m_chats.contains(id)) {
            const QJsonObject user = m_users.value(id);
            // The chat is inserted directly, not through changeCounted, so the cached counters are
            // dropped and rebuilt when next needed.
            m_unreadTotalsValid = false;
            m_chats.insert(id,
                           complete(td::obj("chat",
                                            {{"id", id},
                                             {"type", td::obj("chatTypePrivate", {{"user_id", id}})},
                                             {"title", user.value(QLatin1StringView("first_name")).toString()},
                                             {"notification_settings", td::notificationSettings(false)},
                                             {"available_reactions", td::obj("chatAvailableReactionsAll")}})));
        }
        announceChat(clientId, id);
        return m_chats.value(id);
    }
    if (type == QLatin1StringView("getChats"))
        return getChats(clientId, r);
    if (type == QLatin1StringView("loadChats"))
        return loadChats(clientId, r);
    if (type == QLatin1StringView("getChatFolder")) {
        const int id = r.value(QLatin1StringView("chat_folder_id")).toInt();
        if (!m_folders.contains(id))
            return error(400, QStringLiteral("Chat folder not found"));
        const QJsonObject folder = m_folders.value(id);
        // The client is told of the chats that the folder names as pinned or included, because the
        // answer carries only their ids.
        for (const char *field : {"pinned_chat_ids", "included_chat_ids"})
            for (const QJsonValue &v : folder.value(QLatin1StringView(field)).toArray())
                announceChat(clientId, int64Of(v));
        return folder;
    }
    if (type == QLatin1StringView("getContacts")) {
        QJsonArray ids;
        for (qint64 id : std::as_const(m_contacts)) {
            // The answer holds bare ids, so each user object has to be posted before it.
            // announceUser skips those the client already has.
            announceUser(clientId, id);
            ids.append(id);
        }
        return td::obj("users", {{"total_count", ids.size()}, {"user_ids", ids}});
    }
    if (type == QLatin1StringView("openChat") || type == QLatin1StringView("closeChat")) {
        // Open chats are kept per client in a set: opening a chat twice is the same as once, and
        // closing one that is not open does nothing.
        if (!m_chats.contains(chatId()))
            return chatNotFound;
        if (type == QLatin1StringView("openChat"))
            m_sessions[clientId].openChats.insert(chatId());
        else
            m_sessions[clientId].openChats.remove(chatId());
        return td::obj("ok");
    }
    if (type == QLatin1StringView("sendChatAction")) {
        // Typing is accepted for a known chat but leaves no trace: nothing is stored and no update
        // is posted.
        if (!m_chats.contains(chatId()))
            return chatNotFound;
        return td::obj("ok");
    }
    if (type == QLatin1StringView("getChatAvailableMessageSenders")) {
        // The user posts as themself only.
        if (!m_chats.contains(chatId()))
            return chatNotFound;
        const QJsonObject me = td::obj("messageSenderUser", {{"user_id", m_me}});
        return td::obj(
            "chatMessageSenders",
            {{"senders", QJsonArray{td::obj("chatMessageSender", {{"sender", me}, {"needs_premium", false}})}}});
    }
    if (type == QLatin1StringView("toggleChatIsPinned"))
        return toggleChatIsPinned(clientId, r);
    if (type == QLatin1StringView("toggleChatIsMarkedAsUnread")) {
        if (!m_chats.contains(chatId()))
            return chatNotFound;
        const bool marked = r.value(QLatin1StringView("is_marked_as_unread")).toBool();
        // Clients are told only of a real change; repeating the current value answers ok without
        // updates.
        if (m_chats.value(chatId()).value(QLatin1StringView("is_marked_as_unread")).toBool() != marked) {
            // The flag counts towards the unread totals through unreadOf, so it is written inside
            // changeCounted, as positions and mute settings are.
            changeCounted(chatId(), [&] { m_chats[chatId()].insert(QStringLiteral("is_marked_as_unread"), marked); });
            postAll(td::obj("updateChatIsMarkedAsUnread", {{"chat_id", chatId()}, {"is_marked_as_unread", marked}}));
            sendUnreadCountsAll();
        }
        return td::obj("ok");
    }
    if (type == QLatin1StringView("setChatNotificationSettings")) {
        if (!m_chats.contains(chatId()))
            return chatNotFound;
        const QJsonObject settings = complete(r.value(QLatin1StringView("notification_settings")).toObject());
        // Also catches a request without settings: an empty object has no type to complete and
        // stays empty.
        if (typeOf(settings) != QLatin1StringView("chatNotificationSettings"))
            return error(400, QStringLiteral("New notification settings must be non-empty"));
        QJsonObject s = settings;
        // TDLib stores a mute time as the remaining seconds; 0 or less unmutes.
        if (s.value(QLatin1StringView("mute_for")).toInt() < 0)
            s.insert(QStringLiteral("mute_for"), 0);
        // mute_for decides whether the chat counts as unmuted, so the counters are sent again
        // below. Unlike the unread mark, this update goes out even if the settings are the same as
        // before.
        changeCounted(chatId(), [&] { m_chats[chatId()].insert(QStringLiteral("notification_settings"), s); });
        postAll(td::obj("updateChatNotificationSettings", {{"chat_id", chatId()}, {"notification_settings", s}}));
        sendUnreadCountsAll();
        return td::obj("ok");
    }
    if (type == QLatin1StringView("joinChat"))
        return joinChat(clientId, r);
    if (type == QLatin1StringView("leaveChat")) {
        if (!m_chats.contains(chatId()))
            return chatNotFound;
        const QString kind = typeOf(m_chats.value(chatId()).value(QLatin1StringView("type")).toObject());
        // Only groups and channels have a membership to give up; private and secret chats are
        // refused.
        if (kind != QLatin1StringView("chatTypeBasicGroup") && kind != QLatin1StringView("chatTypeSupergroup"))
            return error(400, QStringLiteral("Chat can't be left"));
        leaveChat(chatId());
        return td::obj("ok");
    }
    if (type == QLatin1StringView("sendBotStartMessage")) {
        const qint64 bot = int64Of(r.value(QLatin1StringView("bot_user_id")));
        // The test is on the type name, so "userTypeBot" passes and "userTypeRegular" does not. An
        // unknown id gives an empty name and is refused as well.
        if (!m_users.value(bot)
                 .value(QLatin1StringView("type"))
                 .toObject()
                 .value(QLatin1StringView("@type"))
                 .toString()
                 .contains(QLatin1StringView("Bot")))
            return error(400, QStringLiteral("Bot not found"));
        if (chatId() != bot)
            return error(400, QStringLiteral("Bots can be started only in their own chat here"));
        // Starting a bot is an ordinary "/start" text, so it is handed to sendMessage and gets the
        // same updates and answer as a typed message.
        return sendMessage(
            clientId,
            td::obj("sendMessage",
                    {{"chat_id", bot},
                     {"input_message_content",
                      td::obj("inputMessageText", {{"text", td::formattedText(QStringLiteral("/start"))}})}}));
    }
    if (type == QLatin1StringView("getChatHistory"))
        return getChatHistory(clientId, r);
    if (type == QLatin1StringView("getMessage") || type == QLatin1StringView("getMessages"))
        return getMessages(clientId, r);
    if (type == QLatin1StringView("viewMessages"))
        return viewMessages(clientId, r);
    if (type == QLatin1StringView("getRepliedMessage"))
        return getRepliedMessage(clientId, r);
    if (type == QLatin1StringView("getForumTopics"))
        return getForumTopics(clientId, r);
    if (type == QLatin1StringView("sendMessage"))
        return sendMessage(clientId, r);
    if (type == QLatin1StringView("sendMessageAlbum"))
        return sendMessageAlbum(clientId, r);
    if (type == QLatin1StringView("setChatDraftMessage")) {
        // The chat keeps the draft and every client hears of it.
        const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
        if (!m_chats.contains(chatId))
            return error(400, QStringLiteral("Chat not found"));
        // Anything but an object, be it null or absent, clears the draft. The update then goes out
        // without a draft_message field, which is how clients learn that it is gone.
        const QJsonValue draft = r.value(QLatin1StringView("draft_message"));
        QJsonObject update = td::obj("updateChatDraftMessage", {{"chat_id", chatId}, {"positions", QJsonArray()}});
        if (draft.isObject()) {
            const QJsonObject completed = complete(draft.toObject());
            m_chats[chatId].insert(QStringLiteral("draft_message"), completed);
            update.insert(QStringLiteral("draft_message"), completed);
        } else {
            m_chats[chatId].remove(QStringLiteral("draft_message"));
        }
        postAll(update);
        return td::obj("ok");
    }
    if (type == QLatin1StringView("editMessageText"))
        return editMessageText(clientId, r);
    if (type == QLatin1StringView("deleteMessages"))
        return deleteMessages(clientId, r);
    if (type == QLatin1StringView("getFileDownloadedPrefixSize")) {
        const int id = r.value(QLatin1StringView("file_id")).toInt();
        if (!m_files.contains(id))
            return error(400, QStringLiteral("File not found"));
        const QJsonObject file = m_files.value(id);
        const QJsonObject local = file.value(QLatin1StringView("local")).toObject();
        const qint64 offset = int64Of(r.value(QLatin1StringView("offset")));
        // A completed file counts as present in full; otherwise the downloaded prefix is used. The
        // answer is what lies past the offset: with 1000 bytes present, offset 400 gives 600, and
        // offset 1200 gives 0 instead of a negative size.
        const qint64 prefix = local.value(QLatin1StringView("is_downloading_completed")).toBool()
            ? int64Of(file.value(QLatin1StringView("size")))
            : int64Of(local.value(QLatin1StringView("downloaded_prefix_size")));
        return td::obj("fileDownloadedPrefixSize", {{"size", std::max<qint64>(prefix - offset, 0)}});
    }
    if (type == QLatin1StringView("deleteFile"))
        return deleteFile(clientId, r);
    if (type == QLatin1StringView("downloadFile") || type == QLatin1StringView("getFile")) {
        if (type == QLatin1StringView("getFile")) {
            const int id = r.value(QLatin1StringView("file_id")).toInt();
            if (!m_files.contains(id))
                return error(400, QStringLiteral("File not found"));
            // getFile reports the current state without starting a download.
            return m_files.value(id);
        }
        return downloadFile(clientId, r);
    }
    if (type == QLatin1StringView("searchChatMessages"))
        return searchChatMessages(clientId, r);
    if (type == QLatin1StringView("searchMessages"))
        return searchMessages(clientId, r);
    if (type == QLatin1StringView("searchChats"))
        return searchChats(clientId, r, false);
    if (type == QLatin1StringView("searchPublicChats"))
        return searchChats(clientId, r, true);
    // Reached when serves() accepts a type but no handler or branch has answered it; the caller
    // sees it as not served.
    return std::nullopt;
}

// --- Lists and positions ---

QString FakeWorld::listKey(const QJsonObject &chatList)
{
    // Turns a chat list object into the string key used for sessions, counters and lookups, such
    // as "main" or "folder:3". An absent or unknown list gives an empty key, which the list
    // requests reject.
    const QString type = typeOf(chatList);
    if (type == QLatin1StringView("chatListArchive"))
        return QStringLiteral("archive");
    if (type == QLatin1StringView("chatListFolder"))
        return QStringLiteral("folder:%1").arg(chatList.value(QLatin1StringView("chat_folder_id")).toInt());
    if (type == QLatin1StringView("chatListMain"))
        return QStringLiteral("main");
    return {};
}

// The inverse of listKey: "folder:3" loses its seven-character prefix and becomes folder 3. Any
// other key, the empty one included, falls back to the main list, so check for an empty key before
// calling.
QJsonObject FakeWorld::listObject(const QString &key)
{
    if (key == QLatin1StringView("archive"))
        return td::chatListArchive();
    if (key.startsWith(QLatin1StringView("folder:")))
        return td::chatListFolder(key.mid(7).toInt());
    return td::chatListMain();
}

// The chat's position in one list, or an empty object if it has none there or the chat is unknown.
// orderIn then reads 0, which means "not in the list".
QJsonObject FakeWorld::positionIn(qint64 chatId, const QString &key) const
{
    for (const QJsonValue &v : m_chats.value(chatId).value(QLatin1StringView("positions")).toArray()) {
        if (listKey(v[QLatin1StringView("list")].toObject()) == key)
            return v.toObject();
    }
    return {};
}

qint64 FakeWorld::orderIn(qint64 chatId, const QString &key) const
{
    return int64Of(positionIn(chatId, key).value(QLatin1StringView("order")));
}

// Use this rather than placeChat when the counters are to follow: a chat that enters or leaves a
// list changes that list's totals.
void FakeWorld::setPosition(qint64 chatId, const QJsonObject &position)
{
    changeCounted(chatId, [&] { placeChat(chatId, position); });
}

void FakeWorld::placeChat(qint64 chatId, const QJsonObject &position)
{
    // The index operator would create a missing chat, so callers make sure that the id exists.
    QJsonObject &chat = m_chats[chatId];
    // The old position in the same list is dropped and the new one appended, so a chat has at most
    // one position per list. Positions in other lists are kept.
    const QString key = listKey(position.value(QLatin1StringView("list")).toObject());
    QJsonArray kept;
    for (const QJsonValue &v : chat.value(QLatin1StringView("positions")).toArray()) {
        if (listKey(v[QLatin1StringView("list")].toObject()) != key)
            kept.append(v);
    }
    // TDLib's chat objects list only the positions with an order.
    if (int64Of(position.value(QLatin1StringView("order"))) != 0)
        kept.append(position);
    chat.insert(QStringLiteral("positions"), kept);
}

QStringList FakeWorld::listKeys() const
{
    // The main list and the archive are named even when empty, so their zero counters are sent
    // too.
    QStringList keys{QStringLiteral("main"), QStringLiteral("archive")};
    for (auto it = m_folders.keyBegin(); it != m_folders.keyEnd(); ++it)
        keys << QStringLiteral("folder:%1").arg(*it);
    return keys;
}

QList<qint64> FakeWorld::listChats(const QString &key) const
{
    QList<QPair<qint64, qint64>> entries; // order, chat id
    for (auto it = m_chats.cbegin(); it != m_chats.cend(); ++it) {
        const qint64 order = orderIn(it.key(), key);
        if (order != 0)
            entries.append({order, it.key()});
    }
    // Pairs compare by order first and chat id second, both descending. Two chats with equal order
    // therefore stay in a stable sequence, the higher id first.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a > b; });
    QList<qint64> ids;
    for (const auto &e : entries)
        ids << e.second;
    return ids;
}

QList<qint64> FakeWorld::chatIds(const QJsonObject &chatList) const { return listChats(listKey(chatList)); }

// Order for a chat that is not pinned: the date of its last message in the upper 32 bits, the low
// 31 bits of the chat id below. Date 1 and chat 5 give 4294967301. A newer date thus outweighs any
// id, and the mask keeps negative ids from disturbing the date part.
qint64 FakeWorld::baseOrder(qint64 chatId) const
{
    const int date = lastMessage(chatId).value(QLatin1StringView("date")).toInt();
    return (static_cast<qint64>(date) << 32) + (chatId & 0x7fffffff);
}

// A new last message moves the chat up in every list where it is not pinned.
void FakeWorld::reorderAfterMessage(qint64 chatId, QJsonArray *changed)
{
    // Works on a copy of the positions, since setPosition rewrites the stored array during the
    // loop.
    const QJsonArray positions = m_chats.value(chatId).value(QLatin1StringView("positions")).toArray();
    for (const QJsonValue &v : positions) {
        QJsonObject p = v.toObject();
        // The sponsored place, marked by a source, also keeps its order. Changed positions are
        // collected for the caller, because nothing is posted from here.
        if (p.value(QLatin1StringView("is_pinned")).toBool() || p.contains(QLatin1StringView("source")))
            continue;
        p.insert(QStringLiteral("order"), td::int64(baseOrder(chatId)));
        setPosition(chatId, p);
        changed->append(p);
    }
}

void FakeWorld::sendPositions(qint64 chatId, const QJsonArray &positions)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        // A client that was never sent this chat is skipped; it gets the current positions with
        // updateNewChat later.
        if (!it->chats.contains(chatId))
            continue;
        for (const QJsonValue &p : positions) {
            const QString key = listKey(p[QLatin1StringView("list")].toObject());
            // A client told of an order in a list now has the chat there, so loadChats must not
            // send it a second time. An order of 0 only goes out as an update, which takes the
            // chat off the list.
            if (int64Of(p[QLatin1StringView("order")]) != 0)
                it->listed[key].insert(chatId);
            post(it.key(), td::obj("updateChatPosition", {{"chat_id", chatId}, {"position", p}}));
        }
    }
}

QJsonObject FakeWorld::toggleChatIsPinned(int, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    const QString key = listKey(r.value(QLatin1StringView("chat_list")).toObject());
    QJsonObject position = positionIn(chatId, key);
    // A chat can be pinned only in a list where it already has a position.
    if (key.isEmpty() || position.isEmpty())
        return error(400, QStringLiteral("The chat can't be pinned"));
    const bool pinned = r.value(QLatin1StringView("is_pinned")).toBool();
    // Answered before the limit is looked at, so pinning a pinned chat succeeds even when no
    // further pin is allowed.
    if (position.value(QLatin1StringView("is_pinned")).toBool() == pinned)
        return td::obj("ok");
    // This is the order for unpinning: the chat falls back to its place by date.
    qint64 order = baseOrder(chatId);
    if (pinned) {
        int count = 0;
        // The floor for pinned orders lies above what baseOrder gives for dates before 2147000000,
        // and shifted by 32 bits it still fits a signed 64-bit integer. The first pinned chat gets
        // this value plus 1, the next plus 2, so pinned chats stay above the others.
        qint64 top = 2147000000LL << 32;
        for (qint64 id : listChats(key)) {
            const QJsonObject p = positionIn(id, key);
            if (p.value(QLatin1StringView("is_pinned")).toBool()) {
                ++count;
                top = std::max(top, int64Of(p.value(QLatin1StringView("order"))));
            }
        }
        // The archive has a limit of its own, while the main list and folders share the other
        // option. A missing option reads as 0 and means no limit; with a limit of 5, the sixth pin
        // is refused.
        const QString limitName = key == QLatin1StringView("archive") ? QStringLiteral("pinned_archived_chat_count_max")
                                                                      : QStringLiteral("pinned_chat_count_max");
        const int limit = static_cast<int>(int64Of(m_options.value(limitName)));
        if (limit > 0 && count >= limit)
            return error(400, QStringLiteral("The maximum number of pinned chats exceeded"));
        order = top + 1; // a newly pinned chat goes to the top
    }
    position.insert(QStringLiteral("is_pinned"), pinned);
    position.insert(QStringLiteral("order"), td::int64(order));
    setPosition(chatId, position);
    sendPositions(chatId, QJsonArray{position});
    return td::obj("ok");
}

// Sends the next chats of a list that this client has not received there, at most limit of them.
// With five chats and a limit of 3, successive calls send three, then two, and the third answers
// 404, which tells the client that the list is complete.
QJsonObject FakeWorld::loadChats(int clientId, const QJsonObject &r)
{
    const QString key = listKey(r.value(QLatin1StringView("chat_list")).toObject());
    if (key.isEmpty())
        return error(400, QStringLiteral("Invalid chat list specified"));
    if (key.startsWith(QLatin1StringView("folder:")) && !m_folders.contains(key.mid(7).toInt()))
        return error(400, QStringLiteral("Chat folder not found"));
    const int limit = r.value(QLatin1StringView("limit")).toInt();
    if (limit <= 0)
        return error(400, QStringLiteral("Parameter limit must be positive"));
    Session &session = m_sessions[clientId];
    int sent = 0;
    for (qint64 chatId : listChats(key)) {
        if (sent >= limit)
            break;
        // Chats already delivered do not use up the limit, so each call moves further down the
        // list.
        if (session.listed[key].contains(chatId))
            continue;
        ++sent;
        // Marked before announcing, since announceChat leaves out positions in lists not marked
        // for the chat. A client that knows the chat from elsewhere needs only the new position.
        session.listed[key].insert(chatId);
        if (!session.chats.contains(chatId))
            announceChat(clientId, chatId);
        else
            post(clientId, td::obj("updateChatPosition", {{"chat_id", chatId}, {"position", positionIn(chatId, key)}}));
    }
    if (sent == 0)
        return error(404, QStringLiteral("Not Found"));
    return td::obj("ok");
}

// Unlike loadChats, this counts from the top each time: with five chats and a limit of 3 it
// answers the same three ids on every call, with a total_count of 5. There is no 404 at the end;
// an empty list gives an empty answer.
QJsonObject FakeWorld::getChats(int clientId, const QJsonObject &r)
{
    const QString key = listKey(r.value(QLatin1StringView("chat_list")).toObject());
    if (key.isEmpty())
        return error(400, QStringLiteral("Invalid chat list specified"));
    const int limit = r.value(QLatin1StringView("limit")).toInt();
    if (limit <= 0)
        return error(400, QStringLiteral("Parameter limit must be positive"));
    // Answers the first chats of the list, loading those not yet sent.
    const QList<qint64> all = listChats(key);
    QJsonArray ids;
    Session &session = m_sessions[clientId];
    for (qint64 chatId : all) {
        if (ids.size() >= limit)
            break;
        if (!session.listed[key].contains(chatId)) {
            session.listed[key].insert(chatId);
            if (!session.chats.contains(chatId))
                announceChat(clientId, chatId);
            else
                post(clientId,
                     td::obj("updateChatPosition", {{"chat_id", chatId}, {"position", positionIn(chatId, key)}}));
        }
        ids.append(chatId);
    }
    return td::obj("chats", {{"total_count", all.size()}, {"chat_ids", ids}});
}

// --- Announcing ---

void FakeWorld::announceUser(int clientId, qint64 userId)
{
    // Each client gets a user object once per session. Unknown ids are passed over in silence, so
    // callers need not check them.
    Session &session = m_sessions[clientId];
    if (!m_users.contains(userId) || session.users.contains(userId))
        return;
    session.users.insert(userId);
    post(clientId, td::obj("updateUser", {{"user", m_users.value(userId)}}));
}

void FakeWorld::announceSender(int clientId, const QJsonObject &sender)
{
    if (typeOf(sender) == QLatin1StringView("messageSenderUser"))
        announceUser(clientId, int64Of(sender.value(QLatin1StringView("user_id"))));
    else if (typeOf(sender) == QLatin1StringView("messageSenderChat"))
        announceChat(clientId, int64Of(sender.value(QLatin1StringView("chat_id"))));
}

// Posts the users and chats that a message refers to, so that a client does not meet an unknown id
// in it: the sender, the origin of a forward, and people named in the content.
void FakeWorld::announceMessage(int clientId, const QJsonObject &message)
{
    announceSender(clientId, message.value(QLatin1StringView("sender_id")).toObject());
    const QJsonObject origin
        = message.value(QLatin1StringView("forward_info")).toObject().value(QLatin1StringView("origin")).toObject();
    if (typeOf(origin) == QLatin1StringView("messageOriginUser"))
        announceUser(clientId, int64Of(origin.value(QLatin1StringView("sender_user_id"))));
    else if (typeOf(origin) == QLatin1StringView("messageOriginChannel"))
        announceChat(clientId, int64Of(origin.value(QLatin1StringView("chat_id"))));
    const QJsonObject content = message.value(QLatin1StringView("content")).toObject();
    // Contents without these fields give an empty array or fail the check, so no test of the
    // content's type is needed.
    for (const QJsonValue &id : content.value(QLatin1StringView("member_user_ids")).toArray())
        announceUser(clientId, int64Of(id));
    if (content.contains(QLatin1StringView("user_id")))
        announceUser(clientId, int64Of(content.value(QLatin1StringView("user_id"))));
}

void FakeWorld::announceChat(int clientId, qint64 chatId)
{
    Session &session = m_sessions[clientId];
    if (!m_chats.contains(chatId) || session.chats.contains(chatId))
        return;
    // Marked as known before anything else is posted. The last message may name this same chat as
    // sender or forward origin and lead back here; without the mark that would recurse without
    // end.
    session.chats.insert(chatId);
    // A copy, because the positions are cut down for this client below and the stored chat must
    // keep them all.
    QJsonObject chat = m_chats.value(chatId);
    const QJsonObject type = chat.value(QLatin1StringView("type")).toObject();
    const QString kind = typeOf(type);
    if (kind == QLatin1StringView("chatTypePrivate")) {
        // The user or group behind the chat is posted ahead of updateNewChat, as TDLib does, so
        // the client can resolve the chat's type when the chat arrives.
        announceUser(clientId, int64Of(type.value(QLatin1StringView("user_id"))));
    } else if (kind == QLatin1StringView("chatTypeSecret")) {
        announceUser(clientId, int64Of(type.value(QLatin1StringView("user_id"))));
        announceSecretChat(clientId, int64Of(type.value(QLatin1StringView("secret_chat_id"))));
    } else if (kind == QLatin1StringView("chatTypeBasicGroup")) {
        const qint64 id = int64Of(type.value(QLatin1StringView("basic_group_id")));
        if (m_basicGroups.contains(id) && !session.basicGroups.contains(id)) {
            session.basicGroups.insert(id);
            post(clientId, td::obj("updateBasicGroup", {{"basic_group", m_basicGroups.value(id)}}));
        }
    } else if (kind == QLatin1StringView("chatTypeSupergroup")) {
        const qint64 id = int64Of(type.value(QLatin1StringView("supergroup_id")));
        if (m_supergroups.contains(id) && !session.supergroups.contains(id)) {
            session.supergroups.insert(id);
            post(clientId, td::obj("updateSupergroup", {{"supergroup", m_supergroups.value(id)}}));
        }
    }
    if (chat.contains(QLatin1StringView("last_message")))
        announceMessage(clientId, chat.value(QLatin1StringView("last_message")).toObject());
    // Only the positions in lists this client has loaded past the chat.
    QJsonArray positions;
    // A position in a list that the client has not loaded so far is held back; loadChats or
    // getChats sends it later as updateChatPosition.
    for (const QJsonValue &p : chat.value(QLatin1StringView("positions")).toArray()) {
        if (session.listed.value(listKey(p[QLatin1StringView("list")].toObject())).contains(chatId))
            positions.append(p);
    }
    chat.insert(QStringLiteral("positions"), positions);
    post(clientId, td::obj("updateNewChat", {{"chat", chat}}));
}

// --- Unread counts ---

bool FakeWorld::isMuted(qint64 chatId) const
{
    // Muted means a positive number of remaining seconds; a chat without settings reads 0 and
    // counts as unmuted.
    return m_chats.value(chatId)
               .value(QLatin1StringView("notification_settings"))
               .toObject()
               .value(QLatin1StringView("mute_for"))
               .toInt()
        > 0;
}

// A sign of 1 adds a chat's share and -1 takes it out again, so totals can be adjusted for one
// chat without a full recount.
void FakeWorld::UnreadTotals::add(const UnreadTotals &other, int sign)
{
    total += sign * other.total;
    unread += sign * other.unread;
    unmuted += sign * other.unmuted;
    marked += sign * other.marked;
    markedUnmuted += sign * other.markedUnmuted;
    messages += sign * other.messages;
    messagesUnmuted += sign * other.messagesUnmuted;
}

// One chat's share of the counters of each list it is counted in.
FakeWorld::UnreadTotals FakeWorld::unreadOf(qint64 chatId) const
{
    const QJsonObject chat = m_chats.value(chatId);
    const bool isMarked = chat.value(QLatin1StringView("is_marked_as_unread")).toBool();
    const int count = chat.value(QLatin1StringView("unread_count")).toInt();
    // A chat marked as unread counts as unread even with no new messages, but adds nothing to the
    // message counters. An unmuted chat with three messages gives unread 1, unmuted 1 and messages
    // 3; if muted, its unmuted figures are 0.
    const bool isUnread = isMarked || count > 0;
    const bool muted = isMuted(chatId);
    UnreadTotals t;
    t.total = 1;
    t.unread = isUnread;
    t.unmuted = isUnread && !muted;
    t.marked = isMarked;
    t.markedUnmuted = isMarked && !muted;
    t.messages = count;
    t.messagesUnmuted = muted ? 0 : count;
    return t;
}

// The lists whose counters count the chat: those it has an order in, except where it is
// sponsored (TDLib leaves the sponsored chat out of the counters).
QStringList FakeWorld::countedLists(qint64 chatId) const
{
    QStringList keys;
    for (const QJsonValue &v : m_chats.value(chatId).value(QLatin1StringView("positions")).toArray()) {
        const QJsonObject p = v.toObject();
        const QString key = listKey(p.value(QLatin1StringView("list")).toObject());
        // The last condition keeps a chat from being counted twice in a list that its positions
        // name twice.
        if (int64Of(p.value(QLatin1StringView("order"))) == 0 || p.contains(QLatin1StringView("source"))
            || keys.contains(key))
            continue;
        keys << key;
    }
    return keys;
}

// The totals are cached for all lists together and rebuilt from every chat only when marked
// invalid. Code that changes a chat's unread state, mute time or positions must therefore adjust
// the cache or invalidate it, or clients would get stale counters.
const FakeWorld::UnreadTotals &FakeWorld::unreadTotals(const QString &key) const
{
    if (!m_unreadTotalsValid) {
        m_unreadTotals.clear();
        for (auto it = m_chats.cbegin(); it != m_chats.cend(); ++it) {
            const QStringList lists = countedLists(it.key());
            if (lists.isEmpty())
                continue;
            const UnreadTotals share = unreadOf(it.key());
            for (const QString &list : lists)
                m_unreadTotals[list].add(share, 1);
        }
        m_unreadTotalsValid = true;
    }
    // A list in which no chat is counted has no entry yet; the lookup creates one with zero
    // totals. The result refers into the cache, so read it at once and do not keep it across
    // changes.
    return m_unreadTotals[key];
}

QJsonObject FakeWorld::unreadChatCount(const QJsonObject &chatList) const
{
    // The list goes through its key and back, so the update carries a cleanly built list object
    // instead of the caller's own.
    const QString key = listKey(chatList);
    const UnreadTotals &t = unreadTotals(key);
    return td::obj("updateUnreadChatCount",
                   {{"chat_list", listObject(key)},
                    {"total_count", t.total},
                    {"unread_count", t.unread},
                    {"unread_unmuted_count", t.unmuted},
                    {"marked_as_unread_count", t.marked},
                    {"marked_as_unread_unmuted_count", t.markedUnmuted}});
}

QJsonObject FakeWorld::unreadMessageCount(const QJsonObject &chatList) const
{
    const QString key = listKey(chatList);
    const UnreadTotals &t = unreadTotals(key);
    return td::obj(
        "updateUnreadMessageCount",
        {{"chat_list", listObject(key)}, {"unread_count", t.messages}, {"unread_unmuted_count", t.messagesUnmuted}});
}

// Posts the chat and message counters of each list to one client. Unless forced, it leaves out
// those equal to what the client was last sent, so it may be called after any change without
// flooding the client.
void FakeWorld::sendUnreadCounts(int clientId, bool force)
{
    Session &session = m_sessions[clientId];
    for (const QString &key : listKeys()) {
        for (const QJsonObject &update : {unreadChatCount(listObject(key)), unreadMessageCount(listObject(key))}) {
            // One slot per counter kind and list, such as "updateUnreadChatCount/main", so that
            // the two kinds are compared separately.
            const QString slot = typeOf(update) + u'/' + key;
            if (!force && session.sentUnread.value(slot) == update)
                continue;
            session.sentUnread.insert(slot, update);
            post(clientId, update);
        }
    }
}
