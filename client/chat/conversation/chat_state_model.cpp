#include "chat_state_model.h"

#include "chat_request.h"
#include "chat_texts.h"
#include "l10n/app_strings.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"
#include "tdlib/td_requests.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Read-state updates wait at most a frame for the ones that follow them.
constexpr int kPublishCoalesceMs = 16;

const QStringList kUpdateTypes{
    u"updateSecretChat"_s,
    u"updateChat"_s,
    u"updateChatMessageAutoDeleteTime"_s,
    u"updateChatPaidMessageStarCount"_s,
    u"veskChatLeft"_s,
    u"updateChatReadOutbox"_s,
    u"updateChatReadInbox"_s,
    u"updateChatIsMarkedAsUnread"_s,
    u"updateUserFullInfo"_s,
    u"updateSupergroup"_s,
    u"updateSupergroupFullInfo"_s,
    u"updateUserStatus"_s,
    // Membership, rights and mute state.
    u"updateBasicGroup"_s,
    u"updateChatPermissions"_s,
    u"updateChatNotificationSettings"_s,
};

bool sameId(const QJsonObject &object, QLatin1StringView key, std::optional<qint64> expected)
{
    const auto id = TdJson::integer(object, key);
    return id && expected && *id == *expected;
}

QJsonObject request(const QString &type, std::initializer_list<std::pair<QString, QJsonValue>> fields = {})
{
    QJsonObject r{{u"@type"_s, type}};
    for (const auto &[key, value] : fields)
        r.insert(key, value);
    return r;
}

bool isBotUser(const QJsonObject &user)
{
    const QString userType = TdJson::typeOf(user, "type"_L1);
    return userType == u"userTypeBot" || userType == u"userTypeRegularBot"
        || TdJson::boolean(user, "is_bot"_L1).value_or(false);
}

} // namespace

ChatStateModel::ChatStateModel(TdClient *client, qint64 chatId, QString title, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_chatId(chatId)
{
    m_s.title = std::move(title);
    m_published = m_s;
    m_publishTimer.setSingleShot(true);
    m_publishTimer.setInterval(kPublishCoalesceMs);
    connect(&m_publishTimer, &QTimer::timeout, this, [this] {
        if (m_readHold && m_readHold())
            m_publishTimer.start();
        else
            publish();
    });
}

ChatStateModel::~ChatStateModel()
{
    if (m_subscription)
        m_client->updates().unsubscribe(m_subscription);
}

bool ChatStateModel::serving(quint64 session) const
{
    return session == m_session && m_client->activeSlot() == m_activeSlot;
}

void ChatStateModel::start()
{
    ++m_session;
    m_activeSlot = m_client->activeSlot();
    if (!m_subscription)
        m_subscription = m_client->updates().subscribe(this, kUpdateTypes, &ChatStateModel::handle);
}

void ChatStateModel::stop()
{
    ++m_session;
    if (m_subscription)
        m_client->updates().unsubscribe(std::exchange(m_subscription, 0));
}

void ChatStateModel::publishSoon()
{
    if (!m_publishTimer.isActive())
        m_publishTimer.start();
}

void ChatStateModel::publish()
{
    State next = m_s;
    if (m_publishTimer.isActive()) {
        // A read-state change waits for the end of its frame.
        next.unreadCount = m_published.unreadCount;
        next.isMarkedAsUnread = m_published.isMarkedAsUnread;
        next.lastReadInboxId = m_published.lastReadInboxId;
        next.lastReadOutboxId = m_published.lastReadOutboxId;
    }
    const State before = std::exchange(m_published, next);
    const auto check = [&](auto field, void (ChatStateModel::*signal)()) {
        if (!(before.*field == next.*field))
            emit(this->*signal)();
    };
    check(&State::title, &ChatStateModel::titleChanged);
    check(&State::chatPhoto, &ChatStateModel::chatPhotoChanged);
    check(&State::isGroupOrChannel, &ChatStateModel::isGroupOrChannelChanged);
    check(&State::isChannel, &ChatStateModel::isChannelChanged);
    check(&State::isBot, &ChatStateModel::isBotChanged);
    check(&State::isSecretChat, &ChatStateModel::isSecretChatChanged);
    check(&State::isSavedMessages, &ChatStateModel::isSavedMessagesChanged);
    check(&State::isForum, &ChatStateModel::isForumChanged);
    check(&State::memberCount, &ChatStateModel::memberCountChanged);
    check(&State::peerOnline, &ChatStateModel::peerOnlineChanged);
    check(&State::peerStatusText, &ChatStateModel::peerStatusTextChanged);
    check(&State::isMuted, &ChatStateModel::isMutedChanged);
    check(&State::canSendMessages, &ChatStateModel::canSendMessagesChanged);
    check(&State::isMember, &ChatStateModel::isMemberChanged);
    check(&State::canJoin, &ChatStateModel::canJoinChanged);
    check(&State::joinByRequest, &ChatStateModel::joinByRequestChanged);
    check(&State::canDeleteMessages, &ChatStateModel::canDeleteMessagesChanged);
    check(&State::composerNotice, &ChatStateModel::composerNoticeChanged);
    check(&State::tosRestricted, &ChatStateModel::tosRestrictedChanged);
    check(&State::unreadCount, &ChatStateModel::unreadCountChanged);
    check(&State::isMarkedAsUnread, &ChatStateModel::isMarkedAsUnreadChanged);
    check(&State::lastReadInboxId, &ChatStateModel::lastReadInboxIdChanged);
    check(&State::lastReadOutboxId, &ChatStateModel::lastReadOutboxIdChanged);
    check(&State::autoDeleteSeconds, &ChatStateModel::autoDeleteSecondsChanged);
    check(&State::paidMessageStarCount, &ChatStateModel::paidMessageStarCountChanged);
    emit updated();
}

// ---- loading

QCoro::Task<std::optional<QJsonObject>> ChatStateModel::readUser(qint64 userId)
{
    QPointer<ChatStateModel> self(this);
    const ChatAnswer user = co_await askChat(m_client, TdRequests::getUser(userId), kRequestLimit);
    if (!self || !user)
        co_return std::nullopt;
    UserStore &users = AccountSession::of(*m_client).users();
    users.ingestUser(*user.value);
    const TdUser *stored = users.find(userId);
    co_return stored ? stored->object : *user.value;
}

QCoro::Task<ChatStateModel::Load> ChatStateModel::load()
{
    QPointer<ChatStateModel> self(this);
    const quint64 session = m_session;
    const ChatAnswer chatAnswer = co_await askChat(m_client, TdRequests::getChat(m_chatId), kRequestLimit);
    if (!self || !serving(session))
        co_return Load::failed;
    if (!chatAnswer)
        co_return ChatTexts::isRestrictionError(chatAnswer.error) ? Load::restricted : Load::failed;
    // The account's store keeps the chat; the state reads its record.
    ChatStore &chats = AccountSession::of(*m_client).chats();
    chats.ingestChat(*chatAnswer.value);
    const TdChat *record = chats.find(m_chatId);
    const QJsonObject chat = record ? record->object : *chatAnswer.value;
    const QString kind = record ? record->type : TdJson::typeOf(chat, "type"_L1);
    applyChat(chat);
    emit chatLoaded(chat);
    if (!self || !serving(session))
        co_return Load::failed;
    if (m_s.tosRestricted)
        co_return Load::restricted;

    m_canSendBasicMessages
        = TdJson::boolean(TdJson::obj(chat, "permissions"_L1).value_or(QJsonObject()), "can_send_basic_messages"_L1)
              .value_or(true);
    m_s.canSendMessages = true;
    m_s.isMember = true;
    m_s.canJoin = false;
    m_s.joinByRequest = false;
    m_s.isChannel = false;
    m_s.canDeleteMessages = false;
    m_s.composerNotice.clear();

    const QJsonObject type = TdJson::obj(chat, "type"_L1).value_or(QJsonObject());
    if (kind == u"chatTypePrivate") {
        m_peerUserId = TdJson::integer(type, "user_id"_L1);
        if (m_peerUserId) {
            const qint64 peer = *m_peerUserId;
            const ChatAnswer me = co_await askChat(m_client, TdRequests::getMe(), kRequestLimit);
            if (!self || !serving(session))
                co_return Load::failed;
            if (me && TdJson::integer(*me.value, "id"_L1) == peer) {
                m_s.isSavedMessages = true;
                m_s.title = AppStrings::t(u"savedMessagesTitle"_s);
            }
            const std::optional<QJsonObject> user = co_await readUser(peer);
            if (!self || !serving(session))
                co_return Load::failed;
            if (user) {
                m_s.isBot = isBotUser(*user);
                m_s.peerOnline = TDParse::isUserOnline(*user);
                m_s.peerStatusText = TDParse::userStatus(*user);
                detachTask(loadPrivatePaidMessageInfo(session, peer));
            }
        }
    } else if (kind == u"chatTypeSecret") {
        m_s.isSecretChat = true;
        m_peerUserId = TdJson::integer(type, "user_id"_L1);
        m_secretChatId = TdJson::integer(type, "secret_chat_id"_L1);
        if (m_peerUserId) {
            const std::optional<QJsonObject> user = co_await readUser(*m_peerUserId);
            if (!self || !serving(session))
                co_return Load::failed;
            if (user) {
                const QString name = TDParse::userName(*user);
                if (!name.isEmpty())
                    m_s.title = name;
                m_s.peerOnline = TDParse::isUserOnline(*user);
                m_s.peerStatusText = TDParse::userStatus(*user);
                if (!m_s.chatPhoto)
                    m_s.chatPhoto = TDParse::smallPhoto(TdJson::obj(*user, "profile_photo"_L1));
            }
        }
        co_await loadSecretChatState(session);
        if (!self || !serving(session))
            co_return Load::failed;
    } else if (kind == u"chatTypeBasicGroup") {
        if (const auto groupId = TdJson::integer(type, "basic_group_id"_L1)) {
            const ChatAnswer group = co_await askChat(m_client, TdRequests::getBasicGroup(*groupId), kRequestLimit);
            if (!self || !serving(session))
                co_return Load::failed;
            if (group) {
                BasicGroupStore &groups = AccountSession::of(*m_client).basicGroups();
                groups.ingest(*group.value);
                const TdBasicGroup *stored = groups.find(*groupId);
                const QJsonObject g = stored ? stored->object : *group.value;
                m_s.memberCount = int(TdJson::integer(g, "member_count"_L1).value_or(0));
                applyGroupStatus(TdJson::obj(g, "status"_L1));
            }
        }
    } else if (kind == u"chatTypeSupergroup") {
        m_supergroupId = TdJson::integer(type, "supergroup_id"_L1);
        if (m_supergroupId) {
            const qint64 id = *m_supergroupId;
            const ChatAnswer group = co_await askChat(m_client, TdRequests::getSupergroup(id), kRequestLimit);
            if (!self || !serving(session))
                co_return Load::failed;
            if (group) {
                SupergroupStore &groups = AccountSession::of(*m_client).supergroups();
                groups.ingest(*group.value);
                const TdSupergroup *stored = groups.find(id);
                const QJsonObject g = stored ? stored->object : *group.value;
                m_s.isChannel = TdJson::boolean(g, "is_channel"_L1).value_or(false);
                m_s.isForum = m_s.isForum || TdJson::boolean(g, "is_forum"_L1).value_or(false);
                m_s.joinByRequest = TdJson::boolean(g, "join_by_request"_L1).value_or(false);
                setPaidMessageStarCount(ChatTexts::paidMessageStars(g), false);
                applyGroupStatus(TdJson::obj(g, "status"_L1));
            }
            detachTask(loadSupergroupFullInfo(session, id));
        }
    }
    co_return Load::done;
}

void ChatStateModel::applyChat(const QJsonObject &chat)
{
    if (const auto title = TdText::name(chat, "title"_L1))
        m_s.title = *title;
    m_s.chatPhoto = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
    m_s.lastReadOutboxId = TdJson::integer(chat, "last_read_outbox_message_id"_L1).value_or(0);
    m_s.lastReadInboxId = TdJson::integer(chat, "last_read_inbox_message_id"_L1).value_or(0);
    m_s.unreadCount = int(TdJson::integer(chat, "unread_count"_L1).value_or(0));
    m_s.isMarkedAsUnread = TdJson::boolean(chat, "is_marked_as_unread"_L1).value_or(false);
    m_s.isMuted = TdJson::integer(TdJson::obj(chat, "notification_settings"_L1).value_or(QJsonObject()), "mute_for"_L1)
                      .value_or(0)
        >= 1;
    m_s.isForum = TdJson::boolean(chat, "view_as_topics"_L1).value_or(false);
    m_s.autoDeleteSeconds = ChatTexts::autoDeleteSeconds(chat, "auto_delete_time"_L1);
    setPaidMessageStarCount(ChatTexts::paidMessageStars(chat), false);
    const ChatKind kind = TDParse::chatKind(chat);
    m_s.isGroupOrChannel = kind == ChatKind::group || kind == ChatKind::channel;
}

void ChatStateModel::applyGroupStatus(const std::optional<QJsonObject> &status)
{
    if (!status)
        return;
    m_memberStatus = status;
    const QString type = status->value(u"@type"_s).toString();
    if (type == u"chatMemberStatusCreator") {
        m_s.canDeleteMessages = true;
        m_s.isMember = true;
        m_s.canSendMessages = true;
    } else if (type == u"chatMemberStatusAdministrator") {
        m_s.canDeleteMessages
            = TdJson::boolean(TdJson::obj(*status, "rights"_L1).value_or(QJsonObject()), "can_delete_messages"_L1)
                  .value_or(false);
        m_s.isMember = true;
        m_s.canSendMessages = true;
    } else if (type == u"chatMemberStatusMember") {
        m_s.isMember = true;
        m_s.canSendMessages = !m_s.isChannel && m_canSendBasicMessages;
        if (!m_s.canSendMessages)
            m_s.composerNotice = AppStrings::t(m_s.isChannel ? u"chatAdminsOnlyPosting"_s : u"chatAllMembersMuted"_s);
    } else if (type == u"chatMemberStatusRestricted") {
        m_s.isMember = TdJson::boolean(*status, "is_member"_L1).value_or(true);
        m_s.canSendMessages = TdJson::boolean(TdJson::obj(*status, "permissions"_L1).value_or(QJsonObject()),
                                              "can_send_basic_messages"_L1)
                                  .value_or(false);
        if (!m_s.isMember)
            m_s.canJoin = true;
        if (!m_s.canSendMessages)
            m_s.composerNotice = AppStrings::t(u"chatYouAreMuted"_s);
    } else if (type == u"chatMemberStatusLeft") {
        m_s.isMember = false;
        m_s.canSendMessages = false;
        m_s.canJoin = true;
    } else if (type == u"chatMemberStatusBanned") {
        m_s.isMember = false;
        m_s.canSendMessages = false;
        m_s.composerNotice = AppStrings::t(u"chatYouWereRemovedFromGroup"_s);
    }
}

void ChatStateModel::applyMemberStatusUpdate(const QJsonObject &status)
{
    // The restriction overlay stays for the life of the screen.
    if (m_s.tosRestricted)
        return;
    m_s.canSendMessages = true;
    m_s.isMember = true;
    m_s.canJoin = false;
    m_s.canDeleteMessages = false;
    m_s.composerNotice.clear();
    applyGroupStatus(status);
}

void ChatStateModel::applyPermissionsUpdate(const QJsonObject &permissions)
{
    m_canSendBasicMessages = TdJson::boolean(permissions, "can_send_basic_messages"_L1).value_or(true);
    if (m_memberStatus)
        applyMemberStatusUpdate(*m_memberStatus);
}

QCoro::Task<> ChatStateModel::loadSupergroupFullInfo(quint64 session, qint64 supergroupId)
{
    QPointer<ChatStateModel> self(this);
    const QJsonObject ask = request(u"getSupergroupFullInfo"_s, {{u"supergroup_id"_s, supergroupId}});
    const ChatAnswer info = co_await askChat(m_client, ask, kRequestLimit);
    if (!self || !serving(session) || !info)
        co_return;
    if (const auto count = TdJson::integer(*info.value, "member_count"_L1))
        m_s.memberCount = int(*count);
    setPaidMessageStarCount(ChatTexts::paidMessageStars(*info.value), false);
    publish();
}

QCoro::Task<> ChatStateModel::loadSecretChatState(quint64 session)
{
    if (!m_secretChatId)
        co_return;
    QPointer<ChatStateModel> self(this);
    const QJsonObject ask = request(u"getSecretChat"_s, {{u"secret_chat_id"_s, *m_secretChatId}});
    const ChatAnswer secret = co_await askChat(m_client, ask, kRequestLimit);
    if (!self || !serving(session) || !secret)
        co_return;
    applySecretChat(*secret.value);
}

void ChatStateModel::applySecretChat(const QJsonObject &secretChat)
{
    const QJsonValue stateValue = secretChat.value(u"state"_s);
    const QString state
        = stateValue.isObject() ? stateValue.toObject().value(u"@type"_s).toString() : stateValue.toString();
    m_secretChatState = state;
    const QString pending = AppStrings::t(u"secretChatPending"_s);
    const QString closed = AppStrings::t(u"secretChatClosed"_s);
    if (state == u"secretChatStatePending" || state == u"secretChatStateClosed") {
        m_s.canSendMessages = false;
        m_s.composerNotice = m_s.peerStatusText = state == u"secretChatStatePending" ? pending : closed;
    } else if (state == u"secretChatStateReady") {
        m_s.canSendMessages = m_canSendBasicMessages;
        if (m_s.composerNotice == pending || m_s.composerNotice == closed)
            m_s.composerNotice.clear();
    }
}

QCoro::Task<> ChatStateModel::loadPrivatePaidMessageInfo(quint64 session, qint64 userId)
{
    QPointer<ChatStateModel> self(this);
    qint64 price = 0;
    const QJsonObject ask = request(u"getUserFullInfo"_s, {{u"user_id"_s, userId}});
    const ChatAnswer full = co_await askChat(m_client, ask, kRequestLimit);
    if (!self || !serving(session))
        co_return;
    if (full)
        price = ChatTexts::paidMessageStars(*full.value);
    if (price <= 0) {
        const QJsonObject check
            = request(u"canSendMessageToUser"_s, {{u"user_id"_s, userId}, {u"only_local"_s, false}});
        const ChatAnswer answer = co_await askChat(m_client, check, kRequestLimit);
        if (!self || !serving(session))
            co_return;
        if (answer && answer.value->value(u"@type"_s).toString() == u"canSendMessageToUserResultUserHasPaidMessages")
            price = ChatTexts::paidMessageStars(*answer.value);
    }
    setPaidMessageStarCount(price, true);
}

void ChatStateModel::setPaidMessageStarCount(qint64 count, bool publishChange)
{
    count = std::max<qint64>(0, count);
    if (count == m_s.paidMessageStarCount)
        return;
    m_s.paidMessageStarCount = count;
    if (publishChange)
        publish();
}

// ---- the user's own changes

void ChatStateModel::applyJoined()
{
    m_s.isMember = true;
    m_s.canJoin = false;
    m_s.canSendMessages = m_s.isChannel ? false : m_canSendBasicMessages;
    if (m_s.isChannel && !m_s.canSendMessages)
        m_s.composerNotice = AppStrings::t(u"chatAdminsOnlyPosting"_s);
}

void ChatStateModel::applyRead(qint64 lastReadInboxId)
{
    m_s.isMarkedAsUnread = false;
    m_s.lastReadInboxId = std::max(m_s.lastReadInboxId, lastReadInboxId);
    m_s.unreadCount = 0;
}

void ChatStateModel::applyArrivedRead(qint64 lastReadInboxId, int unreadAfter)
{
    if (lastReadInboxId <= m_s.lastReadInboxId)
        return;
    m_s.lastReadInboxId = lastReadInboxId;
    m_s.unreadCount = unreadAfter;
    publishSoon();
}

void ChatStateModel::applyRestriction()
{
    m_s.tosRestricted = true;
    m_s.canSendMessages = false;
    m_s.canJoin = false;
    m_s.isMember = true;
    m_s.composerNotice = AppStrings::t(u"chatRestrictedTelegramTosMessage"_s);
}

// ---- updates

void ChatStateModel::handle(const QJsonObject &u)
{
    const QString type = u.value(u"@type"_s).toString();
    const bool thisChat = sameId(u, "chat_id"_L1, m_chatId);

    if (type == u"updateSecretChat") {
        const QJsonObject secret = u.value(u"secret_chat"_s).toObject();
        if (!sameId(secret, "id"_L1, m_secretChatId))
            return;
        applySecretChat(secret);
        if (m_secretChatState == u"secretChatStateReady")
            emit secretChatReady();
        publish();
    } else if (type == u"updateChat") {
        const QJsonObject chat = u.value(u"chat"_s).toObject();
        if (!sameId(chat, "id"_L1, m_chatId))
            return;
        m_s.autoDeleteSeconds = ChatTexts::autoDeleteSeconds(chat, "auto_delete_time"_L1);
        setPaidMessageStarCount(ChatTexts::paidMessageStars(chat), false);
        emit chatUpdated(chat);
        publish();
    } else if (type == u"updateChatMessageAutoDeleteTime") {
        if (!thisChat)
            return;
        m_s.autoDeleteSeconds = ChatTexts::autoDeleteSeconds(u, "time"_L1);
        publish();
    } else if (type == u"updateChatPaidMessageStarCount") {
        if (thisChat)
            setPaidMessageStarCount(ChatTexts::paidMessageStarsUpdate(u), true);
    } else if (type == u"veskChatLeft") {
        if (!thisChat)
            return;
        m_s.isMember = false;
        m_s.canSendMessages = false;
        m_s.canJoin = true;
        m_s.composerNotice
            = AppStrings::t(m_s.isChannel ? u"topicChatLeaveChannel"_s : u"chatYouWereRemovedFromGroup"_s);
        publish();
    } else if (type == u"updateChatReadOutbox") {
        if (!thisChat)
            return;
        m_s.lastReadOutboxId = TdJson::integer(u, "last_read_outbox_message_id"_L1).value_or(m_s.lastReadOutboxId);
        publishSoon();
    } else if (type == u"updateChatReadInbox") {
        if (!thisChat)
            return;
        m_s.lastReadInboxId = TdJson::integer(u, "last_read_inbox_message_id"_L1).value_or(m_s.lastReadInboxId);
        m_s.unreadCount = int(TdJson::integer(u, "unread_count"_L1).value_or(m_s.unreadCount));
        publishSoon();
    } else if (type == u"updateChatIsMarkedAsUnread") {
        if (!thisChat)
            return;
        m_s.isMarkedAsUnread = TdJson::boolean(u, "is_marked_as_unread"_L1).value_or(false);
        publishSoon();
    } else if (type == u"updateUserFullInfo") {
        if (m_s.isGroupOrChannel || !sameId(u, "user_id"_L1, m_peerUserId))
            return;
        setPaidMessageStarCount(ChatTexts::paidMessageStars(TdJson::obj(u, "user_full_info"_L1).value_or(u)), true);
    } else if (type == u"updateSupergroup") {
        const QJsonObject group = u.value(u"supergroup"_s).toObject();
        if (sameId(group, "id"_L1, m_supergroupId)) {
            m_s.isChannel = TdJson::boolean(group, "is_channel"_L1).value_or(m_s.isChannel);
            m_s.joinByRequest = TdJson::boolean(group, "join_by_request"_L1).value_or(m_s.joinByRequest);
            if (const auto status = TdJson::obj(group, "status"_L1))
                applyMemberStatusUpdate(*status);
            setPaidMessageStarCount(ChatTexts::paidMessageStars(group), true);
            publish();
        }
    } else if (type == u"updateBasicGroup") {
        // A basic group's chat id is its negated id.
        const QJsonObject group = u.value(u"basic_group"_s).toObject();
        const auto status = TdJson::obj(group, "status"_L1);
        if (!m_s.isGroupOrChannel || m_supergroupId || !sameId(group, "id"_L1, -m_chatId) || !status)
            return;
        if (const auto count = TdJson::integer(group, "member_count"_L1))
            m_s.memberCount = int(*count);
        applyMemberStatusUpdate(*status);
        publish();
    } else if (type == u"updateChatPermissions") {
        if (thisChat) {
            applyPermissionsUpdate(TdJson::obj(u, "permissions"_L1).value_or(QJsonObject()));
            publish();
        }
    } else if (type == u"updateChatNotificationSettings") {
        if (!thisChat)
            return;
        const QJsonObject settings = TdJson::obj(u, "notification_settings"_L1).value_or(QJsonObject());
        m_s.isMuted = TdJson::integer(settings, "mute_for"_L1).value_or(0) >= 1;
        publish();
    } else if (type == u"updateSupergroupFullInfo") {
        if (sameId(u, "supergroup_id"_L1, m_supergroupId))
            setPaidMessageStarCount(ChatTexts::paidMessageStars(TdJson::obj(u, "supergroup_full_info"_L1).value_or(u)),
                                    true);
    } else if (type == u"updateUserStatus") {
        if (m_s.isGroupOrChannel || !sameId(u, "user_id"_L1, m_peerUserId))
            return;
        const QString status = TdJson::typeOf(u, "status"_L1);
        m_s.peerOnline = status == u"userStatusOnline";
        m_s.peerStatusText = ChatTexts::statusLabel(status);
        publish();
    }
}
