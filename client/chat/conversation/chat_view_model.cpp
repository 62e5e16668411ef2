#include "chat_view_model.h"

#include "chat_request.h"
#include "chat_texts.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "settings/keyword_blocker.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcConversation, "vesk.chat.conversation")

namespace {
QJsonObject request(const QString &type, std::initializer_list<std::pair<QString, QJsonValue>> fields = {})
{
    QJsonObject r{{u"@type"_s, type}};
    for (const auto &[key, value] : fields)
        r.insert(key, value);
    return r;
}
} // namespace

ChatViewModel::ChatViewModel(QObject *parent) : ChatViewModel(Setup{}, Options{}, parent) {}

ChatViewModel::ChatViewModel(Setup setup, Options options, QObject *parent)
    : QObject(parent),
      m_setup(std::move(setup)),
      m_options(std::move(options))
{
    m_client = m_options.client ? m_options.client : &TdClient::shared();
    m_keywords = m_options.keywords ? m_options.keywords : &KeywordBlocker::shared();
    m_title = m_setup.title;
    m_selfLabel = AppStrings::t(u"chatMeLabel"_s);
    m_window = new HistoryWindow(m_client, m_setup.chatId, std::nullopt, this);
    connectWindow();
    m_draft = new DraftSession(this);
    m_draft->setChat(m_client, m_setup.chatId);
    m_senderPatchTimer.setSingleShot(true);
    m_senderPatchTimer.setInterval(kSenderPatchDelay);
    connect(&m_senderPatchTimer, &QTimer::timeout, this, &ChatViewModel::notify);
    connect(m_client, &TdClient::activeSlotChanged, this, [this] {
        // Another account: nothing in flight may land here any more.
        if (m_opened && m_client->activeSlot() != m_activeSlot) {
            ++m_session;
            m_window->stop();
            if (m_subscription)
                m_client->updates().unsubscribe(std::exchange(m_subscription, 0));
        }
    });
    if (m_setup.seedMessage)
        m_window->seed(m_setup.seedMessage);
}

ChatViewModel::~ChatViewModel()
{
    if (m_subscription)
        m_client->updates().unsubscribe(m_subscription);
}

void ChatViewModel::setChatId(qint64 chatId)
{
    if (chatId == m_setup.chatId || m_opened)
        return;
    m_setup.chatId = chatId;
    m_window->setSource(std::make_unique<ChatHistorySource>(chatId));
    m_draft->setChat(m_client, chatId);
    emit changed();
}

bool ChatViewModel::serving(quint64 session) const
{
    return !m_disposed && session == m_session && m_client->activeSlot() == m_activeSlot;
}

void ChatViewModel::notify()
{
    if (!m_disposed)
        emit changed();
}

bool ChatViewModel::readReceiptsWithheld() const
{
    if (m_options.suppressReadReceipts)
        return m_options.suppressReadReceipts();
    return Preferences::shared()->getBool(u"vesk.ghostMode.enabled"_s).value_or(false);
}

QString ChatViewModel::headerTitle() const
{
    return ChatTexts::headerTitle(m_title, m_isGroupOrChannel, m_memberCount);
}

QString ChatViewModel::subtitle() const
{
    // Groups, channels, bots and the own Saved Messages have no presence to show.
    const bool noPresence = m_isGroupOrChannel || m_isBot || m_isSavedMessages;
    return ChatTexts::subtitle(noPresence, m_peerOnline, m_peerStatusText,
                               ChatTexts::chatActionSubtitle(m_chatActions, m_isGroupOrChannel));
}

QVariantList ChatViewModel::forumTopicsVariant() const
{
    QVariantList out;
    for (const ForumTopicOption &t : m_forumTopics)
        out.append(QVariant::fromValue(t));
    return out;
}

QVariantList ChatViewModel::botCommandsVariant() const
{
    QVariantList out;
    for (const BotCommandOption &c : m_botCommands)
        out.append(QVariant::fromValue(c));
    return out;
}

std::optional<ChatSenderInfo> ChatViewModel::cachedSender(qint64 senderId) const
{
    const auto it = m_senderCache.constFind(senderId);
    return it == m_senderCache.cend() ? std::nullopt : std::optional<ChatSenderInfo>(*it);
}

// ---- lifecycle

void ChatViewModel::open()
{
    if (m_disposed || m_opened || m_setup.chatId == 0)
        return;
    m_opened = true;
    ++m_session;
    m_activeSlot = m_client->activeSlot();
    m_client->send(request(u"openChat"_s, {{u"chat_id"_s, m_setup.chatId}}));
    m_window->start();
    subscribe();
    disconnect(m_keywords, &KeywordBlocker::changed, this, &ChatViewModel::applyKeywordFilter);
    connect(m_keywords, &KeywordBlocker::changed, this, &ChatViewModel::applyKeywordFilter);
    detachTask(run(m_session));
}

void ChatViewModel::close()
{
    if (!m_opened)
        return;
    m_draft->flushPendingSave();
    m_opened = false;
    ++m_session;
    m_window->stop();
    if (m_subscription)
        m_client->updates().unsubscribe(std::exchange(m_subscription, 0));
    disconnect(m_keywords, &KeywordBlocker::changed, this, &ChatViewModel::applyKeywordFilter);
    m_client->send(request(u"closeChat"_s, {{u"chat_id"_s, m_setup.chatId}}));
}

void ChatViewModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_session;
    m_window->stop();
    disconnect(m_keywords, &KeywordBlocker::changed, this, &ChatViewModel::applyKeywordFilter);
    if (m_subscription)
        m_client->updates().unsubscribe(std::exchange(m_subscription, 0));
    m_senderPatchTimer.stop();
    m_draft->stop();
    m_chatActionDeadline = 0;
}

QCoro::Task<> ChatViewModel::run(quint64 session)
{
    QPointer<ChatViewModel> self(this);
    detachTask(loadMe(session));
    co_await loadChatHeader(session);
    if (!self || !serving(session))
        co_return;
    if (m_setup.focusMessageId)
        co_await loadAroundMessage(*m_setup.focusMessageId);
    else
        co_await m_window->loadInitial(m_setup.openAtLatest ? 0 : m_lastReadInboxId, !m_isSecretChat);
    if (!self || !serving(session))
        co_return;
    m_initialLoadDone = true;
    notify();
    detachTask(loadAvailableMessageSenders());
}

QCoro::Task<> ChatViewModel::loadMe(quint64 session)
{
    QPointer<ChatViewModel> self(this);
    const ChatAnswer me = co_await askChat(m_client, request(u"getMe"_s), kRequestLimit);
    if (!self || !serving(session) || !me)
        co_return;
    m_myUserId = TdJson::integer(*me.value, "id"_L1);
    const QString name = TDParse::userName(*me.value);
    if (!name.isEmpty())
        m_selfLabel = name;
    m_myPhoto = TDParse::smallPhoto(TdJson::obj(*me.value, "profile_photo"_L1));
    notify();
}

// ---- header

QCoro::Task<> ChatViewModel::loadChatHeader(quint64 session)
{
    QPointer<ChatViewModel> self(this);
    const QJsonObject ask1 = request(u"getChat"_s, {{u"chat_id"_s, m_setup.chatId}});
    const ChatAnswer chatAnswer = co_await askChat(m_client, ask1, kRequestLimit);
    if (!self || !serving(session))
        co_return;
    if (!chatAnswer) {
        if (ChatTexts::isRestrictionError(chatAnswer.error)) {
            setTosRestricted();
            notify();
        }
        co_return;
    }
    const QJsonObject chat = *chatAnswer.value;
    applyChat(chat);
    primeLastMessage(chat);
    if (tosRestricted()) {
        notify();
        co_return;
    }

    m_canSendBasicMessages
        = TdJson::boolean(TdJson::obj(chat, "permissions"_L1).value_or(QJsonObject()), "can_send_basic_messages"_L1)
              .value_or(true);
    m_canSendMessages = true;
    m_isMember = true;
    m_canJoin = false;
    m_joinByRequest = false;
    m_isChannel = false;
    m_canDeleteMessages = false;
    m_composerNotice.clear();

    const QJsonObject type = TdJson::obj(chat, "type"_L1).value_or(QJsonObject());
    const QString kind = type.value(u"@type"_s).toString();
    if (kind == u"chatTypePrivate") {
        m_peerUserId = TdJson::integer(type, "user_id"_L1);
        if (m_peerUserId) {
            const qint64 peer = *m_peerUserId;
            const ChatAnswer me = co_await askChat(m_client, request(u"getMe"_s), kRequestLimit);
            if (!self || !serving(session))
                co_return;
            if (me && TdJson::integer(*me.value, "id"_L1) == peer) {
                m_isSavedMessages = true;
                m_title = AppStrings::t(u"savedMessagesTitle"_s);
            }
            const QJsonObject ask2 = request(u"getUser"_s, {{u"user_id"_s, peer}});
            const ChatAnswer user = co_await askChat(m_client, ask2, kRequestLimit);
            if (!self || !serving(session))
                co_return;
            if (user) {
                const QString userType = TdJson::typeOf(*user.value, "type"_L1);
                m_isBot = userType == u"userTypeBot" || userType == u"userTypeRegularBot"
                    || TdJson::boolean(*user.value, "is_bot"_L1).value_or(false);
                m_peerOnline = TDParse::isUserOnline(*user.value);
                m_peerStatusText = TDParse::userStatus(*user.value);
                detachTask(loadPrivatePaidMessageInfo(session, peer));
                if (m_isBot) {
                    co_await loadBotInfo(session, peer);
                    if (!self || !serving(session))
                        co_return;
                }
            }
        }
    } else if (kind == u"chatTypeSecret") {
        m_isSecretChat = true;
        m_peerUserId = TdJson::integer(type, "user_id"_L1);
        m_secretChatId = TdJson::integer(type, "secret_chat_id"_L1);
        if (m_peerUserId) {
            const QJsonObject ask3 = request(u"getUser"_s, {{u"user_id"_s, *m_peerUserId}});
            const ChatAnswer user = co_await askChat(m_client, ask3, kRequestLimit);
            if (!self || !serving(session))
                co_return;
            if (user) {
                const QString name = TDParse::userName(*user.value);
                if (!name.isEmpty())
                    m_title = name;
                m_peerOnline = TDParse::isUserOnline(*user.value);
                m_peerStatusText = TDParse::userStatus(*user.value);
                if (!m_chatPhoto)
                    m_chatPhoto = TDParse::smallPhoto(TdJson::obj(*user.value, "profile_photo"_L1));
            }
        }
        co_await loadSecretChatState(session);
        if (!self || !serving(session))
            co_return;
    } else if (kind == u"chatTypeBasicGroup") {
        if (const auto groupId = TdJson::integer(type, "basic_group_id"_L1)) {
            const QJsonObject ask4 = request(u"getBasicGroup"_s, {{u"basic_group_id"_s, *groupId}});
            const ChatAnswer group = co_await askChat(m_client, ask4, kRequestLimit);
            if (!self || !serving(session))
                co_return;
            if (group) {
                m_memberCount = int(TdJson::integer(*group.value, "member_count"_L1).value_or(0));
                applyGroupStatus(TdJson::obj(*group.value, "status"_L1));
            }
        }
    } else if (kind == u"chatTypeSupergroup") {
        m_supergroupId = TdJson::integer(type, "supergroup_id"_L1);
        if (m_supergroupId) {
            const qint64 id = *m_supergroupId;
            const QJsonObject ask5 = request(u"getSupergroup"_s, {{u"supergroup_id"_s, id}});
            const ChatAnswer group = co_await askChat(m_client, ask5, kRequestLimit);
            if (!self || !serving(session))
                co_return;
            if (group) {
                const QJsonObject &g = *group.value;
                m_isChannel = TdJson::boolean(g, "is_channel"_L1).value_or(false);
                m_isForum = m_isForum || TdJson::boolean(g, "is_forum"_L1).value_or(false);
                m_joinByRequest = TdJson::boolean(g, "join_by_request"_L1).value_or(false);
                setPaidMessageStarCount(ChatTexts::paidMessageStars(g), false);
                applyGroupStatus(TdJson::obj(g, "status"_L1));
            }
            detachTask(loadSupergroupFullInfo(session, id));
        }
    }

    if (m_isForum) {
        detachTask(loadForumTopics());
    } else if (!m_forumTopics.isEmpty() || m_forumTopicsLoading) {
        m_forumTopicsLoading = false;
        m_forumTopics.clear();
    }
    notify();
    detachTask(loadPinnedMessage(session));
}

void ChatViewModel::applyChat(const QJsonObject &chat)
{
    if (const auto title = TdText::name(chat, "title"_L1))
        m_title = *title;
    m_chatPhoto = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
    m_lastReadOutboxId = TdJson::integer(chat, "last_read_outbox_message_id"_L1).value_or(0);
    m_lastReadInboxId = TdJson::integer(chat, "last_read_inbox_message_id"_L1).value_or(0);
    m_unreadCount = int(TdJson::integer(chat, "unread_count"_L1).value_or(0));
    m_isMarkedAsUnread = TdJson::boolean(chat, "is_marked_as_unread"_L1).value_or(false);
    m_isMuted = TdJson::integer(TdJson::obj(chat, "notification_settings"_L1).value_or(QJsonObject()), "mute_for"_L1)
                    .value_or(0)
        >= 1;
    m_isForum = TdJson::boolean(chat, "view_as_topics"_L1).value_or(false);
    m_autoDeleteSeconds = ChatTexts::autoDeleteSeconds(chat, "auto_delete_time"_L1);
    setPaidMessageStarCount(ChatTexts::paidMessageStars(chat), false);
    m_draft->applyRemote(TdJson::obj(chat, "draft_message"_L1), true);
    const ChatKind kind = TDParse::chatKind(chat);
    m_isGroupOrChannel = kind == ChatKind::group || kind == ChatKind::channel;
    m_draft->setMentionsRepliedSenders(m_isGroupOrChannel);
}

void ChatViewModel::primeLastMessage(const QJsonObject &chat)
{
    const auto last = TdJson::obj(chat, "last_message"_L1);
    const ChatMessagePtr message = last ? TDParse::message(*last) : nullptr;
    if (!message)
        return;
    m_window->noteLatest(message->id);
    if (isRestrictionNoticeMessage(*message)) {
        setTosRestricted();
        return;
    }
    m_window->merge({message});
    resolveRepliesIfNeeded({message});
    resolveForwardsIfNeeded({message});
}

void ChatViewModel::applyGroupStatus(const std::optional<QJsonObject> &status)
{
    if (!status)
        return;
    m_memberStatus = status;
    const QString type = status->value(u"@type"_s).toString();
    if (type == u"chatMemberStatusCreator") {
        m_canDeleteMessages = true;
        m_isMember = true;
        m_canSendMessages = true;
    } else if (type == u"chatMemberStatusAdministrator") {
        m_canDeleteMessages
            = TdJson::boolean(TdJson::obj(*status, "rights"_L1).value_or(QJsonObject()), "can_delete_messages"_L1)
                  .value_or(false);
        m_isMember = true;
        m_canSendMessages = true;
    } else if (type == u"chatMemberStatusMember") {
        m_isMember = true;
        m_canSendMessages = !m_isChannel && m_canSendBasicMessages;
        if (!m_canSendMessages)
            m_composerNotice = AppStrings::t(m_isChannel ? u"chatAdminsOnlyPosting"_s : u"chatAllMembersMuted"_s);
    } else if (type == u"chatMemberStatusRestricted") {
        m_isMember = TdJson::boolean(*status, "is_member"_L1).value_or(true);
        m_canSendMessages = TdJson::boolean(TdJson::obj(*status, "permissions"_L1).value_or(QJsonObject()),
                                            "can_send_basic_messages"_L1)
                                .value_or(false);
        if (!m_isMember)
            m_canJoin = true;
        if (!m_canSendMessages)
            m_composerNotice = AppStrings::t(u"chatYouAreMuted"_s);
    } else if (type == u"chatMemberStatusLeft") {
        m_isMember = false;
        m_canSendMessages = false;
        m_canJoin = true;
    } else if (type == u"chatMemberStatusBanned") {
        m_isMember = false;
        m_canSendMessages = false;
        m_composerNotice = AppStrings::t(u"chatYouWereRemovedFromGroup"_s);
    }
}

QCoro::Task<> ChatViewModel::loadPinnedMessage(quint64 session)
{
    QPointer<ChatViewModel> self(this);
    const QJsonObject ask6 = request(u"searchChatMessages"_s,
                                     {{u"chat_id"_s, m_setup.chatId},
                                      {u"query"_s, QString()},
                                      {u"sender_id"_s, QJsonValue::Null},
                                      {u"from_message_id"_s, 0},
                                      {u"offset"_s, 0},
                                      {u"limit"_s, 50},
                                      {u"filter"_s, QJsonObject{{u"@type"_s, u"searchMessagesFilterPinned"_s}}}});
    const ChatAnswer answer = co_await askChat(m_client, ask6, kRequestLimit);
    if (!self || !serving(session) || !answer)
        co_return;
    QList<ChatMessagePtr> pinned;
    for (const QJsonObject &m : TdJson::objects(*answer.value, "messages"_L1).value_or(QList<QJsonObject>())) {
        if (ChatMessagePtr record = TDParse::message(m))
            pinned.append(record);
    }
    if (pinned.isEmpty())
        co_return;
    m_pinnedMessages = pinned;
    m_pinnedIndex = std::clamp(m_pinnedIndex, 0, int(pinned.size()) - 1);
    m_pinnedMessage = pinned.at(m_pinnedIndex);
    notify();
}

QCoro::Task<> ChatViewModel::loadSupergroupFullInfo(quint64 session, qint64 supergroupId)
{
    QPointer<ChatViewModel> self(this);
    const QJsonObject ask7 = request(u"getSupergroupFullInfo"_s, {{u"supergroup_id"_s, supergroupId}});
    const ChatAnswer info = co_await askChat(m_client, ask7, kRequestLimit);
    if (!self || !serving(session) || !info)
        co_return;
    if (const auto count = TdJson::integer(*info.value, "member_count"_L1))
        m_memberCount = int(*count);
    setPaidMessageStarCount(ChatTexts::paidMessageStars(*info.value), false);
    notify();
}

QCoro::Task<> ChatViewModel::loadSecretChatState(quint64 session)
{
    if (!m_secretChatId)
        co_return;
    QPointer<ChatViewModel> self(this);
    const QJsonObject ask8 = request(u"getSecretChat"_s, {{u"secret_chat_id"_s, *m_secretChatId}});
    const ChatAnswer secret = co_await askChat(m_client, ask8, kRequestLimit);
    if (!self || !serving(session) || !secret)
        co_return;
    applySecretChat(*secret.value);
}

void ChatViewModel::applySecretChat(const QJsonObject &secretChat)
{
    const QJsonValue stateValue = secretChat.value(u"state"_s);
    const QString state
        = stateValue.isObject() ? stateValue.toObject().value(u"@type"_s).toString() : stateValue.toString();
    m_secretChatState = state;
    const QString pending = AppStrings::t(u"secretChatPending"_s);
    const QString closed = AppStrings::t(u"secretChatClosed"_s);
    if (state == u"secretChatStatePending" || state == u"secretChatStateClosed") {
        m_canSendMessages = false;
        m_composerNotice = m_peerStatusText = state == u"secretChatStatePending" ? pending : closed;
    } else if (state == u"secretChatStateReady") {
        m_canSendMessages = m_canSendBasicMessages;
        if (m_composerNotice == pending || m_composerNotice == closed)
            m_composerNotice.clear();
    }
}

QCoro::Task<> ChatViewModel::loadBotInfo(quint64 session, qint64 userId)
{
    QPointer<ChatViewModel> self(this);
    const QJsonObject ask9 = request(u"getUserFullInfo"_s, {{u"user_id"_s, userId}});
    const ChatAnswer full = co_await askChat(m_client, ask9, kRequestLimit);
    if (!self || !serving(session) || !full)
        co_return;
    const auto botInfo = TdJson::obj(*full.value, "bot_info"_L1);
    if (!botInfo)
        co_return;
    m_botMenu = ChatTexts::botMenu(TdJson::obj(*botInfo, "menu_button"_L1));
    m_botCommands = ChatTexts::botCommands(*botInfo);
    notify();
}

QCoro::Task<> ChatViewModel::loadPrivatePaidMessageInfo(quint64 session, qint64 userId)
{
    QPointer<ChatViewModel> self(this);
    qint64 price = 0;
    const QJsonObject ask10 = request(u"getUserFullInfo"_s, {{u"user_id"_s, userId}});
    const ChatAnswer full = co_await askChat(m_client, ask10, kRequestLimit);
    if (!self || !serving(session))
        co_return;
    if (full)
        price = ChatTexts::paidMessageStars(*full.value);
    if (price <= 0) {
        const QJsonObject req1 = request(u"canSendMessageToUser"_s, {{u"user_id"_s, userId}, {u"only_local"_s, false}});
        const ChatAnswer check = co_await askChat(m_client, req1, kRequestLimit);
        if (!self || !serving(session))
            co_return;
        if (check && check.value->value(u"@type"_s).toString() == u"canSendMessageToUserResultUserHasPaidMessages")
            price = ChatTexts::paidMessageStars(*check.value);
    }
    setPaidMessageStarCount(price, true);
}

void ChatViewModel::setPaidMessageStarCount(qint64 count, bool notifyChange)
{
    count = std::max<qint64>(0, count);
    if (count == m_paidMessageStarCount)
        return;
    m_paidMessageStarCount = count;
    if (notifyChange)
        notify();
}

// ---- typing (drafts are in chat_view_model_send_draft.cpp)

void ChatViewModel::sendTyping()
{
    if (m_setup.chatId == 0)
        return;
    m_client->send(
        request(u"sendChatAction"_s,
                {{u"chat_id"_s, m_setup.chatId}, {u"action"_s, QJsonObject{{u"@type"_s, u"chatActionTyping"_s}}}}));
}

// ---- pinned stepping

ChatMessagePtr ChatViewModel::nextPinnedMessage()
{
    if (m_pinnedIndex >= pinnedCount() - 1)
        return nullptr;
    ++m_pinnedIndex;
    m_pinnedMessage = m_pinnedMessages.at(m_pinnedIndex);
    m_pinnedDismissed = false;
    notify();
    return m_pinnedMessage;
}

ChatMessagePtr ChatViewModel::previousPinnedMessage()
{
    if (m_pinnedIndex < 1 || m_pinnedMessages.isEmpty())
        return nullptr;
    --m_pinnedIndex;
    m_pinnedMessage = m_pinnedMessages.at(m_pinnedIndex);
    m_pinnedDismissed = false;
    notify();
    return m_pinnedMessage;
}

qint64 ChatViewModel::showNextPinned()
{
    const ChatMessagePtr m = nextPinnedMessage();
    return m ? m->id : 0;
}

qint64 ChatViewModel::showPreviousPinned()
{
    const ChatMessagePtr m = previousPinnedMessage();
    return m ? m->id : 0;
}

void ChatViewModel::dismissPinned()
{
    m_pinnedDismissed = true;
    notify();
}

// ---- forum topics

QCoro::Task<> ChatViewModel::loadForumTopics()
{
    if (!m_isForum || m_forumTopicsLoading)
        co_return;
    QPointer<ChatViewModel> self(this);
    const quint64 session = m_session;
    m_forumTopicsLoading = true;
    notify();
    const QJsonObject ask11 = request(u"getForumTopics"_s,
                                      {{u"chat_id"_s, m_setup.chatId},
                                       {u"query"_s, QString()},
                                       {u"offset_date"_s, 0},
                                       {u"offset_message_id"_s, 0},
                                       {u"offset_forum_topic_id"_s, 0},
                                       {u"limit"_s, 80}});
    const ChatAnswer answer = co_await askChat(m_client, ask11, kRequestLimit);
    if (!self)
        co_return;
    m_forumTopicsLoading = false;
    if (!serving(session))
        co_return;
    m_forumTopics = answer ? ChatTexts::forumTopics(*answer.value) : QList<ForumTopicOption>();
    notify();
}

void ChatViewModel::requestForumTopics() { detachTask(loadForumTopics()); }
