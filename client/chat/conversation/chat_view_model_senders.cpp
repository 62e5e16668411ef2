// Names behind the ids of messages: senders, quoted messages, forwards, join notices.
#include "chat_request.h"
#include "chat_texts.h"
#include "chat_view_model.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

using namespace Qt::StringLiterals;

namespace {
// Caps the getUser requests for one join notice; people beyond the cap appear only as a number in
// the text.
constexpr int kJoinNamesShown = 5;

// Builds a request with a single id field: getUser, user_id and 42 give {"@type": "getUser",
// "user_id": 42}.
QJsonObject request(const QString &type, QLatin1StringView key, qint64 id)
{
    return QJsonObject{{u"@type"_s, type}, {QString(key), id}};
}
} // namespace

// The passes start detached tasks for whatever cannot be answered at once, so this returns before
// all names are known; later answers patch the messages as they arrive.
void ChatViewModel::resolveAll(const QList<ChatMessagePtr> &messages)
{
    resolveSendersIfNeeded(messages);
    resolveRepliesIfNeeded(messages);
    resolveForwardsIfNeeded(messages);
    resolveServiceUsersIfNeeded(messages);
}

// Gives senders in groups and channels their names. Cached ones are applied at once, and each
// unknown id gets one task however many messages share it: ten messages from two unknown senders
// start two lookups.
void ChatViewModel::resolveSendersIfNeeded(const QList<ChatMessagePtr> &messages)
{
    if (!isGroupOrChannel())
        return;
    QList<qint64> collect;
    for (const ChatMessagePtr &m : messages) {
        if (m->isOutgoing || m->isService || !m->senderId)
            continue;
        const qint64 id = *m->senderId;
        if (const auto it = m_senderCache.constFind(id); it != m_senderCache.cend()) {
            // This covers all loaded rows of the sender, not just this message; rows that already
            // match are skipped there, so repeated calls are cheap.
            patchSender(*it, id);
        } else if (!m_resolvingSenderIds.contains(id) && !collect.contains(id)) {
            collect.append(id);
        }
    }
    for (qint64 id : std::as_const(collect)) {
        // The mark has to be set before the task starts: a QCoro task runs at once up to its first
        // suspension, and resolveSender is what removes the mark.
        m_resolvingSenderIds.insert(id);
        detachTask(resolveSender(m_session, id));
    }
}

// Looks up one sender, a user for a positive id and a chat otherwise, then fills the cache, a
// waiting chat action and the loaded rows. When the lookup fails a fallback name is cached in the
// same way, so the id is not asked again while it stays in the cache.
QCoro::Task<> ChatViewModel::resolveSender(quint64 session, qint64 senderId)
{
    QPointer<ChatViewModel> self(this);
    ChatSenderInfo info;
    if (senderId > 0) {
        const ChatAnswer user
            = co_await askChat(m_client, request(u"getUser"_s, "user_id"_L1, senderId), kRequestLimit);
        if (!self)
            co_return;
        if (user) {
            const QJsonObject &u = *user.value;
            info.name = TDParse::userName(u);
            info.photo = TDParse::smallPhoto(TdJson::obj(u, "profile_photo"_L1));
            info.isPremium = TdJson::boolean(u, "is_premium"_L1).value_or(false);
            info.accentColorId = TdJson::integer(u, "accent_color_id"_L1).value_or(-1);
            const QJsonObject status = TdJson::obj(u, "emoji_status"_L1).value_or(QJsonObject());
            const QJsonObject statusType = TdJson::obj(status, "type"_L1).value_or(QJsonObject());
            // The id is looked for inside the status's type object first, then on the status
            // itself; 0 means that neither holds one.
            info.emojiStatusId = TdJson::integer(statusType, "custom_emoji_id"_L1)
                                     .value_or(TdJson::integer(status, "custom_emoji_id"_L1).value_or(0));
        } else {
            info.name = AppStrings::t(u"chatUserFallbackName"_s, {{u"value1"_s, QString::number(senderId)}});
        }
        // Roles are not asked for in channels, so there the role and title keep their defaults.
        if (!isChannel()) {
            const auto [role, title] = co_await resolveRole(senderId);
            if (!self)
                co_return;
            info.role = role;
            info.title = title;
        }
    } else {
        const ChatAnswer chat
            = co_await askChat(m_client, request(u"getChat"_s, "chat_id"_L1, senderId), kRequestLimit);
        if (!self)
            co_return;
        const QString title = chat ? TdText::nameOr(*chat.value, "title"_L1) : QString();
        info.name = title.isEmpty() ? TelegramTextSource::shared().text(u"chatInfoGroupMembers"_s) : title;
        if (chat)
            info.photo = TDParse::smallPhoto(TdJson::obj(*chat.value, "photo"_L1));
    }
    // The result belongs to a session no longer served, so it is not cached. The mark still has to
    // go, or this id would be passed over in every later lookup.
    if (!serving(session)) {
        m_resolvingSenderIds.remove(senderId);
        co_return;
    }
    m_senderCache.insert(senderId, info);
    // A chat action can arrive before its sender is known and is then stored with an empty name;
    // it receives the name here.
    if (auto it = m_chatActions.find(senderId); it != m_chatActions.end() && it->senderName.isEmpty()) {
        it->senderName = info.name;
        notify();
    }
    m_resolvingSenderIds.remove(senderId);
    patchSender(info, senderId);
}

// Asks for the user's membership in this chat. A failed request counts as an ordinary member
// without a title, so the caller needs no error path.
QCoro::Task<std::pair<MemberRole, std::optional<QString>>> ChatViewModel::resolveRole(qint64 userId)
{
    const QJsonObject req1
        = QJsonObject{{u"@type"_s, u"getChatMember"_s},
                      {u"chat_id"_s, m_setup.chatId},
                      {u"member_id"_s, QJsonObject{{u"@type"_s, u"messageSenderUser"_s}, {u"user_id"_s, userId}}}};
    const ChatAnswer member = co_await askChat(m_client, req1, kRequestLimit);
    if (!member)
        co_return std::pair{MemberRole::member, std::optional<QString>()};
    const QJsonObject &m = *member.value;
    const QJsonObject status = TdJson::obj(m, "status"_L1).value_or(QJsonObject());
    std::optional<QString> title;
    // The first key that holds a string ends the search, so the order is the priority: a custom
    // title on the status beats a tag on the member. The text is trimmed, and one made only of
    // spaces ends up as no title.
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
    // Statuses other than creator and administrator are all shown as an ordinary member.
    const MemberRole role = type == u"chatMemberStatusCreator" ? MemberRole::owner
        : type == u"chatMemberStatusAdministrator"             ? MemberRole::admin
                                                               : MemberRole::member;
    co_return std::pair{role, title};
}

// Writes the sender's details into each loaded incoming row with this id. Rows where the compared
// fields already agree are left alone, so applying the same info twice does not schedule a second
// notification.
void ChatViewModel::patchSender(const ChatSenderInfo &info, qint64 senderId)
{
    bool changed = false;
    for (const ChatMessagePtr &m : m_window->rows()->messages()) {
        if (m->isOutgoing || m->senderId != senderId)
            continue;
        // Info without a title neither counts as a difference nor clears the title a row already
        // has.
        const bool titleSame = !info.title || m->senderTitle == info.title;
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
    if (changed)
        scheduleSenderPatchNotify();
}

// A running timer is left to finish rather than restarted, so a burst of resolved senders shares
// one notification and cannot keep pushing it back.
void ChatViewModel::scheduleSenderPatchNotify()
{
    if (m_disposed || m_senderPatchTimer.isActive())
        return;
    m_senderPatchTimer.start();
}

// Fills in quotes that have no text yet. An empty text that is set counts as done, which keeps
// deleted originals from being requested on each pass.
void ChatViewModel::resolveRepliesIfNeeded(const QList<ChatMessagePtr> &messages)
{
    for (const ChatMessagePtr &m : messages) {
        if (!m->replyToMessageId || m->replyToText)
            continue;
        // The window's own record is preferred, since the list passed in may hold another object
        // for the same id.
        const ChatMessagePtr loaded = m_window->byId(m->id);
        const ChatMessagePtr record = loaded ? loaded : m;
        // An original that is loaded is quoted at once; only the others cost a request.
        if (const ChatMessagePtr replied = m_window->byId(*m->replyToMessageId))
            applyReply(record, *replied);
        else
            detachTask(resolveRepliedMessage(m_session, m->id));
    }
}

QCoro::Task<> ChatViewModel::resolveRepliedMessage(quint64 session, qint64 messageId)
{
    QPointer<ChatViewModel> self(this);
    const QJsonObject req2 = QJsonObject{
        {u"@type"_s, u"getRepliedMessage"_s}, {u"chat_id"_s, m_setup.chatId}, {u"message_id"_s, messageId}};
    const ChatAnswer answer = co_await askChat(m_client, req2, kRequestLimit);
    if (!self || !serving(session))
        co_return;
    // Fetched by id after the wait, because the message may have left the window or been replaced
    // in the meantime.
    const ChatMessagePtr record = m_window->byId(messageId);
    if (!record)
        co_return;
    // A failed request ends up as null here, so it is treated like a message that cannot be
    // quoted.
    const ChatMessagePtr replied = answer ? TDParse::message(*answer.value) : nullptr;
    if (replied) {
        applyReply(record, *replied);
    } else if (!record->replyToText) {
        // Looked up: a deleted or hidden message quotes as nothing.
        patch(record, [](ChatMessage &m) { m.replyToText = QString(); });
    }
    notify();
}

// Writes the quote's text, date and sender name. The name is the user's own label for an outgoing
// original, then the name on the original, then the cached one. Failing these it is left empty,
// and a sender id that is not cached is looked up separately.
void ChatViewModel::applyReply(const ChatMessagePtr &message, const ChatMessage &replied)
{
    QString sender;
    std::optional<qint64> quotedSender;
    if (replied.isOutgoing) {
        sender = m_selfLabel;
    } else if (replied.senderName && !replied.senderName->isEmpty()) {
        sender = *replied.senderName;
    } else if (replied.senderId) {
        if (const auto it = m_senderCache.constFind(*replied.senderId); it != m_senderCache.cend())
            sender = it->name;
        else
            quotedSender = replied.senderId;
    } else if (!isGroupOrChannel()) {
        // Outside groups and channels an original without any sender details is named after the
        // chat.
        sender = title();
    }
    const QString preview = ChatTexts::replyPreview(replied);
    patch(message, [&](ChatMessage &m) {
        m.replyToText = preview;
        m.replyToDate = replied.date;
        m.replyToSenderName = sender;
    });
    // Started after the patch, which writes the empty name; in the other order that patch could
    // wipe a name the task had already filled in.
    if (quotedSender)
        detachTask(resolveQuotedSender(m_session, message->id, *quotedSender));
}

// Supplies the name applyReply had to leave empty. Ids below 1 are chats and the rest users: -100
// asks getChat, 100 asks getUser. If the lookup fails or gives no name, the quote stays without
// one.
QCoro::Task<> ChatViewModel::resolveQuotedSender(quint64 session, qint64 messageId, qint64 senderId)
{
    QPointer<ChatViewModel> self(this);
    QString name;
    if (const auto it = m_senderCache.constFind(senderId); it != m_senderCache.cend()) {
        name = it->name;
    } else {
        const QJsonObject ask = senderId < 1 ? request(u"getChat"_s, "chat_id"_L1, senderId)
                                             : request(u"getUser"_s, "user_id"_L1, senderId);
        const ChatAnswer answer = co_await askChat(m_client, ask, kRequestLimit);
        if (!self || !serving(session) || !answer)
            co_return;
        name = senderId < 1 ? TdText::nameOr(*answer.value, "title"_L1) : TDParse::userName(*answer.value);
    }
    if (name.isEmpty())
        co_return;
    if (const ChatMessagePtr record = m_window->byId(messageId)) {
        patch(record, [&](ChatMessage &m) { m.replyToSenderName = name; });
        notify();
    }
}

// Names the origin of forwarded messages. A user id takes precedence over a chat id, and only
// users are looked for in the sender cache; chats are always requested.
void ChatViewModel::resolveForwardsIfNeeded(const QList<ChatMessagePtr> &messages)
{
    for (const ChatMessagePtr &m : messages) {
        if (m->forwardSenderName && !m->forwardSenderName->isEmpty())
            continue;
        if (m->forwardFromUserId) {
            if (const auto it = m_senderCache.constFind(*m->forwardFromUserId); it != m_senderCache.cend()) {
                const QString name = it->name;
                patch(m, [&](ChatMessage &r) { r.forwardSenderName = name; });
            } else {
                detachTask(resolveForwardName(m_session, m->id, *m->forwardFromUserId, true));
            }
        } else if (m->forwardFromChatId) {
            detachTask(resolveForwardName(m_session, m->id, *m->forwardFromChatId, false));
        }
    }
}

// The caller states whether the peer is a user, so the sign of the id plays no part here.
QCoro::Task<> ChatViewModel::resolveForwardName(quint64 session, qint64 messageId, qint64 peerId, bool isUser)
{
    QPointer<ChatViewModel> self(this);
    const QJsonObject ask
        = isUser ? request(u"getUser"_s, "user_id"_L1, peerId) : request(u"getChat"_s, "chat_id"_L1, peerId);
    const ChatAnswer answer = co_await askChat(m_client, ask, kRequestLimit);
    if (!self || !serving(session) || !answer)
        co_return;
    const QString name = isUser ? TDParse::userName(*answer.value) : TdText::nameOr(*answer.value, "title"_L1);
    const ChatMessagePtr record = m_window->byId(messageId);
    if (!record)
        co_return;
    // An empty name leaves the field unset, so the message still counts as unresolved and a later
    // pass asks again.
    patch(record, [&](ChatMessage &m) { m.forwardSenderName = name.isEmpty() ? std::nullopt : std::optional(name); });
    if (!name.isEmpty())
        notify();
}

// Rewrites join and leave notices once the people in them have names; other service messages are
// left as they are. The check for an empty id list is also what makes first() valid below.
void ChatViewModel::resolveServiceUsersIfNeeded(const QList<ChatMessagePtr> &messages)
{
    for (const ChatMessagePtr &m : messages) {
        if (!m->isService || m->serviceUserIds.isEmpty())
            continue;
        const QString type = m->contentType.value_or(QString());
        if (type == u"messageChatAddMembers" || type == u"messageChatJoinByLink" || type == u"messageChatJoinByRequest")
            detachTask(resolveJoinServiceText(m_session, m->id, m->serviceUserIds));
        else if (type == u"messageChatDeleteMember")
            detachTask(resolveDeleteMemberServiceText(m_session, m->id, m->serviceUserIds.first()));
    }
}

// Asks for the users one by one, which keeps the names in the order of the ids. Failed lookups and
// empty names are skipped, and if none remains the notice keeps its present text.
QCoro::Task<> ChatViewModel::resolveJoinServiceText(quint64 session, qint64 messageId, QList<qint64> userIds)
{
    QPointer<ChatViewModel> self(this);
    QStringList names;
    for (qint64 id : userIds.mid(0, kJoinNamesShown)) {
        const ChatAnswer user = co_await askChat(m_client, request(u"getUser"_s, "user_id"_L1, id), kRequestLimit);
        if (!self || !serving(session))
            co_return;
        if (user) {
            const QString name = TDParse::userName(*user.value);
            if (!name.isEmpty())
                names.append(name);
        }
    }
    if (names.isEmpty())
        co_return;
    // The second argument counts everyone not named, including those whose lookup failed: with 7
    // ids, 5 are asked, and if 4 names come back the rest is 3.
    const QString text = ChatTexts::joinedText(names, int(userIds.size() - names.size()));
    const ChatMessagePtr record = m_window->rows()->byId(messageId);
    // An unchanged text is not written again, which spares a needless notification.
    if (record && record->text != text) {
        patch(record, [&](ChatMessage &m) { m.text = text; });
        notify();
    }
}

// Unlike joins, this notice concerns a single user. Without an answer or a name the existing text
// stays.
QCoro::Task<> ChatViewModel::resolveDeleteMemberServiceText(quint64 session, qint64 messageId, qint64 userId)
{
    QPointer<ChatViewModel> self(this);
    const ChatAnswer user = co_await askChat(m_client, request(u"getUser"_s, "user_id"_L1, userId), kRequestLimit);
    if (!self || !serving(session) || !user)
        co_return;
    const QString name = TDParse::userName(*user.value);
    if (name.isEmpty())
        co_return;
    const QString text = AppStrings::t(u"chatUserLeftGroup"_s, {{u"value1"_s, name}});
    const ChatMessagePtr record = m_window->rows()->byId(messageId);
    if (record && record->text != text) {
        patch(record, [&](ChatMessage &m) { m.text = text; });
        notify();
    }
}
