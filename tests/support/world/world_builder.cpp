/*
 * Builds the JSON description of a scripted Telegram account and picks which description a setting
 * asks for. The add methods fill maps and arrays with TDLib-shaped objects, and build() turns that
 * state into one object without changing it. Calls build on earlier ones: users come before their
 * chats, a supergroup before its member list, and a chat before its messages, because later calls
 * read what earlier ones stored. Media makers draw file ids from one shared counter and record
 * each file for the final list. List positions and folder contents are worked out in build(), from
 * the chat setups and the date of the last message added to each chat.
 */
#include "world_builder.h"

#include "contacts_world.h"

#include "world_ids.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <stdexcept>

#ifndef VESK_WORLD_MEDIA_DIR
// Has to be a string literal, because mediaFile joins it to a slash at compile time; a variable or
// an unquoted path would not compile.
#define VESK_WORLD_MEDIA_DIR ""
#endif

namespace {

// addMessage multiplies by this step: the first message of a chat gets 1048576 and the second
// 2097152. The type is 64-bit so that the product does not overflow in long histories.
constexpr qint64 kMessageIdStep = 1 << 20; // server message ids as TDLib numbers them
// An order holds a Unix time in its upper 32 bits, so a value near the top of the signed 32-bit
// range sorts above a chat placed by a date such as 1700000060.
constexpr qint64 kPinnedBase = 2147000000LL << 32;
// Uses the largest signed 32-bit number as its upper half, which puts it above the pinned range;
// one more would overflow a signed 64-bit order.
constexpr qint64 kSponsoredOrder = 2147483647LL << 32;

// JSON object names are text, so maps keyed by id go through this, for example 42 becomes "42".
QString key(qint64 id) { return QString::number(id); }

// Serves both the signed-in user's own standing in a group and the plain Member status given to
// the other people listed there. The switch has no default, so the empty object at the end is
// reached only by a value outside the enum.
QJsonObject statusObject(WorldBuilder::Status status)
{
    switch (status) {
    case WorldBuilder::Status::Creator:
        return td::obj("chatMemberStatusCreator", {{"is_anonymous", false}, {"is_member", true}});
    case WorldBuilder::Status::Admin:
        return td::obj("chatMemberStatusAdministrator",
                       {{"can_be_edited", false},
                        {"rights",
                         td::obj("chatAdministratorRights",
                                 {{"can_manage_chat", true},
                                  {"can_change_info", true},
                                  {"can_post_messages", true},
                                  {"can_edit_messages", true},
                                  {"can_delete_messages", true},
                                  {"can_invite_users", true},
                                  {"can_pin_messages", true}})}});
    case WorldBuilder::Status::Member:
        return td::obj("chatMemberStatusMember", {{"member_until_date", 0}});
    case WorldBuilder::Status::Left:
        return td::obj("chatMemberStatusLeft");
    case WorldBuilder::Status::Banned:
        return td::obj("chatMemberStatusBanned", {{"banned_until_date", 0}});
    case WorldBuilder::Status::Restricted: {
        // Only the reaction right is written; the sending rights stay absent and take the zero
        // value, false, when the world loads. is_member is still true, so this user counts as
        // inside the group.
        QJsonObject muted = td::obj("chatPermissions");
        muted.insert(QStringLiteral("can_react_to_messages"), true);
        return td::obj("chatMemberStatusRestricted",
                       {{"is_member", true}, {"restricted_until_date", 0}, {"permissions", muted}});
    }
    }
    return {};
}

// The default rights of a chat. One flag drives the sending rights, link previews and inviting
// together, while reactions stay allowed, so a read-only chat can still be reacted to.
QJsonObject permissions(bool canWrite = true)
{
    QJsonObject p = td::obj("chatPermissions");
    for (const char *name : {"can_send_basic_messages", "can_send_audios", "can_send_documents", "can_send_photos",
                             "can_send_videos", "can_send_video_notes", "can_send_voice_notes", "can_send_polls",
                             "can_send_other_messages", "can_add_link_previews", "can_invite_users"})
        p.insert(QLatin1StringView(name), canWrite);
    p.insert(QStringLiteral("can_react_to_messages"), true);
    return p;
}

} // namespace

// Adds the signed-in user like any other user, then the start-up options. A later setOption call
// with the same name replaces the value set here.
WorldBuilder::WorldBuilder(const UserSpec &me) : m_me(me.id)
{
    addUser(me);
    setOption(QStringLiteral("version"), QStringLiteral("1.8.65"));
    setOption(QStringLiteral("my_id"), static_cast<double>(me.id));
    setOption(QStringLiteral("is_premium"), me.premium);
    // The account's present is 1700400000: the start date plus 400000 seconds, a little over four
    // and a half days. addUser passes the same moment to userStatus, so change both together or
    // presence will no longer match the clock.
    setOption(QStringLiteral("unix_time"), static_cast<double>(m_startDate + 400000));
    setOption(QStringLiteral("pinned_chat_count_max"), 5.0);
    setOption(QStringLiteral("pinned_archived_chat_count_max"), 100.0);
    setOption(QStringLiteral("chat_folder_count_max"), 10.0);
}

// Stores the user and the full info under the same id. Call it before making a private or secret
// chat with the user, since those copy the name, colour and photo flag at that moment. Adding an
// id again replaces both objects but does not update chats already made.
void WorldBuilder::addUser(const UserSpec &u)
{
    // Phone numbers are the id behind a fixed prefix, so user 42 gets 155542 and distinct ids give
    // distinct numbers; bots get an empty one.
    QJsonObject user
        = td::obj("user",
                  {{"id", u.id},
                   {"first_name", u.firstName},
                   {"last_name", u.lastName},
                   {"phone_number", u.bot ? QString() : QStringLiteral("1555%1").arg(u.id)},
                   // TDLib shows no presence for bots.
                   {"status", u.bot ? td::obj("userStatusEmpty", {}) : td::userStatus(u.online, m_startDate + 400000)},
                   {"accent_color_id", u.accentColorId},
                   {"is_contact", u.contact},
                   {"is_mutual_contact", u.contact},
                   {"is_premium", u.premium},
                   {"have_access", true},
                   {"language_code", "en"}});
    // A user without a username gets an empty list rather than a list holding an empty string.
    QJsonArray active;
    if (!u.username.isEmpty())
        active.append(u.username);
    user.insert(QStringLiteral("usernames"),
                td::obj("usernames", {{"active_usernames", active}, {"editable_username", u.username}}));
    user.insert(QStringLiteral("type"),
                u.bot ? td::obj("userTypeBot", {{"can_join_groups", true}, {"has_main_web_app", u.verified}})
                      : td::obj("userTypeRegular"));
    if (u.verified)
        user.insert(QStringLiteral("verification_status"), td::obj("verificationStatus", {{"is_verified", true}}));
    // Zero means no emoji status. The custom emoji id goes through td::int64 because TDLib sends
    // 64-bit values of this kind as strings.
    if (u.emojiStatusId)
        user.insert(
            QStringLiteral("emoji_status"),
            td::obj(
                "emojiStatus",
                {{"type", td::obj("emojiStatusTypeCustomEmoji", {{"custom_emoji_id", td::int64(u.emojiStatusId)}})}}));
    if (u.photo) {
        // One file record serves as both sizes, so downloading or looking up either leads to the
        // same file id.
        const QJsonObject small = mediaFile(QStringLiteral("avatar.png"), true);
        user.insert(
            QStringLiteral("profile_photo"),
            td::obj("profilePhoto", {{"id", td::int64(9000000000LL + u.id)}, {"small", small}, {"big", small}}));
    }
    m_users.insert(u.id, user);
    m_userFull.insert(
        u.id,
        td::obj("userFullInfo",
                {{"can_be_called", !u.bot},
                 {"supports_video_calls", !u.bot},
                 {"bio", td::formattedText(u.bot ? QStringLiteral("I help.") : QStringLiteral("Hi there"))}}));
    // The contact list keeps the order of the calls and is not checked for repeats, so add a
    // contact once.
    if (u.contact)
        m_contacts.append(u.id);
}

void WorldBuilder::setOption(const QString &name, const QJsonValue &value) { m_options.insert(name, value); }

// Not const, because it registers a new file through mediaFile. A chat's photo therefore has a
// different file id from its user's profile photo, though both come from the same picture.
QJsonObject WorldBuilder::photoInfo()
{
    const QJsonObject small = mediaFile(QStringLiteral("avatar.png"), true);
    return td::obj("chatPhotoInfo",
                   {{"small", small}, {"big", small}, {"has_animation", false}, {"is_personal", false}});
}

// Shared last step of the methods that add chats. userId is nonzero for private and secret chats,
// which take colour and photo from the user, and 0 for groups. The unread counters are copied from
// the setup and not compared with the messages, so the caller has to keep them in step with the
// history.
qint64 WorldBuilder::addChat(qint64 chatId, const QJsonObject &type, const QString &title, const ChatSetup &setup,
                             qint64 userId)
{
    QJsonObject chat = td::obj("chat",
                               {{"id", chatId},
                                {"type", type},
                                {"title", title},
                                {"permissions", permissions(setup.membersCanWrite)},
                                {"is_marked_as_unread", setup.markedAsUnread},
                                {"view_as_topics", setup.viewAsTopics},
                                {"can_be_deleted_only_for_self", true},
                                {"unread_count", setup.unreadCount},
                                {"unread_mention_count", setup.unreadMentionCount},
                                {"unread_reaction_count", setup.unreadReactionCount},
                                {"notification_settings", td::notificationSettings(setup.muted)},
                                {"available_reactions", td::obj("chatAvailableReactionsAll")},
                                {"video_chat", td::obj("videoChat", {{"group_call_id", 0}})}});
    // The setup can add a photo to a chat whose user has none, but cannot hide one the user has.
    bool photo = setup.photo;
    if (userId) {
        const QJsonObject user = m_users.value(userId);
        photo = photo || user.contains(QLatin1StringView("profile_photo"));
        chat.insert(QStringLiteral("accent_color_id"), user.value(QLatin1StringView("accent_color_id")).toInt());
    }
    if (photo)
        chat.insert(QStringLiteral("photo"), photoInfo());
    // The setup is kept beside the chat object because build() needs the pin, archive and folder
    // choices, which are not part of the TDLib chat.
    m_chats.insert(chatId, ChatEntry{chat, setup});
    // Adding a chat id again replaces its entry and moves it to the end. Without the removal the
    // id would appear twice and build() would write the chat twice.
    m_chatOrder.removeAll(chatId);
    m_chatOrder.append(chatId);
    return chatId;
}

// The chat id is the user id itself. An unknown user gives an empty object here, and so an empty
// title.
qint64 WorldBuilder::addPrivateChat(qint64 userId, const ChatSetup &setup)
{
    const QJsonObject user = m_users.value(userId);
    // Trimming drops the joining space when one of the names is empty: "Ann" with no last name
    // gives "Ann", not "Ann ".
    const QString title = (user.value(QLatin1StringView("first_name")).toString() + u' '
                           + user.value(QLatin1StringView("last_name")).toString())
                              .trimmed();
    return addChat(userId, td::obj("chatTypePrivate", {{"user_id", userId}}), title, setup, userId);
}

// A private chat with oneself. Its id equals m_me, and addMessage recognises Saved Messages by
// that.
qint64 WorldBuilder::addSavedMessages(const ChatSetup &setup) { return addPrivateChat(m_me, setup); }

// Needs a chat id of its own, since the user id already names the private chat with the same
// person. The secretChat object is stored under secretChatId, and the chat type carries both that
// id and the user's.
qint64 WorldBuilder::addSecretChat(qint64 chatId, int secretChatId, qint64 userId, const ChatSetup &setup)
{
    m_secretChats.insert(secretChatId,
                         td::obj("secretChat",
                                 {{"id", secretChatId},
                                  {"user_id", userId},
                                  {"state", td::obj("secretChatStateReady")},
                                  {"is_outbound", true},
                                  {"key_hash", QString()},
                                  {"layer", 144}}));
    const QJsonObject user = m_users.value(userId);
    const QString title = (user.value(QLatin1StringView("first_name")).toString() + u' '
                           + user.value(QLatin1StringView("last_name")).toString())
                              .trimmed();
    return addChat(chatId, td::obj("chatTypeSecret", {{"secret_chat_id", secretChatId}, {"user_id", userId}}), title,
                   setup, userId);
}

// Call it after addSupergroup with the same id, because the signed-in user's status is read from
// the stored supergroup. A second call replaces the list. It leaves member_count alone, so a group
// can report thousands of members and list a handful.
void WorldBuilder::setSupergroupMembers(qint64 supergroupId, const QList<qint64> &userIds)
{
    const QJsonObject own = m_supergroups.value(supergroupId).value(QLatin1StringView("status")).toObject();
    const QString ownType = own.value(QLatin1StringView("@type")).toString();
    QJsonArray list;
    auto add = [&list](qint64 userId, const QJsonObject &status) {
        list.append(td::obj("chatMember",
                            {{"member_id", td::senderUser(userId)},
                             {"inviter_user_id", 0},
                             {"joined_chat_date", 1690000000},
                             {"status", status}}));
    };
    // Someone who left or was banned is not on the list; with other statuses the signed-in user
    // comes first. userIds should leave that user out, or the same person is listed twice.
    if (ownType != QLatin1StringView("chatMemberStatusLeft") && ownType != QLatin1StringView("chatMemberStatusBanned"))
        add(m_me, own);
    for (qint64 id : userIds)
        add(id, statusObject(Status::Member));
    m_supergroupMembers.insert(supergroupId, list);
}

// members holds the other people, without the signed-in user. That user is counted and listed here
// when the status says they are inside: two others and Status::Member give a count of 3, while
// Status::Left gives 2.
qint64 WorldBuilder::addBasicGroup(qint64 chatId, qint64 groupId, const QString &title, Status status,
                                   const QList<qint64> &members, const ChatSetup &setup)
{
    const bool member = status != Status::Left && status != Status::Banned;
    m_basicGroups.insert(groupId,
                         td::obj("basicGroup",
                                 {{"id", groupId},
                                  {"member_count", member ? members.size() + 1 : members.size()},
                                  {"status", statusObject(status)},
                                  {"is_active", true}}));
    QJsonArray list;
    auto memberObject = [](qint64 userId, const QJsonObject &memberStatus) {
        return td::obj("chatMember",
                       {{"member_id", td::senderUser(userId)},
                        {"inviter_user_id", 0},
                        {"joined_chat_date", 1690000000},
                        {"status", memberStatus}});
    };
    if (member)
        list.append(memberObject(m_me, statusObject(status)));
    for (qint64 id : members)
        list.append(memberObject(id, statusObject(Status::Member)));
    // The creator is the signed-in user for Status::Creator and otherwise the first of members;
    // with no members the id is 0.
    m_basicGroupFull.insert(groupId,
                            td::obj("basicGroupFullInfo",
                                    {{"description", QStringLiteral("About %1").arg(title)},
                                     {"creator_user_id", status == Status::Creator ? m_me : members.value(0)},
                                     {"members", list}}));
    return addChat(chatId, td::obj("chatTypeBasicGroup", {{"basic_group_id", groupId}}), title, setup, 0);
}

// Channels, forums and plain supergroups share this one TDLib type and differ in the is_channel
// and is_forum flags. is_channel is written both to the supergroup and to the chat type, and
// addMessage reads the one in the chat type.
qint64 WorldBuilder::addSupergroup(qint64 chatId, qint64 supergroupId, const QString &title, GroupKind kind,
                                   Status status, int memberCount, const QString &username, const ChatSetup &setup)
{
    const bool channel = kind == GroupKind::Channel;
    QJsonArray active;
    if (!username.isEmpty())
        active.append(username);
    m_supergroups.insert(
        supergroupId,
        td::obj("supergroup",
                {{"id", supergroupId},
                 {"usernames", td::obj("usernames", {{"active_usernames", active}, {"editable_username", username}})},
                 {"date", 1680000000},
                 {"status", statusObject(status)},
                 {"member_count", memberCount},
                 {"is_channel", channel},
                 {"is_forum", kind == GroupKind::Forum},
                 {"join_by_request", setup.joinByRequest},
                 {"sign_messages", false}}));
    m_supergroupFull.insert(supergroupId,
                            td::obj("supergroupFullInfo",
                                    {{"description", QStringLiteral("About %1").arg(title)},
                                     {"member_count", memberCount},
                                     {"administrator_count", 2},
                                     {"can_get_members", !channel}}));
    // Works on a copy because the caller's setup is const. A forum opens as topics whatever the
    // setup says; other kinds keep the setup's choice.
    ChatSetup s = setup;
    s.viewAsTopics = s.viewAsTopics || kind == GroupKind::Forum;
    return addChat(chatId, td::obj("chatTypeSupergroup", {{"supergroup_id", supergroupId}, {"is_channel", channel}}),
                   title, s, 0);
}

// Stores the folder without its chats. build() fills those in from the chat setups by id, so
// folders and chats can be added in either order, and folders come out in the order of these
// calls.
void WorldBuilder::addFolder(int id, const QString &title, const QString &icon)
{
    const QJsonObject name
        = td::obj("chatFolderName", {{"text", td::formattedText(title)}, {"animate_custom_emoji", true}});
    const QJsonObject iconObject
        = td::obj("chatFolderIcon", {{"name", icon.isEmpty() ? QStringLiteral("Custom") : icon}});
    m_folders.append(QJsonObject{
        {"info", td::obj("chatFolderInfo", {{"id", id}, {"name", name}, {"icon", iconObject}, {"color_id", -1}})},
        {"folder", td::obj("chatFolder", {{"name", name}, {"icon", iconObject}, {"color_id", -1}})}});
}

// Appends to the end of the chat's history and returns the new id, which later messages can use as
// their reply target. The chat must exist already: its stored type decides whether the message is
// a channel post.
qint64 WorldBuilder::addMessage(qint64 chatId, const MessageSpec &m)
{
    QJsonArray &history = m_messages[chatId];
    // Derived from the history's length before the append, so ids rise with no gaps within a chat.
    // Different chats reuse the same ids, and a message is identified only together with its chat.
    const qint64 id = (history.size() + 1) * kMessageIdStep;
    // The first undated message of a chat falls at 1700000060, one minute after the start date,
    // and the next at 1700000120. An explicit date also becomes the starting point for the
    // messages after it.
    const int date = m.date ? m.date : m_lastDate.value(chatId, m_startDate) + 60;
    // build() places the chat in its lists by this date, so it has to be updated for dated
    // messages too.
    m_lastDate.insert(chatId, date);
    const QJsonObject chatType = m_chats.value(chatId).chat.value(QLatin1StringView("type")).toObject();
    // Chat types without this field, such as private chats and basic groups, read as false.
    const bool channel = chatType.value(QLatin1StringView("is_channel")).toBool();
    const bool savedMessages = chatId == m_me;
    const qint64 sender = m.senderUserId;
    // Everything in Saved Messages is outgoing whoever the sender is, while a channel post by the
    // signed-in user is not.
    const bool outgoing = savedMessages || (sender == m_me && !channel);
    // The sender is chosen in this order: an explicit sender chat, then the channel itself when no
    // user is named, then the named user, and last the signed-in user.
    QJsonObject message
        = td::obj("message",
                  {{"id", id},
                   {"sender_id",
                    m.senderChatId || (channel && !sender) ? td::senderChat(m.senderChatId ? m.senderChatId : chatId)
                                                           : td::senderUser(sender ? sender : m_me)},
                   {"chat_id", chatId},
                   {"is_outgoing", outgoing},
                   {"is_channel_post", channel},
                   {"can_be_saved", true},
                   {"contains_unread_mention", m.containsUnreadMention},
                   {"date", date},
                   {"content", m.content}});
    if (m.mediaAlbumId)
        message.insert(QStringLiteral("media_album_id"), td::int64(m.mediaAlbumId));
    if (m.pinned)
        message.insert(QStringLiteral("is_pinned"), true);
    if (m.forumTopicId)
        message.insert(QStringLiteral("topic_id"), td::obj("messageTopicForum", {{"forum_topic_id", m.forumTopicId}}));
    if (!m.replyMarkup.isEmpty())
        message.insert(QStringLiteral("reply_markup"), m.replyMarkup);
    // Replies point into the same chat, so the target should be an id addMessage returned for this
    // chat.
    if (m.replyToMessageId)
        message.insert(QStringLiteral("reply_to"),
                       td::obj("messageReplyToMessage", {{"chat_id", chatId}, {"message_id", m.replyToMessageId}}));
    if (m.forwardFromUserId || m.forwardFromChatId) {
        // A source chat wins when both sources are set. The origin then names the first message id
        // of that chat, and the forward is dated one day, 86400 seconds, after the original.
        const QJsonObject origin = m.forwardFromChatId
            ? td::obj("messageOriginChannel", {{"chat_id", m.forwardFromChatId}, {"message_id", kMessageIdStep}})
            : td::obj("messageOriginUser", {{"sender_user_id", m.forwardFromUserId}});
        message.insert(QStringLiteral("forward_info"),
                       td::obj("messageForwardInfo", {{"origin", origin}, {"date", date - 86400}}));
    }
    // Posts in channels show 1200 views. Elsewhere the count is 0 and the object is attached only
    // if there are reactions to carry.
    QJsonObject interaction = td::obj("messageInteractionInfo", {{"view_count", channel ? 1200 : 0}});
    const bool reacted = !m.reactions.isEmpty() || !m.customReactions.isEmpty();
    if (reacted) {
        // Emoji reactions come first and custom ones after, each group in the order given. None is
        // marked as chosen by the signed-in user.
        QJsonArray reactions;
        for (const auto &[emoji, count] : m.reactions)
            reactions.append(td::obj("messageReaction",
                                     {{"type", td::obj("reactionTypeEmoji", {{"emoji", emoji}})},
                                      {"total_count", count},
                                      {"is_chosen", false}}));
        for (const auto &[customEmojiId, count] : m.customReactions)
            reactions.append(
                td::obj("messageReaction",
                        {{"type", td::obj("reactionTypeCustomEmoji", {{"custom_emoji_id", td::int64(customEmojiId)}})},
                         {"total_count", count},
                         {"is_chosen", false}}));
        interaction.insert(QStringLiteral("reactions"),
                           td::obj("messageReactions", {{"reactions", reactions}, {"can_get_added_reactions", true}}));
    }
    if (channel || reacted)
        message.insert(QStringLiteral("interaction_info"), interaction);
    history.append(message);
    return id;
}

// Senders take turns by remainder: with senders A and B, prefix "Note" and n = 3, the result is
// "Note 1" from A, "Note 2" from B and "Note 3" from A. An empty sender list passes 0, which in a
// channel makes the posts come from the channel itself.
void WorldBuilder::addTextMessages(qint64 chatId, int n, const QList<qint64> &senders, const QString &prefix)
{
    for (int i = 0; i < n; ++i) {
        MessageSpec m;
        m.senderUserId = senders.isEmpty() ? 0 : senders.at(i % senders.size());
        m.content = td::textContent(td::formattedText(QStringLiteral("%1 %2").arg(prefix).arg(i + 1)));
        addMessage(chatId, m);
    }
}

// Each call makes a new file record, even for a source used before, so two messages with the same
// picture have separate ids and download states.
QJsonObject WorldBuilder::mediaFile(const QString &source, bool downloaded)
{
    const QString path = QStringLiteral(VESK_WORLD_MEDIA_DIR "/") + source;
    // The size comes from the file on disk, so it matches the bytes served; QFileInfo reports 0
    // when the file does not exist.
    const qint64 size = QFileInfo(path).size();
    const QJsonObject f = td::file(m_nextFileId++, size, path, downloaded);
    // The list keeps the bare source name beside the record, while the record itself receives the
    // full path.
    m_files.append(QJsonObject{{"file", f}, {"source", source}});
    return f;
}

// The thumbnail is marked as downloaded even when the photo is not, so a preview exists before the
// full picture arrives. Both files are made inside one call, whose argument order C++ leaves open,
// so do not rely on which gets the lower id.
QJsonObject WorldBuilder::photoMessage(bool downloaded, const QString &caption)
{
    return td::photoContent(mediaFile(QStringLiteral("photo.jpg"), downloaded),
                            mediaFile(QStringLiteral("photo_thumb.jpg"), true), 160, 120,
                            caption.isEmpty() ? QJsonObject() : td::formattedText(caption));
}

// The video starts out not downloaded with its thumbnail present. The duration of 1 second and the
// 96 by 64 size are fixed here and not read from the file, so replacing the file means changing
// them too.
QJsonObject WorldBuilder::videoMessage(const QString &caption)
{
    return td::videoContent(mediaFile(QStringLiteral("video.mp4"), false),
                            mediaFile(QStringLiteral("photo_thumb.jpg"), true), 1, 96, 64,
                            caption.isEmpty() ? QJsonObject() : td::formattedText(caption));
}

QJsonObject WorldBuilder::voiceMessage()
{
    return td::voiceNoteContent(mediaFile(QStringLiteral("voice.ogg"), false), 1);
}

QJsonObject WorldBuilder::musicMessage(const QString &title, const QString &performer, int duration, bool withCover)
{
    // Created before the cover in a statement of its own, so the track has the lower file id. The
    // duration passed in is what the message reports, whatever the length of the recording behind
    // it.
    const QJsonObject file = mediaFile(QStringLiteral("voice.ogg"), false);
    return td::audioContent(file, withCover ? mediaFile(QStringLiteral("photo_thumb.jpg"), true) : QJsonObject(),
                            duration, title, performer);
}

QJsonObject WorldBuilder::documentMessage()
{
    return td::documentContent(mediaFile(QStringLiteral("document.pdf"), false), QStringLiteral("trip-plan.pdf"),
                               QStringLiteral("application/pdf"));
}

QJsonObject WorldBuilder::stickerMessage()
{
    return td::stickerContent(world::kStillStickerId, world::kStickerSetId,
                              mediaFile(QStringLiteral("sticker.webp"), true), QStringLiteral("😀"));
}

// Shares its set with the still sticker but has its own id. The format must be given here, since
// the maker's default describes a WebP file.
QJsonObject WorldBuilder::animatedStickerMessage()
{
    return td::stickerContent(world::kAnimatedStickerId, world::kStickerSetId,
                              mediaFile(QStringLiteral("sticker.tgs"), true), QStringLiteral("🌀"), "stickerFormatTgs");
}

// The order falls as the id rises: topic 1 gets 999 and topic 2 gets 998, so lower ids rank
// higher. Add topics by rising id to keep the stored sequence in line with these values. Topic 1
// is the general one, as in Telegram.
void WorldBuilder::addForumTopic(qint64 chatId, qint64 topicId, const QString &name, int iconColor, qint64 iconEmojiId)
{
    const QJsonObject icon
        = td::obj("forumTopicIcon", {{"color", iconColor}, {"custom_emoji_id", td::int64(iconEmojiId)}});
    const QJsonObject info = td::obj("forumTopicInfo",
                                     {{"chat_id", chatId},
                                      {"forum_topic_id", topicId},
                                      {"name", name},
                                      {"icon", icon},
                                      {"creation_date", m_startDate},
                                      {"creator_id", td::senderUser(m_me)},
                                      {"is_general", topicId == 1}});
    m_forumTopics[chatId].append(td::obj("forumTopic", {{"info", info}, {"order", td::int64(1000 - topicId)}}));
}

// Const and working on copies, so it can be called again after more additions and gives the
// enlarged world.
QJsonObject WorldBuilder::build() const
{
    QJsonObject world;
    world.insert(QStringLiteral("me_user_id"), m_me);
    world.insert(QStringLiteral("options"), m_options);
    // QMap iterates by key, so users and groups come out by rising id and not in the order they
    // were added.
    auto list = [](const QMap<qint64, QJsonObject> &map) {
        QJsonArray a;
        for (const QJsonObject &o : map)
            a.append(o);
        return a;
    };
    auto byId = [](const QMap<qint64, QJsonObject> &map) {
        QJsonObject o;
        for (auto it = map.begin(); it != map.end(); ++it)
            o.insert(key(it.key()), it.value());
        return o;
    };
    world.insert(QStringLiteral("users"), list(m_users));
    world.insert(QStringLiteral("user_full_infos"), byId(m_userFull));
    world.insert(QStringLiteral("basic_groups"), list(m_basicGroups));
    world.insert(QStringLiteral("basic_group_full_infos"), byId(m_basicGroupFull));
    world.insert(QStringLiteral("supergroups"), list(m_supergroups));
    world.insert(QStringLiteral("supergroup_full_infos"), byId(m_supergroupFull));
    world.insert(QStringLiteral("secret_chats"), list(m_secretChats));
    QJsonObject members;
    for (auto it = m_supergroupMembers.begin(); it != m_supergroupMembers.end(); ++it)
        members.insert(key(it.key()), it.value());
    world.insert(QStringLiteral("supergroup_members"), members);
    QJsonObject topics;
    for (auto it = m_forumTopics.begin(); it != m_forumTopics.end(); ++it)
        topics.insert(key(it.key()), it.value());
    world.insert(QStringLiteral("forum_topics"), topics);
    world.insert(QStringLiteral("active_stories"), m_activeStories);

    // Positions: pinned chats first in the order they were added, then by last message.
    QJsonArray chats;
    // Each list numbers its pinned chats separately, so pinning in the archive or a folder does
    // not shift places in the main list.
    int pinnedMain = 0;
    int pinnedArchive = 0;
    QMap<int, int> pinnedFolder;
    for (qint64 chatId : m_chatOrder) {
        // On a const map this operator returns a copy; binding it to a const reference keeps that
        // copy alive to the end of the loop body.
        const ChatEntry &entry = m_chats[chatId];
        const ChatSetup &s = entry.setup;
        QJsonObject chat = entry.chat;
        // The date fills the upper half and the low 31 bits of the chat id the lower, so newer
        // chats rank higher and chats sharing a second still differ. The cast must come before the
        // shift, or a 32-bit int would be shifted out of range. A chat without messages uses the
        // start date.
        const qint64 base = (static_cast<qint64>(m_lastDate.value(chatId, m_startDate)) << 32) + (chatId & 0x7fffffff);
        QJsonArray positions;
        // A sponsored chat gets one position in the main list, and its pin, archive and folder
        // settings give no further ones. A chat with inMainList false gets none, not even in
        // folders.
        if (s.sponsored) {
            positions.append(td::position(td::chatListMain(), kSponsoredOrder, false, true));
        } else if (s.inMainList) {
            const bool pinned = s.pinned;
            int &counter = s.archived ? pinnedArchive : pinnedMain;
            // Counting down keeps the order of adding: the first pinned chat gets the base plus
            // 1000, the second plus 999. The counter moves only for pinned chats.
            const qint64 order = pinned ? kPinnedBase + 1000 - counter++ : base;
            positions.append(td::position(s.archived ? td::chatListArchive() : td::chatListMain(), order, pinned));
            for (int folder : s.folders) {
                // Being pinned in a folder is independent of being pinned in the main list. The
                // loop runs over folders, so a chat pinned in a folder has to name it in both
                // folders and pinnedInFolders to get a position there.
                const bool folderPinned = s.pinnedInFolders.contains(folder);
                positions.append(td::position(td::chatListFolder(folder),
                                              folderPinned ? kPinnedBase + 1000 - pinnedFolder[folder]++ : base,
                                              folderPinned));
            }
        }
        chat.insert(QStringLiteral("positions"), positions);
        chats.append(chat);
    }
    world.insert(QStringLiteral("chats"), chats);
    QJsonObject messages;
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it)
        messages.insert(key(it.key()), it.value());
    world.insert(QStringLiteral("messages"), messages);
    // Folder contents follow the positions.
    QJsonArray folders;
    for (const QJsonValue &v : m_folders) {
        // A copy of the stored entry is completed, which leaves m_folders without chat ids and
        // ready for another build.
        QJsonObject entry = v.toObject();
        const int id = entry.value(QLatin1StringView("info")).toObject().value(QLatin1StringView("id")).toInt();
        QJsonArray included;
        QJsonArray pinned;
        for (qint64 chatId : m_chatOrder) {
            const ChatSetup &s = m_chats[chatId].setup;
            // Pinned is tested first, so a chat named in both lists goes into the pinned ids alone
            // and is not repeated among the included ones.
            if (s.pinnedInFolders.contains(id))
                pinned.append(chatId);
            else if (s.folders.contains(id))
                included.append(chatId);
        }
        QJsonObject folder = entry.value(QLatin1StringView("folder")).toObject();
        folder.insert(QStringLiteral("pinned_chat_ids"), pinned);
        folder.insert(QStringLiteral("included_chat_ids"), included);
        entry.insert(QStringLiteral("folder"), folder);
        folders.append(entry);
    }
    world.insert(QStringLiteral("chat_folders"), folders);
    world.insert(QStringLiteral("files"), m_files);
    world.insert(QStringLiteral("contacts"), m_contacts);
    return world;
}

// Tries the fixed names and prefixes first and treats anything else as a path, so a misspelt name
// ends in the error about an unreadable file. Surrounding spaces are ignored and an empty value
// means the standard world.
QJsonObject worldFromSetting(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty() || v == QLatin1StringView("standard"))
        return standardWorld();
    if (v.startsWith(QLatin1StringView("generated:"))) {
        bool ok = false;
        // 10 is the length of the prefix, so "generated:250" leaves "250". toInt clears ok for
        // empty, non-numeric or overflowing text, which then throws along with counts out of
        // range.
        const int n = v.mid(10).toInt(&ok);
        if (!ok || n < 1 || n > 100000)
            throw std::runtime_error("generated world needs a chat count from 1 to 100000: " + v.toStdString());
        return generatedWorld(n);
    }
    if (v.startsWith(QLatin1StringView("contacts:"))) {
        bool ok = false;
        const int n = v.mid(9).toInt(&ok);
        // Zero is accepted here, unlike for the generated world, so an account with no contacts
        // can be asked for.
        if (!ok || n < 0 || n > 100000)
            throw std::runtime_error("contacts world needs a contact count from 0 to 100000: " + v.toStdString());
        return contactsWorld(n);
    }
    QFile file(v);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the world file " + v.toStdString() + ": "
                                 + file.errorString().toStdString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Covers both text that fails to parse and valid JSON of another kind, such as an array. The
    // object's contents are not checked here.
    if (!doc.isObject())
        throw std::runtime_error("the world file " + v.toStdString()
                                 + " is not a JSON object: " + error.errorString().toStdString());
    return doc.object();
}
