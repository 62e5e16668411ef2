/*
 * Runs one open chat: it ties the chat's state, message window, names, read marker, draft and
 * sender together and loads the account's own user, pinned messages, forum topics and bot commands
 * itself. open() starts run(), which loads the header first and then the messages, since where to
 * start reading comes from the header. Work that waits for TDLib remembers m_session; opening,
 * closing, disposing or switching the account raises that counter, and serving() then turns late
 * answers away. Changes reach the screen by one route: notify() publishes the state model, whose
 * updated() signal leads to announce().
 */
#include "chat_view_model.h"

#include "chat_request.h"
#include "chat_texts.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "read_marker.h"
#include "settings/ghost_mode_controller.h"
#include "settings/keyword_blocker.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcConversation, "vesk.chat.conversation")

namespace {
// TDLib takes the function to call from "@type" and its parameters from the other fields.
QJsonObject request(const QString &type, std::initializer_list<std::pair<QString, QJsonValue>> fields = {})
{
    QJsonObject r{{u"@type"_s, type}};
    for (const auto &[key, value] : fields)
        r.insert(key, value);
    return r;
}
} // namespace

ChatViewModel::ChatViewModel(Setup setup, Options options, QObject *parent)
    : QObject(parent),
      m_setup(std::move(setup)),
      m_options(std::move(options))
{
    // Checked before anything is created, because the helpers built below are handed this client.
    if (!m_options.client)
        throw std::invalid_argument("a chat view model needs a TDLib client");
    m_client = m_options.client;
    m_keywords = m_options.keywords ? m_options.keywords : &KeywordBlocker::shared();
    // Comes before the names and the read marker, which take a pointer to it. Having this object
    // as parent, it is deleted with it.
    m_state = new ChatStateModel(m_client, m_setup.chatId, m_setup.title, this);
    connect(m_state, &ChatStateModel::updated, this, [this] {
        if (!m_disposed)
            announce();
    });
    connect(m_state, &ChatStateModel::chatLoaded, this, &ChatViewModel::takeLoadedChat);
    connect(m_state, &ChatStateModel::chatUpdated, this, [this](const QJsonObject &chat) {
        // An update without the field says nothing about the draft; without this test it would
        // look the same as a removed draft.
        if (chat.contains(u"draft_message"_s))
            m_draft->applyRemote(TdJson::obj(chat, "draft_message"_L1), false);
    });
    connect(m_state, &ChatStateModel::secretChatReady, this,
            [this] { detachTask(m_window->fetch(0, HistoryWindow::kLatestPage, false, false, false)); });
    // A generic label until loadMe() finds the account's name; it stays if that request fails or
    // the name is empty.
    m_selfLabel = AppStrings::t(u"chatMeLabel"_s);
    m_window = new HistoryWindow(m_client, m_setup.chatId, std::nullopt, this);
    // The unread count of a message not yet in the list would put the divider above it.
    m_state->setReadHold([window = QPointer<HistoryWindow>(m_window)] { return window && window->arrivalsPending(); });
    m_names = new MessageNames(m_client, m_window, m_state, this);
    m_names->setSelfLabel(m_selfLabel);
    connect(m_names, &MessageNames::changed, this, &ChatViewModel::notify);
    connect(m_names, &MessageNames::senderNamed, this, [this](qint64 senderId, const QString &name) {
        // An action can arrive before its sender's name is known. Filling the name in later turns
        // the subtitle from the bare label into the one with the name; a name already there is
        // kept.
        if (auto it = m_chatActions.find(senderId); it != m_chatActions.end() && it->senderName.isEmpty()) {
            it->senderName = name;
            notify();
        }
    });
    // The marker gets a function rather than a value, so it can ask for the setting as it is at
    // that moment.
    m_reader = new ReadMarker(
        m_client, m_window, m_state, [this] { return readReceiptsWithheld(); }, this);
    connect(m_reader, &ReadMarker::changed, this, &ChatViewModel::notify);
    connectWindow();
    m_actions = new MessageActions(m_client, m_window, this);
    m_draft = new DraftSession(this);
    // Needs the actions and the draft session, so both are created first.
    m_sender = new MessageSender(m_client, m_actions, m_draft, this);
    // The price can change while the chat is open, hence a function that reads the current one.
    m_sender->setPrice([this] { return paidMessageStarCount(); });
    connect(m_sender, &MessageSender::toastRequested, this, &ChatViewModel::toastRequested);
    m_draft->setChat(m_client, m_setup.chatId);
    connect(m_client, &TdClient::activeSlotChanged, this, [this] {
        // Another account: nothing in flight may land here any more.
        if (m_opened && m_client->activeSlot() != m_activeSlot) {
            // Raised first, so that coroutines still waiting for the former account fail serving()
            // when they resume.
            ++m_session;
            m_names->reset();
            m_reader->reset();
            m_window->stop();
            m_state->stop();
            if (m_subscription)
                m_client->updates().unsubscribe(std::exchange(m_subscription, 0));
        }
    });
    // A message known beforehand goes into the window at once, without waiting for open().
    if (m_setup.seedMessage)
        m_window->seed(m_setup.seedMessage);
}

ChatViewModel::~ChatViewModel()
{
    // Owned helpers are deleted by QObject, but the update subscription belongs to the client and
    // has to be ended by hand.
    if (m_subscription)
        m_client->updates().unsubscribe(m_subscription);
}

void ChatViewModel::setChatId(qint64 chatId)
{
    // The chat can change only while it is not open: requests and subscriptions of an open chat
    // are tied to its id.
    if (chatId == m_setup.chatId || m_opened)
        return;
    m_setup.chatId = chatId;
    // The window, the state and the draft each hold the chat on their own, so all of them must be
    // switched along with m_setup.
    m_window->setSource(std::make_unique<ChatHistorySource>(chatId));
    m_state->setChatId(chatId);
    m_draft->setChat(m_client, chatId);
    announce();
}

// Whether work begun under a session may still change the model. If open() made the counter 1,
// close() makes it 2 and the next open() 3, so an answer requested under 1 is dropped although the
// same chat is open again.
bool ChatViewModel::serving(quint64 session) const
{
    return !m_disposed && session == m_session && m_client->activeSlot() == m_activeSlot;
}

void ChatViewModel::announce()
{
    // A slot connected to changed() may delete or dispose this model, so both are checked before
    // any member is used again.
    QPointer<ChatViewModel> self(this);
    emit changed();
    if (!self || m_disposed)
        return;
    // A stream of messages moves the read state and the window, not what the header shows:
    // the screen's bindings re-read only what moved.
    if (m_headerDiff.moved(*this))
        emit headerChanged();
    // A headerChanged() slot may delete the model as well; testing self first keeps the member
    // from being touched then.
    if (self && m_readStateDiff.moved(*this))
        emit readStateChanged();
}

// Also the way to announce changes in this class's own fields: publish() ends with updated() even
// when no property of the state moved.
void ChatViewModel::notify()
{
    // The state signals what changed of it, then changed() follows.
    if (!m_disposed)
        m_state->publish();
}

bool ChatViewModel::readReceiptsWithheld() const
{
    // A function given in the options replaces the ghost mode setting altogether, also when it
    // answers false.
    if (m_options.suppressReadReceipts)
        return m_options.suppressReadReceipts();
    return GhostModeController::suppressReadReceipts();
}

QString ChatViewModel::headerTitle() const
{
    return ChatTexts::headerTitle(title(), isGroupOrChannel(), memberCount());
}

QString ChatViewModel::subtitle() const
{
    // Groups, channels, bots and the own Saved Messages have no presence to show.
    const bool noPresence = isGroupOrChannel() || isBot() || m_state->isSavedMessages();
    // The state of the peer and the actions of the senders are combined on each read, so nothing
    // has to be kept in step when either changes.
    return ChatTexts::subtitle(noPresence, peerOnline(), peerStatusText(),
                               ChatTexts::chatActionSubtitle(m_chatActions, isGroupOrChannel()));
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

// ---- lifecycle

void ChatViewModel::open()
{
    // Opening twice does nothing, a disposed model cannot be opened again, and chat id 0 means
    // there is no chat yet.
    if (m_disposed || m_opened || m_setup.chatId == 0)
        return;
    m_opened = true;
    ++m_session;
    m_names->reset();
    m_reader->reset();
    // Must be set before run() starts, since serving() compares the active account with it.
    m_activeSlot = m_client->activeSlot();
    // TDLib treats a chat as open until it is told otherwise; close() sends the matching
    // closeChat.
    m_client->send(request(u"openChat"_s, {{u"chat_id"_s, m_setup.chatId}}));
    m_window->start();
    // Updates are followed before run() starts loading, so that a change arriving during the load
    // is not missed.
    m_state->start();
    subscribe();
    // Removing the connection first keeps the slot connected once, whatever ran before; a second
    // connection would filter twice per change.
    disconnect(m_keywords, &KeywordBlocker::changed, this, &ChatViewModel::applyKeywordFilter);
    connect(m_keywords, &KeywordBlocker::changed, this, &ChatViewModel::applyKeywordFilter);
    detachTask(run(m_session));
}

void ChatViewModel::close()
{
    if (!m_opened)
        return;
    // Comes first, while the chat still counts as open and its session is still valid.
    m_draft->flushPendingSave();
    m_opened = false;
    // Coroutines that are still waiting now stop at their next serving() check.
    ++m_session;
    m_names->reset();
    m_reader->reset();
    m_window->stop();
    m_state->stop();
    if (m_subscription)
        m_client->updates().unsubscribe(std::exchange(m_subscription, 0));
    disconnect(m_keywords, &KeywordBlocker::changed, this, &ChatViewModel::applyKeywordFilter);
    m_client->send(request(u"closeChat"_s, {{u"chat_id"_s, m_setup.chatId}}));
}

// Ends the model for good, as open() refuses once m_disposed is set. Unlike close(), it neither
// flushes the pending draft nor sends closeChat.
void ChatViewModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_session;
    m_names->reset();
    m_reader->reset();
    m_window->stop();
    m_state->stop();
    disconnect(m_keywords, &KeywordBlocker::changed, this, &ChatViewModel::applyKeywordFilter);
    if (m_subscription)
        m_client->updates().unsubscribe(std::exchange(m_subscription, 0));
    m_draft->stop();
    m_chatActionDeadline = 0;
}

// The loading sequence of one opening. After each wait it checks first that the model still
// exists, then that its session is still the current one.
QCoro::Task<> ChatViewModel::run(quint64 session)
{
    QPointer<ChatViewModel> self(this);
    // Runs beside the header, because neither the header nor the messages have to wait for the
    // account's own user.
    detachTask(loadMe(session));
    co_await loadChatHeader(session);
    if (!self || !serving(session))
        co_return;
    // A focus message wins over the other starting points. Otherwise loading starts at the last
    // read message, or with 0 in its place when the latest is wanted. The read position is known
    // only because the header was loaded before.
    if (m_setup.focusMessageId)
        co_await loadAroundMessage(*m_setup.focusMessageId);
    else
        co_await m_window->loadInitial(m_setup.openAtLatest ? 0 : lastReadInboxId(), !isSecretChat());
    if (!self || !serving(session))
        co_return;
    // Set only after the messages were loaded for a session that is still served.
    m_initialLoadDone = true;
    notify();
    // Left to the end and not awaited, so the list of senders does not hold up the first messages.
    detachTask(loadAvailableMessageSenders());
}

QCoro::Task<> ChatViewModel::loadMe(quint64 session)
{
    QPointer<ChatViewModel> self(this);
    const ChatAnswer me = co_await askChat(m_client, request(u"getMe"_s), kRequestLimit);
    // The self pointer is tested before serving(), which is a member and must not be called on a
    // deleted model. A failed request leaves the label, id and photo as they were.
    if (!self || !serving(session) || !me)
        co_return;
    m_myUserId = TdJson::integer(*me.value, "id"_L1);
    const QString name = TDParse::userName(*me.value);
    if (!name.isEmpty()) {
        m_selfLabel = name;
        m_names->setSelfLabel(name);
    }
    m_myPhoto = TDParse::smallPhoto(TdJson::obj(*me.value, "profile_photo"_L1));
    notify();
}

// ---- header

QCoro::Task<> ChatViewModel::loadChatHeader(quint64 session)
{
    QPointer<ChatViewModel> self(this);
    const ChatStateModel::Load loaded = co_await m_state->load();
    if (!self || !serving(session))
        co_return;
    if (loaded == ChatStateModel::Load::restricted) {
        // The restriction may be set already: while load() ran, the chat's last message passed
        // through primeLastMessage(), which recognises the notice.
        if (!tosRestricted())
            setTosRestricted();
        notify();
        co_return;
    }
    // A failed load leaves the header as it is; run() still goes on to the messages if the session
    // holds.
    if (loaded != ChatStateModel::Load::done)
        co_return;
    if (m_state->isBot() && m_state->peerUserId()) {
        co_await loadBotInfo(session, *m_state->peerUserId());
        if (!self || !serving(session))
            co_return;
    }
    if (isForum()) {
        detachTask(loadForumTopics());
    } else if (!m_forumTopics.isEmpty() || m_forumTopicsLoading) {
        // A chat that is not a forum must not keep topics or a loading mark from an earlier state.
        m_forumTopicsLoading = false;
        m_forumTopics.clear();
    }
    notify();
    // Started after notify() and not awaited, so the header shows without waiting for the pinned
    // messages.
    detachTask(loadPinnedMessage(session));
}

void ChatViewModel::takeLoadedChat(const QJsonObject &chat)
{
    // The last argument is true for the draft that comes with the loaded chat and false for drafts
    // from later updates.
    m_draft->applyRemote(TdJson::obj(chat, "draft_message"_L1), true);
    m_draft->setMentionsRepliedSenders(isGroupOrChannel());
    primeLastMessage(chat);
}

// Puts the chat's last message into the window before any history has been requested, so there is
// something to show early. A missing message, or one that does not parse, changes nothing.
void ChatViewModel::primeLastMessage(const QJsonObject &chat)
{
    const auto last = TdJson::obj(chat, "last_message"_L1);
    const ChatMessagePtr message = last ? TDParse::message(*last) : nullptr;
    if (!message)
        return;
    m_window->noteLatest(message->id);
    // The service's notice becomes the restricted state and is not merged as a message; its id has
    // been noted as the latest all the same.
    if (isRestrictionNoticeMessage(*message)) {
        setTosRestricted();
        return;
    }
    m_window->merge({message});
    m_names->resolveReplies({message});
    m_names->resolveForwards({message});
}

QCoro::Task<> ChatViewModel::loadPinnedMessage(quint64 session)
{
    QPointer<ChatViewModel> self(this);
    // Starting from message id 0 means from the newest, so at most the 50 newest pinned messages
    // can be stepped through.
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
    // Like a failed request, an answer without usable messages leaves the pinned list untouched.
    if (pinned.isEmpty())
        co_return;
    m_pinned.setMessages(std::move(pinned));
    notify();
}

QCoro::Task<> ChatViewModel::loadBotInfo(quint64 session, qint64 userId)
{
    QPointer<ChatViewModel> self(this);
    const QJsonObject ask9 = request(u"getUserFullInfo"_s, {{u"user_id"_s, userId}});
    const ChatAnswer full = co_await askChat(m_client, ask9, kRequestLimit);
    if (!self || !serving(session) || !full)
        co_return;
    const auto botInfo = TdJson::obj(*full.value, "bot_info"_L1);
    // Without bot_info the menu and commands keep their values; with it both are replaced, even by
    // empty ones.
    if (!botInfo)
        co_return;
    m_botMenu = ChatTexts::botMenu(TdJson::obj(*botInfo, "menu_button"_L1));
    m_botCommands = ChatTexts::botCommands(*botInfo);
    notify();
}

// ---- typing (drafts are in chat_view_model_send_draft.cpp)

void ChatViewModel::sendTyping()
{
    if (m_setup.chatId == 0)
        return;
    // Each call sends one action and keeps no record of it, so how often it is repeated is up to
    // the caller.
    m_client->send(
        request(u"sendChatAction"_s,
                {{u"chat_id"_s, m_setup.chatId}, {u"action"_s, QJsonObject{{u"@type"_s, u"chatActionTyping"_s}}}}));
}

// ---- pinned stepping

ChatMessagePtr ChatViewModel::nextPinnedMessage()
{
    const ChatMessagePtr shown = m_pinned.next();
    // Announced only when the step led to a message; null means there was nothing to show.
    if (shown)
        notify();
    return shown;
}

ChatMessagePtr ChatViewModel::previousPinnedMessage()
{
    const ChatMessagePtr shown = m_pinned.previous();
    if (shown)
        notify();
    return shown;
}

qint64 ChatViewModel::showNextPinned()
{
    const ChatMessagePtr m = nextPinnedMessage();
    // Returns an id rather than the message, with 0 for none.
    return m ? m->id : 0;
}

qint64 ChatViewModel::showPreviousPinned()
{
    const ChatMessagePtr m = previousPinnedMessage();
    return m ? m->id : 0;
}

void ChatViewModel::dismissPinned()
{
    m_pinned.dismiss();
    notify();
}

// ---- forum topics

QCoro::Task<> ChatViewModel::loadForumTopics()
{
    // The flag is set before the first wait, so a second call during a running request returns
    // here instead of asking again.
    if (!isForum() || m_forumTopicsLoading)
        co_return;
    QPointer<ChatViewModel> self(this);
    // Taken here rather than passed in, because requestForumTopics() can start this at any time,
    // outside run().
    const quint64 session = m_session;
    m_forumTopicsLoading = true;
    notify();
    // Zero offsets ask for the first page; no further page is requested, so at most 80 topics are
    // listed.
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
    // Cleared before the session check: an answer dropped there would otherwise leave the flag set
    // and block later loads.
    m_forumTopicsLoading = false;
    if (!serving(session))
        co_return;
    // Unlike the pinned messages, a failed request empties the list.
    m_forumTopics = answer ? ChatTexts::forumTopics(*answer.value) : QList<ForumTopicOption>();
    notify();
}

// Returns at once; the topics arrive later through notify().
void ChatViewModel::requestForumTopics() { detachTask(loadForumTopics()); }
