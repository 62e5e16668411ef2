// The world's comment threads, message properties, unpinning and scheduled messages.
#include "fake_world.h"

#include "td_objects.h"

#include <algorithm>

namespace {

QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
// Ids may come as strings, which keep all 64 bits, or as plain numbers. A missing or unreadable
// value becomes 0, which the code below uses for "no message".
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}
QString field(const char *name) { return QString::fromLatin1(name); }

// The message a reply or a thread message answers; 0 when none.
qint64 repliedId(const QJsonObject &message)
{
    // The thread topic wins over reply_to. A message in the thread of 10 that answers comment 12
    // gives 10, so it still counts as part of the thread.
    const QJsonObject topic = message.value(QLatin1StringView("topic_id")).toObject();
    if (typeOf(topic) == QLatin1StringView("messageTopicThread"))
        return int64Of(topic.value(QLatin1StringView("message_thread_id")));
    const QJsonObject replyTo = message.value(QLatin1StringView("reply_to")).toObject();
    // A reply of another type, or no reply at all, gives 0.
    return typeOf(replyTo) == QLatin1StringView("messageReplyToMessage")
        ? int64Of(replyTo.value(QLatin1StringView("message_id")))
        : 0;
}

} // namespace

// Each thread ties a commented message (chatId, messageId) to the thread's root in its own chat
// (threadChatId, threadId). The values are passed by position, so their order must match the
// fields of Thread.
void FakeWorld::loadThreads(const QJsonObject &world)
{
    for (const QJsonValue &v : world.value(QLatin1StringView("message_threads")).toArray()) {
        const QJsonObject t = v.toObject();
        m_threads << Thread{int64Of(t.value(QLatin1StringView("chat_id"))),
                            int64Of(t.value(QLatin1StringView("message_id"))),
                            int64Of(t.value(QLatin1StringView("thread_chat_id"))),
                            int64Of(t.value(QLatin1StringView("message_thread_id")))};
    }
    // JSON object keys are text, so the chat ids are parsed from the keys here.
    const QJsonObject scheduled = world.value(QLatin1StringView("scheduled_messages")).toObject();
    for (auto it = scheduled.begin(); it != scheduled.end(); ++it) {
        auto &list = m_scheduled[it.key().toLongLong()];
        for (const QJsonValue &m : it.value().toArray()) {
            const QJsonObject message = complete(m.toObject());
            // Keyed by message id, so that deleteMessages can erase by id. If an id is repeated
            // within a chat, the last message stays.
            list[int64Of(message.value(QLatin1StringView("id")))] = message;
        }
    }
}

// An empty optional leaves the request unanswered here, as for other types, an ordinary
// sendMessage, or a deletion that matches no scheduled message.
std::optional<QJsonObject> FakeWorld::handleThreads(int clientId, const QString &type, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const qint64 messageId = int64Of(r.value(QLatin1StringView("message_id")));
    // Matches the commented message only, not the thread's root. The pointer refers into
    // m_threads, so it holds only while that list is unchanged.
    const auto thread = [&]() -> const Thread * {
        for (const Thread &t : m_threads) {
            if (t.chatId == chatId && t.messageId == messageId)
                return &t;
        }
        return nullptr;
    };
    if (type == QLatin1StringView("getMessageProperties"))
        return getMessageProperties(r);
    if (type == QLatin1StringView("getMessageThread")) {
        const Thread *t = thread();
        if (!t)
            return error(400, QStringLiteral("Message has no thread"));
        // value() returns a temporary, and binding it to a const reference keeps it alive, so the
        // iterator below stays valid. A chat without a history gives an empty map.
        const auto &history = m_messages.value(t->threadChatId);
        const auto root = history.find(t->threadId);
        QJsonArray messages;
        // A thread whose root is not in the history still gets an answer, with an empty message
        // list.
        if (root != history.end()) {
            announceMessage(clientId, root->second);
            messages.append(root->second);
        }
        // The thread may live in another chat than the commented message, so that chat is
        // announced before the answer names it.
        announceChat(clientId, t->threadChatId);
        return complete(td::obj("messageThreadInfo",
                                {{"chat_id", t->threadChatId},
                                 {"message_thread_id", t->threadId},
                                 {"reply_info", td::obj("messageReplyInfo")},
                                 {"messages", messages}}));
    }
    if (type == QLatin1StringView("getMessageThreadHistory"))
        return threadHistory(clientId, r);
    if (type == QLatin1StringView("unpinChatMessage"))
        return setMessagePinned(r, false);
    if (type == QLatin1StringView("getChatScheduledMessages")) {
        if (!m_chats.contains(chatId))
            return error(400, QStringLiteral("Chat not found"));
        // A known chat with nothing scheduled gives an empty list, not an error.
        QList<QJsonObject> list;
        for (const auto &[id, m] : m_scheduled.value(chatId))
            list << m;
        return messagesAnswer(clientId, list, int(list.size()));
    }
    if (type == QLatin1StringView("deleteMessages") && m_scheduled.contains(chatId)) {
        // Scheduled messages are deleted here; others go to the histories.
        auto &scheduled = m_scheduled[chatId];
        QJsonArray removed;
        for (const QJsonValue &v : r.value(QLatin1StringView("message_ids")).toArray()) {
            // erase returns how many entries it removed, so ids that are not scheduled, and the
            // second copy of a repeated id, stay out of the update.
            if (scheduled.erase(int64Of(v)))
                removed.append(int64Of(v));
        }
        // Nothing matched, so no update is posted and the request stays open for the histories.
        if (removed.isEmpty())
            return std::nullopt;
        postAll(
            td::obj("updateDeleteMessages",
                    {{"chat_id", chatId}, {"message_ids", removed}, {"is_permanent", true}, {"from_cache", false}}));
        return td::obj("ok");
    }
    if (type == QLatin1StringView("sendMessage")) {
        // A message into a thread replies to the thread's root.
        const QJsonObject topic = r.value(QLatin1StringView("topic_id")).toObject();
        if (typeOf(topic) != QLatin1StringView("messageTopicThread"))
            return std::nullopt;
        const qint64 threadId = int64Of(topic.value(QLatin1StringView("message_thread_id")));
        // Here chat_id is the thread's own chat, so the check compares threadChatId and threadId,
        // unlike the thread() lambda, which looks for the commented message.
        const bool known = std::any_of(m_threads.cbegin(), m_threads.cend(), [&](const Thread &t) {
            return t.threadChatId == chatId && t.threadId == threadId;
        });
        if (!known)
            return error(400, QStringLiteral("Message thread not found"));
        // The request is copied and its topic replaced by a reply to the root, which is the other
        // link that repliedId reads. A reply_to already in the request is overwritten, so an
        // answer to a single comment also becomes a reply to the root.
        QJsonObject asReply = r;
        asReply.remove(field("topic_id"));
        asReply.insert(field("reply_to"), td::obj("inputMessageReplyToMessage", {{"message_id", threadId}}));
        return sendMessage(clientId, asReply);
    }
    return std::nullopt;
}

QJsonObject FakeWorld::getMessageProperties(const QJsonObject &r) const
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const qint64 messageId = int64Of(r.value(QLatin1StringView("message_id")));
    // Looks only in m_messages. A message held only in m_scheduled gets the 404.
    if (!m_messages.value(chatId).count(messageId))
        return error(404, QStringLiteral("Not Found"));
    bool hasThread = false;
    for (const Thread &t : m_threads)
        hasThread = hasThread || (t.chatId == chatId && t.messageId == messageId);
    // Pinning takes the right in groups and channels; private chats always may.
    const QJsonObject type = m_chats.value(chatId).value(QLatin1StringView("type")).toObject();
    // Stays empty for chat types other than the two below, and an empty status counts as
    // permission to pin.
    QJsonObject status;
    if (typeOf(type) == QLatin1StringView("chatTypeBasicGroup"))
        status = m_basicGroups.value(int64Of(type.value(QLatin1StringView("basic_group_id"))))
                     .value(QLatin1StringView("status"))
                     .toObject();
    if (typeOf(type) == QLatin1StringView("chatTypeSupergroup"))
        status = m_supergroups.value(int64Of(type.value(QLatin1StringView("supergroup_id"))))
                     .value(QLatin1StringView("status"))
                     .toObject();
    const QString s = typeOf(status);
    // The creator may always pin, and an administrator only with can_pin_messages set. Any other
    // status that is present, such as a plain member's, may not.
    const bool canPin = status.isEmpty() || s == QLatin1StringView("chatMemberStatusCreator")
        || (s == QLatin1StringView("chatMemberStatusAdministrator")
            && status.value(QLatin1StringView("rights"))
                   .toObject()
                   .value(QLatin1StringView("can_pin_messages"))
                   .toBool());
    // A chat with protected content keeps its messages from leaving it.
    const bool open = !m_chats.value(chatId).value(QLatin1StringView("has_protected_content")).toBool();
    return complete(td::obj("messageProperties",
                            {{"can_get_message_thread", hasThread},
                             {"can_be_pinned", canPin},
                             {"can_be_forwarded", open},
                             {"can_be_copied", open},
                             {"can_be_saved", open},
                             {"can_be_deleted_for_all_users", true},
                             {"can_be_replied", true}}));
}

// Collects the whole thread first, then cuts one page out of it by position.
QJsonObject FakeWorld::threadHistory(int clientId, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const qint64 messageId = int64Of(r.value(QLatin1StringView("message_id")));
    const qint64 from = int64Of(r.value(QLatin1StringView("from_message_id")));
    const int offset = r.value(QLatin1StringView("offset")).toInt();
    const int limit = r.value(QLatin1StringView("limit")).toInt();
    // The accepted range is 1 to 100.
    if (limit <= 0 || limit > 100)
        return error(400, QStringLiteral("Parameter limit must be positive"));
    // The offset runs from -99 to 0 and may not reach back further than the page is long: with a
    // limit of 20, -20 passes and -21 fails.
    if (offset > 0 || offset <= -100 || offset < -limit)
        return error(400, QStringLiteral("Parameter offset is invalid"));
    // Asked of the commented message or of the thread's root in its own chat.
    for (const Thread &t : m_threads) {
        // The first thread that matches either address answers, and both addresses lead to the
        // same history.
        if (!(t.chatId == chatId && t.messageId == messageId) && !(t.threadChatId == chatId && t.threadId == messageId))
            continue;
        // Newest first, the root last; from from_message_id (0: the newest) or the next older
        // one, -offset newer ones before it, as getChatHistory pages.
        QList<QJsonObject> thread;
        // The messages come from the thread's chat, even when the request named the commented
        // message in another one.
        const auto &history = m_messages.value(t.threadChatId);
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            // The root does not answer itself, so it needs its own test to be listed.
            if (repliedId(it->second) == t.threadId || it->first == t.threadId)
                thread << it->second;
        }
        // Counts the messages newer than from. With ids 50, 40, 30, 20 and from 35, start stops at
        // 2, on message 30, the next older one.
        qsizetype start = 0;
        while (from != 0 && start < thread.size() && int64Of(thread.at(start).value(QLatin1StringView("id"))) > from)
            ++start;
        // In that example offset -1 and limit 3 give begin 1 and end 4, so the page is 40, 30, 20.
        // Near the newest message the negative part is cut off, not made up for: start 0, offset
        // -5 and limit 20 give positions 0 to 15.
        const qsizetype begin = std::max<qsizetype>(0, start + offset);
        const qsizetype end = std::min<qsizetype>(thread.size(), start + offset + limit);
        // When from is older than the whole thread, start equals the size, and with offset 0 the
        // page is empty.
        const QList<QJsonObject> found = begin < end ? thread.mid(begin, end - begin) : QList<QJsonObject>();
        return messagesAnswer(clientId, found, int(found.size()));
    }
    return error(400, QStringLiteral("Message has no thread"));
}

// pinChatMessage and unpinChatMessage: the pin flag of a message the user may pin.
QJsonObject FakeWorld::setMessagePinned(const QJsonObject &r, bool pinned)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    const qint64 messageId = int64Of(r.value(QLatin1StringView("message_id")));
    // Checked first, so that an unknown chat gets its own error, not the one about rights.
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    // Uses the same answer a client gets from getMessageProperties, so what is offered and what is
    // allowed stay in step. It reads chat_id and message_id from the same request.
    if (!getMessageProperties(r).value(QLatin1StringView("can_be_pinned")).toBool())
        return error(400, QStringLiteral("Not enough rights to manage pinned messages in the chat"));
    // A reference to the stored history, because the flag must change in place. The value() used
    // for reading elsewhere would change only a copy.
    auto &history = m_messages[chatId];
    const auto it = history.find(messageId);
    if (it == history.end())
        return error(400, QStringLiteral("Message not found"));
    // An update goes out only when the flag really changes. Unpinning a message that is not pinned
    // still answers ok.
    if (it->second.value(QLatin1StringView("is_pinned")).toBool() != pinned) {
        it->second.insert(field("is_pinned"), pinned);
        postAll(
            td::obj("updateMessageIsPinned", {{"chat_id", chatId}, {"message_id", messageId}, {"is_pinned", pinned}}));
    }
    return td::obj("ok");
}
