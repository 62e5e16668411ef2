/*
 * Merges the posts of the user's channels into one timeline, keeps it current from live updates,
 * and handles likes and quick replies. A chat list change drops vanished channels and asks a page
 * for each one not loaded yet; pages land in m_postsByChannel, which rebuild() turns into
 * m_timeline and publishes. Code that changes those lists must set m_timelineDirty, or the old
 * timeline is published again. Loads carry m_generation and delayed tasks a ticket, and a result
 * with an outdated number is dropped. Nothing loads before start(); an account switch runs stop(),
 * reset() and start() in that order.
 */
#include "channel_feed_model.h"

#include "channel_feed_search_model.h"
#include "channel_post_composer_model.h"
#include "channel_post_detail_model.h"
#include "chats/chat_list_view_model.h"
#include "chats/detached_task.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "tdlib/chat_membership.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <vector>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcChannels, "vesk.channels")

namespace {

const QStringList kFeedUpdates{u"updateNewMessage"_s,
                               u"updateMessageContent"_s,
                               u"updateMessageEdited"_s,
                               u"updateMessageInteractionInfo"_s,
                               u"updateMessageUnreadReactions"_s,
                               u"updateDeleteMessages"_s};

// Most updates name their chat at the top level, but updateNewMessage carries it inside its
// message object, so both places are tried.
std::optional<qint64> updateChatId(const QJsonObject &update)
{
    if (const auto id = TdJson::integer(update, "chat_id"_L1))
        return id;
    const auto message = TdJson::obj(update, "message"_L1);
    return message ? TdJson::integer(*message, "chat_id"_L1) : std::nullopt;
}

// Empty for updateDeleteMessages, which lists several ids instead of one. invalidateInteractions()
// then treats every held post of the chat as affected.
std::optional<qint64> updateMessageId(const QJsonObject &update)
{
    if (const auto id = TdJson::integer(update, "message_id"_L1))
        return id;
    const auto message = TdJson::obj(update, "message"_L1);
    return message ? TdJson::integer(*message, "id"_L1) : std::nullopt;
}

} // namespace

ChannelFeedModel::ChannelFeedModel(QObject *parent) : ChannelFeedModel(nullptr, parent) {}

ChannelFeedModel::ChannelFeedModel(TdClient *client, QObject *parent) : ChannelPostListModel(client, parent)
{
    m_rebuildTimer.setSingleShot(true);
    // About one frame at 60 Hz: changes that arrive within it share a single rebuild.
    m_rebuildTimer.setInterval(16);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &ChannelFeedModel::rebuild);
}

ChannelFeedModel::~ChannelFeedModel() { stop(); }

QString ChannelFeedModel::myName() const { return m_myName.isEmpty() ? AppStrings::t(u"chatMeLabel"_s) : m_myName; }

QString ChannelFeedModel::replyHint() const
{
    if (!m_replyTarget)
        return QString();
    return AppStrings::t(u"momentsReplyToPlaceholder"_s,
                         {{u"value1"_s, m_replyTarget->chat ? m_replyTarget->chat->title : QString()}});
}

// A variant that cannot be converted to the list type yields an empty list.
void ChannelFeedModel::setInitialChannels(const QVariant &channels)
{
    setInitialChannels(channels.value<QList<ChatSummaryPtr>>());
}

void ChannelFeedModel::setInitialChannels(const QList<ChatSummaryPtr> &channels)
{
    const auto ids = [](const QList<ChatSummaryPtr> &list) {
        QList<qint64> out;
        for (const ChatSummaryPtr &c : list)
            out << (c ? c->id : 0);
        return out;
    };
    // Only the ids and their order are compared, with 0 for a null entry. Fresh summaries of the
    // same channels are stored, but neither announced nor loaded again.
    const bool same = ids(channels) == ids(m_initialChannels);
    m_initialChannels = channels;
    if (same)
        return;
    emit initialChannelsChanged();
    // Known channels load at once, after the frame that shows the feed.
    if (m_started)
        QTimer::singleShot(0, this, &ChannelFeedModel::onChatList);
}

void ChannelFeedModel::start()
{
    TdClient *c = client();
    if (m_started || !c)
        return;
    m_started = true;
    m_account = ChannelAccount::active(c, m_limit);
    const quint64 generation = ++m_generation;
    // Another account: everything starts again from its chats.
    connect(c, &TdClient::activeSlotChanged, this, [this, generation] {
        if (!m_started || generation != m_generation)
            return;
        stop();
        reset();
        start();
    });
    m_chatList = new ChatListViewModel(c, this);
    // The signal and the update subscription are in place before onAppear(), so that a change
    // reported during that call is not missed.
    connect(m_chatList, &ChatListViewModel::changed, this, &ChannelFeedModel::onChatList);
    m_updatesId = c->updates().subscribe(this, kFeedUpdates, [this](const QJsonObject &u) { onUpdate(u); });
    m_chatList->onAppear();
    detach(loadMe());
    if (!m_initialChannels.isEmpty())
        QTimer::singleShot(0, this, &ChannelFeedModel::onChatList);
}

// Ends all activity but keeps the loaded posts; dropping them is the job of reset(). Calling it
// twice does no harm, which the destructor relies on.
void ChannelFeedModel::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // Running coroutines cannot be interrupted, so their numbers are outdated instead: each
    // compares its own after waking and gives up.
    ++m_generation;
    ++m_liveTicket;
    ++m_hydrationTicket;
    // Outdated page loads return without removing their own entries. Left here, those would make
    // their channels look busy after the next start().
    m_inFlight.clear();
    m_refreshing = false;
    if (TdClient *c = client()) {
        c->updates().unsubscribe(m_updatesId);
        disconnect(c, &TdClient::activeSlotChanged, this, nullptr);
    }
    m_updatesId = -1;
    if (m_chatList) {
        m_chatList->dispose();
        // The object is deleted later by the event loop, but the pointer is cleared at once, so
        // channels() is empty from here on.
        m_chatList->deleteLater();
        m_chatList = nullptr;
    }
    m_rebuildTimer.stop();
}

// Drops what belongs to the account, including the loading sets and m_postableKey, so that nothing
// is skipped as already known for the next user. The mute filter is a choice about the view and
// stays.
void ChannelFeedModel::reset()
{
    m_postsByChannel.clear();
    m_oldestByChannel.clear();
    m_exhausted.clear();
    m_joined.clear();
    m_timeline.clear();
    m_timelineDirty = true;
    m_likeNamesLoading.clear();
    m_commentsLoading.clear();
    m_threadsLoading.clear();
    m_quotesLoading.clear();
    m_myUserId.reset();
    m_myName.clear();
    m_myPhoto.reset();
    m_myAccent = m_myProfileAccent = -1;
    m_postable.clear();
    m_postableKey.clear();
    m_selectedPostChannel.reset();
    m_replyTarget.reset();
    clearRows();
    emit meChanged();
    emit postableChanged();
    emit replyChanged();
    setLoading(false);
}

// Later lists replace a summary but not its position: initial channels A and B followed by chats
// B' and C give A, B', C. This keeps the order stable while fresher data arrives.
QList<ChatSummaryPtr> ChannelFeedModel::channels() const
{
    QList<ChatSummaryPtr> out;
    if (!m_chatList)
        return out;
    QHash<qint64, qsizetype> at;
    const auto take = [&](const QList<ChatSummaryPtr> &list) {
        for (const ChatSummaryPtr &chat : list) {
            // A channel without a membership answer yet counts as joined, so it can show before
            // the check is done.
            if (!chat || chat->kind != ChatKind::channel || m_joined.value(chat->id, true) == false)
                continue;
            if (m_nonMutedOnly && chat->isMuted)
                continue;
            const auto it = at.constFind(chat->id);
            if (it != at.cend()) {
                out[*it] = chat;
                continue;
            }
            at.insert(chat->id, out.size());
            out << chat;
        }
    };
    take(m_initialChannels);
    take(m_chatList->chats());
    take(m_chatList->archivedChatList());
    return out;
}

// Comments live in a discussion chat with its own id. Adding the known thread chats lets
// onUpdate() accept a new comment there, not only changes in the channel itself.
QSet<qint64> ChannelFeedModel::feedChatIds() const
{
    QSet<qint64> ids;
    for (const ChatSummaryPtr &c : channels())
        ids.insert(c->id);
    for (const QList<ChannelPostPtr> &list : m_postsByChannel) {
        for (const ChannelPostPtr &p : list) {
            if (p->threadTarget)
                ids.insert(p->threadTarget->chatId);
        }
    }
    return ids;
}

void ChannelFeedModel::setLoading(bool on)
{
    m_loading = on;
    emit loadingChanged();
}

void ChannelFeedModel::scheduleRebuild()
{
    // A running timer is left alone rather than restarted. Otherwise a steady stream of changes
    // could push the rebuild back again and again.
    if (!m_rebuildTimer.isActive())
        m_rebuildTimer.start();
}

void ChannelFeedModel::flush()
{
    // The pending rebuild is cancelled since it happens right now; leaving the timer on would
    // repeat it.
    m_rebuildTimer.stop();
    rebuild();
}

void ChannelFeedModel::rebuild()
{
    // Building the timeline is skipped while the lists are unchanged, but publishing is not.
    if (m_timelineDirty) {
        QList<QList<ChannelPostPtr>> lists;
        lists.reserve(m_postsByChannel.size());
        for (const QList<ChannelPostPtr> &list : std::as_const(m_postsByChannel))
            lists << list;
        m_timeline = ChannelPosts::timeline(lists);
        m_timelineDirty = false;
    }
    publish(m_timeline);
}

void ChannelFeedModel::onChatList()
{
    if (!m_started)
        return;
    // Goes first, so that the rebuild no longer shows channels which have left. The load that
    // follows asks only for channels without an entry, which keeps repeated list changes cheap.
    dropChannelsOutsideSet();
    scheduleRebuild();
    detach(loadChannelPosts(false));
    detach(loadPostableChannels());
}

// A channel that left the list (left, deleted, or filtered out) takes its posts along.
void ChannelFeedModel::dropChannelsOutsideSet()
{
    QSet<qint64> shown;
    for (const ChatSummaryPtr &c : channels())
        shown.insert(c->id);
    // keys() returns a copy, so entries can be removed from the hash inside the loop.
    const QList<qint64> held = m_postsByChannel.keys();
    for (qint64 id : held) {
        if (shown.contains(id))
            continue;
        m_postsByChannel.remove(id);
        m_oldestByChannel.remove(id);
        m_timelineDirty = true;
        if (m_replyTarget && m_replyTarget->chat && m_replyTarget->chat->id == id) {
            m_replyTarget.reset();
            emit replyChanged();
        }
    }
}

// The answer is cached until reset(), so later passes over the same channel cost no request.
QCoro::Task<bool> ChannelFeedModel::isJoined(ChatSummaryPtr chat)
{
    const auto known = m_joined.constFind(chat->id);
    if (known != m_joined.cend())
        co_return *known;
    QPointer<ChannelFeedModel> self(this);
    const ChannelAccount acc = account();
    const quint64 generation = m_generation;
    auto check = isJoinedGroupOrChannelChat(chat->id, std::nullopt,
                                            [acc](QJsonObject r) { return ChannelRequests::ask(acc, std::move(r)); });
    const bool joined = co_await std::move(check);
    // An answer that arrives after a stop or an account switch is not cached, as it could describe
    // the wrong user; the caller sees "not joined" and loads nothing.
    if (!self || !acc.isCurrent() || !m_started)
        co_return false;
    m_joined.insert(chat->id, joined);
    // Membership does not depend on the filter, so it was cached above even for an older
    // generation. The post lists may belong to a newer pass by now and are only touched when the
    // generation still matches.
    if (!joined && generation == m_generation) {
        m_postsByChannel.remove(chat->id);
        m_oldestByChannel.remove(chat->id);
        m_exhausted.insert(chat->id);
        m_timelineDirty = true;
        scheduleRebuild();
    }
    co_return joined;
}

// With older false it fetches the newest page of channels that have none; with older true it
// continues each channel backwards from its oldest held post.
QCoro::Task<> ChannelFeedModel::loadChannelPosts(bool older)
{
    QPointer<ChannelFeedModel> self(this);
    const QList<ChatSummaryPtr> list = channels();
    if (list.isEmpty()) {
        setLoading(!m_inFlight.isEmpty());
        co_return;
    }
    const quint64 generation = m_generation;
    for (const ChatSummaryPtr &chat : list) {
        auto membership = isJoined(chat);
        const bool joined = co_await std::move(membership);
        // A filter change or an account switch meanwhile: the newer pass asks instead.
        if (!self || generation != m_generation)
            co_return;
        if (!joined || m_inFlight.contains(chat->id) || m_exhausted.contains(chat->id))
            continue;
        // An empty list counts as loaded. A channel whose first page failed is stored that way, so
        // chat list changes do not keep repeating the failing request.
        if (m_postsByChannel.contains(chat->id) && !older)
            continue;
        m_inFlight.insert(chat->id, generation);
        // Id 0 asks from the newest message. With 40 as the oldest held id, an older page starts
        // from 40 instead.
        detach(loadPage(chat, older ? m_oldestByChannel.value(chat->id, 0) : 0, generation));
    }
    setLoading(!m_inFlight.isEmpty() || m_refreshing);
    scheduleRebuild();
}

QCoro::Task<> ChannelFeedModel::loadPage(ChatSummaryPtr chat, qint64 from, quint64 generation)
{
    QPointer<ChannelFeedModel> self(this);
    const qint64 id = chat->id;
    try {
        auto history = ChannelRequests::ask(account(),
                                            QJsonObject{{u"@type"_s, u"getChatHistory"_s},
                                                        {u"chat_id"_s, id},
                                                        {u"from_message_id"_s, from},
                                                        {u"offset"_s, 0},
                                                        {u"limit"_s, kPageSize},
                                                        {u"only_local"_s, false}});
        const QJsonObject answer = co_await std::move(history);
        // The in-flight entry is deliberately left alone here: whatever raised the generation has
        // cleared the map, and an entry found now would belong to a newer load of the same
        // channel.
        if (!self || generation != m_generation)
            co_return;
        QList<ChannelPostPtr> posts;
        for (const QJsonObject &o : TdJson::objects(answer, "messages"_L1).value_or(QList<QJsonObject>())) {
            ChatMessagePtr m = TDParse::message(o);
            if (!m || m->isService)
                continue;
            posts << std::make_shared<ChannelPost>(chat, m);
        }
        // Service messages were filtered out before this test. A page without any post ends paging
        // for the channel, while a merely short page does not.
        if (posts.isEmpty())
            m_exhausted.insert(id);
        appendPosts(id, posts);
        scheduleHydration();
    } catch (const StaleAccountError &) {
        co_return;
    } catch (const std::exception &e) {
        if (!self || generation != m_generation)
            co_return;
        qCDebug(lcChannels) << "page of" << id << "failed:" << failureText(e);
        if (!m_postsByChannel.contains(id))
            m_postsByChannel.insert(id, {});
        m_timelineDirty = true;
    }
    m_inFlight.remove(id);
    setLoading(!m_inFlight.isEmpty() || m_refreshing);
    // The last page shows at once: a feed that stopped loading shows what it loaded.
    if (m_inFlight.isEmpty())
        flush();
    else
        scheduleRebuild();
}

void ChannelFeedModel::appendPosts(qint64 chatId, const QList<ChannelPostPtr> &incoming)
{
    // A channel that left the set while its page was asked keeps nothing.
    bool shown = false;
    for (const ChatSummaryPtr &c : channels())
        shown = shown || c->id == chatId;
    if (!shown)
        return;
    QList<ChannelPostPtr> merged = ChannelPosts::merge(m_postsByChannel.value(chatId), incoming);
    m_timelineDirty = true;
    if (!merged.isEmpty()) {
        // The smallest id is searched for instead of relying on the order of the merged list: ids
        // 30, 10, 20 give 10, where the next older page starts. An empty result records nothing,
        // and the next request begins at 0.
        qint64 oldest = merged.first()->message->id;
        for (const ChannelPostPtr &p : merged)
            oldest = std::min(oldest, p->message->id);
        m_oldestByChannel.insert(chatId, oldest);
    }
    m_postsByChannel.insert(chatId, std::move(merged));
}

void ChannelFeedModel::scrolled(double extentAfter)
{
    // Near the end every frame scrolls: pages already asked are waited for first.
    if (extentAfter < kLoadOlderExtent && m_inFlight.isEmpty())
        loadOlder();
}

void ChannelFeedModel::loadOlder()
{
    if (m_started)
        detach(loadChannelPosts(true));
}

void ChannelFeedModel::toggleNonMutedOnly()
{
    m_nonMutedOnly = !m_nonMutedOnly;
    // Loads still running belong to the old filter. Raising the generation makes them drop their
    // pages, and the in-flight map is emptied below because they will not do it themselves.
    ++m_generation;
    m_postsByChannel.clear();
    m_timelineDirty = true;
    m_oldestByChannel.clear();
    m_exhausted.clear();
    m_inFlight.clear();
    // Forces a new check of where the user may post, since the filter changes what channels()
    // returns.
    m_postableKey.clear();
    m_refreshing = false;
    emit nonMutedOnlyChanged();
    setLoading(true);
    // Publishes the emptied timeline at once, after loading was switched on, so the cleared feed
    // already reads as loading.
    flush();
    if (!m_started)
        return;
    detach(loadChannelPosts(false));
    detach(loadPostableChannels());
}

void ChannelFeedModel::refreshAfterPost()
{
    for (const ChatSummaryPtr &c : m_postable) {
        // Removing the entries makes these channels look unloaded, so the plain load below fetches
        // their newest page, which can hold the new post.
        m_exhausted.remove(c->id);
        m_oldestByChannel.remove(c->id);
        m_postsByChannel.remove(c->id);
    }
    m_timelineDirty = true;
    scheduleRebuild();
    if (m_started)
        detach(loadChannelPosts(false));
}

void ChannelFeedModel::onUpdate(const QJsonObject &update)
{
    if (!m_started)
        return;
    const std::optional<qint64> chatId = updateChatId(update);
    // Updates of foreign chats end here. One without a chat id cannot be ruled out and still leads
    // to a refresh.
    if (chatId && !feedChatIds().contains(*chatId))
        return;
    invalidateInteractions(update, chatId);
    if (chatId && update.value("@type"_L1).toString() == QLatin1StringView("updateDeleteMessages"))
        removeDeleted(*chatId, update);
    // Each update outdates the task of the one before, so a burst leads to one refresh,
    // kLiveRefreshDelay after its last update.
    const quint64 ticket = ++m_liveTicket;
    detach(liveRefreshAfterDelay(ticket));
}

void ChannelFeedModel::invalidateInteractions(const QJsonObject &update, std::optional<qint64> chatId)
{
    if (!chatId)
        return;
    const std::optional<qint64> messageId = updateMessageId(update);
    // Resets the loaded names and comments so that hydration asks for them again, and tells
    // whether there was anything to drop. The presence must be read before the reset.
    const auto clear = [&](const ChannelPostPtr &p) {
        bool changed = false;
        if (p->chat && p->chat->id == *chatId && (!messageId || p->message->id == *messageId)) {
            changed = p->likeNames || p->comments;
            p->likeNames.reset();
            p->comments.reset();
        }
        // An update in a discussion chat does not tell which channel post it belongs to, so the
        // comments of every post with its thread in that chat are dropped.
        if (p->threadTarget && p->threadTarget->chatId == *chatId) {
            changed = changed || p->comments;
            p->comments.reset();
        }
        return changed;
    };
    for (QList<ChannelPostPtr> &list : m_postsByChannel) {
        for (const ChannelPostPtr &p : list)
            clear(p);
    }
    // Album entries of the shown timeline hold their own copies.
    for (const ChannelPostPtr &p : std::as_const(m_timeline)) {
        if (clear(p))
            postChanged(p.get());
    }
}

// A post deleted for good leaves the feed at once.
void ChannelFeedModel::removeDeleted(qint64 chatId, const QJsonObject &update)
{
    // A message can also vanish merely from the local cache, which says nothing about the chat
    // itself. A missing is_permanent counts as not permanent, a missing from_cache as a real
    // deletion.
    if (TdJson::boolean(update, "is_permanent"_L1) != true || TdJson::boolean(update, "from_cache"_L1) == true)
        return;
    const auto it = m_postsByChannel.find(chatId);
    if (it == m_postsByChannel.end())
        return;
    const QList<qint64> ids = TdJson::int64Array(update, "message_ids"_L1).value_or(QList<qint64>());
    const QSet<qint64> gone(ids.cbegin(), ids.cend());
    const qsizetype before = it->size();
    it->removeIf([&](const ChannelPostPtr &p) { return gone.contains(p->message->id); });
    if (it->size() == before)
        return;
    if (m_replyTarget && m_replyTarget->chat && m_replyTarget->chat->id == chatId) {
        // The reply target may be an album, so losing any of its messages closes the reply. The
        // break is required: the reset may free the very list this loop is walking.
        for (const ChatMessagePtr &m : m_replyTarget->messages) {
            if (gone.contains(m->id)) {
                m_replyTarget.reset();
                emit replyChanged();
                break;
            }
        }
    }
    m_timelineDirty = true;
    scheduleRebuild();
}

QCoro::Task<> ChannelFeedModel::liveRefreshAfterDelay(quint64 ticket)
{
    QPointer<ChannelFeedModel> self(this);
    auto wait = Clock::shared().sleep(kLiveRefreshDelay);
    co_await std::move(wait);
    if (!self || ticket != m_liveTicket || !m_started)
        co_return;
    auto refresh = refreshNow();
    co_await std::move(refresh);
}

// Fetches the newest page of every joined channel, including those that already hold posts, and
// merges it in. Posts loaded by scrolling back therefore survive a refresh.
QCoro::Task<> ChannelFeedModel::refreshNow()
{
    if (m_refreshing || !m_started)
        co_return;
    const QList<ChatSummaryPtr> list = channels();
    if (list.isEmpty())
        co_return;
    QPointer<ChannelFeedModel> self(this);
    const quint64 generation = m_generation;
    m_refreshing = true;
    setLoading(true);
    scheduleRebuild();
    std::vector<QCoro::Task<>> pages;
    for (const ChatSummaryPtr &chat : list) {
        auto membership = isJoined(chat);
        const bool joined = co_await std::move(membership);
        if (!self)
            co_return;
        // Leaves the loop rather than the coroutine, so the pages already started are still waited
        // for; they drop their own results.
        if (generation != m_generation)
            break;
        if (!joined || m_inFlight.contains(chat->id))
            continue;
        m_inFlight.insert(chat->id, generation);
        pages.push_back(loadPage(chat, 0, generation));
    }
    // The pages run already; this waits for the last of them.
    for (QCoro::Task<> &page : pages) {
        co_await std::move(page);
        if (!self)
            co_return;
    }
    // In an outdated refresh the flag was already cleared by stop() or the filter change, and may
    // since have been set by a newer refresh, so it is left alone.
    if (generation == m_generation) {
        m_refreshing = false;
        setLoading(!m_inFlight.isEmpty());
        scheduleRebuild();
    }
}

QCoro::Task<> ChannelFeedModel::loadMe()
{
    QPointer<ChannelFeedModel> self(this);
    try {
        auto me = ChannelRequests::ask(account(), QJsonObject{{u"@type"_s, u"getMe"_s}});
        const QJsonObject user = co_await std::move(me);
        if (!self || !m_started)
            co_return;
        m_myUserId = TdJson::integer(user, "id"_L1);
        m_myName = TDParse::userName(user).trimmed();
        m_myPhoto = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
        m_myAccent = TdJson::integer(user, "accent_color_id"_L1).value_or(-1);
        m_myProfileAccent = TdJson::integer(user, "profile_accent_color_id"_L1).value_or(-1);
        emit meChanged();
    } catch (const std::exception &) {
        co_return;
    }
    // Checks asked for earlier returned at once because the user id was unknown; now that it is
    // set, the check can run.
    auto postable = loadPostableChannels();
    co_await std::move(postable);
}

QColor ChannelFeedModel::bannerColorFor(qint64 profileAccent, qint64 accent, bool dark)
{
    static const QColor palette[] = {QColor(0xCC5049), QColor(0xD67722), QColor(0x955CDB), QColor(0x40A920),
                                     QColor(0x309EBA), QColor(0x368AD1), QColor(0xC7508B)};
    // The profile accent wins whenever it is not negative, even outside the palette: profile 9
    // with accent 2 gives the fallback blue. Profile -1 with accent 5 gives 0x368AD1 at 0.17
    // opacity in light mode and 0.30 in dark.
    const qint64 id = profileAccent >= 0 ? profileAccent : accent;
    QColor color = id >= 0 && id <= 6 ? palette[id] : QColor(0x2F80ED);
    if (id >= 0 && id <= 6)
        color.setAlphaF(dark ? 0.30f : 0.17f);
    else
        color.setAlphaF(dark ? 0.25f : 0.13f);
    return color;
}

// Only moves a row down, never up. With a window of 800 the limit is 708; a row ending at 600 and
// an offset of 500 give 500 - (108 + 6) = 386, while a row ending at 708 or below leaves the
// offset unchanged.
double ChannelFeedModel::replyScrollTarget(double offset, double rowBottom, double windowHeight, double minOffset,
                                           double maxOffset)
{
    const double limit = windowHeight - 92;
    if (rowBottom >= limit)
        return offset;
    // std::clamp is undefined when its lower bound exceeds the upper one, so the upper bound is
    // raised to minOffset if needed. Shifts of less than one unit are dropped on the next line.
    const double target = std::clamp(offset - (limit - rowBottom + 6), minOffset, std::max(minOffset, maxOffset));
    return std::abs(target - offset) < 1 ? offset : target;
}

QColor ChannelFeedModel::bannerColor(bool dark) const { return bannerColorFor(m_myProfileAccent, m_myAccent, dark); }

void ChannelFeedModel::like(int row)
{
    if (const ChannelPostPtr post = postAt(row))
        detach(react(account(), post));
}

void ChannelFeedModel::beginReply(int row)
{
    const ChannelPostPtr post = postAt(row);
    if (!post || post == m_replyTarget)
        return;
    m_replyTarget = post;
    emit replyChanged();
}

void ChannelFeedModel::closeReply()
{
    if (!m_replyTarget)
        return;
    m_replyTarget.reset();
    emit replyChanged();
}

void ChannelFeedModel::sendQuickReply(const QString &text)
{
    const QString trimmed = text.trimmed();
    // reply() sets m_sendingReply before it first suspends, so a second tap during sending is
    // turned away here.
    if (!m_replyTarget || trimmed.isEmpty() || m_sendingReply)
        return;
    detach(reply(m_replyTarget, trimmed));
}

QCoro::Task<> ChannelFeedModel::reply(ChannelPostPtr post, QString text)
{
    QPointer<ChannelFeedModel> self(this);
    m_sendingReply = true;
    emit replyChanged();
    // Unlocks sending again on each path that ends with the model alive. It captures by reference,
    // which holds across the waits because the locals live in the coroutine's frame.
    const auto done = [&] {
        if (!self)
            return;
        m_sendingReply = false;
        emit replyChanged();
    };
    auto resolve = threadOf(post);
    const std::optional<ChannelPostThreadTarget> target = co_await std::move(resolve);
    if (!self)
        co_return;
    if (!target) {
        done();
        toast(u"momentsReplyUnavailable"_s);
        co_return;
    }
    try {
        auto send = ChannelRequests::sendThreadReply(account(), *target, text);
        co_await std::move(send);
        if (!self)
            co_return;
        // Runs before replySent(), so that listeners already find the model ready for another
        // reply.
        done();
        emit replySent();
        toast(u"momentsReplied"_s);
    } catch (const StaleAccountError &) {
        // After an account switch the failure no longer concerns the user on screen, so no message
        // is shown.
        done();
    } catch (const std::exception &e) {
        done();
        if (self)
            toast(AppStrings::t(u"momentsReplyFailed"_s, {{u"value1"_s, failureText(e)}}));
    }
}

ChannelPostDetailModel *ChannelFeedModel::detailFor(int row)
{
    const ChannelPostPtr post = postAt(row);
    if (!post)
        return nullptr;
    // Each call creates a new object, and no pointer to it is kept here.
    auto *detail = new ChannelPostDetailModel(client(), post);
    detail->setRequestLimit(m_limit);
    return detail;
}

ChannelFeedSearchModel *ChannelFeedModel::makeSearch()
{
    auto *search = new ChannelFeedSearchModel(client(), channels());
    search->setRequestLimit(m_limit);
    return search;
}

ChannelPostComposerModel *ChannelFeedModel::makeComposer()
{
    ChatSummaryPtr selected;
    for (const ChatSummaryPtr &c : m_postable) {
        if (m_selectedPostChannel && c->id == *m_selectedPostChannel)
            selected = c;
    }
    // Without a selection that is still postable, the first channel is preset. When there are no
    // postable channels, the composer receives a null selection.
    if (!selected && !m_postable.isEmpty())
        selected = m_postable.first();
    auto *composer = new ChannelPostComposerModel(client(), m_postable, selected);
    composer->setRequestLimit(m_limit);
    return composer;
}
