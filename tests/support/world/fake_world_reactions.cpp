// The world's message reactions and forwarding.
#include "fake_world.h"

#include "td_objects.h"

namespace {

QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
// TDLib's JSON carries 64-bit ids as strings, because a double is exact only up to 2^53; plain
// numbers are accepted too. A missing value or unparsable text gives 0, which callers then treat
// as an id that isn't found or isn't valid.
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}
QString field(const char *name) { return QString::fromLatin1(name); }

// One reaction type as a comparable text; empty for a type TDLib would refuse.
QString reactionKey(const QJsonObject &type)
{
    // The prefix keeps the two kinds apart: an emoji gives "emoji:" plus its text, while custom
    // emoji id 5 gives "custom:5", whether the id came as the string "5" or the number 5.
    if (typeOf(type) == QLatin1StringView("reactionTypeEmoji")
        && !type.value(QLatin1StringView("emoji")).toString().isEmpty())
        return QStringLiteral("emoji:") + type.value(QLatin1StringView("emoji")).toString();
    if (typeOf(type) == QLatin1StringView("reactionTypeCustomEmoji")
        && int64Of(type.value(QLatin1StringView("custom_emoji_id"))) != 0)
        return QStringLiteral("custom:") + QString::number(int64Of(type.value(QLatin1StringView("custom_emoji_id"))));
    return {};
}

// Chosen reactions a user may keep on one message: Premium users 3, others 1.
int reactionLimit(bool premium) { return premium ? 3 : 1; }

} // namespace

// Routes a request by its type and returns nullopt for a type not listed here, so the caller can
// tell "not handled" from an error answer. Adding and removing share one method that differs by a
// flag. They don't need the client id because their update goes out through postAll.
std::optional<QJsonObject> FakeWorld::handleReactions(int clientId, const QString &type, const QJsonObject &r)
{
    if (type == QLatin1StringView("addMessageReaction"))
        return setReaction(r, true);
    if (type == QLatin1StringView("removeMessageReaction"))
        return setReaction(r, false);
    if (type == QLatin1StringView("getMessageAddedReactions"))
        return addedReactions(clientId, r);
    if (type == QLatin1StringView("forwardMessages"))
        return forwardMessages(clientId, r);
    return std::nullopt;
}

// Adds or removes the current user's reaction on one message. It validates the request, edits
// copies of the nested JSON, writes them back into the stored message and posts the new
// interaction info. Errors return before the message is changed.
QJsonObject FakeWorld::setReaction(const QJsonObject &r, bool add)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    // This must be a reference: the iterator found in it is used at the end to overwrite the
    // stored message. A chat known to the world but without messages gets an empty history here
    // and then fails the lookup.
    auto &history = m_messages[chatId];
    const auto it = history.find(int64Of(r.value(QLatin1StringView("message_id"))));
    if (it == history.end())
        return error(400, QStringLiteral("Message not found"));
    const QJsonObject wanted = r.value(QLatin1StringView("reaction_type")).toObject();
    const QString key = reactionKey(wanted);
    if (key.isEmpty())
        return error(400, QStringLiteral("Invalid reaction type specified"));
    // The list of allowed reactions restricts adding but not removing, so a reaction that has
    // since left the list can still be taken back. With another kind of available_reactions no
    // such check is made. An empty list refuses everything.
    if (add
        && typeOf(m_chats.value(chatId).value(QLatin1StringView("available_reactions")).toObject())
            == QLatin1StringView("chatAvailableReactionsSome")) {
        bool allowed = false;
        for (const QJsonValue &v : m_chats.value(chatId)
                                       .value(QLatin1StringView("available_reactions"))
                                       .toObject()
                                       .value(QLatin1StringView("reactions"))
                                       .toArray())
            allowed = allowed || reactionKey(v.toObject().value(QLatin1StringView("type")).toObject()) == key;
        if (!allowed)
            return error(400, QStringLiteral("REACTION_INVALID"));
    }

    QJsonObject message = it->second;
    QJsonObject interaction = message.value(QLatin1StringView("interaction_info")).toObject();
    if (interaction.isEmpty())
        interaction = complete(td::obj("messageInteractionInfo", {{"view_count", 0}}));
    QJsonObject reactions = interaction.value(QLatin1StringView("reactions")).toObject();
    if (reactions.isEmpty())
        reactions = complete(td::obj("messageReactions", {{"can_get_added_reactions", true}}));
    QJsonArray list = reactions.value(QLatin1StringView("reactions")).toArray();
    const QJsonObject me = td::senderUser(m_me);
    // Takes the current user off the reaction at this index. A total of 1 drops to 0 and the entry
    // leaves the list, which shifts later indexes down by one; a total of 3 becomes 2 and the
    // entry stays in place, no longer chosen and without the user among its recent senders.
    auto unchoose = [&](int index) {
        QJsonObject reaction = list.at(index).toObject();
        const int count = reaction.value(QLatin1StringView("total_count")).toInt() - 1;
        if (count <= 0) {
            list.removeAt(index);
            return;
        }
        QJsonArray recent;
        for (const QJsonValue &v : reaction.value(QLatin1StringView("recent_sender_ids")).toArray())
            if (v.toObject() != me)
                recent.append(v);
        reaction.insert(field("total_count"), count);
        reaction.insert(field("is_chosen"), false);
        reaction.insert(field("recent_sender_ids"), recent);
        reaction.remove(field("used_sender_id"));
        list[index] = complete(reaction);
    };
    // Finds the wanted reaction and collects the indexes of the user's own ones. Nothing is edited
    // during the scan, so the indexes stay valid until unchoose runs.
    int found = -1;
    QList<int> chosen;
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject reaction = list.at(i).toObject();
        if (reactionKey(reaction.value(QLatin1StringView("type")).toObject()) == key)
            found = i;
        if (reaction.value(QLatin1StringView("is_chosen")).toBool())
            chosen << i;
    }
    const bool isChosen = found >= 0 && chosen.contains(found);
    // Adding a reaction already chosen, or removing one that isn't, succeeds without changing
    // anything or posting an update. It also guarantees the code below that found is a valid index
    // when removing, and that a found reaction isn't yet chosen when adding.
    if (add == isChosen)
        return td::obj("ok");
    if (add) {
        // Past the limit the oldest own reaction gives way, as TDLib does.
        const bool premium = m_users.value(m_me).value(QLatin1StringView("is_premium")).toBool();
        // Dropping one makes room for the one being added. A non-Premium user with one chosen
        // reaction thus swaps it for the new one, while a Premium user can hold three before this
        // applies.
        if (chosen.size() >= reactionLimit(premium)) {
            const int drop = chosen.first();
            const qsizetype before = list.size();
            unchoose(drop);
            // If the dropped entry vanished, entries behind it moved up. With drop 0 and found 1,
            // found becomes 0; without this the wrong reaction would be raised, or the index would
            // run past the end. If the entry stayed with a lower count, found is still right.
            if (list.size() < before && found > drop)
                --found;
        }
        if (found < 0) {
            // Nobody has used this reaction on the message yet, so it starts with a total of 1 and
            // the user as its sole recent sender.
            list.append(complete(td::obj("messageReaction",
                                         {{"type", complete(wanted)},
                                          {"total_count", 1},
                                          {"is_chosen", true},
                                          {"used_sender_id", me},
                                          {"recent_sender_ids", QJsonArray{me}}})));
        } else {
            QJsonObject reaction = list.at(found).toObject();
            QJsonArray recent = reaction.value(QLatin1StringView("recent_sender_ids")).toArray();
            // The newest sender goes first.
            recent.prepend(me);
            reaction.insert(field("total_count"), reaction.value(QLatin1StringView("total_count")).toInt() + 1);
            reaction.insert(field("is_chosen"), true);
            reaction.insert(field("used_sender_id"), me);
            reaction.insert(field("recent_sender_ids"), recent);
            list[found] = complete(reaction);
        }
        // The reaction entry itself has no date, so the time is kept apart, by chat, message and
        // reaction key. addedReactions reads it back for the user's own reactions.
        m_reactionDates[chatId][it->first][key] = m_now;
    } else {
        unchoose(found);
        m_reactionDates[chatId][it->first].remove(key);
    }
    // Qt's JSON objects are values, so the edits so far touched copies. They have to be put back
    // from the inside out, list into reactions, reactions into interaction, interaction into
    // message, before the message is stored.
    reactions.insert(field("reactions"), list);
    interaction.insert(field("reactions"), reactions);
    message.insert(field("interaction_info"), interaction);
    it->second = message;
    postAll(td::obj("updateMessageInteractionInfo",
                    {{"chat_id", chatId}, {"message_id", it->first}, {"interaction_info", interaction}}));
    return td::obj("ok");
}

// Lists who reacted to a message, built from the recent senders stored with its reactions, and
// optionally narrowed to one reaction type.
QJsonObject FakeWorld::addedReactions(int clientId, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const qint64 messageId = int64Of(r.value(QLatin1StringView("message_id")));
    const int limit = r.value(QLatin1StringView("limit")).toInt();
    // A request without a limit reads as 0 and is refused as well.
    if (limit <= 0 || limit > 100)
        return error(400, QStringLiteral("Invalid limit specified"));
    // This check also protects the at() call below, which throws for an id that isn't there.
    if (!m_chats.contains(chatId) || !m_messages.value(chatId).count(messageId))
        return error(400, QStringLiteral("Message not found"));
    const QJsonObject message = m_messages.value(chatId).at(messageId);
    // An absent or unusable reaction type gives an empty key, which means no filter instead of an
    // error.
    const QString only = reactionKey(r.value(QLatin1StringView("reaction_type")).toObject());
    // The world knows who reacted only from the recent senders it keeps.
    QJsonArray added;
    int total = 0;
    for (const QJsonValue &v : message.value(QLatin1StringView("interaction_info"))
                                   .toObject()
                                   .value(QLatin1StringView("reactions"))
                                   .toObject()
                                   .value(QLatin1StringView("reactions"))
                                   .toArray()) {
        const QJsonObject reaction = v.toObject();
        const QJsonObject type = reaction.value(QLatin1StringView("type")).toObject();
        const QString key = reactionKey(type);
        if (!only.isEmpty() && key != only)
            continue;
        // Counted from the stored totals, not from the senders listed: a reaction with a total of
        // 5 but 2 recent senders adds 5 here and at most 2 entries below.
        total += reaction.value(QLatin1StringView("total_count")).toInt();
        for (const QJsonValue &sender : reaction.value(QLatin1StringView("recent_sender_ids")).toArray()) {
            // Leaves just the inner loop, so the totals of the remaining reactions are still added
            // after the limit is reached.
            if (added.size() >= limit)
                break;
            announceSender(clientId, sender.toObject());
            const bool own = sender.toObject() == td::senderUser(m_me);
            // Dates are recorded for the current user's reactions alone; other senders get 0.
            added.append(td::obj("addedReaction",
                                 {{"type", type},
                                  {"sender_id", sender},
                                  {"is_outgoing", own},
                                  {"date", own ? m_reactionDates.value(chatId).value(messageId).value(key) : 0}}));
        }
    }
    return td::obj("addedReactions", {{"total_count", total}, {"reactions", added}, {"next_offset", QString()}});
}

// Posts the chosen messages into another chat one by one, as forwards that name their origin or,
// with send_copy, as plain new messages.
QJsonObject FakeWorld::forwardMessages(int, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const qint64 fromChatId = int64Of(r.value(QLatin1StringView("from_chat_id")));
    if (!m_chats.contains(fromChatId))
        return error(400, QStringLiteral("Chat to forward messages from not found"));
    bool channel = false;
    // writeCheck refuses with a non-empty object, which goes back unchanged. It also receives the
    // channel flag that postOutgoing needs later.
    if (const QJsonObject refused = writeCheck(chatId, &channel); !refused.isEmpty())
        return refused;
    const QJsonArray ids = r.value(QLatin1StringView("message_ids")).toArray();
    if (ids.isEmpty() || ids.size() > 100)
        return error(400, QStringLiteral("Invalid number of messages to forward"));
    const bool copy = r.value(QLatin1StringView("send_copy")).toBool();
    const bool removeCaption = r.value(QLatin1StringView("remove_caption")).toBool();
    // Protected content doesn't fail the request: the answer is a normal list in which each id has
    // become null.
    const bool protectedChat = m_chats.value(fromChatId).value(QLatin1StringView("has_protected_content")).toBool();
    const QString fromKind = typeOf(m_chats.value(fromChatId).value(QLatin1StringView("type")).toObject());
    const bool fromChannel = fromKind == QLatin1StringView("chatTypeSupergroup")
        && m_supergroups
               .value(int64Of(m_chats.value(fromChatId)
                                  .value(QLatin1StringView("type"))
                                  .toObject()
                                  .value(QLatin1StringView("supergroup_id"))))
               .value(QLatin1StringView("is_channel"))
               .toBool();
    // One entry per id: null where a message cannot be forwarded, as TDLib answers.
    QJsonArray sent;
    for (const QJsonValue &v : ids) {
        // Looked up anew on each pass, and the message is copied below, so no reference into the
        // history is held while postOutgoing runs.
        const auto &history = m_messages[fromChatId];
        const auto found = history.find(int64Of(v));
        // A message that still carries a sending state isn't forwarded. The null keeps the answer
        // aligned with the ids: for ids A, B, C with B missing it is message, null, message.
        if (found == history.end() || protectedChat || found->second.contains(QLatin1StringView("sending_state"))) {
            sent.append(QJsonValue::Null);
            continue;
        }
        const QJsonObject original = found->second;
        QJsonObject content = original.value(QLatin1StringView("content")).toObject();
        // Content is a copy, so the original keeps its caption. The test for an existing caption
        // stops content without one, such as plain text, from gaining the field.
        if (removeCaption && content.contains(QLatin1StringView("caption")))
            content.insert(field("caption"), td::formattedText(QString()));
        QJsonObject extra;
        if (!copy) {
            // A forward of a forward keeps the first origin.
            QJsonObject info = original.value(QLatin1StringView("forward_info")).toObject();
            if (info.isEmpty()) {
                const QJsonObject sender = original.value(QLatin1StringView("sender_id")).toObject();
                QJsonObject origin;
                // The channel case comes first so that a post is credited to the channel and its
                // message id, whatever sender it carries. Otherwise the sender's kind decides
                // between chat and user.
                if (fromChannel)
                    origin
                        = td::obj("messageOriginChannel",
                                  {{"chat_id", fromChatId}, {"message_id", original.value(QLatin1StringView("id"))}});
                else if (typeOf(sender) == QLatin1StringView("messageSenderChat"))
                    origin = td::obj("messageOriginChat",
                                     {{"sender_chat_id", sender.value(QLatin1StringView("chat_id"))}});
                else
                    origin = td::obj("messageOriginUser",
                                     {{"sender_user_id", sender.value(QLatin1StringView("user_id"))}});
                // Carries the date of the original message, not the time of forwarding.
                info = td::obj("messageForwardInfo",
                               {{"origin", origin}, {"date", original.value(QLatin1StringView("date"))}});
            }
            extra.insert(field("forward_info"), complete(info));
        }
        const QJsonObject message
            = postOutgoing(chatId, channel, complete(content), extra, r.value(QLatin1StringView("options")).toObject());
        // A failed post ends the request with that error. Messages posted in earlier passes stay
        // in the target chat, though the answer no longer lists them.
        if (typeOf(message) == QLatin1StringView("error"))
            return message;
        sent.append(message);
    }
    // The total includes the nulls, so it equals the number of ids requested.
    return td::obj("messages", {{"total_count", sent.size()}, {"messages", sent}});
}
