/*
 * Keeps the cached chats in step with TDLib and tells listeners what kind of change took place. A
 * whole chat, from updateNewChat or a getChat answer, goes through ingestChat and replaces the
 * cached record. A smaller update is patched into the record's JSON object, and the typed fields
 * are then read from that object again. An update for a chat that is not cached is refused, so the
 * whole chat has to come first. chatChanged is emitted once the cache holds the new state, so a
 * slot can read it through find().
 */
#include "chat_store.h"

#include "json_helpers.h"
#include "td_json_safe.h"
#include "td_parse.h"
#include "td_requests.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// The fields of the chat that each update carries, as TDLib names them in both.
struct FieldUpdate {
    const char *type;
    ChatStore::Change change;
    // Only a view of the names. The arrays behind it live as long as kFieldUpdates because its
    // entries are brace-initialized in place; copying an entry does not copy its names.
    std::initializer_list<const char *> fields;
};

// Updates that need nothing but a copy of fields. Each name is the key both in the update and in
// the chat, so an update that names things differently or touches positions or lists needs a
// branch of its own in ingestUpdate.
const FieldUpdate kFieldUpdates[] = {
    {"updateChatTitle", ChatStore::Change::Title, {"title"}},
    {"updateChatPhoto", ChatStore::Change::Photo, {"photo"}},
    {"updateChatAccentColors",
     ChatStore::Change::Other,
     {"accent_color_id", "background_custom_emoji_id", "upgraded_gift_colors", "profile_accent_color_id",
      "profile_background_custom_emoji_id"}},
    {"updateChatPermissions", ChatStore::Change::Permissions, {"permissions"}},
    {"updateChatReadInbox", ChatStore::Change::ReadInbox, {"last_read_inbox_message_id", "unread_count"}},
    {"updateChatReadOutbox", ChatStore::Change::ReadOutbox, {"last_read_outbox_message_id"}},
    {"updateChatActionBar", ChatStore::Change::Other, {"action_bar"}},
    {"updateChatBusinessBotManageBar", ChatStore::Change::Other, {"business_bot_manage_bar"}},
    {"updateChatAvailableReactions", ChatStore::Change::Other, {"available_reactions"}},
    {"updateChatEmojiStatus", ChatStore::Change::Other, {"emoji_status"}},
    {"updateChatMessageSender", ChatStore::Change::Other, {"message_sender_id"}},
    {"updateChatMessageAutoDeleteTime", ChatStore::Change::Other, {"message_auto_delete_time"}},
    {"updateChatNotificationSettings", ChatStore::Change::NotificationSettings, {"notification_settings"}},
    {"updateChatPendingJoinRequests", ChatStore::Change::Other, {"pending_join_requests"}},
    {"updateChatBackground", ChatStore::Change::Other, {"background"}},
    {"updateChatTheme", ChatStore::Change::Other, {"theme"}},
    {"updateChatUnreadMentionCount", ChatStore::Change::Unread, {"unread_mention_count"}},
    {"updateChatUnreadReactionCount", ChatStore::Change::Unread, {"unread_reaction_count"}},
    {"updateChatUnreadPollVoteCount", ChatStore::Change::Unread, {"unread_poll_vote_count"}},
    {"updateChatVideoChat", ChatStore::Change::Other, {"video_chat"}},
    {"updateChatDefaultDisableNotification", ChatStore::Change::Other, {"default_disable_notification"}},
    {"updateChatHasProtectedContent", ChatStore::Change::Other, {"has_protected_content"}},
    {"updateChatIsTranslatable", ChatStore::Change::Other, {"is_translatable"}},
    {"updateChatIsMarkedAsUnread", ChatStore::Change::Unread, {"is_marked_as_unread"}},
    {"updateChatViewAsTopics", ChatStore::Change::Other, {"view_as_topics"}},
    {"updateChatBlockList", ChatStore::Change::Other, {"block_list"}},
    {"updateChatHasScheduledMessages", ChatStore::Change::Other, {"has_scheduled_messages"}},
};

// Null means that the type has no row here, and ingestUpdate goes on to its own branches.
const FieldUpdate *fieldUpdateOf(const QString &type)
{
    for (const FieldUpdate &entry : kFieldUpdates) {
        if (type == QLatin1StringView(entry.type))
            return &entry;
    }
    return nullptr;
}

// Copies a field as the update has it; a field the update leaves out (a null) goes.
void copyField(QJsonObject &chat, const QJsonObject &update, const QString &field)
{
    const auto it = update.constFind(field);
    // A missing key and an explicit null count alike: an updateChatPhoto without a photo removes
    // the old one instead of leaving it in place.
    if (it == update.constEnd() || it->isNull())
        chat.remove(field);
    else
        chat.insert(field, *it);
}

// A text that tells two chat lists apart. Folders share one type, so the folder id is added:
// folder 5 gives "chatListFolder:5".
QString listKey(const QJsonObject &list)
{
    const QString type = TdText::type(list);
    if (type == u"chatListFolder")
        return type + u':' + QString::number(TdJson::integer(list, "chat_folder_id"_L1).value_or(0));
    return type;
}

// The chat's positions with one position set; a position of order 0 leaves its list.
QJsonArray withPosition(const QJsonArray &positions, const QJsonObject &position)
{
    const QString key = listKey(TdJson::obj(position, "list"_L1).value_or(QJsonObject()));
    QJsonArray out;
    for (const QJsonValue &value : positions) {
        // Dropping the old entry first leaves at most one position for the list. With main at 10
        // and folder 5 at 7, a main position of order 12 gives folder 5 at 7, then main at 12;
        // order 0 leaves folder 5 alone. The array is not sorted by order.
        if (listKey(TdJson::obj(value.toObject(), "list"_L1).value_or(QJsonObject())) != key)
            out.append(value);
    }
    if (TdJson::integer(position, "order"_L1).value_or(0) != 0)
        out.append(position);
    return out;
}

// The chat's lists with one list added or removed.
QJsonArray withList(const QJsonArray &lists, const QJsonObject &list, bool added)
{
    const QString key = listKey(list);
    QJsonArray out;
    for (const QJsonValue &value : lists) {
        // The list is taken out in either case, so adding one that is already there does not
        // double it.
        if (listKey(value.toObject()) != key)
            out.append(value);
    }
    if (added)
        out.append(list);
    return out;
}

// The positions an update carries replace those of the lists they name.
void mergePositions(QJsonObject &chat, const QJsonObject &update)
{
    QJsonArray positions = chat.value(u"positions"_s).toArray();
    // Positions are applied one by one, so lists the update does not name keep theirs, and the
    // later of two positions for the same list wins.
    for (const QJsonObject &position : TdJson::objects(update, "positions"_L1).value_or(QList<QJsonObject>()))
        positions = withPosition(positions, position);
    chat.insert(u"positions"_s, positions);
}

} // namespace

std::optional<TdChat> TdChat::from(const QJsonObject &chat)
{
    const auto id = TdJson::integer(chat, "id"_L1);
    if (!id)
        return std::nullopt;
    TdChat c;
    c.id = *id;
    // ingestUpdate patches this copy and calls from() on it again, so every typed field must be
    // derivable from the object alone.
    c.object = chat;
    c.title = TdText::nameOr(chat, "title"_L1);
    c.photo = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
    if (const auto type = TdJson::obj(chat, "type"_L1)) {
        c.type = TdText::type(*type);
        c.userId = TdJson::integer(*type, "user_id"_L1);
        c.basicGroupId = TdJson::integer(*type, "basic_group_id"_L1);
        c.supergroupId = TdJson::integer(*type, "supergroup_id"_L1);
        c.isChannel = TdJson::boolean(*type, "is_channel"_L1).value_or(false);
    }
    return c;
}

ChatStore::ChatStore(Query query, QObject *parent) : QObject(parent), m_query(std::move(query)) {}

QCoro::Task<std::optional<TdChat>> ChatStore::chat(qint64 chatId)
{
    // An answer from TDLib goes through ingestChat, so it is announced as Change::Whole just like
    // updateNewChat.
    return m_cache.get(chatId, TdRequests::getChat(chatId), m_query, this,
                       [this](const QJsonObject &chat) { ingestChat(chat); });
}

QStringList ChatStore::updateTypes()
{
    // These types have their own branches in ingestUpdate. A new branch needs its type added here,
    // while a new row in kFieldUpdates is picked up by the loop below.
    QStringList types{u"updateNewChat"_s,         u"updateChatLastMessage"_s,     u"updateChatPosition"_s,
                      u"updateChatAddedToList"_s, u"updateChatRemovedFromList"_s, u"updateChatDraftMessage"_s,
                      u"updateChatReplyMarkup"_s};
    for (const FieldUpdate &entry : kFieldUpdates)
        types << QString::fromLatin1(entry.type);
    return types;
}

void ChatStore::ingestChat(const QJsonObject &chat)
{
    std::optional<TdChat> record = TdChat::from(chat);
    if (!record)
        return;
    // Taken before the record is moved into the cache, since the signal still needs it.
    const qint64 id = record->id;
    m_cache.put(id, std::move(*record));
    emit chatChanged(id, Change::Whole);
}

bool ChatStore::applyLocalRead(qint64 chatId, qint64 lastReadInboxMessageId)
{
    // Only the JSON object is changed here. No typed field of TdChat depends on the read state, so
    // there is no need to read them again.
    TdChat *chat = m_cache.findMutable(chatId);
    if (!chat)
        return false;
    QJsonObject &object = chat->object;
    // Remembered before the flag is cleared, so that Unread is announced only when the mark really
    // went away.
    const bool wasMarked = object.value(u"is_marked_as_unread"_s).toBool();
    // The read position only moves forward: with 500 stored, a call with 400 leaves 500.
    if (lastReadInboxMessageId > TdJson::integer(object, "last_read_inbox_message_id"_L1).value_or(0))
        object.insert(u"last_read_inbox_message_id"_s, lastReadInboxMessageId);
    object.insert(u"unread_count"_s, 0);
    object.insert(u"is_marked_as_unread"_s, false);
    // Both signals come after all the writes, and the record is not touched after them, so a slot
    // that changes the cache cannot leave a stale pointer in use here.
    emit chatChanged(chatId, Change::ReadInbox);
    if (wasMarked)
        emit chatChanged(chatId, Change::Unread);
    return true;
}

bool ChatStore::ingestUpdate(const QJsonObject &update, const QString &type)
{
    if (type == u"updateNewChat") {
        const auto chat = TdJson::obj(update, "chat"_L1);
        // ingestChat drops a chat without an id silently, so the id is checked here to be able to
        // return false.
        if (!chat || !TdJson::integer(*chat, "id"_L1))
            return false;
        ingestChat(*chat);
        return true;
    }
    const auto id = TdJson::integer(update, "chat_id"_L1);
    TdChat *chat = id ? m_cache.findMutable(*id) : nullptr;
    if (!chat)
        return false;
    // This refers to the cached record itself, so each patch takes effect at once. The branches
    // that can still return false do so before they write.
    QJsonObject &object = chat->object;
    Change change = Change::Other;
    if (const FieldUpdate *entry = fieldUpdateOf(type)) {
        for (const char *field : entry->fields)
            copyField(object, update, QString::fromLatin1(field));
        change = entry->change;
    } else if (type == u"updateChatLastMessage") {
        copyField(object, update, u"last_message"_s);
        // The chat's place in its lists can move along with its last message, so both are applied
        // before the one signal.
        mergePositions(object, update);
        change = Change::LastMessage;
    } else if (type == u"updateChatDraftMessage") {
        copyField(object, update, u"draft_message"_s);
        mergePositions(object, update);
        change = Change::Draft;
    } else if (type == u"updateChatPosition") {
        const auto position = TdJson::obj(update, "position"_L1);
        if (!position)
            return false;
        object.insert(u"positions"_s, withPosition(object.value(u"positions"_s).toArray(), *position));
        change = Change::Positions;
    } else if (type == u"updateChatAddedToList" || type == u"updateChatRemovedFromList") {
        const auto list = TdJson::obj(update, "chat_list"_L1);
        if (!list)
            return false;
        object.insert(u"chat_lists"_s,
                      withList(object.value(u"chat_lists"_s).toArray(), *list, type == u"updateChatAddedToList"));
        change = Change::Lists;
    } else if (type == u"updateChatReplyMarkup") {
        const auto message = TdJson::obj(update, "reply_markup_message"_L1);
        // The update carries the whole message, but the chat keeps only its id, with 0 for no
        // message.
        object.insert(u"reply_markup_message_id"_s, message ? TdJson::integer(*message, "id"_L1).value_or(0) : 0);
    } else {
        return false;
    }
    // The typed fields follow the object.
    std::optional<TdChat> reread = TdChat::from(object);
    // object lives inside *chat, so the new record is built in full before it replaces the old
    // one. No branch touches "id", so the reread finds it.
    if (reread)
        *chat = std::move(*reread);
    emit chatChanged(*id, change);
    return true;
}
