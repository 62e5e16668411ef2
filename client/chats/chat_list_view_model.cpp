/*
 * Keeps one screen's chat list in step with TDLib by turning its answers and updates into shared
 * chat records that are then sorted into rows. After a start, the loading coroutines ask TDLib for
 * ids, fetch the chats behind them and admit each one after a membership check where its kind
 * needs it, while update handlers change the same records by id. Changes then schedule a coalesced
 * resort for the chat they name. A stop bumps the generation, so a coroutine that resumes later
 * drops its result; after an await, test the model pointer first, then the generation, before
 * touching a member.
 */
#include "chat_list_view_model.h"

#include "detached_task.h"

#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "settings/keyword_blocker.h"
#include "tdlib/account_session.h"
#include "tdlib/chat_membership.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChatList, "vesk.chats")

using namespace Qt::StringLiterals;

namespace {

// Fits only lists that their type fully names, such as main and archive; a folder list also needs
// its chat_folder_id and is built in selectedList.
QJsonObject listOf(const char *type) { return QJsonObject{{u"@type"_s, QString::fromLatin1(type)}}; }

} // namespace

QString chatListKey(const QJsonObject &list)
{
    // The key ties together the loading, exhausted and queued state of a list, so equal lists must
    // give equal keys. Folder 7 gives "folder:7", a folder without an id gives "folder:0", and a
    // type that is neither archive nor folder counts as main.
    const QString type = TdText::type(list);
    if (type == u"chatListArchive")
        return u"archive"_s;
    if (type == u"chatListFolder")
        return u"folder:"_s + QString::number(TdJson::integer(list, "chat_folder_id"_L1).value_or(0));
    return u"main"_s;
}

ChatListViewModel::ChatListViewModel(TdClient *client, QObject *parent) : ChatRowsModel(parent), m_client(client)
{
    // Single shot, so one timeout runs one pass: a burst of changes shares a resort after the 16
    // ms of kResortDelay instead of sorting once per update.
    m_resortTimer.setSingleShot(true);
    m_resortTimer.setInterval(kResortDelay);
    connect(&m_resortTimer, &QTimer::timeout, this, &ChatListViewModel::runScheduledResort);
    // An option without a folder id is the All tab. It is in the list from the start, so the
    // selected tab has a row before any folder is known.
    m_selectedFilter = ChatFilterOption{u"topicChatAllFilter"_s, std::nullopt, 0, 0};
    m_filters = {m_selectedFilter};
    m_filterModel.setOptions(m_filters);
    // Another account's answers and updates never reach this model.
    if (m_client)
        connect(m_client, &TdClient::activeSlotChanged, this, [this] {
            if (m_started) {
                qCDebug(lcChatList) << "account switched; the chat list stops";
                // Stops the model but keeps its records and rows; nothing here starts it again for
                // the new account.
                dispose();
            }
        });
}

// The client is held by a plain pointer and dispose unsubscribes through it, so the client has to
// outlive the model.
ChatListViewModel::~ChatListViewModel() { dispose(); }

int ChatListViewModel::selectedFilterIndex() const
{
    // Tabs are matched by folder id alone, because the title and unread counts of an option can
    // differ from the copy held as selected. Two empty ids compare equal, which finds the All tab;
    // a selection no longer in the list falls back to row 0.
    for (int i = 0; i < m_filters.size(); ++i) {
        if (m_filters.at(i).folderId == m_selectedFilter.folderId)
            return i;
    }
    return 0;
}

QCoro::Task<QJsonObject> ChatListViewModel::query(QJsonObject request, bool limited)
{
    // Touches no member after the await: the model may be gone by then.
    TdClient *client = &TdClient::given(m_client);
    // A limited request carries the 15 second kLookupLimit and names the active client id at the
    // time of the call. In the loading code, getChats and getChat are limited and loadChats is
    // not.
    if (limited)
        co_return co_await client->queryToWithin(std::move(request), client->activeClientId(), kLookupLimit);
    co_return co_await client->query(std::move(request));
}

void ChatListViewModel::notify()
{
    if (!m_started)
        return;
    // Both row models are refreshed before the signal, since listeners re-read the model as soon
    // as it arrives.
    refreshRows();
    m_archived.refreshRows();
    emit changed();
}

void ChatListViewModel::clearNotice()
{
    // The notice goes even when the model is stopped; only the signal depends on being started.
    m_notice.reset();
    if (m_started)
        emit changed();
}

// ---- start and stop

void ChatListViewModel::onAppear()
{
    // Without a client there is nothing to show.
    if (m_started || !m_client)
        return;
    // Set before any work begins, because the coroutines started below test it when they resume
    // and would otherwise end early.
    m_started = true;
    // Records survive a stop, and changes made meanwhile named no chat here, so the first pass has
    // to sort everything rather than only the named chats.
    m_resortAllPending = true;
    const TdUnreadCounts counts = m_client->unreadCountsForActiveSlot();
    // The empty key stands for the list outside any folder. The client's counts seed it, as the
    // handlers subscribed below hear only later changes.
    m_unreadChatCounts[std::nullopt] = counts.chatCount;
    m_unreadMessageCounts[std::nullopt] = counts.messageCount;
    // Comes before the loads, because TDLib announces chats and positions through updates while it
    // answers loadChats.
    subscribe();
    loadFilters();
    detach(ensureMeAndSavedMessages(m_generation));
    loadChats(36);
    detach(deferWarmCaches(m_generation));
}

void ChatListViewModel::dispose()
{
    // Repeated calls do no harm: the subscriptions are emptied after the first, and a further
    // generation bump only outdates answers that are unwanted anyway. The destructor relies on
    // this after an explicit stop.
    m_started = false;
    ++m_generation;
    if (m_client) {
        for (int id : std::as_const(m_subscriptions))
            m_client->updates().unsubscribe(id);
    }
    m_subscriptions.clear();
    // This connection is no router subscription and would otherwise last as long as the model, so
    // a restart would add a second one and handle each local read twice.
    disconnect(m_localReads);
    m_resortTimer.stop();
}

void ChatListViewModel::subscribe()
{
    // A chat read on this device shows read at once, before TDLib says so.
    ChatStore &chats = AccountSession::of(*m_client).chats();
    // Only the two kinds of read change are taken over, with the value read from the store's chat
    // object. TDLib's own update later sets the same fields through the handlers below, which is
    // harmless because they assign values rather than add to them.
    m_localReads = connect(&chats, &ChatStore::chatChanged, this, [this, &chats](qint64 id, ChatStore::Change change) {
        const TdChat *chat = chats.find(id);
        if (!chat)
            return;
        if (change == ChatStore::Change::ReadInbox) {
            const int unread = int(TdJson::integer(chat->object, "unread_count"_L1).value_or(0));
            if (mutate(id, [&](ChatSummary &c) { c.unreadCount = unread; }))
                scheduleResort(id);
        } else if (change == ChatStore::Change::Unread) {
            const bool marked = TdJson::boolean(chat->object, "is_marked_as_unread"_L1).value_or(false);
            if (mutate(id, [&](ChatSummary &c) { c.isMarkedAsUnread = marked; }))
                scheduleResort(id);
        }
    });
    TdUpdateRouter &router = m_client->updates();
    // Collects each subscription id for dispose. The helper captures locals by reference, so it
    // may be used only within this method, while the handlers it passes on capture just the model.
    auto on = [&](const char *type, std::function<void(const QJsonObject &)> handler) {
        m_subscriptions << router.subscribe(this, QStringList{QString::fromLatin1(type)}, std::move(handler));
    };
    on("updateUnreadChatCount", [this](const QJsonObject &u) { applyFolderUnreadUpdate(u, true); });
    on("updateUnreadMessageCount", [this](const QJsonObject &u) { applyFolderUnreadUpdate(u, false); });
    on("veskUnreadDelta", [this](const QJsonObject &u) { applyFolderUnreadDelta(u); });
    on("updateNewChat", [this](const QJsonObject &u) {
        // Passes false so that the new chat is placed without waiting for the timer, unlike the
        // chats fetched by id, which share a pass.
        if (const auto chat = TdJson::obj(u, "chat"_L1))
            detach(ingestRawChat(*chat, false));
    });
    on("updateChatFolders", [this](const QJsonObject &u) { applyChatFolders(u); });
    on("updateChatLastMessage", [this](const QJsonObject &u) { applyLastMessage(u); });
    on("updateChatPosition", [this](const QJsonObject &u) { applyChatPositionUpdate(u); });
    on("updateChatAddedToList", [this](const QJsonObject &u) { applyAddedToList(u); });
    on("updateChatRemovedFromList", [this](const QJsonObject &u) { applyRemovedFromList(u); });
    on("updateChatDraftMessage", [this](const QJsonObject &u) { applyDraft(u); });
    on("updateChatReadInbox", [this](const QJsonObject &u) {
        const auto id = TdJson::integer(u, "chat_id"_L1);
        const auto unread = TdJson::integer(u, "unread_count"_L1);
        // An update without a count is skipped rather than read as zero, which would show the chat
        // as read. The resort follows only when a record was found.
        if (id && unread && mutate(*id, [&](ChatSummary &c) { c.unreadCount = *unread; }))
            scheduleResort(*id);
    });
    on("updateChatIsMarkedAsUnread", [this](const QJsonObject &u) {
        const auto id = TdJson::integer(u, "chat_id"_L1);
        const bool marked = TdJson::boolean(u, "is_marked_as_unread"_L1).value_or(false);
        if (id && mutate(*id, [&](ChatSummary &c) { c.isMarkedAsUnread = marked; }))
            scheduleResort(*id);
    });
    on("updateChatTitle", [this](const QJsonObject &u) {
        const auto id = TdJson::integer(u, "chat_id"_L1);
        const auto title = TdText::name(u, "title"_L1);
        if (id && title && mutate(*id, [&](ChatSummary &c) { c.title = *title; }))
            scheduleResort(*id);
    });
    on("updateChatNotificationSettings", [this](const QJsonObject &u) {
        const auto id = TdJson::integer(u, "chat_id"_L1);
        const auto settings = TdJson::obj(u, "notification_settings"_L1);
        // A mute_for of 0 means not muted and 1 or more means muted; missing settings or a missing
        // value count as not muted.
        const bool muted = settings && TdJson::integer(*settings, "mute_for"_L1).value_or(0) >= 1;
        if (id && mutate(*id, [&](ChatSummary &c) { c.isMuted = muted; }))
            scheduleResort(*id);
    });
    on("updateChatPhoto", [this](const QJsonObject &u) {
        const auto id = TdJson::integer(u, "chat_id"_L1);
        const auto photo = TDParse::smallPhoto(TdJson::obj(u, "photo"_L1));
        if (id && mutate(*id, [&](ChatSummary &c) { c.photo = photo; }))
            scheduleResort(*id);
    });
    // The session has taken the user in before this hears it.
    on("updateUser", [this](const QJsonObject &u) {
        const auto user = TdJson::obj(u, "user"_L1);
        // An update without a user object or id ends in a null pointer, so the handler does
        // nothing. The record comes from the session's user store, not from the update itself.
        const auto id = user ? TdJson::integer(*user, "id"_L1) : std::nullopt;
        if (const TdUser *known = id ? AccountSession::of(*m_client).users().find(*id) : nullptr)
            applyPeerUser(*known);
    });
}

QCoro::Task<> ChatListViewModel::deferWarmCaches(quint64 generation)
{
    QPointer<ChatListViewModel> self(this);
    // The archive waits 1.5 seconds and the main list prefetch a further 3.5, so the prefetch
    // starts about 5 seconds after the start. Each pause is followed by the same check, since the
    // model can stop, restart or be destroyed during it.
    co_await Clock::shared().sleep(std::chrono::milliseconds(1500));
    if (!self || !alive(generation) || !m_started)
        co_return;
    detach(loadAndHydrateChatList(listOf("chatListArchive"), 100));
    co_await Clock::shared().sleep(std::chrono::milliseconds(3500));
    if (!self || !alive(generation) || !m_started)
        co_return;
    // Judged after the pauses, so a user who has moved to a folder tab by then gets no main list
    // prefetch.
    if (isAllFilter())
        prefetchMainChats();
}

// ---- loading

QJsonObject ChatListViewModel::selectedList() const
{
    if (isAllFilter())
        return listOf("chatListMain");
    return QJsonObject{{u"@type"_s, u"chatListFolder"_s}, {u"chat_folder_id"_s, *m_selectedFilter.folderId}};
}

void ChatListViewModel::loadChats(int limit)
{
    const QJsonObject list = selectedList();
    const QString key = chatListKey(list);
    // A page asked for while the list is loading follows when that load ends, so that
    // the request is neither lost nor left to a later timer.
    if (m_loadingLists.contains(key)) {
        // Only the largest waiting page is kept, so several requests become one. With 36 loading
        // and two calls of loadMore, max(100, 0) and then max(100, 100) leave a single follow-up
        // of 100.
        m_queuedLoads.insert(key, std::max(limit, m_queuedLoads.value(key, 0)));
        return;
    }
    detach(loadAndHydrateChatList(list, limit));
}

void ChatListViewModel::loadMore() { loadChats(100); }

QCoro::Task<> ChatListViewModel::loadAndHydrateChatList(QJsonObject list, int limit)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    // QCoro tasks start when they are created, so both requests are under way before the first
    // co_await. This first pass shows chats TDLib already knows and may not end the initial
    // loading, because an empty answer before the load finishes proves nothing.
    auto hydrating = hydrateChatList(list, limit, false);
    auto loading = loadChatList(list, limit);
    co_await std::move(hydrating);
    co_await std::move(loading);
    if (!self || !alive(generation) || !m_started)
        co_return;
    // Asks for the ids again now that loadChats has ended, and here an empty or failed answer does
    // end the initial loading.
    co_await hydrateChatList(list, limit, true);
}

// The list is taken by value because the coroutine frame outlives the caller's object. True means
// TDLib accepted the load; false covers a refusal, a stopped model, and a list that is already
// loading or exhausted, for which no request is sent.
QCoro::Task<bool> ChatListViewModel::loadChatList(QJsonObject list, int limit)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    const QString key = chatListKey(list);
    if (m_loadingLists.contains(key) || m_exhaustedLists.contains(key))
        co_return false;
    // Marked before the await, so a second call for the same list turns back above and loadChats
    // queues its page instead.
    m_loadingLists.insert(key);
    bool loaded = false;
    bool exhausted = false;
    try {
        QJsonObject request = QJsonObject{{u"@type"_s, u"loadChats"_s}, {u"chat_list"_s, list}, {u"limit"_s, limit}};
        co_await query(std::move(request), false);
        loaded = true;
    } catch (const TdError &e) {
        // TDLib answers loadChats with 404 once the list has no more chats to load. Other errors
        // leave the list open, so a later request tries again.
        exhausted = e.code() == 404;
    } catch (...) {}
    if (!self || !alive(generation))
        co_return false;
    m_loadingLists.remove(key);
    if (exhausted)
        m_exhaustedLists.insert(key);
    // Taken out whether or not it is used: an exhausted list has nothing to give a queued page.
    // The key has already left m_loadingLists, otherwise the follow-up started below would turn
    // back at once.
    const int queued = m_queuedLoads.take(key);
    if (queued > 0 && !exhausted && m_started)
        detach(loadAndHydrateChatList(list, queued));
    co_return loaded;
}

QCoro::Task<> ChatListViewModel::hydrateChatList(QJsonObject list, int limit, bool allowEmptyFinish)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    std::optional<QList<qint64>> ids;
    bool failed = false;
    try {
        QJsonObject request{{u"@type"_s, u"getChats"_s}, {u"chat_list"_s, list}, {u"limit"_s, limit}};
        const QJsonObject answer = co_await query(std::move(request), true);
        ids = TdJson::int64Array(answer, "chat_ids"_L1);
    } catch (...) {
        failed = true;
    }
    if (!self || !alive(generation))
        co_return;
    // An id list that is missing or came with a failure counts as empty. Ids already admitted or
    // under admission cost nothing, so repeated passes over the same list fetch only what is new.
    for (qint64 id : ids.value_or(QList<qint64>()))
        ensureChatLoaded(id);
    if (allowEmptyFinish && (failed || !ids || ids->isEmpty()))
        finishInitialLoadingIfNeeded(true);
}

void ChatListViewModel::prefetchMainChats()
{
    // Main counts as exhausted after a 404, and from then on there is nothing left to prefetch.
    if (m_prefetching || m_exhaustedLists.contains(u"main"_s))
        return;
    m_prefetching = true;
    detach(prefetchPass(m_generation));
}

QCoro::Task<> ChatListViewModel::prefetchPass(quint64 generation)
{
    QPointer<ChatListViewModel> self(this);
    const QJsonObject main = listOf("chatListMain");
    for (int pass = 0; pass < 1; ++pass) {
        if (m_exhaustedLists.contains(u"main"_s) || !m_started)
            break;
        const bool loaded = co_await loadChatList(main, 100);
        if (!self || !alive(generation))
            co_return;
        co_await hydrateChatList(main, 60, true);
        if (!self || !alive(generation))
            co_return;
        // False from loadChatList can also mean that another coroutine is loading main, so only a
        // false without such a load counts as a failure or the end of the list.
        if (!loaded && !m_loadingLists.contains(u"main"_s))
            break;
        co_await Clock::shared().sleep(std::chrono::milliseconds(300));
        if (!self || !alive(generation))
            co_return;
    }
    m_prefetching = false;
}

void ChatListViewModel::finishInitialLoadingIfNeeded(bool force)
{
    // The flag goes from true to false once. Without force it needs at least one admitted chat;
    // with force the wait ends even for an account that has none.
    if (!m_initialLoading)
        return;
    if (!force && m_chatsById.isEmpty())
        return;
    m_initialLoading = false;
}

// ---- admission

void ChatListViewModel::ensureChatLoaded(qint64 chatId, bool force)
{
    // Force fetches an admitted chat again. A chat whose getChat is still unanswered is in neither
    // table and may be asked for twice, which the tickets in ingestRawChat sort out.
    if (!force && (m_chatsById.contains(chatId) || m_admitting.contains(chatId)))
        return;
    detach(fetchChat(chatId));
}

QCoro::Task<> ChatListViewModel::fetchChat(qint64 chatId)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    std::optional<QJsonObject> chat;
    try {
        QJsonObject request = QJsonObject{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, chatId}};
        chat = co_await query(std::move(request), true);
    } catch (...) {}
    // A failed lookup leaves the optional empty and the chat is skipped without a trace, so a
    // later id list or position update can ask for it again.
    if (!self || !alive(generation) || !chat)
        co_return;
    co_await ingestRawChat(*chat, true);
}

// Admits a chat in three steps: it parks the parsed record in m_admitting, finds out whether the
// user belongs to the group or channel, then moves the record to m_chatsById and starts the
// lookups of its row details. Other kinds count as joined and pass without an await.
QCoro::Task<> ChatListViewModel::ingestRawChat(QJsonObject chat, bool schedule)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    const ChatSummaryPtr summary = TDParse::chat(chat);
    if (!summary)
        co_return;
    const qint64 id = summary->id;

    // Until the membership answer, updates of this chat go to the new record too.
    const quint64 ticket = ++m_admissionTicket;
    // The newest ticket wins. If admissions 7 and 8 of one chat overlap and 7 is answered first,
    // it finds 8 here and stops. If 8 is first, it removes the entry, and 7 then reads the default
    // 0, which no ticket has because they start at 1.
    m_admitting.insert(id, {summary, ticket});
    m_admittingLastMessage.insert(id, TdJson::obj(chat, "last_message"_L1));
    applyPositions(id, chat);

    bool joined = true;
    const bool groupOrChannel = summary->kind == ChatKind::group || summary->kind == ChatKind::channel;
    if (groupOrChannel) {
        const auto cached = m_joinedByChat.constFind(id);
        // A cached answer saves the lookup. A sponsored chat is asked about each time, since it is
        // listed without membership and the user may have joined it meanwhile.
        if (!summary->isProxySponsored && cached != m_joinedByChat.cend()) {
            joined = *cached;
        } else {
            // Copied to a local so that the lambda reaches the client without going through the
            // model, which may be destroyed while the lookup runs.
            TdClient *client = m_client;
            joined = co_await isJoinedGroupOrChannelChat(id, chat, [client](QJsonObject request) {
                return client->queryToWithin(std::move(request), client->activeClientId(), kLookupLimit);
            });
            if (!self || !alive(generation))
                co_return;
            m_joinedByChat.insert(id, joined);
        }
    }
    // A later admission of the same chat supersedes this one.
    if (m_admitting.value(id).second != ticket)
        co_return;
    m_admitting.remove(id);
    // Taken from the table and not from the chat object, because applyLastMessage may have put a
    // newer message there during the membership check.
    const std::optional<QJsonObject> lastMessage = m_admittingLastMessage.take(id);

    // The answer is already in m_joinedByChat, so a group the user has left is turned away next
    // time without a lookup, until applyAddedToList forgets it.
    if (!joined && !summary->isProxySponsored) {
        removeChat(id);
        co_return;
    }
    if (!joined)
        m_joinedByChat.insert(id, false);
    // The text parsed from the chat object has not been through the keyword check yet; the texts
    // set by applyLastMessage have.
    summary->lastMessageText = previewText(summary->lastMessageText);
    markSavedMessages(*summary);
    if (const ChatSummaryPtr previous = m_chatsById.value(id)) {
        // Peer details stay until the lookup below refreshes them.
        summary->isPremium = previous->isPremium;
        summary->accentColorId = previous->accentColorId;
        summary->emojiStatusId = previous->emojiStatusId;
        summary->isBot = previous->isBot;
        summary->hasMainWebApp = previous->hasMainWebApp;
        // Keeps a known bot from turning back into a plain private chat on re-admission. Saved
        // messages is left out, which is why markSavedMessages has to run before this.
        if (previous->kind == ChatKind::bot && !summary->isSavedMessages)
            summary->kind = ChatKind::bot;
    }
    // Replaces the earlier record instead of changing it, so a pointer held from before no longer
    // receives updates. Long-running work should keep the id and look the record up again.
    m_chatsById.insert(id, summary);

    resolveForumIfNeeded(summary, chat);
    if (!summary->isSavedMessages)
        resolvePeerIfNeeded(summary);
    resolveSenderIfNeeded(id, lastMessage);
    scheduleResort(id);
    // A new chat from TDLib shows at once; the pass places only the chats named so far.
    if (!schedule)
        runScheduledResort();
}

void ChatListViewModel::removeChat(qint64 chatId)
{
    // A chat that was never admitted changes nothing, not even the membership cache.
    if (!m_chatsById.remove(chatId))
        return;
    for (auto it = m_folderOrders.begin(); it != m_folderOrders.end(); ++it)
        it->remove(chatId);
    // Remembered as not joined, so a group or channel that turns up again in an id list stays out
    // without a new lookup. The resort below then takes its row away.
    m_joinedByChat.insert(chatId, false);
    scheduleResort(chatId);
}

QString ChatListViewModel::previewText(const QString &text) const
{
    // A match replaces the whole preview with the placeholder, not just the matching word.
    if (KeywordBlocker::shared().matches(text))
        return AppStrings::t(u"chatListBlockedPlaceholder"_s);
    return text;
}

bool ChatListViewModel::mutate(qint64 chatId, const std::function<void(ChatSummary &)> &change)
{
    bool found = false;
    // The change can run twice, once on the listed record and once on the one under re-admission,
    // so it must set values and not add to them or move its captures away. Updating only the
    // listed record would lose the change when the pending one replaces it.
    if (const ChatSummaryPtr known = m_chatsById.value(chatId)) {
        change(*known);
        found = true;
    }
    const auto pending = m_admitting.constFind(chatId);
    if (pending != m_admitting.cend() && pending->first) {
        change(*pending->first);
        found = true;
    }
    return found;
}

// ---- updates

void ChatListViewModel::applyLastMessage(const QJsonObject &update)
{
    const auto id = TdJson::integer(update, "chat_id"_L1);
    if (!id)
        return;
    applyPositions(*id, update);
    const auto last = TdJson::obj(update, "last_message"_L1);
    // An empty value is stored too, so that a message deleted during the admission does not come
    // back from the older chat object.
    if (m_admitting.contains(*id))
        m_admittingLastMessage.insert(*id, last);
    bool changed = false;
    if (!last) {
        // An update without a message means the chat has none now, so the text, id, date and
        // sender are cleared together and the row keeps no part of the old one.
        changed = mutate(*id, [](ChatSummary &c) {
            c.lastMessageText.clear();
            c.lastMessageId = 0;
            c.lastMessageDate = 0;
            c.lastSenderName.reset();
        });
        if (changed)
            m_lastSenderKeys.insert(*id, std::nullopt);
    } else {
        const auto messageId = TdJson::integer(*last, "id"_L1);
        const auto date = TdJson::integer(*last, "date"_L1);
        const auto content = TdJson::obj(*last, "content"_L1);
        std::optional<QString> preview;
        if (content)
            preview = previewText(TDParse::messageText(*content));
        // Fields missing from the message keep their former values, so a message without content
        // changes the id and date but not the text.
        changed = mutate(*id, [&](ChatSummary &c) {
            if (messageId)
                c.lastMessageId = *messageId;
            if (date)
                c.lastMessageDate = *date;
            if (preview)
                c.lastMessageText = *preview;
        });
        // A chat still under admission is left out, since ingestRawChat resolves the sender from
        // the stored last message when it finishes.
        if (changed && isKnown(*id))
            resolveSenderIfNeeded(*id, last);
    }
    if (changed)
        scheduleResort(*id);
}

void ChatListViewModel::applyChatPositionUpdate(const QJsonObject &update)
{
    const auto id = TdJson::integer(update, "chat_id"_L1);
    const auto position = TdJson::obj(update, "position"_L1);
    if (!id || !position)
        return;
    applyPosition(*id, *position);
    // Does nothing for an admitted chat. For an unknown one it fetches the chat object, whose own
    // positions are applied during admission.
    ensureChatLoaded(*id);
    scheduleResort(*id);
}

void ChatListViewModel::applyAddedToList(const QJsonObject &update)
{
    const auto id = TdJson::integer(update, "chat_id"_L1);
    const auto list = TdJson::obj(update, "chat_list"_L1);
    if (!id || !list)
        return;
    // Being added to a list can mean the user has joined again, so an earlier "not joined" must
    // not decide the next admission.
    m_joinedByChat.remove(*id);
    ensureChatLoaded(*id);
    if (TdText::type(*list) == u"chatListFolder") {
        if (const auto folderId = TdJson::integer(*list, "chat_folder_id"_L1)) {
            // A position that came first keeps its order.
            QHash<qint64, qint64> &orders = m_folderOrders[int(*folderId)];
            if (!orders.contains(*id))
                orders.insert(*id, 1);
        }
    }
    scheduleResort(*id);
}

void ChatListViewModel::applyRemovedFromList(const QJsonObject &update)
{
    const auto id = TdJson::integer(update, "chat_id"_L1);
    const auto list = TdJson::obj(update, "chat_list"_L1);
    if (!id || !list)
        return;
    const QString type = TdText::type(*list);
    if (type == u"chatListMain") {
        // Order 0 means not in the list. The record stays, as the chat can still be in the archive
        // or in a folder.
        mutate(*id, [](ChatSummary &c) { c.order = 0; });
    } else if (type == u"chatListArchive") {
        mutate(*id, [](ChatSummary &c) { c.archiveOrder = 0; });
    } else if (type == u"chatListFolder") {
        if (const auto folderId = TdJson::integer(*list, "chat_folder_id"_L1)) {
            // Uses find because the index operator would create an empty entry for a folder that
            // has no orders yet.
            const auto it = m_folderOrders.find(int(*folderId));
            if (it != m_folderOrders.end())
                it->remove(*id);
        }
    } else {
        // A list of another type changed nothing, so no resort is scheduled.
        return;
    }
    scheduleResort(*id);
}

void ChatListViewModel::applyDraft(const QJsonObject &update)
{
    const auto id = TdJson::integer(update, "chat_id"_L1);
    if (!id)
        return;
    applyPositions(*id, update);
    const QString draft = TDParse::draftText(TdJson::obj(update, "draft_message"_L1));
    mutate(*id, [&](ChatSummary &c) { c.draftText = draft; });
    // Runs even when no record took the draft, because the positions applied above may have
    // changed where the chat belongs.
    scheduleResort(*id);
}
