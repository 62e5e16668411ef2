// The world's forums: topics with their last messages, a topic's history, posts into a
// topic, bots' callback answers, the reactions a message may get and the custom emoji of
// topic icons.
#include "fake_world.h"

#include "td_objects.h"

#include <algorithm>

namespace {

// Answers forum requests from the stored chats, topics and messages, returning an object when it
// settles a request and nullopt when it does not. handleForums reads the chat id first and works
// out whether that chat has stored topics; several branches run only if it does. Topics carry no
// message list of their own: a message belongs to a topic through its topic_id, so histories, last
// messages and deletions are found by scanning the chat's whole message map. Checks come before
// changes, so a refused send or topic edit leaves topics and messages as they were.
QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
// Accepts an id as a string or a number, because a double holds whole numbers exactly only up to
// 2^53. A missing value, or a string that does not parse, becomes 0, which callers then treat as
// an id that matches nothing.
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

// The topic of a message of a forum; one without a topic is in the General topic (1).
qint64 topicOf(const QJsonObject &message)
{
    const QJsonObject topic = message.value(QLatin1StringView("topic_id")).toObject();
    // Any other kind of topic, or none, falls through to 1, so messages stored without a topic are
    // listed, and deleted, with topic 1.
    if (typeOf(topic) == QLatin1StringView("messageTopicForum"))
        return int64Of(topic.value(QLatin1StringView("forum_topic_id")));
    return 1;
}

// Reads the id of a stored topic, where it sits inside info; in a message it sits in topic_id,
// which topicOf reads.
qint64 topicIdOf(const QJsonObject &topic)
{
    return int64Of(topic.value(QLatin1StringView("info")).toObject().value(QLatin1StringView("forum_topic_id")));
}

} // namespace

// Lists only the types that handleForums deals with whatever the chat. getForumTopics,
// sendMessage, sendMessageAlbum and getMessageThreadHistory are handled there too, but only for a
// chat with forum topics, which the type alone cannot tell.
bool FakeWorld::servesForums(const QString &type)
{
    static const QSet<QString> types{"getForumTopicHistory",
                                     "getCallbackQueryAnswer",
                                     "getMessageAvailableReactions",
                                     "toggleForumTopicIsPinned",
                                     "setForumTopicNotificationSettings",
                                     "deleteForumTopic"};
    return types.contains(type);
}

std::optional<QJsonObject> FakeWorld::handleForums(int clientId, const QString &type, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const bool forum = m_forumTopics.contains(chatId);
    // Looks the topics up at each call, and value() gives an empty array for a chat without any,
    // so the answer is then false and no entry is created.
    const auto hasTopic = [&](qint64 topicId) {
        const QJsonArray topics = m_forumTopics.value(chatId);
        return std::any_of(topics.begin(), topics.end(),
                           [&](const QJsonValue &t) { return topicIdOf(t.toObject()) == topicId; });
    };
    // Newest first.
    const auto topicMessages = [&](qint64 topicId) {
        QList<QJsonObject> found;
        // value() returns a temporary, kept alive by the const reference. Unlike operator[], it
        // adds no empty history for an unknown chat.
        const auto &history = m_messages.value(chatId);
        // The map is ordered by message id, so walking it backwards gives the highest ids first;
        // the paging below depends on that order.
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (topicOf(it->second) == topicId)
                found << it->second;
        }
        return found;
    };

    if (type == QLatin1StringView("getForumTopics") && forum) {
        // The stored topics, each with its newest message.
        QJsonObject answer = getForumTopics(clientId, r);
        // An error is passed on untouched; otherwise the code below would add a topics array to
        // it.
        if (typeOf(answer) == QLatin1StringView("error"))
            return answer;
        QJsonArray topics;
        for (const QJsonValue &v : answer.value(QLatin1StringView("topics")).toArray()) {
            QJsonObject topic = v.toObject();
            const QList<QJsonObject> messages = topicMessages(topicIdOf(topic));
            // A topic with no messages keeps whatever last_message getForumTopics gave it.
            if (!messages.isEmpty()) {
                announceMessage(clientId, messages.first());
                topic.insert(QStringLiteral("last_message"), messages.first());
            }
            topics.append(complete(topic));
        }
        answer.insert(QStringLiteral("topics"), topics);
        return answer;
    }
    if (type == QLatin1StringView("getForumTopicHistory")) {
        if (!m_chats.contains(chatId))
            return error(400, QStringLiteral("Chat not found"));
        const qint64 topicId = int64Of(r.value(QLatin1StringView("forum_topic_id")));
        if (!forum || !hasTopic(topicId))
            return error(400, QStringLiteral("Topic not found"));
        const int limit = r.value(QLatin1StringView("limit")).toInt();
        const int offset = r.value(QLatin1StringView("offset")).toInt();
        if (limit <= 0 || limit > 100)
            return error(400, QStringLiteral("Parameter limit must be positive"));
        // The offset runs from -limit to 0: a negative one moves the page towards newer messages,
        // and a positive one is refused.
        if (offset > 0 || offset < -limit)
            return error(400, QStringLiteral("Parameter offset is invalid"));
        const qint64 from = int64Of(r.value(QLatin1StringView("from_message_id")));
        const QList<QJsonObject> all = topicMessages(topicId);
        qsizetype start = 0;
        // Skips everything newer than from_message_id and that message itself; 0 means start at
        // the newest. With ids 50, 40, 30, 20, 10 and from 30, start becomes 3, so offset 0 and
        // limit 2 give 20 and 10.
        while (from != 0 && start < all.size() && int64Of(all.at(start).value(QLatin1StringView("id"))) >= from)
            ++start;
        // The window is clamped at both ends, so a page may be shorter than limit. With the same
        // ids, from 30, offset -1 and limit 2 give positions 2 to 4, which is 30 and 20. With from
        // 0 the same offset and limit give positions -1 to 1, cut to 0 to 1, so only 50 is
        // returned.
        const qsizetype begin = std::max<qsizetype>(0, start + offset);
        const qsizetype end = std::min<qsizetype>(all.size(), start + offset + limit);
        const QList<QJsonObject> page = begin < end ? all.mid(begin, end - begin) : QList<QJsonObject>();
        return messagesAnswer(clientId, page, int(page.size()));
    }
    if ((type == QLatin1StringView("sendMessage") || type == QLatin1StringView("sendMessageAlbum")) && forum) {
        const QJsonObject topic = r.value(QLatin1StringView("topic_id")).toObject();
        // A send without a forum topic is left unanswered here, even in a forum chat.
        if (typeOf(topic) != QLatin1StringView("messageTopicForum"))
            return std::nullopt;
        const qint64 topicId = int64Of(topic.value(QLatin1StringView("forum_topic_id")));
        if (!hasTopic(topicId))
            return error(400, QStringLiteral("Topic not found"));
        bool channel = false;
        // A non-empty result is the refusal to return. The call also fills channel, which
        // postOutgoing needs below, so it has to run before the posting loop.
        if (const QJsonObject refused = writeCheck(chatId, &channel); !refused.isEmpty())
            return refused;
        // A single message is treated as a list of one, so both request types share the conversion
        // and posting steps.
        QJsonArray inputs;
        if (type == QLatin1StringView("sendMessage"))
            inputs.append(r.value(QLatin1StringView("input_message_content")));
        else
            inputs = r.value(QLatin1StringView("input_message_contents")).toArray();
        if (type == QLatin1StringView("sendMessageAlbum") && (inputs.size() < 2 || inputs.size() > 10))
            return error(400, QStringLiteral("Invalid number of messages to send in an album"));
        // Every input is converted before the first is posted. If the third item of an album is
        // bad, the request fails without the first two having been posted.
        QList<QJsonObject> contents;
        for (const QJsonValue &input : inputs) {
            QString problem;
            const QJsonObject content = contentFromInput(input.toObject(), &problem);
            // An empty object marks a failed conversion, with the reason left in problem.
            if (content.isEmpty())
                return error(400, problem);
            contents << content;
        }
        // The same extra fields go with each content, so all items of an album share one topic and
        // one reply target.
        QJsonObject extra{{QStringLiteral("topic_id"), topic}};
        const QJsonObject replyTo = r.value(QLatin1StringView("reply_to")).toObject();
        // The reply is recorded with this chat's id; other kinds of reply are dropped without an
        // error.
        if (typeOf(replyTo) == QLatin1StringView("inputMessageReplyToMessage"))
            extra.insert(
                QStringLiteral("reply_to"),
                td::obj("messageReplyToMessage",
                        {{"chat_id", chatId}, {"message_id", replyTo.value(QLatin1StringView("message_id"))}}));
        QJsonArray sent;
        for (const QJsonObject &content : contents)
            sent.append(
                postOutgoing(chatId, channel, content, extra, r.value(QLatin1StringView("options")).toObject()));
        if (type == QLatin1StringView("sendMessage"))
            return sent.first().toObject();
        return td::obj("messages", {{"total_count", sent.size()}, {"messages", sent}});
    }
    if (type == QLatin1StringView("getMessageThreadHistory") && forum) {
        // A post's replies in its forum, newest first, the post last.
        const qint64 postId = int64Of(r.value(QLatin1StringView("message_id")));
        const auto &history = m_messages.value(chatId);
        if (!history.count(postId))
            return error(400, QStringLiteral("Message not found"));
        const int limit = r.value(QLatin1StringView("limit")).toInt();
        if (limit <= 0 || limit > 100)
            return error(400, QStringLiteral("Parameter limit must be positive"));
        QList<QJsonObject> found;
        // Collects the post and its direct replies only; a reply to a reply is not followed. The
        // limit counts from the newest, so with post 10, replies 20, 30 and 40 and limit 2, the
        // answer is 40 and 30, without the post.
        for (auto it = history.rbegin(); it != history.rend() && found.size() < limit; ++it) {
            const QJsonObject replyTo = it->second.value(QLatin1StringView("reply_to")).toObject();
            if (it->first == postId || int64Of(replyTo.value(QLatin1StringView("message_id"))) == postId)
                found << it->second;
        }
        return messagesAnswer(clientId, found, int(found.size()));
    }
    if (type == QLatin1StringView("toggleForumTopicIsPinned")
        || type == QLatin1StringView("setForumTopicNotificationSettings")
        || type == QLatin1StringView("deleteForumTopic")) {
        const qint64 topicId = int64Of(r.value(QLatin1StringView("forum_topic_id")));
        // Must stay ahead of the operator[] below, which would create an empty entry for an
        // unknown chat and make it count as a forum from then on.
        if (!forum || !hasTopic(topicId))
            return error(400, QStringLiteral("Topic not found"));
        QJsonArray &topics = m_forumTopics[chatId];
        for (qsizetype i = 0; i < topics.size(); ++i) {
            QJsonObject topic = topics.at(i).toObject();
            if (topicIdOf(topic) != topicId)
                continue;
            // Removing the element inside the loop is fine because this branch returns before the
            // index is used again.
            if (type == QLatin1StringView("deleteForumTopic")) {
                // The topic goes with its messages, for everyone.
                topics.removeAt(i);
                auto &history = m_messages[chatId];
                QJsonArray removed;
                // erase() returns the next iterator; advancing an erased one would be undefined
                // behaviour. The ids are gathered along the way for the update.
                for (auto it = history.begin(); it != history.end();) {
                    if (topicOf(it->second) == topicId) {
                        removed.append(it->first);
                        it = history.erase(it);
                    } else {
                        ++it;
                    }
                }
                // No update goes out for a topic that had no messages.
                if (!removed.isEmpty())
                    postAll(td::obj("updateDeleteMessages",
                                    {{"chat_id", chatId},
                                     {"message_ids", removed},
                                     {"is_permanent", true},
                                     {"from_cache", false}}));
                return td::obj("ok");
            }
            if (type == QLatin1StringView("toggleForumTopicIsPinned"))
                topic.insert(QStringLiteral("is_pinned"), r.value(QLatin1StringView("is_pinned")).toBool());
            else
                topic.insert(QStringLiteral("notification_settings"),
                             complete(r.value(QLatin1StringView("notification_settings")).toObject()));
            // topic is a copy of the array's element, so the change is lost unless it is written
            // back.
            topics[i] = topic;
            return td::obj("ok");
        }
    }
    if (type == QLatin1StringView("getCallbackQueryAnswer")) {
        const qint64 messageId = int64Of(r.value(QLatin1StringView("message_id")));
        if (!m_messages.value(chatId).count(messageId))
            return error(400, QStringLiteral("Message not found"));
        const QJsonObject payload = r.value(QLatin1StringView("payload")).toObject();
        // Only button data is answered; the other payload kinds get an error.
        if (typeOf(payload) != QLatin1StringView("callbackQueryPayloadData"))
            return error(400, QStringLiteral("Unsupported payload"));
        // The world's bots answer "url:<address>" with the address and anything else with a
        // text; the data travels in base64, as TDLib's bytes do.
        const QString data
            = QString::fromUtf8(QByteArray::fromBase64(payload.value(QLatin1StringView("data")).toString().toLatin1()));
        // mid(4) drops the four characters of "url:" and keeps the rest as the address.
        if (data.startsWith(QLatin1StringView("url:")))
            return td::obj("callbackQueryAnswer", {{"text", QString()}, {"show_alert", false}, {"url", data.mid(4)}});
        return td::obj("callbackQueryAnswer",
                       {{"text", QStringLiteral("Pressed %1").arg(data)}, {"show_alert", false}, {"url", QString()}});
    }
    if (type == QLatin1StringView("getMessageAvailableReactions")) {
        const qint64 messageId = int64Of(r.value(QLatin1StringView("message_id")));
        if (!m_messages.value(chatId).count(messageId))
            return error(400, QStringLiteral("Message not found"));
        // The plain heart, as TDLib lists it, and a few others.
        QJsonArray top;
        // The list is the same for every message that exists.
        for (const char *emoji : {"❤", "👍", "😂", "😮", "😢"})
            top.append(td::obj("availableReaction",
                               {{"type", td::obj("reactionTypeEmoji", {{"emoji", QString::fromUtf8(emoji)}})},
                                {"needs_premium", false}}));
        return td::obj("availableReactions",
                       {{"top_reactions", top},
                        {"recent_reactions", QJsonArray()},
                        {"popular_reactions", QJsonArray()},
                        {"allow_custom_emoji", false},
                        {"are_tags", false}});
    }
    // Also reached by the forum-only types when the chat has no forum topics.
    return std::nullopt;
}
