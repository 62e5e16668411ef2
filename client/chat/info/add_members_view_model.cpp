/*
 * Lets the user pick people and adds them to one basic group, supergroup or channel through TDLib.
 * The constructor hands the picker a done action, so confirming a selection runs add(), which
 * reads the chat, chooses the request by chat kind and gathers the ids that were not added. An
 * empty set of failures ends in closeRequested; otherwise the page stays open with a toast. The
 * object may be destroyed while a reply is awaited, so add() tests a QPointer to itself before
 * touching a member again.
 */
#include "add_members_view_model.h"

#include "chat/conversation/chat_request.h"
#include "components/client_context.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcAddMembers, "vesk.chat.info.add")

using namespace Qt::StringLiterals;

namespace {

// The users of a "failedToAddMembers" answer.
QSet<qint64> failedIn(const QJsonObject &answer)
{
    QSet<qint64> ids;
    // A reply without the field counts as no failures, and an entry without a readable user_id is
    // skipped.
    for (const QJsonObject &f : TdJson::objects(answer, "failed_to_add_members"_L1).value_or(QList<QJsonObject>()))
        if (const auto id = TdJson::integer(f, "user_id"_L1))
            ids.insert(*id);
    return ids;
}

} // namespace

AddMembersViewModel::AddMembersViewModel(QObject *parent) : AddMembersViewModel(nullptr, 0, parent) {}

AddMembersViewModel::AddMembersViewModel(TdClient *client, qint64 chatId, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_chatId(chatId),
      m_picker(new ContactPickerModel(client, this))
{
    m_picker->setTitle(u"addMembersInviteMembersTitle"_s);
    m_picker->setMinSelected(1);
    m_picker->setShowBack(true);
    m_picker->setShowSkip(false);
    m_picker->setDoneAction([this](QList<Contact> contacts) { return add(std::move(contacts)); });
}

AddMembersViewModel::~AddMembersViewModel() = default;

// A client that was passed in wins while it lives; the QPointer turns null once it is destroyed,
// and then the engine's client is used, as when none was passed.
TdClient *AddMembersViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void AddMembersViewModel::setChatId(qint64 chatId)
{
    if (m_chatId == chatId)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
}

void AddMembersViewModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

QCoro::Task<> AddMembersViewModel::add(QList<Contact> contacts)
{
    QPointer<AddMembersViewModel> self(this);
    TdClient *td = client();
    QList<qint64> ids;
    for (const Contact &c : std::as_const(contacts))
        ids << c.userId;
    std::optional<TdChat> chat;
    if (td) {
        if (const TdChat *known = AccountSession::of(*td).chats().find(m_chatId)) {
            // A copy, so the group ids and isChannel do not depend on a pointer into the store
            // while the requests below are suspended.
            chat = *known;
        } else {
            const QJsonObject request{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, m_chatId}};
            const ChatAnswer answer = co_await askChat(td, request, AccountSession::kLookupLimit);
            if (!self)
                co_return;
            if (answer)
                chat = TdChat::from(*answer.value);
        }
    }
    QSet<qint64> failed;
    // Without a client, after a failed getChat, or for a chat that is neither kind of group, every
    // picked user counts as failed and no add request is sent.
    if (!chat || (!chat->basicGroupId && !chat->supergroupId)) {
        failed = QSet<qint64>(ids.cbegin(), ids.cend());
    } else if (chat->basicGroupId) {
        // Basic groups take one user a request.
        for (qint64 id : std::as_const(ids)) {
            const QJsonObject request{{u"@type"_s, u"addChatMember"_s},
                                      {u"chat_id"_s, m_chatId},
                                      {u"user_id"_s, id},
                                      {u"forward_limit"_s, 0}};
            const ChatAnswer answer = co_await askChat(td, request, AccountSession::kLookupLimit);
            if (!self)
                co_return;
            // An answer can arrive and still name the user as not added, so both cases count.
            if (!answer || !failedIn(*answer.value).isEmpty()) {
                qCInfo(lcAddMembers).noquote() << "addChatMember failed:" << answer.error;
                failed.insert(id);
            }
        }
    } else {
        // One request for the picked users, in batches of TDLib's limit.
        const int batch = chat->isChannel ? kChannelBatch : kGroupBatch;
        // mid() cuts the last part short: 45 users go to a supergroup as 20, 20 and 5, and to a
        // channel as one request of 45. A failed batch does not stop the next ones.
        for (qsizetype start = 0; start < ids.size(); start += batch) {
            const QList<qint64> part = ids.mid(start, batch);
            QJsonArray userIds;
            for (qint64 id : part)
                userIds.append(id);
            const QJsonObject request{
                {u"@type"_s, u"addChatMembers"_s}, {u"chat_id"_s, m_chatId}, {u"user_ids"_s, userIds}};
            const ChatAnswer answer = co_await askChat(td, request, AccountSession::kLookupLimit);
            if (!self)
                co_return;
            if (!answer) {
                qCInfo(lcAddMembers).noquote() << "addChatMembers failed:" << answer.error;
                // With no answer there is no word on single users, so the whole part counts as
                // failed.
                failed.unite(QSet<qint64>(part.cbegin(), part.cend()));
            } else {
                failed.unite(failedIn(*answer.value));
            }
        }
    }
    if (failed.isEmpty()) {
        emit closeRequested();
        co_return;
    }
    // The added ones are unticked; the others stay ticked to try again or change.
    QList<qint64> added;
    for (qint64 id : std::as_const(ids))
        if (!failed.contains(id))
            added << id;
    m_picker->deselect(added);
    prompts().toast(u"addMembersInvitePermissionError"_s);
}
