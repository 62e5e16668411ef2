// The world's messages: histories, read marks, sending, editing, deleting, searching,
// file downloads and the pushes of tests.
#include "fake_world.h"

#include "td_objects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace {

// Stores the messages of each chat in a map ordered by id and answers requests by walking it,
// newest at the end. A request is checked first, then the stored state changes, then updates are
// posted and the answer is returned. Sending runs through writeCheck, contentFromInput and
// postOutgoing, while the pushes add their messages directly. Each chat record also holds copies
// derived from the map, its last message, read marks and unread count, so code that changes
// messages must bring them up to date through refreshLastMessage and setUnread or by hand. New
// messages and edits move the shared clock m_now forward.
constexpr qint64 kServerStep = 1 << 20;

QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
// Ids arrive as text or as numbers. Text that is no number and a missing field both give 0, which
// the history and search requests take as no starting message.
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

// The searchable text of a content: its text or its caption.
QString contentText(const QJsonObject &content)
{
    // A track is found by its title and performer.
    const QJsonObject audio = content.value(QLatin1StringView("audio")).toObject();
    // The return comes before the captions are looked at, so the caption of a track is not
    // searched.
    if (!audio.isEmpty())
        return audio.value(QLatin1StringView("title")).toString() + QLatin1Char(' ')
            + audio.value(QLatin1StringView("performer")).toString();
    // The first of these fields that holds formatted text decides, even if that text is empty.
    for (const char *field : {"text", "caption", "question"}) {
        const QJsonObject formatted = content.value(QLatin1StringView(field)).toObject();
        if (formatted.contains(QLatin1StringView("text")))
            return formatted.value(QLatin1StringView("text")).toString();
    }
    // The question of a poll message lies one level deeper, inside the poll object. Content
    // without any of these texts ends here with an empty string, which no query of at least one
    // character can match.
    const QJsonObject poll = content.value(QLatin1StringView("poll")).toObject();
    return poll.value(QLatin1StringView("question")).toObject().value(QLatin1StringView("text")).toString();
}

// Judges by the content alone. A filter it does not list matches nothing, which is why
// searchChatMessages handles pinned messages itself: the pinned flag sits on the message, not in
// its content.
bool matchesFilter(const QJsonObject &content, const QString &filter)
{
    const QString type = typeOf(content);
    if (filter.isEmpty() || filter == QLatin1StringView("searchMessagesFilterEmpty"))
        return true;
    if (filter == QLatin1StringView("searchMessagesFilterPhoto"))
        return type == QLatin1StringView("messagePhoto");
    if (filter == QLatin1StringView("searchMessagesFilterVideo"))
        return type == QLatin1StringView("messageVideo");
    if (filter == QLatin1StringView("searchMessagesFilterPhotoAndVideo"))
        return type == QLatin1StringView("messagePhoto") || type == QLatin1StringView("messageVideo");
    if (filter == QLatin1StringView("searchMessagesFilterDocument"))
        return type == QLatin1StringView("messageDocument");
    if (filter == QLatin1StringView("searchMessagesFilterVoiceNote"))
        return type == QLatin1StringView("messageVoiceNote");
    if (filter == QLatin1StringView("searchMessagesFilterAudio"))
        return type == QLatin1StringView("messageAudio");
    // Looks for the letters http in the visible text, so a link that is present just as an entity
    // is not found.
    if (filter == QLatin1StringView("searchMessagesFilterUrl"))
        return contentText(content).contains(QLatin1StringView("http"));
    return false;
}

// Ids of delivered messages are multiples of kServerStep, 1048576. The id 3145728 is three steps
// and passes; 3145729, a local id just above it, does not.
bool isServerId(qint64 id) { return id % kServerStep == 0; }

} // namespace

// --- State of messages ---

QList<QJsonObject> FakeWorld::history(qint64 chatId) const
{
    QList<QJsonObject> list;
    // Found without the [] operator, which would add an empty entry for an unknown chat and is not
    // allowed in a const method.
    const auto it = m_messages.constFind(chatId);
    if (it == m_messages.cend())
        return list;
    // Map order makes the list oldest first, the reverse of what getChatHistory returns.
    for (const auto &[id, message] : *it)
        list << message;
    return list;
}

// The last message is the one with the highest id, whatever its date. An unknown or emptied chat
// gives an empty object, and callers test for that.
QJsonObject FakeWorld::lastMessage(qint64 chatId) const
{
    const auto it = m_messages.constFind(chatId);
    if (it == m_messages.cend() || it->empty())
        return {};
    return it->rbegin()->second;
}

// Brings the chat's copy of its last message in line with the map, so call it after the map has
// changed. The chat must exist, since [] would create a record for an unknown id. Without notify
// the stored copy changes and no client hears of it.
void FakeWorld::refreshLastMessage(qint64 chatId, bool notify)
{
    QJsonObject &chat = m_chats[chatId];
    const QJsonObject last = lastMessage(chatId);
    // Compares whole messages, so the same id with other content counts as a change. Two empty
    // objects are equal too, and a chat that had no messages and still has none stops here.
    if (last == chat.value(QLatin1StringView("last_message")).toObject())
        return;
    if (last.isEmpty())
        chat.remove(QStringLiteral("last_message"));
    else
        chat.insert(QStringLiteral("last_message"), last);
    if (!notify)
        return;
    QJsonArray changed;
    // The chat moves in its lists when there is a last message to move it by. After a full
    // clearing the positions stay empty in the update and the chat keeps its place.
    if (!last.isEmpty())
        reorderAfterMessage(chatId, &changed);
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        // A session that has not been told of this chat gets the chat itself, whose record already
        // holds the new last message, so a separate update would add nothing.
        if (!it->chats.contains(chatId)) {
            announceChat(it.key(), chatId);
            continue;
        }
        if (!last.isEmpty())
            announceMessage(it.key(), last);
        QJsonObject update = td::obj("updateChatLastMessage", {{"chat_id", chatId}, {"positions", changed}});
        // With no message left the field is omitted, which tells the client that the chat is now
        // empty.
        if (!last.isEmpty())
            update.insert(QStringLiteral("last_message"), last);
        post(it.key(), update);
    }
}

// Finds the id for the next delivered message: the step after the newest server id. Local ids of
// failed messages are passed over on the way back. With 2097152 and 2097153 stored, the top is
// 2097152, or 2 steps, and the result is 3 steps, 3145728. A chat without server ids starts at
// 1048576.
qint64 FakeWorld::nextMessageId(qint64 chatId) const
{
    qint64 top = 0;
    const auto it = m_messages.constFind(chatId);
    if (it != m_messages.cend()) {
        for (auto m = it->rbegin(); m != it->rend(); ++m) {
            if (isServerId(m->first)) {
                top = m->first;
                break;
            }
        }
    }
    return (top / kServerStep + 1) * kServerStep;
}

// Sets the unread count, counting back over incoming messages when no read mark is given.
void FakeWorld::setUnread(qint64 chatId, int unreadCount, qint64 lastReadInbox)
{
    const auto &messages = m_messages[chatId];
    // Any negative mark means that none was given. The walk starts at the newest message and stops
    // at the first one left over once enough incoming messages are counted. For 1 incoming, 2
    // outgoing, 3 incoming and an unread count of 1, message 3 uses up the count and the mark
    // lands on 2. If the messages run out first, the mark stays 0.
    if (lastReadInbox < 0) {
        int left = unreadCount;
        lastReadInbox = 0;
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (left == 0) {
                lastReadInbox = it->first;
                break;
            }
            if (!it->second.value(QLatin1StringView("is_outgoing")).toBool())
                --left;
        }
    }
    // All three fields change inside one callback, so that changeCounted can wrap the whole change
    // instead of seeing a new count beside an old mark.
    changeCounted(chatId, [&] {
        QJsonObject &chat = m_chats[chatId];
        chat.insert(QStringLiteral("unread_count"), unreadCount);
        chat.insert(QStringLiteral("last_read_inbox_message_id"), lastReadInbox);
        // The outbox mark goes to the newest message on each call, so outgoing messages up to
        // there count as read by the other side.
        chat.insert(QStringLiteral("last_read_outbox_message_id"), messages.empty() ? 0 : messages.rbegin()->first);
    });
}

// Announces each message before it goes into the answer, because a client should know the senders
// and other objects a message refers to by the time it reads it. The order of the given list is
// kept.
QJsonObject FakeWorld::messagesAnswer(int clientId, const QList<QJsonObject> &messages, int totalCount)
{
    QJsonArray list;
    for (const QJsonObject &m : messages) {
        announceMessage(clientId, m);
        list.append(m);
    }
    return td::obj("messages", {{"total_count", totalCount}, {"messages", list}});
}

// --- Requests ---

QJsonObject FakeWorld::getChatHistory(int clientId, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    const qint64 from = int64Of(r.value(QLatin1StringView("from_message_id")));
    const int offset = r.value(QLatin1StringView("offset")).toInt();
    int limit = r.value(QLatin1StringView("limit")).toInt();
    if (limit <= 0)
        return error(400, QStringLiteral("Parameter limit must be positive"));
    if (offset > 0)
        return error(400, QStringLiteral("Parameter offset must be non-positive"));
    if (offset <= -100)
        return error(400, QStringLiteral("Parameter offset must be greater than -100"));
    // Checked against the limit as requested, before it is cut to 100. Since the offset is also
    // above -100, a capped window still reaches at least one place at or below the starting
    // message.
    if (offset < -limit)
        return error(400, QStringLiteral("Parameter offset must be greater than or equal to -limit"));
    limit = std::min(limit, 100);
    // Newest first: start at from_message_id (0: the last message) or the next older one,
    // reach -offset messages newer, take limit in all. Walks the stored map, no copy of it.
    static const std::map<qint64, QJsonObject> none;
    // The static empty map stands in for a chat without stored messages, so the reference stays
    // valid and no entry is added by reading.
    const auto found = m_messages.constFind(chatId);
    const std::map<qint64, QJsonObject> &byId = found == m_messages.cend() ? none : *found;
    const qsizetype size = qsizetype(byId.size());
    // Index (newest first) of the first message not newer than from: the count of newer ones.
    const qsizetype start = from != 0 ? qsizetype(std::distance(byId.upper_bound(from), byId.end())) : 0;
    // Take ids 10, 20, 30, 40 and start from 30: one id is newer, so start is 1. With offset -1
    // and limit 3, begin is 0 and end is 3, which gives 40, 30, 20. Starting from 25, start is 2,
    // the place of 20.
    const qsizetype end = std::min<qsizetype>(size, start + offset + limit);
    const qsizetype begin = std::max<qsizetype>(0, start + offset);
    QList<QJsonObject> window;
    // A start older than the whole history gives begin equal to end, and the window stays empty.
    if (begin < end) {
        auto it = byId.crbegin();
        std::advance(it, begin);
        for (qsizetype i = begin; i < end; ++i, ++it)
            window << it->second;
    }
    // The chat goes out before its messages, which name it by id. The count in the answer is the
    // size of this window, not of the history.
    announceChat(clientId, chatId);
    return messagesAnswer(clientId, window, static_cast<int>(window.size()));
}

// Serves both the single and the list request. The single one returns the bare message or a 404,
// while the list one does not fail for an id it cannot find.
QJsonObject FakeWorld::getMessages(int clientId, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    const auto &messages = m_messages[chatId];
    if (typeOf(r) == QLatin1StringView("getMessage")) {
        const auto it = messages.find(int64Of(r.value(QLatin1StringView("message_id"))));
        if (it == messages.end())
            return error(404, QStringLiteral("Not Found"));
        announceMessage(clientId, it->second);
        return it->second;
    }
    // Missing messages are nulls in place.
    QJsonArray list;
    // The answer has one entry for each requested id in the same order, so a caller can match them
    // by position. The total therefore counts the nulls as well.
    for (const QJsonValue &v : r.value(QLatin1StringView("message_ids")).toArray()) {
        const auto it = messages.find(int64Of(v));
        if (it == messages.end()) {
            list.append(QJsonValue::Null);
        } else {
            announceMessage(clientId, it->second);
            list.append(it->second);
        }
    }
    return td::obj("messages", {{"total_count", list.size()}, {"messages", list}});
}

// Follows the reply of one message to its target within the same chat. A missing message, a
// message that is no reply to another message and a target that has been deleted all end in the
// same 404.
QJsonObject FakeWorld::getRepliedMessage(int clientId, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    const auto &messages = m_messages[chatId];
    const auto it = messages.find(int64Of(r.value(QLatin1StringView("message_id"))));
    if (it == messages.end())
        return error(404, QStringLiteral("Not Found"));
    const QJsonObject replyTo = it->second.value(QLatin1StringView("reply_to")).toObject();
    if (typeOf(replyTo) != QLatin1StringView("messageReplyToMessage"))
        return error(404, QStringLiteral("Not Found"));
    const auto replied = messages.find(int64Of(replyTo.value(QLatin1StringView("message_id"))));
    if (replied == messages.end())
        return error(404, QStringLiteral("Not Found"));
    announceMessage(clientId, replied->second);
    return replied->second;
}

QJsonObject FakeWorld::getForumTopics(int clientId, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    const int limit = r.value(QLatin1StringView("limit")).toInt();
    if (limit <= 0)
        return error(400, QStringLiteral("Parameter limit must be positive"));
    const QJsonObject chat = m_chats.value(chatId);
    // Either sign is enough to be a forum. A chat shown as topics with no topics stored passes and
    // gets an empty list instead of an error.
    if (!chat.value(QLatin1StringView("view_as_topics")).toBool() && !m_forumTopics.contains(chatId))
        return error(400, QStringLiteral("Chat is not a forum"));
    announceChat(clientId, chatId);
    const QJsonArray all = m_forumTopics.value(chatId);
    QJsonArray page;
    // At most 100 topics go out, however large the limit, while the total reports all that are
    // stored.
    for (qsizetype i = 0; i < all.size() && i < std::min(limit, 100); ++i)
        page.append(all.at(i));
    return td::obj("forumTopics", {{"total_count", all.size()}, {"topics", page}});
}

// Marks messages as read. The read mark moves to the newest viewed message and the unread count is
// worked out anew from there. A chat that is neither open nor forced answers ok and changes
// nothing.
QJsonObject FakeWorld::viewMessages(int clientId, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    // TDLib reads messages of an open chat, or of any chat with force_read.
    if (!m_sessions[clientId].openChats.contains(chatId) && !r.value(QLatin1StringView("force_read")).toBool())
        return td::obj("ok");
    auto &messages = m_messages[chatId];
    QJsonObject &chat = m_chats[chatId];
    qint64 readUpTo = int64Of(chat.value(QLatin1StringView("last_read_inbox_message_id")));
    const qint64 before = readUpTo;
    for (const QJsonValue &v : r.value(QLatin1StringView("message_ids")).toArray()) {
        const qint64 id = int64Of(v);
        auto it = messages.find(id);
        // Ids that are not stored are skipped, so a made-up high id cannot push the read mark past
        // real messages.
        if (it == messages.end())
            continue;
        // The mark moves forward only; viewing older messages leaves it where it is.
        readUpTo = std::max(readUpTo, id);
        // Mentions are cleared one by one, even when the message lies below the read mark. The
        // flag is reset in the stored message, so a second view does not lower the count again.
        if (it->second.value(QLatin1StringView("contains_unread_mention")).toBool()) {
            it->second.insert(QStringLiteral("contains_unread_mention"), false);
            const int mentions = std::max(0, chat.value(QLatin1StringView("unread_mention_count")).toInt() - 1);
            chat.insert(QStringLiteral("unread_mention_count"), mentions);
            postAll(td::obj("updateMessageMentionRead",
                            {{"chat_id", chatId}, {"message_id", id}, {"unread_mention_count", mentions}}));
        }
    }
    if (readUpTo == before)
        return td::obj("ok");
    int unread = 0;
    // Recounted from the map rather than lowered by the number of viewed ids, because viewing one
    // message also reads all those before it. With 5 incoming, 6 outgoing, 7 incoming and the mark
    // on 5, one is unread.
    for (auto it = messages.upper_bound(readUpTo); it != messages.end(); ++it)
        unread += !it->second.value(QLatin1StringView("is_outgoing")).toBool();
    setUnread(chatId, unread, readUpTo);
    postAll(td::obj("updateChatReadInbox",
                    {{"chat_id", chatId}, {"last_read_inbox_message_id", readUpTo}, {"unread_count", unread}}));
    sendUnreadCountsAll();
    return td::obj("ok");
}

// Registers the file of a sent medium under the highest known id plus one. Each call makes a new
// record, even for a path that was sent before. A path that does not exist gets size 0, and the
// last argument is true just for a local input whose file is there.
QJsonObject FakeWorld::sentFile(const QJsonObject &inputFile)
{
    const QString path = inputFile.value(QLatin1StringView("path")).toString();
    const int id = (m_files.isEmpty() ? 0 : m_files.lastKey()) + 1;
    const QJsonObject file
        = td::file(id, QFileInfo(path).size(), path,
                   typeOf(inputFile) == QLatin1StringView("inputFileLocal") && QFileInfo::exists(path));
    m_files.insert(id, file);
    return file;
}

// Turns the input of a request into the content of a message. On failure it returns an empty
// object and writes the reason to problem, so callers test the result first and read problem after
// that. Media branches also register a file through sentFile, which makes this more than a pure
// conversion.
QJsonObject FakeWorld::contentFromInput(const QJsonObject &input, QString *problem)
{
    const QString type = typeOf(input);
    // Copies the text and, when the input has them, its entities. Other fields of the input are
    // dropped.
    const auto formatted = [](const QJsonObject &text) {
        QJsonObject out = td::formattedText(text.value(QLatin1StringView("text")).toString());
        if (text.contains(QLatin1StringView("entities")))
            out.insert(QStringLiteral("entities"), text.value(QLatin1StringView("entities")));
        return out;
    };
    const QJsonObject caption = formatted(input.value(QLatin1StringView("caption")).toObject());
    if (type == QLatin1StringView("inputMessageText")) {
        const QJsonObject text = input.value(QLatin1StringView("text")).toObject();
        // Text made of white space alone is refused, though accepted text is stored untrimmed.
        if (text.value(QLatin1StringView("text")).toString().trimmed().isEmpty()) {
            *problem = QStringLiteral("Message text can't be empty");
            return {};
        }
        return complete(td::textContent(formatted(text)));
    }
    // The other kinds as TDLib shows them, with the fields the input names; media files
    // stay empty records.
    if (type == QLatin1StringView("inputMessageDice"))
        return complete(td::obj("messageDice", {{"emoji", input.value(QLatin1StringView("emoji"))}, {"value", 1}}));
    // The size and emoji come from the input itself; no file is registered for a sticker.
    if (type == QLatin1StringView("inputMessageSticker"))
        return complete(td::obj("messageSticker",
                                {{"sticker",
                                  td::obj("sticker",
                                          {{"width", input.value(QLatin1StringView("width"))},
                                           {"height", input.value(QLatin1StringView("height"))},
                                           {"emoji", input.value(QLatin1StringView("emoji"))}})}}));
    if (type == QLatin1StringView("inputMessageLocation"))
        return complete(td::obj("messageLocation", {{"location", input.value(QLatin1StringView("location"))}}));
    if (type == QLatin1StringView("inputMessagePoll")) {
        QJsonArray options;
        for (const QJsonValue &o : input.value(QLatin1StringView("options")).toArray())
            options.append(
                td::obj("pollOption", {{"text", formatted(o.toObject().value(QLatin1StringView("text")).toObject())}}));
        return complete(
            td::obj("messagePoll",
                    {{"poll",
                      td::obj("poll",
                              {{"question", formatted(input.value(QLatin1StringView("question")).toObject())},
                               {"options", options}})}}));
    }
    if (type == QLatin1StringView("inputMessageChecklist")) {
        const QJsonObject list = input.value(QLatin1StringView("checklist")).toObject();
        // Tasks keep the ids the sender gave them, so later requests can refer to the same
        // numbers.
        QJsonArray tasks;
        for (const QJsonValue &t : list.value(QLatin1StringView("tasks")).toArray())
            tasks.append(td::obj("checklistTask",
                                 {{"id", t.toObject().value(QLatin1StringView("id"))},
                                  {"text", formatted(t.toObject().value(QLatin1StringView("text")).toObject())}}));
        return complete(td::obj(
            "messageChecklist",
            {{"list",
              td::obj("checklist",
                      {{"title", formatted(list.value(QLatin1StringView("title")).toObject())}, {"tasks", tasks}})}}));
    }
    if (type == QLatin1StringView("inputMessageVoiceNote"))
        return complete(
            td::obj("messageVoiceNote",
                    {{"voice_note", td::obj("voiceNote", {{"duration", input.value(QLatin1StringView("duration"))}})},
                     {"caption", caption}}));
    // Title, performer and duration are nested in the input's audio object, whereas a voice note
    // has its duration directly on the input.
    if (type == QLatin1StringView("inputMessageAudio")) {
        const QJsonObject audio = input.value(QLatin1StringView("audio")).toObject();
        return complete(td::obj("messageAudio",
                                {{"audio",
                                  td::obj("audio",
                                          {{"duration", audio.value(QLatin1StringView("duration"))},
                                           {"title", audio.value(QLatin1StringView("title"))},
                                           {"performer", audio.value(QLatin1StringView("performer"))}})},
                                 {"caption", caption}}));
    }
    // Sent media carry the file they were sent from, as TDLib shows an upload.
    if (type == QLatin1StringView("inputMessagePhoto")) {
        const QJsonObject photo = input.value(QLatin1StringView("photo")).toObject();
        const QJsonObject file = sentFile(photo.value(QLatin1StringView("photo")).toObject());
        // Sizes left out are the picture's own, as the server's answer gives them.
        QSize size(photo.value(QLatin1StringView("width")).toInt(), photo.value(QLatin1StringView("height")).toInt());
        // QSize counts as empty when either side is zero or less, so a width without a height is
        // also replaced by the size read from the file.
        if (size.isEmpty())
            size = QImageReader(
                       file.value(QLatin1StringView("local")).toObject().value(QLatin1StringView("path")).toString())
                       .size();
        // For a file that is no readable picture, QImageReader gives an invalid size of -1 by -1.
        // The lower bound turns that into 0 by 0.
        return complete(td::photoContent(file, file, std::max(size.width(), 0), std::max(size.height(), 0), caption));
    }
    if (type == QLatin1StringView("inputMessageDocument")) {
        const QJsonObject document = input.value(QLatin1StringView("document")).toObject();
        const QJsonObject file = sentFile(document.value(QLatin1StringView("document")).toObject());
        // The shown name is the last part of the path: /tmp/a/report.pdf becomes report.pdf. The
        // MIME type is the general one for any document, not derived from the file.
        const QString name
            = QFileInfo(file.value(QLatin1StringView("local")).toObject().value(QLatin1StringView("path")).toString())
                  .fileName();
        return complete(td::documentContent(file, name, QStringLiteral("application/octet-stream"), caption));
    }
    // Both names are built from the kind, inputMessageVideo becoming messageVideo. These messages
    // carry their caption and no file of their own.
    for (const char *kind : {"Video", "Animation"}) {
        if (type == QLatin1StringView("inputMessage") + QLatin1StringView(kind))
            return complete(td::obj(QByteArray("message").append(kind).constData(), {{"caption", caption}}));
    }
    *problem = QStringLiteral("The scripted world does not send %1").arg(type);
    return {};
}

// Tells whether the user may write to a chat; an empty object means yes. It also reports whether
// the chat is a channel, which decides the sender of the message. For an unknown chat it returns
// before setting that flag, so the caller has to initialise it.
QJsonObject FakeWorld::writeCheck(qint64 chatId, bool *channel) const
{
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    // Members of groups, and channel admins, may write.
    const QJsonObject type = m_chats.value(chatId).value(QLatin1StringView("type")).toObject();
    // Stays empty for private and secret chats, which have no member status, and so they pass the
    // check below.
    QJsonObject status;
    *channel = false;
    if (typeOf(type) == QLatin1StringView("chatTypeBasicGroup"))
        status = m_basicGroups.value(int64Of(type.value(QLatin1StringView("basic_group_id"))))
                     .value(QLatin1StringView("status"))
                     .toObject();
    if (typeOf(type) == QLatin1StringView("chatTypeSupergroup")) {
        const QJsonObject sg = m_supergroups.value(int64Of(type.value(QLatin1StringView("supergroup_id"))));
        status = sg.value(QLatin1StringView("status")).toObject();
        *channel = sg.value(QLatin1StringView("is_channel")).toBool();
    }
    const QString s = typeOf(status);
    const bool admin
        = s == QLatin1StringView("chatMemberStatusCreator") || s == QLatin1StringView("chatMemberStatusAdministrator");
    // In groups, everyone but those who left or were banned may write. In a channel a plain member
    // is refused as well.
    if (s == QLatin1StringView("chatMemberStatusLeft") || s == QLatin1StringView("chatMemberStatusBanned")
        || (*channel && !admin))
        return error(400, QStringLiteral("Have no write access to the chat"));
    return {};
}

// Checks the right to write before the content is built, so a refused message registers no file.
// The reply and the content are then handed to postOutgoing, which stores the message and tells
// the clients.
QJsonObject FakeWorld::sendMessage(int, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    bool channel = false;
    if (const QJsonObject refused = writeCheck(chatId, &channel); !refused.isEmpty())
        return refused;
    QString problem;
    const QJsonObject content
        = contentFromInput(r.value(QLatin1StringView("input_message_content")).toObject(), &problem);
    if (content.isEmpty())
        return error(400, problem);
    QJsonObject extra;
    const QJsonObject replyTo = r.value(QLatin1StringView("reply_to")).toObject();
    // The reply is taken to be within this chat, so its chat id is filled in here. Other kinds of
    // reply are left out of the message.
    if (typeOf(replyTo) == QLatin1StringView("inputMessageReplyToMessage"))
        extra.insert(QStringLiteral("reply_to"),
                     td::obj("messageReplyToMessage",
                             {{"chat_id", chatId}, {"message_id", replyTo.value(QLatin1StringView("message_id"))}}));
    return postOutgoing(chatId, channel, content, extra, r.value(QLatin1StringView("options")).toObject());
}

// Stores an outgoing message and plays its whole life at once: a pending message with a temporary
// id is announced, then replaced by the sent or failed one. The caller gets the pending form,
// since the outcome reaches clients as a later update that names the temporary id.
QJsonObject FakeWorld::postOutgoing(qint64 chatId, bool channel, const QJsonObject &content, const QJsonObject &extra,
                                    const QJsonObject &options)
{
    // A scheduled message waits in the chat's scheduled list and touches nothing else.
    const QJsonObject scheduling = options.value(QLatin1StringView("scheduling_state")).toObject();
    const QString schedulingType = typeOf(scheduling);
    if (!scheduling.isEmpty() && schedulingType != QLatin1StringView("messageSchedulingStateSendAtDate")
        && schedulingType != QLatin1StringView("messageSchedulingStateSendWhenOnline"))
        return error(400, QStringLiteral("Invalid message scheduling state specified"));
    const bool scheduled = !scheduling.isEmpty();
    // The date is compared with the world's own clock, not the computer's, and must be later than
    // it: a date equal to m_now is refused.
    if (schedulingType == QLatin1StringView("messageSchedulingStateSendAtDate")
        && scheduling.value(QLatin1StringView("send_date")).toInteger() <= m_now)
        return error(400, QStringLiteral("Schedule date is in the past"));

    auto &messages = scheduled ? m_scheduled[chatId] : m_messages[chatId];
    // The pending id is one above the newest in the list, as 2097153 after 2097152, or 1 in an
    // empty list. It sorts last without being a multiple of the server step, so it cannot pass for
    // a delivered id.
    const qint64 pendingId = scheduled ? (messages.empty() ? 1 : messages.rbegin()->first + 1)
                                       : (messages.empty() ? 0 : messages.rbegin()->first) + 1;
    int date = 0;
    if (!scheduled) {
        // One past both the clock and the last message keeps dates rising within the chat. With
        // the clock at 100 and a last message dated 105, the new date is 106, and the clock
        // follows.
        date = std::max(m_now, lastMessage(chatId).value(QLatin1StringView("date")).toInt()) + 1;
        m_now = date;
    }
    QJsonObject message
        = td::obj("message",
                  {{"id", pendingId},
                   {"sender_id", channel ? td::senderChat(chatId) : td::senderUser(m_me)},
                   {"chat_id", chatId},
                   {"sending_state", td::obj("messageSendingStatePending", {{"sending_id", m_nextSendingId++}})},
                   {"is_outgoing", true},
                   {"is_channel_post", channel},
                   {"can_be_saved", true},
                   {"date", date},
                   {"content", content}});
    // Inserted after the standard fields, so an extra field of the same name replaces the standard
    // one.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        message.insert(it.key(), it.value());
    if (scheduled)
        message.insert(QStringLiteral("scheduling_state"), complete(scheduling));
    message = complete(message);
    messages[pendingId] = message;
    postAll(td::obj("updateNewMessage", {{"message", message}}));
    if (!scheduled) {
        refreshLastMessage(chatId, true);
        // The unread count and the inbox mark go back in as they were. What changes is the outbox
        // mark, which moves to the new message.
        setUnread(chatId, m_chats.value(chatId).value(QLatin1StringView("unread_count")).toInt(),
                  int64Of(m_chats.value(chatId).value(QLatin1StringView("last_read_inbox_message_id"))));
    }

    // The outcome, after the scripted delay.
    messages.erase(pendingId);
    // The stored state takes on the outcome right here; just the updates wait for the delay. A
    // history requested in between already shows the final message and not the pending one.
    QJsonObject done = message;
    done.remove(QStringLiteral("sending_state"));
    if (m_sendOutcome.succeed) {
        // Scheduled messages get ids of their own kind; here simply the next free one.
        const qint64 id = scheduled
            ? ((messages.empty() ? 0 : messages.rbegin()->first / kServerStep) + 1) * kServerStep
            : nextMessageId(chatId);
        done.insert(QStringLiteral("id"), id);
        messages[id] = done;
        // The old id lets a client find the pending message it is showing and swap it for this
        // one.
        postAll(td::obj("updateMessageSendSucceeded", {{"message", done}, {"old_message_id", pendingId}}),
                m_sendOutcome.delayMs);
    } else {
        const QJsonObject err = error(m_sendOutcome.errorCode, m_sendOutcome.errorMessage);
        // A failed message stays in the chat one above its pending id, for example 2097154 after
        // 2097153. As this is no multiple of the step, nextMessageId passes over it.
        done.insert(QStringLiteral("id"), pendingId + 1);
        done.insert(QStringLiteral("sending_state"),
                    complete(td::obj("messageSendingStateFailed", {{"error", err}, {"can_retry", true}})));
        messages[pendingId + 1] = done;
        postAll(td::obj("updateMessageSendFailed", {{"message", done}, {"old_message_id", pendingId}, {"error", err}}),
                m_sendOutcome.delayMs);
    }
    if (scheduled) {
        QJsonObject &chat = m_chats[chatId];
        // The flag goes out with the first scheduled message; while it is set, further ones do not
        // repeat the update.
        if (!chat.value(QLatin1StringView("has_scheduled_messages")).toBool()) {
            chat.insert(QStringLiteral("has_scheduled_messages"), true);
            postAll(td::obj("updateChatHasScheduledMessages", {{"chat_id", chatId}, {"has_scheduled_messages", true}}),
                    m_sendOutcome.delayMs);
        }
        // Returning here keeps a scheduled message out of the chat's last message.
        return message;
    }
    const QJsonObject last = lastMessage(chatId);
    // Written by hand instead of through refreshLastMessage, because that would post without the
    // delay and clients would see the new id before the outcome. The positions are empty, as the
    // chat already moved when the message was pending.
    m_chats[chatId].insert(QStringLiteral("last_message"), last);
    postAll(
        td::obj("updateChatLastMessage", {{"chat_id", chatId}, {"last_message", last}, {"positions", QJsonArray()}}),
        m_sendOutcome.delayMs);
    return message;
}

QJsonObject FakeWorld::sendMessageAlbum(int clientId, const QJsonObject &r)
{
    const QJsonArray contents = r.value(QLatin1StringView("input_message_contents")).toArray();
    if (contents.size() < 2 || contents.size() > 10)
        return error(400, QStringLiteral("Invalid number of messages to send in an album"));
    // A first pass over all items refuses the album as a whole if one cannot be sent. Without it
    // the items before the bad one would already be in the chat.
    for (const QJsonValue &c : contents) {
        QString problem;
        if (contentFromInput(c.toObject(), &problem).isEmpty())
            return error(400, problem);
    }
    // Each item goes as its own message, as TDLib sends an album.
    QJsonArray sent;
    for (const QJsonValue &c : contents) {
        // Starts as a copy of the album request, so that every message gets the same chat, reply
        // and options.
        QJsonObject one = r;
        one.remove(QStringLiteral("input_message_contents"));
        one.insert(QStringLiteral("@type"), QStringLiteral("sendMessage"));
        one.insert(QStringLiteral("input_message_content"), c);
        const QJsonObject message = sendMessage(clientId, one);
        // A missing right to write or a bad schedule shows up on the first item, before any
        // message of the album is stored.
        if (typeOf(message) == QLatin1StringView("error"))
            return message;
        sent.append(message);
    }
    return td::obj("messages", {{"total_count", sent.size()}, {"messages", sent}});
}

QJsonObject FakeWorld::editMessageText(int, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    auto &messages = m_messages[chatId];
    const qint64 id = int64Of(r.value(QLatin1StringView("message_id")));
    const auto it = messages.find(id);
    if (it == messages.end())
        return error(400, QStringLiteral("Message not found"));
    // Editing is limited to the user's own text messages. Others get an error before the new
    // content is even built.
    if (!it->second.value(QLatin1StringView("is_outgoing")).toBool()
        || typeOf(it->second.value(QLatin1StringView("content")).toObject()) != QLatin1StringView("messageText"))
        return error(400, QStringLiteral("Message can't be edited"));
    QString problem;
    const QJsonObject content
        = contentFromInput(r.value(QLatin1StringView("input_message_content")).toObject(), &problem);
    if (content.isEmpty())
        return error(400, problem);
    // The clock advances, so two edits of the same message get different edit dates.
    m_now += 1;
    it->second.insert(QStringLiteral("content"), content);
    it->second.insert(QStringLiteral("edit_date"), m_now);
    postAll(td::obj("updateMessageContent", {{"chat_id", chatId}, {"message_id", id}, {"new_content", content}}));
    postAll(td::obj("updateMessageEdited", {{"chat_id", chatId}, {"message_id", id}, {"edit_date", m_now}}));
    const QJsonObject edited = it->second;
    // The chat holds a separate copy of its last message, which would go on showing the old text.
    // An edit does not move the chat, hence the empty positions.
    if (int64Of(lastMessage(chatId).value(QLatin1StringView("id"))) == id) {
        m_chats[chatId].insert(QStringLiteral("last_message"), edited);
        postAll(td::obj("updateChatLastMessage",
                        {{"chat_id", chatId}, {"last_message", edited}, {"positions", QJsonArray()}}));
    }
    return edited;
}

// Removes messages and then repairs what was derived from them: the unread count, the last message
// and the totals. The read mark itself stays, even if the message it names is gone.
QJsonObject FakeWorld::deleteMessages(int, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    auto &messages = m_messages[chatId];
    QJsonArray removed;
    for (const QJsonValue &v : r.value(QLatin1StringView("message_ids")).toArray()) {
        // Erasing returns 0 for an id that is not there, so unknown ids and repeats in the request
        // do not reach the update. If nothing was removed, no update is sent at all.
        if (messages.erase(int64Of(v)))
            removed.append(int64Of(v));
    }
    if (removed.isEmpty())
        return td::obj("ok");
    postAll(td::obj("updateDeleteMessages",
                    {{"chat_id", chatId}, {"message_ids", removed}, {"is_permanent", true}, {"from_cache", false}}));
    const QJsonObject &chat = m_chats[chatId];
    const qint64 readUpTo = int64Of(chat.value(QLatin1StringView("last_read_inbox_message_id")));
    int unread = 0;
    // Counts the incoming messages still above the read mark. With the mark on 10 and incoming 11
    // and 12, deleting 12 brings the count from 2 to 1, while deleting 9 leaves it and skips the
    // update.
    for (auto it = messages.upper_bound(readUpTo); it != messages.end(); ++it)
        unread += !it->second.value(QLatin1StringView("is_outgoing")).toBool();
    if (unread != chat.value(QLatin1StringView("unread_count")).toInt()) {
        setUnread(chatId, unread, readUpTo);
        postAll(td::obj("updateChatReadInbox",
                        {{"chat_id", chatId}, {"last_read_inbox_message_id", readUpTo}, {"unread_count", unread}}));
    }
    refreshLastMessage(chatId, true);
    sendUnreadCountsAll();
    return td::obj("ok");
}

// Forgets the local copy of a file but keeps its record and id, so that it can be downloaded
// again.
QJsonObject FakeWorld::deleteFile(int clientId, const QJsonObject &r)
{
    const int id = r.value(QLatin1StringView("file_id")).toInt();
    if (!m_files.contains(id))
        return error(400, QStringLiteral("Invalid file identifier"));
    QJsonObject file = m_files.value(id);
    QJsonObject local = file.value(QLatin1StringView("local")).toObject();
    const QString path = local.value(QLatin1StringView("path")).toString();
    // downloadFile puts its copies into a directory named world, and a path without that part is
    // left on disk. This spares a file that was sent from elsewhere.
    if (!path.isEmpty() && path.contains(QStringLiteral("/world/")))
        QFile::remove(path);
    local.insert(QStringLiteral("path"), QString());
    local.insert(QStringLiteral("is_downloading_active"), false);
    // Has to be reset, since downloadFile returns the record at once while this flag is set.
    local.insert(QStringLiteral("is_downloading_completed"), false);
    local.insert(QStringLiteral("can_be_deleted"), false);
    local.insert(QStringLiteral("downloaded_prefix_size"), 0);
    local.insert(QStringLiteral("downloaded_size"), 0);
    file.insert(QStringLiteral("local"), local);
    m_files.insert(id, file);
    post(clientId, td::obj("updateFile", {{"file", file}}));
    return td::obj("ok");
}

// Copies the whole file first and then plays the progress as a row of delayed updates. A finished
// file is returned as it is, without updates.
QJsonObject FakeWorld::downloadFile(int clientId, const QJsonObject &r)
{
    const int id = r.value(QLatin1StringView("file_id")).toInt();
    if (!m_files.contains(id))
        return error(400, QStringLiteral("Invalid file identifier"));
    const int priority = r.value(QLatin1StringView("priority")).toInt();
    if (priority < 1 || priority > 32)
        return error(400, QStringLiteral("Priority must be between 1 and 32"));
    QJsonObject file = m_files.value(id);
    const QJsonObject local = file.value(QLatin1StringView("local")).toObject();
    if (local.value(QLatin1StringView("is_downloading_completed")).toBool())
        return file;
    // The real file is copied into the client's files directory under a name of our own.
    const QString source = m_fileSources.value(id);
    QString dir = m_sessions[clientId].filesDirectory;
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/vesk-world-files");
    dir += QStringLiteral("/world");
    // The id in front keeps files of the same name apart, as in 7_photo.jpg and 9_photo.jpg.
    const QString target = QStringLiteral("%1/%2_%3").arg(dir).arg(id).arg(QFileInfo(source).fileName());
    // QFile::copy does not overwrite, so an existing target is used again instead of being copied
    // over. A source that is missing makes the copy fail and gives the error.
    if (!QDir().mkpath(dir) || (!QFile::exists(target) && !QFile::copy(source, target)))
        return error(400, QStringLiteral("Can't download the file: cannot copy %1 to %2").arg(source, target));
    const qint64 size = QFileInfo(target).size();
    // Builds the record for a given number of bytes from the state before the download. The path
    // stays empty until the file is complete, so a client does not open it too early.
    auto stage = [&](qint64 done, bool complete) {
        QJsonObject f = file;
        QJsonObject l = local;
        l.insert(QStringLiteral("path"), complete ? target : QString());
        l.insert(QStringLiteral("is_downloading_active"), !complete);
        l.insert(QStringLiteral("is_downloading_completed"), complete);
        l.insert(QStringLiteral("can_be_deleted"), complete);
        l.insert(QStringLiteral("downloaded_prefix_size"), done);
        l.insert(QStringLiteral("downloaded_size"), done);
        f.insert(QStringLiteral("local"), l);
        f.insert(QStringLiteral("size"), size);
        f.insert(QStringLiteral("expected_size"), size);
        return f;
    };
    const QJsonObject finished = stage(size, true);
    // Stored as finished before the progress goes out, so a second request during that time gets
    // the complete file at once.
    m_files.insert(id, finished);
    if (r.value(QLatin1StringView("synchronous")).toBool()) {
        post(clientId, td::obj("updateFile", {{"file", finished}}));
        return finished;
    }
    // For 1000 bytes the updates show 250, 500 and 750 with delays of 5, 10 and 15, and the
    // finished record follows at 20. Multiplying before dividing keeps the rounding small.
    for (int step = 1; step <= 3; ++step)
        post(clientId, td::obj("updateFile", {{"file", stage(size * step / 4, false)}}), step * 5);
    post(clientId, td::obj("updateFile", {{"file", finished}}), 20);
    return stage(0, false);
}

// Filters the whole history first and applies the starting message, offset and limit to the
// matches afterwards. The total is therefore the number of all matches, not the size of the page.
QJsonObject FakeWorld::searchChatMessages(int clientId, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    const int limit = r.value(QLatin1StringView("limit")).toInt();
    const int offset = r.value(QLatin1StringView("offset")).toInt();
    if (limit <= 0)
        return error(400, QStringLiteral("Parameter limit must be positive"));
    if (offset > 0 || offset < -limit)
        return error(400, QStringLiteral("Invalid offset specified"));
    const QString query = r.value(QLatin1StringView("query")).toString().trimmed();
    const QString filter = typeOf(r.value(QLatin1StringView("filter")).toObject());
    const QJsonObject sender = r.value(QLatin1StringView("sender_id")).toObject();
    QList<QJsonObject> found; // newest first
    static const std::map<qint64, QJsonObject> none;
    const auto stored = m_messages.constFind(chatId);
    const std::map<qint64, QJsonObject> &all = stored == m_messages.cend() ? none : *stored;
    for (auto entry = all.crbegin(); entry != all.crend(); ++entry) {
        const QJsonObject *it = &entry->second;
        const bool pinnedOnly = filter == QLatin1StringView("searchMessagesFilterPinned");
        if (pinnedOnly && !it->value(QLatin1StringView("is_pinned")).toBool())
            continue;
        const QJsonObject content = it->value(QLatin1StringView("content")).toObject();
        if (!query.isEmpty() && !contentText(content).contains(query, Qt::CaseInsensitive))
            continue;
        if (!pinnedOnly && !matchesFilter(content, filter))
            continue;
        // Compares the whole sender object, so a user and a chat with the same number are not
        // mixed up. An empty sender lets everyone through.
        if (!sender.isEmpty() && it->value(QLatin1StringView("sender_id")).toObject() != sender)
            continue;
        found << *it;
    }
    const qint64 from = int64Of(r.value(QLatin1StringView("from_message_id")));
    qsizetype start = 0;
    if (from != 0) {
        // Assumes at first that no match is old enough, which leaves the page empty unless the
        // loop finds one at or below the starting id.
        start = found.size();
        for (qsizetype i = 0; i < found.size(); ++i) {
            if (int64Of(found.at(i).value(QLatin1StringView("id"))) <= from) {
                start = i;
                break;
            }
        }
    }
    // With matches 40, 30, 20, 10, a start from 25 gives index 2. Offset -1 and limit 2 then take
    // indexes 1 and 2, that is 30 and 20. As 10 is left, the next page starts from 19.
    const qsizetype begin = std::max<qsizetype>(0, start + offset);
    const qsizetype end = std::min<qsizetype>(found.size(), start + offset + std::min(limit, 100));
    const QList<QJsonObject> page = begin < end ? found.mid(begin, end - begin) : QList<QJsonObject>();
    QJsonArray list;
    for (const QJsonObject &m : page) {
        announceMessage(clientId, m);
        list.append(m);
    }
    // The next page starts below the last message found.
    const qint64 next
        = end < found.size() && !page.isEmpty() ? int64Of(page.last().value(QLatin1StringView("id"))) - 1 : 0;
    return td::obj("foundChatMessages",
                   {{"total_count", found.size()}, {"messages", list}, {"next_from_message_id", next}});
}

// Searches the messages of all chats in the chosen lists and pages with a text offset that holds
// the number of results to skip. Each call searches afresh, so messages that arrive between two
// pages can shift the results.
QJsonObject FakeWorld::searchMessages(int clientId, const QJsonObject &r)
{
    const int limit = r.value(QLatin1StringView("limit")).toInt();
    if (limit <= 0)
        return error(400, QStringLiteral("Parameter limit must be positive"));
    const QString query = r.value(QLatin1StringView("query")).toString().trimmed();
    const QString filter = typeOf(r.value(QLatin1StringView("filter")).toObject());
    const QJsonObject list = r.value(QLatin1StringView("chat_list")).toObject();
    const int minDate = r.value(QLatin1StringView("min_date")).toInt();
    const int maxDate = r.value(QLatin1StringView("max_date")).toInt();
    bool ok = true;
    const QString offsetText = r.value(QLatin1StringView("offset")).toString();
    // An empty offset means the first page. For text that is no number, toInt clears ok and the
    // request is refused below.
    const int skip = offsetText.isEmpty() ? 0 : offsetText.toInt(&ok);
    if (!ok || skip < 0)
        return error(400, QStringLiteral("Invalid offset specified"));
    QSet<qint64> chats;
    // Without a list both the main list and the archive are searched. Collecting the chats in a
    // set keeps one that is in several lists from giving its messages twice.
    for (const QString &key :
         list.isEmpty() ? QStringList{QStringLiteral("main"), QStringLiteral("archive")} : QStringList{listKey(list)})
        for (qint64 id : listChats(key))
            chats.insert(id);
    QList<QJsonObject> found;
    // With neither a query nor a real filter nothing is found, instead of every message there is.
    if (!query.isEmpty() || (!filter.isEmpty() && filter != QLatin1StringView("searchMessagesFilterEmpty"))) {
        for (qint64 chatId : std::as_const(chats)) {
            for (const QJsonObject &m : history(chatId)) {
                const QJsonObject content = m.value(QLatin1StringView("content")).toObject();
                const int date = m.value(QLatin1StringView("date")).toInt();
                // Both dates are included in the range, and 0 leaves that side open.
                if ((query.isEmpty() || contentText(content).contains(query, Qt::CaseInsensitive))
                    && matchesFilter(content, filter) && (minDate == 0 || date >= minDate)
                    && (maxDate == 0 || date <= maxDate))
                    found << m;
            }
        }
    }
    // The set has no fixed order, so the results need one of their own: newest date first, then by
    // chat and message id. Without the last two keys, messages of the same date could change
    // places between pages.
    std::sort(found.begin(), found.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const auto key = [](const QJsonObject &m) {
            return std::tuple(m.value(QLatin1StringView("date")).toInt(),
                              int64Of(m.value(QLatin1StringView("chat_id"))),
                              int64Of(m.value(QLatin1StringView("id"))));
        };
        return key(a) > key(b);
    });
    const QList<QJsonObject> page = found.mid(skip, std::min(limit, 100));
    QJsonArray messages;
    for (const QJsonObject &m : page) {
        announceChat(clientId, int64Of(m.value(QLatin1StringView("chat_id"))));
        announceMessage(clientId, m);
        messages.append(m);
    }
    // With 250 matches and a limit of 100 the offsets run 100, 200 and then empty, as 250 is not
    // below the total. The empty text tells the client to stop.
    const qsizetype next = skip + page.size();
    return td::obj("foundMessages",
                   {{"total_count", found.size()},
                    {"messages", messages},
                    {"next_offset", next < found.size() ? QString::number(next) : QString()}});
}

// Finds chats by title or username, in one of two ways: among public chats, or among those the
// user has. The public search does not read a limit from the request and stops at 100.
QJsonObject FakeWorld::searchChats(int clientId, const QJsonObject &r, bool publicOnly)
{
    const QString query = r.value(QLatin1StringView("query")).toString().trimmed().toLower();
    const int limit = publicOnly ? 100 : r.value(QLatin1StringView("limit")).toInt();
    if (limit <= 0)
        return error(400, QStringLiteral("Parameter limit must be positive"));
    QJsonArray ids;
    if (query.isEmpty())
        return td::obj("chats", {{"total_count", 0}, {"chat_ids", ids}});
    // Only private chats and supergroups, channels included, can yield a username. Other kinds
    // give empty text and so cannot turn up in the public search.
    auto usernameOf = [&](const QJsonObject &chat) {
        const QJsonObject type = chat.value(QLatin1StringView("type")).toObject();
        QJsonObject owner;
        if (typeOf(type) == QLatin1StringView("chatTypePrivate"))
            owner = m_users.value(int64Of(type.value(QLatin1StringView("user_id"))));
        else if (typeOf(type) == QLatin1StringView("chatTypeSupergroup"))
            owner = m_supergroups.value(int64Of(type.value(QLatin1StringView("supergroup_id"))));
        return owner.value(QLatin1StringView("usernames"))
            .toObject()
            .value(QLatin1StringView("editable_username"))
            .toString()
            .toLower();
    };
    // The walk ends once the limit is reached, so the total in the answer is the number of ids
    // returned, not of all possible matches.
    for (auto it = m_chats.cbegin(); it != m_chats.cend() && ids.size() < limit; ++it) {
        const QString username = usernameOf(*it);
        const QString title = it->value(QLatin1StringView("title")).toString().toLower();
        // As TDLib matches: every word of the query starts a word of the title.
        const QStringList titleWords = title.split(u' ', Qt::SkipEmptyParts);
        bool titleMatch = true;
        // "jo sm" finds John Smith, as both parts start a word, while "ohn" does not. The order of
        // the words plays no role.
        for (const QString &queryWord : query.split(u' ', Qt::SkipEmptyParts))
            titleMatch = titleMatch && std::any_of(titleWords.begin(), titleWords.end(), [&](const QString &word) {
                             return word.startsWith(queryWord);
                         });
        if (publicOnly) {
            // A public chat must have a username, and the query may stand anywhere in it. For the
            // user's own chats below it has to be at the start.
            if (username.isEmpty() || !(username.contains(query) || titleMatch))
                continue;
        } else {
            // Chats the user has: in a list, or Saved Messages.
            const bool has = !it->value(QLatin1StringView("positions")).toArray().isEmpty() || it.key() == m_me;
            if (!has || !(titleMatch || (!username.isEmpty() && username.startsWith(query))))
                continue;
        }
        // The answer carries ids alone, so the chat has to be announced before the client can make
        // use of them.
        announceChat(clientId, it.key());
        ids.append(it.key());
    }
    return td::obj("chats", {{"total_count", ids.size()}, {"chat_ids", ids}});
}

// --- Pushes ---

QJsonObject FakeWorld::addIncomingMessage(qint64 chatId, const QJsonObject &sender, const QJsonObject &content)
{
    if (!m_chats.contains(chatId))
        return {};
    // The same rule as for sent messages, so dates rise across both directions.
    const int date = std::max(m_now, lastMessage(chatId).value(QLatin1StringView("date")).toInt()) + 1;
    m_now = date;
    // A message from the user's own id counts as outgoing, as if sent from another device, and
    // leaves the unread count alone.
    const bool outgoing = sender == td::senderUser(m_me);
    const QJsonObject type = m_chats.value(chatId).value(QLatin1StringView("type")).toObject();
    const QJsonObject message
        = complete(td::obj("message",
                           {{"id", nextMessageId(chatId)},
                            {"sender_id", sender},
                            {"chat_id", chatId},
                            {"is_outgoing", outgoing},
                            {"is_channel_post", type.value(QLatin1StringView("is_channel")).toBool()},
                            {"can_be_saved", true},
                            {"date", date},
                            {"content", complete(content)}}));
    const qint64 id = int64Of(message.value(QLatin1StringView("id")));
    // Stored before the sessions hear of it, as refreshLastMessage further down takes the last
    // message from the map.
    m_messages[chatId][id] = message;
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        announceChat(it.key(), chatId);
        announceMessage(it.key(), message);
        post(it.key(), td::obj("updateNewMessage", {{"message", message}}));
    }
    refreshLastMessage(chatId, true);
    const QJsonObject chat = m_chats.value(chatId);
    if (!outgoing) {
        const int unread = chat.value(QLatin1StringView("unread_count")).toInt() + 1;
        const qint64 readUpTo = int64Of(chat.value(QLatin1StringView("last_read_inbox_message_id")));
        // The read mark stays where it was and the count grows by one; the update repeats the old
        // mark to deliver the new count.
        setUnread(chatId, unread, readUpTo);
        postAll(td::obj("updateChatReadInbox",
                        {{"chat_id", chatId}, {"last_read_inbox_message_id", readUpTo}, {"unread_count", unread}}));
        sendUnreadCountsAll();
    }
    return message;
}

// Stores the status as well as posting it, so sessions that are told of the user later get the
// current one. An unknown user is ignored.
void FakeWorld::setUserOnline(qint64 userId, bool online)
{
    if (!m_users.contains(userId))
        return;
    const QJsonObject status = td::userStatus(online, m_now);
    m_users[userId].insert(QStringLiteral("status"), status);
    postAll(td::obj("updateUserStatus", {{"user_id", userId}, {"status", status}}));
}

void FakeWorld::sendChatAction(qint64 chatId, qint64 userId, const QJsonObject &action)
{
    if (!m_chats.contains(chatId))
        return;
    // An action leaves no trace in the world. Each session first learns of the user, since the
    // update names him by id alone.
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        announceUser(it.key(), userId);
        post(it.key(),
             td::obj("updateChatAction",
                     {{"chat_id", chatId}, {"sender_id", td::senderUser(userId)}, {"action", complete(action)}}));
    }
}

// Moves a chat between the main list and the archive. It needs a position in the list it leaves,
// so a chat that is already moved or is in neither list stays as it is. A position that names a
// source is not moved either.
void FakeWorld::setArchived(qint64 chatId, bool archived)
{
    if (!m_chats.contains(chatId))
        return;
    const QString from = archived ? QStringLiteral("main") : QStringLiteral("archive");
    const QString to = archived ? QStringLiteral("archive") : QStringLiteral("main");
    QJsonObject leaving = positionIn(chatId, from);
    if (leaving.isEmpty() || leaving.contains(QLatin1StringView("source")))
        return;
    // In TDLib an order of 0 means that the chat is no longer in that list.
    leaving.insert(QStringLiteral("order"), QStringLiteral("0"));
    leaving.insert(QStringLiteral("is_pinned"), false);
    setPosition(chatId, leaving);
    // The chat arrives unpinned, whether or not it was pinned in the list it left.
    const QJsonObject joining = td::position(listObject(to), baseOrder(chatId), false);
    setPosition(chatId, joining);
    sendPositions(chatId, QJsonArray{leaving, joining});
    sendUnreadCountsAll();
}

// Leaves a group or channel: the status changes to left and the chat drops out of its lists. The
// chat and its messages stay stored, which lets joinChat bring it back. For private and secret
// chats nothing happens.
void FakeWorld::leaveChat(qint64 chatId)
{
    if (!m_chats.contains(chatId))
        return;
    const QJsonObject type = m_chats.value(chatId).value(QLatin1StringView("type")).toObject();
    const QJsonObject left = td::obj("chatMemberStatusLeft");
    if (typeOf(type) == QLatin1StringView("chatTypeBasicGroup")) {
        const qint64 id = int64Of(type.value(QLatin1StringView("basic_group_id")));
        m_basicGroups[id].insert(QStringLiteral("status"), left);
        postAll(td::obj("updateBasicGroup", {{"basic_group", m_basicGroups.value(id)}}));
    } else if (typeOf(type) == QLatin1StringView("chatTypeSupergroup")) {
        const qint64 id = int64Of(type.value(QLatin1StringView("supergroup_id")));
        m_supergroups[id].insert(QStringLiteral("status"), left);
        postAll(td::obj("updateSupergroup", {{"supergroup", m_supergroups.value(id)}}));
    } else {
        return;
    }
    // The farewell positions are gathered from the stored ones, so this must come before those are
    // cleared below.
    QJsonArray removed;
    for (const QJsonValue &v : m_chats.value(chatId).value(QLatin1StringView("positions")).toArray()) {
        QJsonObject p = v.toObject();
        p.insert(QStringLiteral("order"), QStringLiteral("0"));
        p.insert(QStringLiteral("is_pinned"), false);
        p.remove(QStringLiteral("source"));
        removed.append(p);
    }
    changeCounted(chatId, [&] { m_chats[chatId].insert(QStringLiteral("positions"), QJsonArray()); });
    sendPositions(chatId, removed);
    sendUnreadCountsAll();
}

// Plays the user reading the whole chat elsewhere: the mark goes to the newest message and the
// count to 0. A chat without unread messages sends no update.
void FakeWorld::readOnOtherDevice(qint64 chatId)
{
    if (!m_chats.contains(chatId))
        return;
    const qint64 last = int64Of(lastMessage(chatId).value(QLatin1StringView("id")));
    if (m_chats.value(chatId).value(QLatin1StringView("unread_count")).toInt() == 0)
        return;
    setUnread(chatId, 0, last);
    postAll(td::obj("updateChatReadInbox",
                    {{"chat_id", chatId}, {"last_read_inbox_message_id", last}, {"unread_count", 0}}));
    sendUnreadCountsAll();
}

// Joins a public group or channel the user left; a chat that joins by request only takes
// the request; a private one or a ban refuses.
QJsonObject FakeWorld::joinChat(int, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (!m_chats.contains(chatId))
        return error(400, QStringLiteral("Chat not found"));
    const QJsonObject type = m_chats.value(chatId).value(QLatin1StringView("type")).toObject();
    const QJsonObject member = td::obj("chatMemberStatusMember", {{"member_until_date", 0}});
    if (typeOf(type) == QLatin1StringView("chatTypeSupergroup")) {
        const qint64 id = int64Of(type.value(QLatin1StringView("supergroup_id")));
        QJsonObject &group = m_supergroups[id];
        const QString status = typeOf(group.value(QLatin1StringView("status")).toObject());
        if (status == QLatin1StringView("chatMemberStatusBanned"))
            return error(400, QStringLiteral("USER_BANNED_IN_CHANNEL"));
        // Any status other than left or banned means the user is already in, and the answer is a
        // success without updates.
        if (status != QLatin1StringView("chatMemberStatusLeft"))
            return td::obj("chatJoinResultSuccess", {{"chat_id", chatId}});
        // A group without an active username is private and cannot be joined by its id.
        if (group.value(QLatin1StringView("usernames"))
                .toObject()
                .value(QLatin1StringView("active_usernames"))
                .toArray()
                .isEmpty())
            return error(400, QStringLiteral("CHANNEL_PRIVATE"));
        // The status stays left and the chat enters no list, as the request still has to be
        // granted.
        if (group.value(QLatin1StringView("join_by_request")).toBool())
            return td::obj("chatJoinResultRequestSent");
        group.insert(QStringLiteral("status"), member);
        postAll(td::obj("updateSupergroup", {{"supergroup", group}}));
    } else if (typeOf(type) == QLatin1StringView("chatTypeBasicGroup")) {
        const qint64 id = int64Of(type.value(QLatin1StringView("basic_group_id")));
        // Basic groups have no usernames here, so being banned is the one reason to refuse. The
        // reference makes the change below reach the stored group.
        QJsonObject &group = m_basicGroups[id];
        const QString status = typeOf(group.value(QLatin1StringView("status")).toObject());
        if (status == QLatin1StringView("chatMemberStatusBanned"))
            return error(400, QStringLiteral("USER_BANNED_IN_CHANNEL"));
        if (status != QLatin1StringView("chatMemberStatusLeft"))
            return td::obj("chatJoinResultSuccess", {{"chat_id", chatId}});
        group.insert(QStringLiteral("status"), member);
        postAll(td::obj("updateBasicGroup", {{"basic_group", group}}));
    } else {
        return error(400, QStringLiteral("Chat can't be joined"));
    }
    // leaveChat emptied the positions, so a new one is made. It is in the main list and unpinned,
    // even if the chat was archived before.
    const QJsonObject joining = td::position(listObject(QStringLiteral("main")), baseOrder(chatId), false);
    setPosition(chatId, joining);
    sendPositions(chatId, QJsonArray{joining});
    sendUnreadCountsAll();
    return td::obj("chatJoinResultSuccess", {{"chat_id", chatId}});
}
