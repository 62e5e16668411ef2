/*
 * Sends the TDLib requests the channel screens share, each tied to the account that was active
 * when the screen started. All of them go through ask(), which refuses to send for, or answer to,
 * an account that is no longer active. The lookups of authors, names and threads turn failures
 * into a missing or fallback value, so their callers need no error handling. sendThreadReply()
 * instead lets its failure reach the caller.
 */
#include "channel_requests.h"

#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

using namespace Qt::StringLiterals;

// Without a client the id is -1 and isCurrent() is false, so ask() throws StaleAccountError
// instead of using a null client.
ChannelAccount ChannelAccount::active(TdClient *client, std::chrono::milliseconds limit)
{
    return ChannelAccount{client, client ? client->activeClientId() : -1, limit};
}

// The pointer turns null when the client is destroyed, so an account that outlives its client
// simply counts as not current.
bool ChannelAccount::isCurrent() const { return client && client->activeClientId() == clientId; }

namespace ChannelRequests {

QCoro::Task<QJsonObject> ask(ChannelAccount account, QJsonObject request)
{
    // Also guards the client access below, since isCurrent() is false for a null client.
    if (!account.isCurrent())
        throw StaleAccountError();
    auto answer = account.client->queryToWithin(std::move(request), account.clientId, account.limit);
    QJsonObject object = co_await std::move(answer);
    // The active account can change while the answer is awaited. The answer is then withheld,
    // though TDLib may already have carried out the request. A query that fails throws its own
    // error before this check.
    if (!account.isCurrent())
        throw StaleAccountError();
    co_return object;
}

// The sign of the sender id picks the lookup: positive is a user, negative a chat, and zero or
// missing leaves only the signature text. An author with a blank name is still returned, with the
// name unset, so the photo can be used.
QCoro::Task<std::optional<Author>> postAuthor(ChannelAccount account, ChatMessagePtr message)
{
    const qint64 sender = message->senderId.value_or(0);
    Author author;
    try {
        if (sender >= 1) {
            auto task = ask(account, QJsonObject{{u"@type"_s, u"getUser"_s}, {u"user_id"_s, sender}});
            const QJsonObject user = co_await std::move(task);
            const QString name = TDParse::userName(user).trimmed();
            if (!name.isEmpty())
                author.name = name;
            author.photo = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
            co_return author;
        }
        if (sender < 0) {
            auto task = ask(account, QJsonObject{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, sender}});
            const QJsonObject chat = co_await std::move(task);
            const QString title = TdJson::str(chat, "title"_L1).value_or(QString()).trimmed();
            if (!title.isEmpty())
                author.name = title;
            author.photo = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
            co_return author;
        }
    } catch (const std::exception &) {
        // A failed lookup, including an account switch, gives nothing; the signature is not tried,
        // unlike in senderName().
        co_return std::nullopt;
    }
    const QString signature = message->senderTitle.value_or(QString()).trimmed();
    if (signature.isEmpty())
        co_return std::nullopt;
    author.name = signature;
    co_return author;
}

QCoro::Task<std::optional<QString>> senderName(ChannelAccount account, ChatMessagePtr message)
{
    const QString signature = message->senderTitle.value_or(QString()).trimmed();
    // Prepared before any request, as it serves both a message without a sender id and a lookup
    // that fails.
    const std::optional<QString> fallback = signature.isEmpty() ? std::nullopt : std::optional<QString>(signature);
    if (!message->senderId)
        co_return fallback;
    const qint64 sender = *message->senderId;
    try {
        if (sender > 0) {
            auto task = ask(account, QJsonObject{{u"@type"_s, u"getUser"_s}, {u"user_id"_s, sender}});
            const QString name = TDParse::userName(co_await std::move(task)).trimmed();
            // A user that was found but has a blank name gives nothing; the signature stands in
            // only for a missing id or an error.
            co_return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
        }
        auto task = ask(account, QJsonObject{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, sender}});
        co_return TdJson::str(co_await std::move(task), "title"_L1).value_or(QString()).trimmed();
    } catch (const std::exception &) {
        co_return fallback;
    }
}

// Up to two requests: the optional check of the message's properties, then the thread itself.
// Every failure ends as nothing, so a caller cannot tell a post without a thread from a request
// that failed.
QCoro::Task<std::optional<ChannelPostThreadTarget>> threadTarget(ChannelAccount account, qint64 chatId,
                                                                 qint64 messageId, bool withProperties)
{
    const QJsonObject address{{u"chat_id"_s, chatId}, {u"message_id"_s, messageId}};
    if (withProperties) {
        QJsonObject request = address;
        request.insert(u"@type"_s, u"getMessageProperties"_s);
        try {
            auto task = ask(account, request);
            const QJsonObject properties = co_await std::move(task);
            // A plain false settles it and saves the second request.
            if (TdJson::boolean(properties, "can_get_message_thread"_L1) == false)
                co_return std::nullopt;
        } catch (const StaleAccountError &) {
            // Caught apart from other errors: after an account switch the thread request would be
            // refused too, while any other failure of this check still lets it run.
            co_return std::nullopt;
        } catch (const std::exception &) {
            // Unknown: ask for the thread all the same.
        }
    }
    QJsonObject request = address;
    request.insert(u"@type"_s, u"getMessageThread"_s);
    try {
        auto task = ask(account, request);
        const QJsonObject thread = co_await std::move(task);
        const auto threadChat = TdJson::integer(thread, "chat_id"_L1);
        const auto threadId = TdJson::integer(thread, "message_thread_id"_L1);
        // Both ids are needed to address a thread, and a thread id of 0 counts as none.
        if (!threadChat || !threadId || *threadId == 0)
            co_return std::nullopt;
        // The chat comes from the answer, not from the argument: a channel post's comments live in
        // the discussion chat, so the two ids can differ.
        co_return ChannelPostThreadTarget{*threadChat, *threadId};
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QJsonObject plainText(const QString &text)
{
    // No entities are given, so the text is sent without formatting.
    return QJsonObject{{u"@type"_s, u"inputMessageText"_s},
                       {u"text"_s, QJsonObject{{u"@type"_s, u"formattedText"_s}, {u"text"_s, text}}}};
}

// Tries the message as part of the thread's topic first. Only when that throws something other
// than StaleAccountError is the same content sent again, as a reply.
QCoro::Task<> sendThreadReply(ChannelAccount account, ChannelPostThreadTarget target, QString text)
{
    const QJsonObject content = plainText(text);
    try {
        auto first = ask(account,
                         QJsonObject{{u"@type"_s, u"sendMessage"_s},
                                     {u"chat_id"_s, target.chatId},
                                     {u"topic_id"_s,
                                      QJsonObject{{u"@type"_s, u"messageTopicThread"_s},
                                                  {u"message_thread_id"_s, target.messageThreadId}}},
                                     {u"input_message_content"_s, content}});
        co_await std::move(first);
        co_return;
    } catch (const StaleAccountError &) {
        // Passed on so that no second send is tried after an account switch.
        throw;
    } catch (const std::exception &) {
        // The thread form was refused: a reply to the thread's root instead.
    }
    // The thread id serves here as the id of the message replied to, in the thread's own chat.
    // Nothing catches an error of this attempt, so the caller learns that the comment was not
    // confirmed.
    auto second = ask(account,
                      QJsonObject{{u"@type"_s, u"sendMessage"_s},
                                  {u"chat_id"_s, target.chatId},
                                  {u"reply_to"_s,
                                   QJsonObject{{u"@type"_s, u"inputMessageReplyToMessage"_s},
                                               {u"message_id"_s, target.messageThreadId}}},
                                  {u"input_message_content"_s, content}});
    co_await std::move(second);
}

std::optional<qint64> objectChatId(const QJsonObject &message) { return TdJson::integer(message, "chat_id"_L1); }

} // namespace ChannelRequests
