// Row details the chat object does not carry: Saved Messages, forums, peer flags and the
// last sender's name.
#include "chat_list_view_model.h"

#include "detached_task.h"
#include "l10n/app_strings.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"
#include "tdlib/td_requests.h"

using namespace Qt::StringLiterals;

QCoro::Task<> ChatListViewModel::ensureMeAndSavedMessages(quint64 generation)
{
    QPointer<ChatListViewModel> self(this);
    try {
        const QJsonObject me = co_await query(TdRequests::getMe(), true);
        if (!self || !alive(generation))
            co_return;
        const auto id = TdJson::integer(me, "id"_L1);
        if (!id)
            co_return;
        m_meUserId = *id;
        retagSavedMessages();
        const QJsonObject chat = co_await query(TdRequests::createPrivateChat(*id), true);
        if (!self || !alive(generation))
            co_return;
        co_await ingestRawChat(chat, true);
    } catch (...) {}
}

void ChatListViewModel::markSavedMessages(ChatSummary &summary) const
{
    summary.isSavedMessages = m_meUserId && summary.kind == ChatKind::privateChat && summary.userId == m_meUserId;
}

void ChatListViewModel::retagSavedMessages()
{
    bool changed = false;
    for (const ChatSummaryPtr &chat : std::as_const(m_chatsById)) {
        const bool was = chat->isSavedMessages;
        markSavedMessages(*chat);
        changed = changed || was != chat->isSavedMessages;
    }
    if (changed)
        notify();
}

void ChatListViewModel::resolveForumIfNeeded(const ChatSummaryPtr &summary, const QJsonObject &chat)
{
    if (summary->viewAsTopics)
        return;
    const auto type = TdJson::obj(chat, "type"_L1);
    if (!type || TdText::type(*type) != u"chatTypeSupergroup")
        return;
    const auto supergroupId = TdJson::integer(*type, "supergroup_id"_L1);
    if (!supergroupId || m_forumChecks.contains(summary->id))
        return;
    m_forumChecks.insert(summary->id);
    detach(checkForum(summary->id, *supergroupId));
}

QCoro::Task<> ChatListViewModel::checkForum(qint64 chatId, qint64 supergroupId)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    const std::optional<TdSupergroup> supergroup
        = co_await AccountSession::of(*m_client).supergroups().supergroup(supergroupId);
    const bool forum = supergroup && supergroup->isForum;
    if (!self || !alive(generation))
        co_return;
    m_forumChecks.remove(chatId);
    if (forum && mutate(chatId, [](ChatSummary &c) { c.viewAsTopics = true; }))
        scheduleResort(chatId);
}

void ChatListViewModel::resolvePeerIfNeeded(const ChatSummaryPtr &summary)
{
    if (!summary->userId || m_peerLookups.contains(*summary->userId))
        return;
    m_peerLookups.insert(*summary->userId);
    detach(lookUpPeer(*summary->userId));
}

QCoro::Task<> ChatListViewModel::lookUpPeer(qint64 userId)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    const std::optional<TdUser> user = co_await AccountSession::of(*m_client).users().user(userId);
    if (!self || !alive(generation))
        co_return;
    m_peerLookups.remove(userId);
    if (user)
        applyPeerUser(*user);
}

void ChatListViewModel::applyPeerUser(const TdUser &user)
{
    bool changed = false;
    for (const ChatSummaryPtr &chat : std::as_const(m_chatsById)) {
        if (chat->userId != user.id)
            continue;
        const ChatKind kind = user.isBot && !chat->isSavedMessages ? ChatKind::bot : chat->kind;
        if (chat->isPremium == user.isPremium && chat->accentColorId == user.accentColorId
            && chat->emojiStatusId == user.emojiStatusId && chat->isBot == user.isBot
            && chat->hasMainWebApp == user.hasMainWebApp && chat->kind == kind)
            continue;
        chat->isPremium = user.isPremium;
        chat->accentColorId = user.accentColorId;
        chat->emojiStatusId = user.emojiStatusId;
        chat->isBot = user.isBot;
        chat->hasMainWebApp = user.hasMainWebApp;
        chat->kind = kind;
        changed = true;
    }

    // A renamed sender's label follows the new name.
    const QString key = u"user:"_s + QString::number(user.id);
    for (auto it = m_lastSenderKeys.cbegin(); it != m_lastSenderKeys.cend(); ++it) {
        if (it.value() != key)
            continue;
        const ChatSummaryPtr chat = m_chatsById.value(it.key());
        if (chat && chat->lastSenderName && *chat->lastSenderName != user.name
            && mutate(it.key(), [&](ChatSummary &c) { c.lastSenderName = user.name; }))
            changed = true;
    }
    if (changed)
        notify();
}

void ChatListViewModel::resolveSenderIfNeeded(qint64 chatId, const std::optional<QJsonObject> &lastMessage)
{
    const ChatSummaryPtr chat = m_chatsById.value(chatId);
    if (!chat || (chat->kind != ChatKind::group && chat->kind != ChatKind::channel))
        return;
    std::optional<QString> key;
    std::optional<QString> label;
    if (lastMessage && chat->kind == ChatKind::group
        && TdJson::boolean(*lastMessage, "is_outgoing"_L1).value_or(false)) {
        key = u"self"_s;
        label = AppStrings::t(u"chatMeLabel"_s);
    } else if (const auto sender = lastMessage ? TdJson::obj(*lastMessage, "sender_id"_L1) : std::nullopt) {
        const std::optional<TdSenderRef> ref = TdSenderRef::from(*sender);
        const QString type = TdText::type(*sender);
        if (!ref && (type == u"messageSenderUser" || type == u"messageSenderChat"))
            return;
        // A chat posting as itself shows no sender.
        if (ref && (ref->isUser || ref->id != chatId)) {
            key = (ref->isUser ? u"user:"_s : u"chat:"_s) + QString::number(ref->id);
            m_lastSenderKeys.insert(chatId, key);
            if (const std::optional<TdSender> known = AccountSession::of(*m_client).cachedSender(*ref)) {
                label = known->name;
            } else {
                chat->lastSenderName.reset();
                detach(lookUpSender(*key, *ref, chatId));
                return;
            }
        }
    }
    m_lastSenderKeys.insert(chatId, key);
    chat->lastSenderName = label;
}

QCoro::Task<> ChatListViewModel::lookUpSender(QString key, TdSenderRef ref, qint64 chatId)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    const std::optional<TdSender> sender = co_await AccountSession::of(*m_client).sender(ref);
    if (!self || !alive(generation) || !sender)
        co_return;
    if (m_lastSenderKeys.value(chatId) == key)
        mutate(chatId, [&](ChatSummary &c) { c.lastSenderName = sender->name; });
    scheduleResort(chatId);
}
