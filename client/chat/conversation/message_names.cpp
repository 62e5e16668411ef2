// Names behind the ids of messages: senders, quoted messages, forwards, join notices.
#include "message_names.h"

#include "chat_request.h"
#include "chat_state_model.h"
#include "chat_texts.h"
#include "history_window.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "message_actions.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// Limits how many users are looked up for one join notice; the rest are only counted.
constexpr int kJoinNamesShown = 5;
} // namespace

// The client is dereferenced in the initialiser list, so it must not be null.
MessageNames::MessageNames(TdClient *client, HistoryWindow *window, ChatStateModel *state, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_window(window),
      m_state(state),
      m_activeSlot(client->activeSlot())
{
    // Single shot: each batch of sender patches ends in one changed(), and the next patch has to
    // start the timer again.
    m_patchTimer.setSingleShot(true);
    m_patchTimer.setInterval(kSenderPatchDelay);
    connect(&m_patchTimer, &QTimer::timeout, this, &MessageNames::changed);
}

void MessageNames::reset()
{
    // Requests under way are not cancelled. They carry the generation they began with, so one
    // started at 3 fails serving(3) once this makes it 4, and drops its result.
    ++m_generation;
    m_activeSlot = m_client->activeSlot();
    // A batched changed() still waiting belongs to the old state and must not fire after the
    // reset.
    m_patchTimer.stop();
}

bool MessageNames::serving(quint64 generation) const
{
    // The slot is compared as well, so results are refused as soon as the client switches
    // accounts, even before reset() is called.
    return generation == m_generation && m_client->activeSlot() == m_activeSlot;
}

void MessageNames::patch(const ChatMessagePtr &message, const std::function<void(ChatMessage &)> &change)
{
    m_window->patch(message, change);
}

std::optional<ChatSenderInfo> MessageNames::cached(qint64 senderId) const
{
    // info() has a fallback name for unknown ids, so this check is what lets callers tell a
    // finished lookup from a missing one. The values are read from the stores anew, so a later
    // rename shows up.
    if (!m_resolved.contains(senderId))
        return std::nullopt;
    return info(senderId);
}

ChatSenderInfo MessageNames::info(qint64 senderId) const
{
    AccountSession &account = AccountSession::of(*m_client);
    ChatSenderInfo info;
    // The sign of the id tells the kind: positive ids are users, the others are chats.
    if (senderId > 0) {
        if (const TdUser *user = account.users().find(senderId)) {
            info.name = user->name;
            info.photo = user->photo;
            info.isPremium = user->isPremium;
            info.accentColorId = user->accentColorId;
            info.emojiStatusId = user->emojiStatusId;
        } else {
            // A user the store does not hold is named by a text containing the id, so the row
            // still has something to show.
            info.name = AppStrings::t(u"chatUserFallbackName"_s, {{u"value1"_s, QString::number(senderId)}});
        }
        // The role comes from this object, not from the store; without an entry the defaults of
        // ChatSenderInfo stay.
        if (const auto role = m_roles.constFind(senderId); role != m_roles.cend()) {
            info.role = role->first;
            info.title = role->second;
        }
        return info;
    }
    const TdChat *chat = account.chats().find(senderId);
    const QString title = chat ? chat->title : QString();
    // A chat that is missing or has no title gets a general label instead of an empty name.
    info.name = title.isEmpty() ? TelegramTextSource::shared().text(u"chatInfoGroupMembers"_s) : title;
    if (chat)
        info.photo = chat->photo;
    return info;
}

QCoro::Task<ChatSenderInfo> MessageNames::fetch(qint64 senderId)
{
    // A finished lookup is answered without waiting. Otherwise only the store is filled: no role
    // is requested and the id is not marked as resolved, so cached() stays empty for it.
    if (const std::optional<ChatSenderInfo> known = cached(senderId))
        co_return *known;
    QPointer<MessageNames> self(this);
    if (senderId < 1)
        co_await AccountSession::of(*m_client).chats().chat(senderId);
    else
        co_await AccountSession::of(*m_client).users().user(senderId);
    // This object may have been destroyed during the wait, and info() reads its members.
    if (!self)
        co_return ChatSenderInfo{};
    co_return info(senderId);
}

void MessageNames::resolve(const QList<ChatMessagePtr> &messages)
{
    // Senders go first, so that a quoted message in the window may already carry its name when
    // resolveReplies() copies it.
    resolveSenders(messages);
    resolveReplies(messages);
    resolveForwards(messages);
    resolveServiceUsers(messages);
}

void MessageNames::lookUpSender(qint64 senderId)
{
    if (m_resolved.contains(senderId) || m_resolving.contains(senderId))
        return;
    // Must precede the task, which runs at once up to its first real wait and removes the id when
    // it ends. Inserted afterwards, the id of a task that finished immediately would stay here and
    // block later lookups.
    m_resolving.insert(senderId);
    detachTask(resolveSender(m_generation, senderId));
}
void MessageNames::resolveSenders(const QList<ChatMessagePtr> &messages)
{
    if (!m_state->isGroupOrChannel())
        return;
    QList<qint64> collect;
    for (const ChatMessagePtr &m : messages) {
        if (m->isOutgoing || m->isService || !m->senderId)
            continue;
        const qint64 id = *m->senderId;
        // Messages loaded after their sender was resolved are filled from the stores, without
        // another request.
        if (m_resolved.contains(id)) {
            patchSender(info(id), id);
        } else if (!m_resolving.contains(id) && !collect.contains(id)) {
            // Gathers each unknown sender once: ten messages by one author start a single lookup.
            collect.append(id);
        }
    }
    for (qint64 id : std::as_const(collect)) {
        m_resolving.insert(id);
        detachTask(resolveSender(m_generation, id));
    }
}

QCoro::Task<> MessageNames::resolveSender(quint64 generation, qint64 senderId)
{
    // Guards against destruction during a wait; it is tested after each one before any member is
    // touched.
    QPointer<MessageNames> self(this);
    // The account's stores hold the user or chat; only the role is this chat's own.
    if (senderId > 0) {
        co_await AccountSession::of(*m_client).users().user(senderId);
        if (!self)
            co_return;
        // In a channel no role is requested, so senders there keep the default one.
        if (!m_state->isChannel()) {
            const Role role = co_await resolveRole(senderId);
            if (!self)
                co_return;
            m_roles.insert(senderId, role);
        }
    } else {
        co_await AccountSession::of(*m_client).chats().chat(senderId);
        if (!self)
            co_return;
    }
    // The id leaves the pending set without becoming resolved, so a later pass can look it up
    // again.
    if (!serving(generation)) {
        m_resolving.remove(senderId);
        co_return;
    }
    // Marked before the signal, so a slot that calls cached() gets the sender. The id leaves the
    // pending set only afterwards; being in one of the two sets throughout, it cannot start a
    // second lookup.
    m_resolved.insert(senderId);
    const ChatSenderInfo named = info(senderId);
    emit senderNamed(senderId, named.name);
    m_resolving.remove(senderId);
    // Works on the rows the window holds now, which may include messages that arrived during the
    // lookup.
    patchSender(named, senderId);
}

QCoro::Task<MessageNames::Role> MessageNames::resolveRole(qint64 userId)
{
    const QJsonObject req1
        = QJsonObject{{u"@type"_s, u"getChatMember"_s},
                      {u"chat_id"_s, m_state->chatId()},
                      {u"member_id"_s, QJsonObject{{u"@type"_s, u"messageSenderUser"_s}, {u"user_id"_s, userId}}}};
    // A failed request counts as a plain member without a title, so the name can still be shown.
    const ChatAnswer member = co_await askChat(m_client, req1, MessageActions::kRequestLimit);
    if (!member)
        co_return std::pair{MemberRole::member, std::optional<QString>()};
    const QJsonObject &m = *member.value;
    const QJsonObject status = TdJson::obj(m, "status"_L1).value_or(QJsonObject());
    std::optional<QString> title;
    // The first key that holds a string ends the search, even if it is blank: a custom_title of "
    // " in the status trims to empty and gives no title, and the later keys are not read.
    for (const auto &[object, key] :
         {std::pair{&status, "custom_title"_L1}, std::pair{&m, "custom_title"_L1}, std::pair{&m, "tag"_L1},
          std::pair{&status, "title"_L1}, std::pair{&m, "title"_L1}}) {
        if (object->value(key).isString()) {
            title = object->value(key).toString().trimmed();
            break;
        }
    }
    if (title && title->isEmpty())
        title.reset();
    const QString type = status.value(u"@type"_s).toString();
    // Any other status, including a missing one, counts as member.
    const MemberRole role = type == u"chatMemberStatusCreator" ? MemberRole::owner
        : type == u"chatMemberStatusAdministrator"             ? MemberRole::admin
                                                               : MemberRole::member;
    co_return std::pair{role, title};
}

void MessageNames::patchSender(const ChatSenderInfo &info, qint64 senderId)
{
    bool changed = false;
    for (const ChatMessagePtr &m : m_window->rows()->messages()) {
        // An empty senderId compares unequal to any number, so messages without a sender are
        // skipped here too.
        if (m->isOutgoing || m->senderId != senderId)
            continue;
        // No title in the lookup means the row keeps the one it has, so that case must not count
        // as a difference.
        const bool titleSame = !info.title || m->senderTitle == info.title;
        // Rows that already match are left alone; if all do, no changed() is scheduled.
        if (m->senderName == info.name && m->senderRole == info.role && titleSame
            && m->senderIsPremium == info.isPremium && m->senderAccentColorId == info.accentColorId
            && m->senderEmojiStatusId == info.emojiStatusId)
            continue;
        patch(m, [&](ChatMessage &r) {
            r.senderName = info.name;
            r.senderPhoto = info.photo;
            r.senderRole = info.role;
            if (info.title)
                r.senderTitle = info.title;
            r.senderIsPremium = info.isPremium;
            r.senderAccentColorId = info.accentColorId;
            r.senderEmojiStatusId = info.emojiStatusId;
        });
        changed = true;
    }
    // A running timer is not restarted, so a steady stream of patches cannot put the signal off:
    // patches at 0, 5 and 12 ms share one changed() about 16 ms after the first.
    if (changed)
        if (!m_patchTimer.isActive())
            m_patchTimer.start();
}

void MessageNames::resolveReplies(const QList<ChatMessagePtr> &messages)
{
    for (const ChatMessagePtr &m : messages) {
        // A quote text that is present, even an empty one, means the reply was already looked up.
        if (!m->replyToMessageId || m->replyToText)
            continue;
        // Prefers the window's record with this id and uses the passed message only if the window
        // has none.
        const ChatMessagePtr loaded = m_window->byId(m->id);
        const ChatMessagePtr record = loaded ? loaded : m;
        if (const ChatMessagePtr replied = m_window->byId(*m->replyToMessageId))
            applyReply(record, *replied);
        else
            detachTask(resolveRepliedMessage(m_generation, m->id));
    }
}

QCoro::Task<> MessageNames::resolveRepliedMessage(quint64 generation, qint64 messageId)
{
    QPointer<MessageNames> self(this);
    // The id sent is that of the replying message; TDLib finds the quoted one from it.
    const QJsonObject req2 = QJsonObject{
        {u"@type"_s, u"getRepliedMessage"_s}, {u"chat_id"_s, m_state->chatId()}, {u"message_id"_s, messageId}};
    const ChatAnswer answer = co_await askChat(m_client, req2, MessageActions::kRequestLimit);
    if (!self || !serving(generation))
        co_return;
    // Fetched by id after the wait, since the row may have been replaced or removed meanwhile.
    const ChatMessagePtr record = m_window->byId(messageId);
    if (!record)
        co_return;
    // A failed request gives null and is treated like a quote that cannot be shown. The empty text
    // then stored stops resolveReplies() from asking again.
    const ChatMessagePtr replied = answer ? TDParse::message(*answer.value) : nullptr;
    if (replied) {
        applyReply(record, *replied);
    } else if (!record->replyToText) {
        // Looked up: a deleted or hidden message quotes as nothing.
        patch(record, [](ChatMessage &m) { m.replyToText = QString(); });
    }
    // applyReply() emits nothing itself, so the change is announced here.
    emit changed();
}

void MessageNames::applyReply(const ChatMessagePtr &message, const ChatMessage &replied)
{
    QString sender;
    std::optional<qint64> quotedSender;
    // Sources are tried from nearest to farthest: the own label, the name on the message, a sender
    // resolved here, the account's store. Only if all fail is a request needed, and the quote
    // stays without a name until it ends.
    if (replied.isOutgoing) {
        sender = m_selfLabel;
    } else if (replied.senderName && !replied.senderName->isEmpty()) {
        sender = *replied.senderName;
    } else if (replied.senderId) {
        const TdSenderRef ref{*replied.senderId > 0, *replied.senderId};
        if (const std::optional<ChatSenderInfo> known = cached(*replied.senderId))
            sender = known->name;
        else if (const std::optional<TdSender> stored = AccountSession::of(*m_client).cachedSender(ref))
            sender = stored->name;
        else
            quotedSender = replied.senderId;
    } else if (!m_state->isGroupOrChannel()) {
        sender = m_state->title();
    }
    const QString preview = ChatTexts::replyPreview(replied);
    // Text and date are written at once, without waiting for the sender's name.
    patch(message, [&](ChatMessage &m) {
        m.replyToText = preview;
        m.replyToDate = replied.date;
        m.replyToSenderName = sender;
    });
    // Started after the patch, which would otherwise overwrite a name that came back immediately
    // with the empty one.
    if (quotedSender)
        detachTask(resolveQuotedSender(m_generation, message->id, *quotedSender));
}

QCoro::Task<> MessageNames::resolveQuotedSender(quint64 generation, qint64 messageId, qint64 senderId)
{
    QPointer<MessageNames> self(this);
    const std::optional<TdSender> sender
        = co_await AccountSession::of(*m_client).sender(TdSenderRef{senderId > 0, senderId});
    // Without a usable name the quote stays as applyReply() left it.
    if (!self || !serving(generation) || !sender || sender->name.isEmpty())
        co_return;
    if (const ChatMessagePtr record = m_window->byId(messageId)) {
        patch(record, [&](ChatMessage &m) { m.replyToSenderName = sender->name; });
        emit changed();
    }
}

void MessageNames::resolveForwards(const QList<ChatMessagePtr> &messages)
{
    for (const ChatMessagePtr &m : messages) {
        if (m->forwardSenderName && !m->forwardSenderName->isEmpty())
            continue;
        // The user id wins if both are set; the chat is asked only when there is no user.
        if (m->forwardFromUserId) {
            if (const TdUser *user = AccountSession::of(*m_client).users().find(*m->forwardFromUserId)) {
                const QString name = user->name;
                patch(m, [&](ChatMessage &r) { r.forwardSenderName = name; });
            } else {
                detachTask(resolveForwardName(m_generation, m->id, *m->forwardFromUserId, true));
            }
        } else if (m->forwardFromChatId) {
            detachTask(resolveForwardName(m_generation, m->id, *m->forwardFromChatId, false));
        }
    }
}

QCoro::Task<> MessageNames::resolveForwardName(quint64 generation, qint64 messageId, qint64 peerId, bool isUser)
{
    QPointer<MessageNames> self(this);
    QString name;
    if (isUser) {
        const std::optional<TdUser> user = co_await AccountSession::of(*m_client).users().user(peerId);
        if (!self || !serving(generation) || !user)
            co_return;
        name = user->name;
    } else {
        const std::optional<TdChat> chat = co_await AccountSession::of(*m_client).chats().chat(peerId);
        if (!self || !serving(generation) || !chat)
            co_return;
        name = chat->title;
    }
    const ChatMessagePtr record = m_window->byId(messageId);
    if (!record)
        co_return;
    // An empty name is stored as none, so the forward still counts as unnamed and a later pass
    // tries again.
    patch(record, [&](ChatMessage &m) { m.forwardSenderName = name.isEmpty() ? std::nullopt : std::optional(name); });
    if (!name.isEmpty())
        emit changed();
}

void MessageNames::resolveServiceUsers(const QList<ChatMessagePtr> &messages)
{
    for (const ChatMessagePtr &m : messages) {
        // Also ensures that first() below has an element to return.
        if (!m->isService || m->serviceUserIds.isEmpty())
            continue;
        const QString type = m->contentType.value_or(QString());
        if (type == u"messageChatAddMembers" || type == u"messageChatJoinByLink" || type == u"messageChatJoinByRequest")
            detachTask(resolveJoinServiceText(m_generation, m->id, m->serviceUserIds));
        else if (type == u"messageChatDeleteMember")
            detachTask(resolveDeleteMemberServiceText(m_generation, m->id, m->serviceUserIds.first()));
    }
}

QCoro::Task<> MessageNames::resolveJoinServiceText(quint64 generation, qint64 messageId, QList<qint64> userIds)
{
    QPointer<MessageNames> self(this);
    QStringList names;
    // Users are awaited one after another, so the names keep the order of the ids.
    for (qint64 id : userIds.mid(0, kJoinNamesShown)) {
        const std::optional<TdUser> user = co_await AccountSession::of(*m_client).users().user(id);
        if (!self || !serving(generation))
            co_return;
        if (user && !user->name.isEmpty())
            names.append(user->name);
    }
    // With no name found, the text the notice already has is kept.
    if (names.isEmpty())
        co_return;
    // The second argument counts everyone not named, including looked-up users without a name: of
    // 12 who joined, five are looked up, and if one has no name, 4 are listed and 8 counted.
    setText(messageId, ChatTexts::joinedText(names, int(userIds.size() - names.size())));
}

QCoro::Task<> MessageNames::resolveDeleteMemberServiceText(quint64 generation, qint64 messageId, qint64 userId)
{
    QPointer<MessageNames> self(this);
    const std::optional<TdUser> user = co_await AccountSession::of(*m_client).users().user(userId);
    if (!self || !serving(generation) || !user || user->name.isEmpty())
        co_return;
    setText(messageId, AppStrings::t(u"chatUserLeftGroup"_s, {{u"value1"_s, user->name}}));
}

void MessageNames::setText(qint64 messageId, const QString &text)
{
    const ChatMessagePtr record = m_window->rows()->byId(messageId);
    // Every resolve() builds the notice again; comparing first keeps an unchanged text from
    // emitting changed().
    if (record && record->text != text) {
        patch(record, [&](ChatMessage &m) { m.text = text; });
        emit changed();
    }
}
