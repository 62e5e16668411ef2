// Row details the chat object does not carry: Saved Messages, forums, peer flags and the
// last sender's name.
#include "chat_list_view_model.h"

#include "detached_task.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

using namespace Qt::StringLiterals;

QCoro::Task<> ChatListViewModel::ensureMeAndSavedMessages(quint64 generation)
{
    QPointer<ChatListViewModel> self(this);
    try {
        QJsonObject request = QJsonObject{{u"@type"_s, u"getMe"_s}};
        const QJsonObject me = co_await query(std::move(request), true);
        if (!self || !alive(generation))
            co_return;
        const auto id = TdJson::integer(me, "id"_L1);
        if (!id)
            co_return;
        m_meUserId = *id;
        retagSavedMessages();
        QJsonObject create{{u"@type"_s, u"createPrivateChat"_s}, {u"user_id"_s, *id}, {u"force"_s, false}};
        const QJsonObject chat = co_await query(std::move(create), true);
        if (!self || !alive(generation))
            co_return;
        co_await ingestRawChat(chat, true);
    } catch (...) {
    }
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
    bool forum = false;
    try {
        QJsonObject request = QJsonObject{{u"@type"_s, u"getSupergroup"_s}, {u"supergroup_id"_s, supergroupId}};
        const QJsonObject supergroup = co_await query(std::move(request), true);
        forum = TdJson::boolean(supergroup, "is_forum"_L1).value_or(false);
    } catch (...) {
    }
    if (!self || !alive(generation))
        co_return;
    m_forumChecks.remove(chatId);
    if (forum && mutate(chatId, [](ChatSummary &c) { c.viewAsTopics = true; }))
        scheduleResort();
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
    std::optional<QJsonObject> user;
    try {
        QJsonObject request = QJsonObject{{u"@type"_s, u"getUser"_s}, {u"user_id"_s, userId}};
        user = co_await query(std::move(request), true);
    } catch (...) {
    }
    if (!self || !alive(generation))
        co_return;
    m_peerLookups.remove(userId);
    if (user)
        applyPeerUser(*user);
}

void ChatListViewModel::applyPeerUser(const QJsonObject &user)
{
    const auto id = TdJson::integer(user, "id"_L1);
    if (!id)
        return;
    const bool premium = TdJson::boolean(user, "is_premium"_L1).value_or(false);
    const qint64 accent = TdJson::integer(user, "accent_color_id"_L1).value_or(-1);
    qint64 emoji = 0;
    if (const auto status = TdJson::obj(user, "emoji_status"_L1)) {
        std::optional<qint64> custom;
        if (const auto type = TdJson::obj(*status, "type"_L1))
            custom = TdJson::integer(*type, "custom_emoji_id"_L1);
        if (!custom)
            custom = TdJson::integer(*status, "custom_emoji_id"_L1);
        emoji = custom.value_or(0);
    }
    const auto type = TdJson::obj(user, "type"_L1);
    const bool bot = type && TdText::type(*type) == u"userTypeBot";
    const bool mainWebApp = bot && TdJson::boolean(*type, "has_main_web_app"_L1).value_or(false);

    bool changed = false;
    for (const ChatSummaryPtr &chat : std::as_const(m_chatsById)) {
        if (chat->userId != *id)
            continue;
        const ChatKind kind = bot && !chat->isSavedMessages ? ChatKind::bot : chat->kind;
        if (chat->isPremium == premium && chat->accentColorId == accent && chat->emojiStatusId == emoji
            && chat->isBot == bot && chat->hasMainWebApp == mainWebApp && chat->kind == kind)
            continue;
        chat->isPremium = premium;
        chat->accentColorId = accent;
        chat->emojiStatusId = emoji;
        chat->isBot = bot;
        chat->hasMainWebApp = mainWebApp;
        chat->kind = kind;
        changed = true;
    }

    // A renamed sender's cached label follows the new name.
    const QString key = u"user:"_s + QString::number(*id);
    const auto cached = m_senderNames.find(key);
    if (cached != m_senderNames.end()) {
        const QString name = TDParse::userName(user);
        if (*cached != name) {
            *cached = name;
            for (auto it = m_lastSenderKeys.cbegin(); it != m_lastSenderKeys.cend(); ++it) {
                if (it.value() == key && mutate(it.key(), [&](ChatSummary &c) { c.lastSenderName = name; }))
                    changed = true;
            }
        }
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
    if (lastMessage && chat->kind == ChatKind::group && TdJson::boolean(*lastMessage, "is_outgoing"_L1).value_or(false)) {
        key = u"self"_s;
        label = AppStrings::t(u"chatMeLabel"_s);
    } else if (const auto sender = lastMessage ? TdJson::obj(*lastMessage, "sender_id"_L1) : std::nullopt) {
        const QString type = TdText::type(*sender);
        std::optional<QJsonObject> request;
        bool isUser = false;
        if (type == u"messageSenderUser") {
            const auto userId = TdJson::integer(*sender, "user_id"_L1);
            if (!userId)
                return;
            key = u"user:"_s + QString::number(*userId);
            request = QJsonObject{{u"@type"_s, u"getUser"_s}, {u"user_id"_s, *userId}};
            isUser = true;
        } else if (type == u"messageSenderChat") {
            const auto senderChatId = TdJson::integer(*sender, "chat_id"_L1);
            if (!senderChatId)
                return;
            if (*senderChatId != chatId) {
                key = u"chat:"_s + QString::number(*senderChatId);
                request = QJsonObject{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, *senderChatId}};
            }
        }
        if (key) {
            m_lastSenderKeys.insert(chatId, key);
            const auto cached = m_senderNames.constFind(*key);
            if (cached != m_senderNames.cend()) {
                label = *cached;
            } else {
                chat->lastSenderName.reset();
                detach(lookUpSender(*key, *request, isUser, chatId));
                return;
            }
        }
    }
    m_lastSenderKeys.insert(chatId, key);
    chat->lastSenderName = label;
}

QCoro::Task<> ChatListViewModel::lookUpSender(QString key, QJsonObject request, bool isUser, qint64 chatId)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    m_senderWaiters[key].insert(chatId);
    if (m_senderLookups.contains(key))
        co_return;
    m_senderLookups.insert(key);
    std::optional<QJsonObject> answer;
    try {
        answer = co_await query(std::move(request), true);
    } catch (...) {
    }
    if (!self || !alive(generation))
        co_return;
    m_senderLookups.remove(key);
    std::optional<QString> name;
    if (answer)
        name = isUser ? std::optional<QString>(TDParse::userName(*answer)) : TdText::name(*answer, "title"_L1);
    const auto waiting = m_senderWaiters.constFind(key);
    const QSet<qint64> waiters = waiting == m_senderWaiters.cend() ? QSet<qint64>{chatId} : *waiting;
    m_senderWaiters.remove(key);
    if (!name)
        co_return;
    m_senderNames.insert(key, *name);
    for (qint64 waiter : waiters) {
        if (m_lastSenderKeys.value(waiter) == key)
            mutate(waiter, [&](ChatSummary &c) { c.lastSenderName = *name; });
    }
    scheduleResort();
}
