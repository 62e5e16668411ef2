/*
 * Sends the contacts screens' requests and reduces their answers to plain values. ask turns every
 * outcome, errors and timeouts included, into a ContactsAnswer, so callers test the answer instead
 * of catching. user and chat go through the account's stores, and the functions that change a chat
 * build their JSON here and pass it to ask.
 */
#include "contacts_requests.h"

#include "platform/time_limit.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_requests.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcContactsRequests, "vesk.contacts")

using namespace Qt::StringLiterals;

namespace ContactsRequests {

QCoro::Task<ContactsAnswer> ask(TdClient *client, QJsonObject request)
{
    ContactsAnswer answer;
    if (!client) {
        answer.error = u"no client"_s;
        co_return answer;
    }
    // Read before the request is moved into the query; the time limit and the log line still need
    // it.
    const QString type = TdText::type(request);
    try {
        auto task = awaitWithin(client->query(std::move(request)), kRequestLimit, type, LimitClock::Wall);
        answer.value = co_await std::move(task);
    } catch (const TdError &e) {
        // Caught apart from other exceptions to keep TDLib's code, which callers compare; any
        // other failure leaves the code at 0.
        answer.errorCode = e.code();
        answer.error = e.message();
    } catch (const std::exception &e) {
        answer.error = QString::fromUtf8(e.what());
    }
    if (!answer)
        qCDebug(lcContactsRequests).noquote() << type << "failed:" << answer.errorCode << answer.error;
    co_return answer;
}

QCoro::Task<std::optional<QJsonObject>> user(TdClient *client, qint64 userId)
{
    // Without a client the store is skipped and ask answers with its failure, so the result is
    // empty.
    if (client) {
        const TdUser *known = AccountSession::of(*client).users().find(userId);
        if (known && !known->object.isEmpty())
            co_return known->object;
    }
    auto task = ask(client, TdRequests::getUser(userId));
    const ContactsAnswer answer = co_await std::move(task);
    co_return answer.value;
}

QCoro::Task<std::optional<QJsonObject>> chat(TdClient *client, qint64 chatId)
{
    if (!client)
        co_return std::nullopt;
    auto task = AccountSession::of(*client).chats().chat(chatId);
    const std::optional<TdChat> found = co_await std::move(task);
    if (!found || found->object.isEmpty())
        co_return std::nullopt;
    co_return found->object;
}

std::optional<QString> editableUsername(const QJsonObject &owner)
{
    const auto names = TdJson::obj(owner, "usernames"_L1);
    if (!names)
        return std::nullopt;
    const QString name = TdText::strOr(*names, "editable_username"_L1);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// An id of 0 counts as missing: an answer with "id" 0 and "chat_id" 42 gives 42.
std::optional<qint64> createdChatId(const QJsonObject &answer)
{
    if (const auto id = TdJson::integer(answer, "id"_L1); id && *id != 0)
        return id;
    if (const auto id = TdJson::integer(answer, "chat_id"_L1); id && *id != 0)
        return id;
    return std::nullopt;
}

QCoro::Task<bool> setChatPhoto(TdClient *client, qint64 chatId, QString path)
{
    const QJsonObject photo{{u"@type"_s, u"inputChatPhotoStatic"_s},
                            {u"photo"_s, QJsonObject{{u"@type"_s, u"inputFileLocal"_s}, {u"path"_s, path}}}};
    auto task = ask(client, QJsonObject{{u"@type"_s, u"setChatPhoto"_s}, {u"chat_id"_s, chatId}, {u"photo"_s, photo}});
    const ContactsAnswer answer = co_await std::move(task);
    co_return bool(answer);
}

QCoro::Task<int> addChatMembers(TdClient *client, qint64 chatId, QList<qint64> userIds)
{
    QJsonArray ids;
    for (qint64 id : userIds)
        ids.append(id);
    auto task
        = ask(client, QJsonObject{{u"@type"_s, u"addChatMembers"_s}, {u"chat_id"_s, chatId}, {u"user_ids"_s, ids}});
    const ContactsAnswer answer = co_await std::move(task);
    // TDLib names the users it could not add; a refused request added nobody.
    if (!answer)
        co_return int(userIds.size());
    // An answer without the list counts as nobody left out. With three users and one named in the
    // list the result is 1; a refused request gives 3.
    co_return int(TdJson::objects(*answer.value, "failed_to_add_members"_L1).value_or(QList<QJsonObject>()).size());
}

} // namespace ContactsRequests
