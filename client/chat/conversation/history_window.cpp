/*
 * Keeps a loaded stretch of a chat's or thread's messages in ascending id order and feeds the
 * visible ones to the row model. Pages from TDLib and live updates both end in merge(), which
 * updates the full list, the id index, the reply keyboard and the rows together. Loads are
 * coroutines, so after each wait they check that the object, the session, and the window they were
 * started for are still current. New messages are queued briefly, and other updates flush that
 * queue first so that changes apply in order of arrival.
 */
#include "history_window.h"

#include "chat_request.h"
#include "chat_texts.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QLoggingCategory>
#include <algorithm>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcConversation)

namespace {
constexpr int kOlderPage = 30;
// With fewer rows than this after loading, the loaders ask for one more page; filtered messages do
// not count, since the rows are what is measured.
constexpr int kFewVisible = 12;

// An answer without a messages array gives an empty list, and entries that do not parse are
// skipped, so the result can be shorter than the page.
QList<ChatMessagePtr> parseMessages(const QJsonObject &answer)
{
    QList<ChatMessagePtr> out;
    for (const QJsonObject &m : TdJson::objects(answer, "messages"_L1).value_or(QList<QJsonObject>())) {
        if (ChatMessagePtr record = TDParse::message(m))
            out.append(record);
    }
    return out;
}

bool lessById(const ChatMessagePtr &a, const ChatMessagePtr &b) { return a->id < b->id; }

// A missing key never matches, not even an expected id of 0.
bool sameId(const QJsonObject &object, QLatin1StringView key, qint64 expected)
{
    const auto id = TdJson::integer(object, key);
    return id && *id == expected;
}

QJsonObject getMessage(qint64 chatId, qint64 messageId)
{
    return {{u"@type"_s, u"getMessage"_s}, {u"chat_id"_s, chatId}, {u"message_id"_s, messageId}};
}
} // namespace

// ---- sources

QJsonObject ChatHistorySource::page(qint64 fromMessageId, int offset, int limit, bool onlyLocal) const
{
    return {{u"@type"_s, u"getChatHistory"_s},
            {u"chat_id"_s, chatId()},
            {u"from_message_id"_s, fromMessageId},
            {u"offset"_s, offset},
            {u"limit"_s, limit},
            {u"only_local"_s, onlyLocal}};
}

bool ChatHistorySource::holds(const QJsonObject &message) const
{
    // A scheduled message belongs to the scheduled list, not to the history.
    return sameId(message, "chat_id"_L1, chatId()) && !message.value("scheduling_state"_L1).isObject();
}

// The last argument is unused because this request has no only_local field: a local load of a
// thread is the same request as any other.
QJsonObject ThreadHistorySource::page(qint64 fromMessageId, int offset, int limit, bool) const
{
    return {{u"@type"_s, u"getMessageThreadHistory"_s}, {u"chat_id"_s, chatId()}, {u"message_id"_s, m_threadId},
            {u"from_message_id"_s, fromMessageId},      {u"offset"_s, offset},    {u"limit"_s, limit}};
}

bool ThreadHistorySource::holds(const QJsonObject &message) const
{
    if (!sameId(message, "chat_id"_L1, chatId()) || message.value("scheduling_state"_L1).isObject())
        return false;
    // Of the thread, or a reply to its root.
    const QJsonObject topic = TdJson::obj(message, "topic_id"_L1).value_or(QJsonObject());
    if (TdText::type(topic) == u"messageTopicThread")
        return sameId(topic, "message_thread_id"_L1, m_threadId);
    // Replies to the root are accepted by their reply target when the message carries no thread
    // topic.
    const QJsonObject replyTo = TdJson::obj(message, "reply_to"_L1).value_or(QJsonObject());
    return TdText::type(replyTo) == u"messageReplyToMessage" && sameId(replyTo, "message_id"_L1, m_threadId);
}

QCoro::Task<std::unique_ptr<ThreadHistorySource>> ThreadHistorySource::ofMessage(TdClient *client, qint64 chatId,
                                                                                 qint64 messageId)
{
    const QJsonObject request{
        {u"@type"_s, u"getMessageThread"_s}, {u"chat_id"_s, chatId}, {u"message_id"_s, messageId}};
    const ChatAnswer info = co_await askChat(client, request, HistoryWindow::kRequestLimit);
    if (!info) {
        qCInfo(lcConversation) << "no thread for message" << messageId << "of" << chatId << info.error;
        co_return std::unique_ptr<ThreadHistorySource>();
    }
    // The chat id is taken from the answer and not from the argument, since the thread of a
    // channel post lies in the linked discussion group.
    const auto threadChatId = TdJson::integer(*info.value, "chat_id"_L1);
    const auto threadId = TdJson::integer(*info.value, "message_thread_id"_L1);
    if (!threadChatId || !threadId || *threadId == 0)
        co_return std::unique_ptr<ThreadHistorySource>();
    co_return std::make_unique<ThreadHistorySource>(*threadChatId, *threadId);
}

// ---- the window

HistoryWindow::HistoryWindow(TdClient *client, qint64 chatId, std::optional<qint64> threadMessageId, QObject *parent)
    : HistoryWindow(client,
                    threadMessageId ? std::unique_ptr<HistorySource>(new ThreadHistorySource(chatId, *threadMessageId))
                                    : std::unique_ptr<HistorySource>(new ChatHistorySource(chatId)),
                    parent)
{}

HistoryWindow::HistoryWindow(TdClient *client, std::unique_ptr<HistorySource> source, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_source(std::move(source))
{
    m_arrivalTimer.setSingleShot(true);
    connect(&m_arrivalTimer, &QTimer::timeout, this, &HistoryWindow::flushArrivals);
}

HistoryWindow::~HistoryWindow()
{
    if (m_subscription)
        m_client->updates().unsubscribe(m_subscription);
}

// True while neither start() nor stop() ran since the session number was taken and the same
// account slot is active. Every coroutine asks this after a wait, before it touches the records.
bool HistoryWindow::serving(quint64 session) const
{
    return session == m_session && m_client->activeSlot() == m_activeSlot;
}

void HistoryWindow::start()
{
    // A new number makes loads still running from an earlier start drop their answers. The
    // subscription is made only once, so a repeated start does not deliver updates twice.
    ++m_session;
    m_activeSlot = m_client->activeSlot();
    if (!m_subscription)
        m_subscription = m_client->updates().subscribe(this, updateTypes(), &HistoryWindow::handle);
}

void HistoryWindow::stop()
{
    // Outdates the running loads. Queued arrivals are dropped unmerged, but the records already in
    // the window stay.
    ++m_session;
    m_arrivals.clear();
    m_arrivalTimer.stop();
    if (m_subscription)
        m_client->updates().unsubscribe(std::exchange(m_subscription, 0));
}

qint64 HistoryWindow::consumePendingScrollToId()
{
    // Hands the id out once; a second call answers 0, so the view does not scroll again on a later
    // change.
    return std::exchange(m_pendingScrollToId, std::nullopt).value_or(0);
}

qint64 HistoryWindow::consumeRestoreTop() { return std::exchange(m_restoreTopId, std::nullopt).value_or(0); }

// Marks the chat restricted and takes the notice records out of the list, the index and the rows.
// It does not emit changed() itself; that is left to the callers, which go on to merge or emit.
void HistoryWindow::restrict()
{
    m_restricted = true;
    QList<qint64> notices;
    for (const ChatMessagePtr &m : std::as_const(m_all)) {
        if (isNotice(*m))
            notices.append(m->id);
    }
    if (!notices.isEmpty()) {
        const QSet<qint64> gone(notices.cbegin(), notices.cend());
        m_all.removeIf([&](const ChatMessagePtr &m) { return gone.contains(m->id); });
        for (qint64 id : notices) {
            m_byId.remove(id);
            m_hiddenIds.remove(id);
            m_rows.remove(id);
        }
    }
    m_detachedFromLatest = false;
    emit restrictionFound();
}

// Not a pure filter: finding a notice also restricts the window, which may remove records already
// loaded.
QList<ChatMessagePtr> HistoryWindow::withoutNotices(const QList<ChatMessagePtr> &messages)
{
    QList<ChatMessagePtr> kept;
    kept.reserve(messages.size());
    bool found = false;
    for (const ChatMessagePtr &m : messages) {
        if (isNotice(*m))
            found = true;
        else
            kept.append(m);
    }
    if (found)
        restrict();
    return kept;
}

// ---- paging

QCoro::Task<bool> HistoryWindow::fetch(qint64 fromMessageId, int limit, bool isOlder, bool onlyLocal,
                                       bool restorePosition)
{
    QPointer<HistoryWindow> self(this);
    const quint64 session = m_session;
    // The session tells whether the window still serves the same account and start; the generation
    // tells whether clear() has emptied it since. Both are taken before the wait, as are the first
    // ids below.
    const quint64 generation = m_generation;
    // The first visible row and the first loaded record differ when the oldest messages are hidden
    // by the filter.
    const std::optional<qint64> firstVisible = m_rows.count() ? std::optional(m_rows.at(0)->id) : std::nullopt;
    const std::optional<qint64> firstLoaded = m_all.isEmpty() ? std::nullopt : std::optional(m_all.first()->id);
    const ChatAnswer answer
        = co_await askChat(m_client, m_source->page(fromMessageId, 0, limit, onlyLocal), kRequestLimit);
    if (!self || !serving(session))
        co_return false;
    if (generation != m_generation) {
        qCDebug(lcConversation) << u"dropped a history page of an earlier window"_s;
        co_return false;
    }
    if (!answer) {
        if (ChatTexts::isRestrictionError(answer.error)) {
            restrict();
            emit changed();
        }
        co_return false;
    }
    const QList<ChatMessagePtr> parsed = parseMessages(*answer.value);
    const QList<ChatMessagePtr> kept = withoutNotices(parsed);
    // The page held nothing but notices. The restriction is already noted, so it only remains to
    // show it.
    if (!parsed.isEmpty() && kept.isEmpty()) {
        emit changed();
        co_return false;
    }
    // A page that brings nothing new (the message it was asked from, or a repeat) is empty.
    const bool addsAny
        = std::any_of(kept.cbegin(), kept.cend(), [this](const ChatMessagePtr &m) { return !m_byId.contains(m->id); });
    // The repeated records are still merged, since they may be fresher than the ones held. For an
    // older page, nothing new means the start of the history; a repeated newest page instead goes
    // on and counts as loaded.
    if (!addsAny && (isOlder || fromMessageId != 0)) {
        merge(kept);
        m_hasMoreOlder = false;
        emit changed();
        co_return false;
    }
    if (kept.isEmpty()) {
        if (isOlder || fromMessageId != 0) {
            m_hasMoreOlder = false;
            emit changed();
        }
        co_return false;
    }
    // A full newest page that does not reach the window would leave a gap below it: it
    // starts the window afresh.
    if (fromMessageId == 0 && !m_detachedFromLatest && !m_all.isEmpty() && kept.size() >= limit) {
        // If the window ends at id 100 and the oldest of a full page is 160, messages between them
        // may be missing, so the window is cleared and the page replaces it. With an oldest id of
        // 100 or less the two meet and are merged.
        const qint64 oldest = std::min_element(kept.cbegin(), kept.cend(), lessById)->get()->id;
        if (oldest > m_all.last()->id) {
            clear();
            m_hasMoreOlder = true;
        }
    }
    merge(kept);
    // Only when the window really grew at its front does the view need an anchor: the row that was
    // on top before the page came in.
    if (isOlder && restorePosition && firstVisible && firstLoaded && !m_all.isEmpty()
        && m_all.first()->id != *firstLoaded) {
        m_restoreTopId = *firstVisible;
    }
    emit pageLoaded(kept);
    co_return true;
}

// Places a window around one message. It may do so and still answer false, when the target itself
// is not among the rows, for example because the filter hides it.
QCoro::Task<bool> HistoryWindow::loadAround(qint64 messageId, bool onlyLocal, bool scrollToTarget)
{
    QPointer<HistoryWindow> self(this);
    const quint64 session = m_session;
    // The newest claim wins: a later jump or loadLatest() raises the number, and this load then
    // gives up instead of replacing their window.
    const quint64 claim = ++m_claim;
    QList<ChatMessagePtr> collected;
    // The target is asked for on its own because the page around it may lack it. Any failure other
    // than a restriction is passed over, as the page can still bring the message.
    const ChatAnswer target = co_await askChat(m_client, getMessage(chatId(), messageId), kRequestLimit);
    if (!self || !serving(session))
        co_return false;
    if (!target) {
        if (ChatTexts::isRestrictionError(target.error)) {
            restrict();
            emit changed();
            co_return false;
        }
    } else if (ChatMessagePtr record = TDParse::message(*target.value)) {
        collected.append(record);
    }
    // Starting 30 before the target, the 80 places hold up to 30 newer messages and, in the other
    // 50, the target and older ones. When the target comes twice, the page's record is later in
    // the list and wins in merge().
    const ChatAnswer around = co_await askChat(m_client, m_source->page(messageId, -30, 80, onlyLocal), kRequestLimit);
    if (!self || !serving(session))
        co_return false;
    if (!around) {
        if (ChatTexts::isRestrictionError(around.error)) {
            restrict();
            emit changed();
        }
    } else {
        collected.append(parseMessages(*around.value));
    }
    if (claim != m_claim) {
        // A later jump or return to the latest placed its own window.
        qCDebug(lcConversation) << u"dropped the window around"_s << messageId;
        co_return false;
    }
    // Filtered only after the claim was checked, and before clear(), so an empty result leaves the
    // present window standing.
    const QList<ChatMessagePtr> kept = withoutNotices(collected);
    if (kept.isEmpty()) {
        if (m_restricted)
            emit changed();
        co_return false;
    }
    // A window that reaches the list's newest message is the latest window, not one apart
    // from it: reading it to its end marks the chat read.
    qint64 newest = 0;
    for (const ChatMessagePtr &m : kept)
        newest = std::max(newest, m->id);
    clear();
    m_hasMoreOlder = true;
    // With a latest known id of 500, a window whose newest is 500 is attached and one ending at
    // 480 is detached. While the latest id is unknown, the window counts as detached.
    m_detachedFromLatest = m_latestKnownId == 0 || newest < m_latestKnownId;
    if (scrollToTarget)
        m_pendingScrollToId = messageId;
    merge(kept);
    emit pageLoaded(kept);
    co_return m_rows.rowOf(messageId) >= 0;
}

QCoro::Task<bool> HistoryWindow::loadLatest()
{
    QPointer<HistoryWindow> self(this);
    // Makes any jump still waiting for its answer give up, or it would replace the latest messages
    // once it arrived.
    ++m_claim;
    m_detachedFromLatest = false;
    m_pendingScrollToId.reset();
    clear();
    m_hasMoreOlder = true;
    const bool loaded = co_await fetch(0, kLatestPage, false, false, false);
    if (!self)
        co_return false;
    if (!loaded) {
        // The window stays empty; show it so.
        if (std::exchange(m_rowsStale, false)) {
            m_rows.setMessages({});
            emit changed();
        }
        co_return false;
    }
    // Too few rows to fill a screen: one more page is asked for, starting at the oldest loaded
    // message.
    if (m_rows.count() < kFewVisible && !m_all.isEmpty())
        co_await fetch(m_all.first()->id, kLatestPage, false, false, false);
    co_return true;
}

QCoro::Task<bool> HistoryWindow::loadInitial(qint64 lastReadId, bool allowLocal)
{
    QPointer<HistoryWindow> self(this);
    const quint64 session = m_session;
    if (lastReadId > 0) {
        // Local messages are tried first for a quick start. When they suffice, the same window is
        // asked for again without waiting, so that the server's version replaces it.
        if (co_await loadAround(lastReadId, true, false)) {
            if (self && serving(session))
                detachTask(loadAround(lastReadId, false, false));
            co_return true;
        }
        if (!self || !serving(session))
            co_return false;
        if (co_await loadAround(lastReadId, false, false))
            co_return true;
        if (!self || !serving(session))
            co_return false;
    }
    // Read before the fetches below, so a seeded message counts as something to show.
    const bool hadMessages = !m_all.isEmpty();
    bool fill = true;
    if (allowLocal && co_await fetch(0, kLatestPage, false, true, false)) {
        if (!self || !serving(session))
            co_return false;
        detachTask(fetch(0, kLatestPage, false, false, false));
    } else {
        if (!self || !serving(session))
            co_return false;
        // There is already something on the screen, so the newest page loads in the background.
        // The filling step is skipped because that page has not arrived yet and the row count says
        // nothing.
        if (hadMessages || !m_all.isEmpty()) {
            detachTask(fetch(0, kLatestPage, false, false, false));
            fill = false;
        } else {
            // Nothing to show at all: here the caller waits for the page. A failed fetch still
            // ends in true, as the opening itself was not interrupted.
            co_await fetch(0, kLatestPage);
            if (!self || !serving(session))
                co_return false;
        }
    }
    if (fill && !m_all.isEmpty() && m_rows.count() < kFewVisible)
        detachTask(fetch(m_all.first()->id, kLatestPage, false, false, false));
    co_return true;
}

QCoro::Task<bool> HistoryWindow::loadOlder(bool onlyLocal)
{
    if (!canLoadOlder())
        co_return false;
    QPointer<HistoryWindow> self(this);
    // Set before the wait and cleared after it whether the page came or not; only a deleted window
    // skips the clearing.
    m_isLoadingOlder = true;
    emit changed();
    // The scroll anchor is kept for a server page only; a local page leaves m_restoreTopId unset.
    const bool loaded = co_await fetch(m_all.first()->id, kOlderPage, true, onlyLocal, !onlyLocal);
    if (!self)
        co_return false;
    m_isLoadingOlder = false;
    emit changed();
    co_return loaded;
}

// ---- the records

void HistoryWindow::seed(const ChatMessagePtr &message)
{
    // Meant for a window that is still empty: the list is replaced, but the index is only added
    // to. The message skips the filter and no signal is sent.
    m_all = {message};
    m_byId.insert(message->id, message);
    m_rows.setMessages(m_all);
    syncReplyKeyboard();
}

// Empties the records but not the rows, which go on showing the old window until merge() brings a
// new one or the caller empties them. This avoids a blank screen between two windows.
void HistoryWindow::clear()
{
    // Waiting messages would have gone with the window they arrived in.
    m_arrivals.clear();
    m_arrivalTimer.stop();
    m_all.clear();
    m_byId.clear();
    m_hiddenIds.clear();
    m_rowsStale = true;
    // Makes a fetch that is still under way drop its page instead of merging it into the new
    // window.
    ++m_generation;
}

// The one way for new records into the window. It expects messages in any order, with repeats, and
// keeps m_all sorted by id without duplicates.
void HistoryWindow::merge(QList<ChatMessagePtr> messages)
{
    if (messages.isEmpty())
        return;
    // A later record of one id wins; the batch in ascending order.
    std::stable_sort(messages.begin(), messages.end(), lessById);
    QList<ChatMessagePtr> batch;
    batch.reserve(messages.size());
    for (const ChatMessagePtr &m : std::as_const(messages)) {
        if (!batch.isEmpty() && batch.last()->id == m->id)
            batch.last() = m;
        else
            batch.append(m);
    }
    for (const ChatMessagePtr &m : std::as_const(batch)) {
        // A fresh record may come without names, photos, reply details or progress that the old
        // one already had. Those gaps are filled from the old record so the row does not lose
        // them, while values the new record brings are kept.
        if (const ChatMessagePtr old = m_byId.value(m->id); old && old != m) {
            if (!m->senderName)
                m->senderName = old->senderName;
            if (!m->senderPhoto)
                m->senderPhoto = old->senderPhoto;
            if (!m->senderRole)
                m->senderRole = old->senderRole;
            if (!m->senderTitle)
                m->senderTitle = old->senderTitle;
            if (!m->uploadProgress)
                m->uploadProgress = old->uploadProgress;
            if (!m->replyToMessageId)
                m->replyToMessageId = old->replyToMessageId;
            if (!m->replyToText)
                m->replyToText = old->replyToText;
            if (!m->replyToSenderName)
                m->replyToSenderName = old->replyToSenderName;
            if (!m->replyToDate)
                m->replyToDate = old->replyToDate;
        }
        // Progress belongs to a message being sent; one carried over from the pending record above
        // must not stay on a finished one.
        if (!m->isSending)
            m->uploadProgress.reset();
        m_byId.insert(m->id, m);
    }
    // Into the ordered window: at either end when the batch lies beyond it, else merged.
    // Newer messages that neither bring nor remove a reply keyboard leave the latest one.
    bool keyboardStays = false;
    if (m_all.isEmpty() || batch.first()->id > m_all.last()->id) {
        // The latest keyboard is decided by the newest message that has or removes one, so
        // appending messages that do neither spares the search through the list.
        keyboardStays = std::none_of(batch.cbegin(), batch.cend(), [](const ChatMessagePtr &m) {
            return m->replyKeyboard || m->removesReplyKeyboard;
        });
        m_all.append(batch);
    } else if (batch.last()->id < m_all.first()->id) {
        m_all = batch + m_all;
    } else {
        QList<ChatMessagePtr> merged;
        merged.reserve(m_all.size() + batch.size());
        qsizetype i = 0;
        qsizetype j = 0;
        // Merging 20 and 25 into 10, 20, 30 gives 10, 20, 25, 30, where 20 is the batch's record:
        // on equal ids the old one is stepped over and the new one taken.
        while (i < m_all.size() || j < batch.size()) {
            if (j == batch.size() || (i < m_all.size() && m_all.at(i)->id < batch.at(j)->id)) {
                merged.append(m_all.at(i++));
            } else {
                if (i < m_all.size() && m_all.at(i)->id == batch.at(j)->id)
                    ++i;
                merged.append(batch.at(j++));
            }
        }
        m_all = std::move(merged);
    }
    if (!keyboardStays)
        syncReplyKeyboard();
    if (std::exchange(m_rowsStale, false)) {
        // The window was dropped since the rows were shown: show the new one whole.
        reapplyFilter();
        return;
    }
    // Only the batch is filtered again; the other rows keep their place and state.
    refilter(batch);
    emit filterApplied();
    emit changed();
}

// Runs the filter over the whole window and resets the rows, for when the rows no longer match the
// records. For a few changed messages refilter() does less work.
void HistoryWindow::reapplyFilter()
{
    QList<ChatMessagePtr> visible;
    visible.reserve(m_all.size());
    m_hiddenIds.clear();
    for (const ChatMessagePtr &m : std::as_const(m_all)) {
        if (m_isHidden && m_isHidden(*m))
            m_hiddenIds.insert(m->id);
        else
            visible.append(m);
    }
    m_rowsStale = false;
    m_rows.setMessages(visible);
    emit filterApplied();
    emit changed();
}

void HistoryWindow::refilter(const QList<ChatMessagePtr> &messages)
{
    QList<ChatMessagePtr> shown;
    shown.reserve(messages.size());
    for (const ChatMessagePtr &m : messages) {
        // A message can change sides here: a row that is now hidden goes, and one that was hidden
        // before comes back through the sorted insert.
        if (m_isHidden && m_isHidden(*m)) {
            m_hiddenIds.insert(m->id);
            m_rows.remove(m->id);
        } else {
            m_hiddenIds.remove(m->id);
            shown.append(m);
        }
    }
    m_rows.upsertSorted(shown);
}

// Searches from the newest message back, hidden ones included, and the first that says anything
// decides. A keyboard at 10 followed by a removal at 20 gives none; one at 30 after that is shown.
void HistoryWindow::syncReplyKeyboard()
{
    m_replyKeyboard.reset();
    for (auto it = m_all.crbegin(); it != m_all.crend(); ++it) {
        if ((*it)->removesReplyKeyboard)
            return;
        if ((*it)->replyKeyboard) {
            m_replyKeyboard = (*it)->replyKeyboard;
            return;
        }
    }
}

void HistoryWindow::patch(const ChatMessagePtr &message, const std::function<void(ChatMessage &)> &change)
{
    // Queued messages go in first, so the change is applied to a window that already holds
    // everything that came before it.
    flushArrivals();
    m_rows.patch(message, change);
}

void HistoryWindow::remove(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    // A message deleted while it still waits in the queue has to be merged first, or it would
    // appear after its own deletion.
    flushArrivals();
    const QSet<qint64> gone(ids.cbegin(), ids.cend());
    if (std::any_of(gone.cbegin(), gone.cend(), [this](qint64 id) { return m_byId.contains(id); })) {
        m_all.removeIf([&](const ChatMessagePtr &m) { return gone.contains(m->id); });
        for (qint64 id : gone) {
            m_byId.remove(id);
            m_hiddenIds.remove(id);
            m_rows.remove(id);
        }
    }
    // Sent for all the ids given, including those not loaded here, so listeners may get ids they
    // do not know.
    emit messagesRemoved(gone);
    syncReplyKeyboard();
    emit changed();
}

void HistoryWindow::replaceMessage(qint64 messageId, const ChatMessagePtr &fresh)
{
    const ChatMessagePtr old = m_byId.value(messageId);
    // The message has left the window since its refresh was asked for, or was never in it: it is
    // taken in like any other record.
    if (!old) {
        merge({fresh});
        return;
    }
    // Reply details, reactions and forward origin always come from the old record, even where the
    // fresh one has its own; sender details do so only when the old record has them.
    fresh->replyToSenderName = old->replyToSenderName;
    fresh->replyToText = old->replyToText;
    fresh->replyToDate = old->replyToDate;
    fresh->reactions = old->reactions;
    fresh->forwardSenderName = old->forwardSenderName;
    fresh->forwardFromUserId = old->forwardFromUserId;
    fresh->forwardFromChatId = old->forwardFromChatId;
    if (old->senderName)
        fresh->senderName = old->senderName;
    if (old->senderPhoto)
        fresh->senderPhoto = old->senderPhoto;
    if (old->senderRole)
        fresh->senderRole = old->senderRole;
    // The list is sorted by id, so a binary search finds the place; the check on the id keeps a
    // neighbour from being overwritten when the message is not there.
    const auto it = std::lower_bound(m_all.begin(), m_all.end(), fresh, lessById);
    if (it != m_all.end() && (*it)->id == messageId)
        *it = fresh;
    m_byId.insert(messageId, fresh);
    refilter({fresh});
    emit filterApplied();
    emit changed();
}

void HistoryWindow::replaceText(qint64 messageId, const QJsonObject &content)
{
    const ChatMessagePtr record = m_byId.value(messageId);
    if (!record)
        return;
    const QString text = TDParse::messageText(content);
    const QList<MessageTextEntity> entities = TDParse::messageTextEntities(content);
    const QList<CustomEmojiEntity> customEmoji = TDParse::customEmojiEntitiesForContent(content);
    const std::optional<MessageLinkPreview> preview = TDParse::linkPreview(TdJson::obj(content, "link_preview"_L1));
    patch(record, [&](ChatMessage &m) {
        m.text = text;
        m.textEntities = entities;
        m.customEmoji = customEmoji;
        m.linkPreview = preview;
    });
    // The filter may judge the new text differently, so the row can appear or go with the edit.
    refilter({record});
    emit filterApplied();
    emit changed();
}

void HistoryWindow::replaceReplyMarkup(qint64 messageId, const std::optional<QJsonObject> &markup)
{
    const ChatMessagePtr record = m_byId.value(messageId);
    if (!record)
        return;
    const MessageButtonRows rows = TDParse::messageButtonRows(markup);
    const std::optional<ReplyKeyboardMarkup> keyboard = TDParse::replyKeyboardMarkup(markup);
    const bool removes = TDParse::isReplyKeyboardRemove(markup);
    patch(record, [&](ChatMessage &m) {
        m.buttonRows = rows;
        m.replyKeyboard = keyboard;
        m.removesReplyKeyboard = removes;
    });
    // This message may have been the one that decided the shown keyboard, so the decision is made
    // again over the whole window.
    syncReplyKeyboard();
    emit changed();
}

// Asks for the whole message after a content change, since a new content can change more than the
// text. If that fails or does not parse, the content from the update itself is applied to the
// record in place.
QCoro::Task<> HistoryWindow::refreshFromContent(quint64 session, qint64 messageId, QJsonObject content)
{
    QPointer<HistoryWindow> self(this);
    const ChatAnswer fresh = co_await askChat(m_client, getMessage(chatId(), messageId), kRequestLimit);
    if (!self || !serving(session))
        co_return;
    if (fresh) {
        if (ChatMessagePtr record = TDParse::message(*fresh.value)) {
            replaceMessage(messageId, record);
            co_return;
        }
    }
    if (content.value(u"@type"_s).toString() == u"messageChecklist") {
        const ChatMessagePtr record = m_byId.value(messageId);
        if (!record)
            co_return;
        // The general fallback below sets text, entities and preview only, which would leave the
        // checklist's items as they were.
        patch(record, [&](ChatMessage &m) {
            m.checklist = TDParse::checklistAttachment(content);
            m.text = TDParse::messageText(content);
            m.contentType = u"messageChecklist"_s;
        });
        emit changed();
        co_return;
    }
    replaceText(messageId, content);
}

// Replaces a pending message with its final record. Both success and failure come here; a message
// that is missing or does not parse changes nothing.
void HistoryWindow::applySendResult(std::optional<qint64> oldId, const std::optional<QJsonObject> &message)
{
    const ChatMessagePtr fresh = message ? TDParse::message(*message) : nullptr;
    if (!fresh)
        return;
    if (oldId && *oldId != fresh->id) {
        // The final message has a new id, so merge() cannot pair the two. The reply details are
        // carried over by hand, and the pending record is taken out before the new one goes in at
        // its own place.
        if (const ChatMessagePtr pending = m_byId.value(*oldId)) {
            if (!fresh->replyToMessageId)
                fresh->replyToMessageId = pending->replyToMessageId;
            if (!fresh->replyToText)
                fresh->replyToText = pending->replyToText;
            if (!fresh->replyToSenderName)
                fresh->replyToSenderName = pending->replyToSenderName;
            if (!fresh->replyToDate)
                fresh->replyToDate = pending->replyToDate;
            m_all.removeIf([&](const ChatMessagePtr &m) { return m->id == *oldId; });
            m_byId.remove(*oldId);
            m_hiddenIds.remove(*oldId);
            m_rows.remove(*oldId);
        }
    }
    merge({fresh});
    emit sendSettled(fresh);
}

void HistoryWindow::applyUploadProgress(const std::optional<QJsonObject> &file)
{
    if (!file)
        return;
    const qint64 id = TdJson::integer(*file, "id"_L1).value_or(0);
    if (id <= 0)
        return;
    const QJsonObject remote = TdJson::obj(*file, "remote"_L1).value_or(QJsonObject());
    const bool uploading = TdJson::boolean(remote, "is_uploading_active"_L1).value_or(false);
    const qint64 uploaded = TdJson::integer(remote, "uploaded_size"_L1).value_or(0);
    // The expected size is preferred and the plain size is used only when it is absent; with
    // neither, the total is 0 and no progress is shown.
    const qint64 total
        = TdJson::integer(*file, "expected_size"_L1).value_or(TdJson::integer(*file, "size"_L1).value_or(0));
    std::optional<double> progress;
    // 256 of 1024 bytes give 0.25. The test for a positive total prevents a division by zero, and
    // the clamp covers an uploaded count above the total. Without an active upload the progress
    // stays empty, which clears the old value.
    if (uploading && total > 0)
        progress = std::clamp(double(uploaded) / double(total), 0.0, 1.0);
    bool changedAny = false;
    // handle() has flushed the arrivals before this, so the flush inside patch() finds nothing to
    // merge and does not alter m_all during the loop.
    for (const ChatMessagePtr &m : std::as_const(m_all)) {
        if (!m->isSending)
            continue;
        const bool matches = (m->video && m->video->id == id) || (m->image && m->image->id == id)
            || (m->image && m->image->thumbnail && m->image->thumbnail->id == id)
            || (m->document && m->document->file && m->document->file->id == id)
            || (m->music && m->music->file && m->music->file->id == id)
            || (m->voice && m->voice->file && m->voice->file->id == id);
        // An unchanged value is skipped, so repeated file updates do not redraw the row.
        if (!matches || m->uploadProgress == progress)
            continue;
        patch(m, [&](ChatMessage &r) { r.uploadProgress = progress; });
        changedAny = true;
    }
    if (changedAny)
        emit changed();
}

void HistoryWindow::clearHistory()
{
    clear();
    // The rows are emptied right here, so the next merge can add to them instead of resetting
    // everything.
    m_rowsStale = false;
    m_rows.setMessages({});
    m_replyKeyboard.reset();
    m_hasMoreOlder = false;
    m_pendingScrollToId.reset();
    emit changed();
}

// ---- updates

const QStringList &HistoryWindow::updateTypes()
{
    static const QStringList types{
        u"updateNewMessage"_s,           u"updateFile"_s,
        u"updateMessageContent"_s,       u"updateMessageReplyMarkup"_s,
        u"updateDeleteMessages"_s,       u"veskChatHistoryCleared"_s,
        u"updateMessageSendSucceeded"_s, u"updateMessageSendFailed"_s,
        u"updateMessageEdited"_s,        u"updateMessageInteractionInfo"_s,
    };
    return types;
}

// The first message after a quiet spell goes in at the next turn of the event loop; those
// that follow within the coalescing time of the last take wait for its end and go in together.
void HistoryWindow::queueArrival(const ChatMessagePtr &record)
{
    m_arrivals.append(record);
    if (m_arrivalTimer.isActive())
        return;
    // Before the first take the timer is not valid and the full time counts as passed, so the wait
    // is 0. If 30 ms have passed since the last take, the wait is kArrivalCoalesceMs less 30.
    const qint64 since = m_sinceArrivalFlush.isValid() ? m_sinceArrivalFlush.elapsed() : kArrivalCoalesceMs;
    m_arrivalTimer.start(int(std::clamp<qint64>(kArrivalCoalesceMs - since, 0, kArrivalCoalesceMs)));
}

void HistoryWindow::flushArrivals()
{
    m_arrivalTimer.stop();
    if (m_arrivals.isEmpty())
        return;
    // The queue is emptied before the merge, whose signals may lead back here; a nested call then
    // finds nothing to do.
    const QList<ChatMessagePtr> batch = std::exchange(m_arrivals, {});
    m_sinceArrivalFlush.start();
    merge(batch);
    // Sent after the merge, so listeners find the new records already in the window.
    emit messagesArrived(batch);
}

void HistoryWindow::handle(const QJsonObject &u)
{
    const QString type = u.value(u"@type"_s).toString();
    // For a thread this still matches updates about the rest of its chat; most handlers below then
    // look the message up by id and leave unknown ones alone.
    const bool thisChat = sameId(u, "chat_id"_L1, chatId());

    if (type == u"updateNewMessage") {
        const QJsonObject message = u.value(u"message"_s).toObject();
        if (!m_source->holds(message))
            return;
        const ChatMessagePtr record = TDParse::message(message);
        if (!record)
            return;
        // The latest id is noted at once, not when the queue is flushed, so a jump finishing in
        // between compares with the true newest message.
        noteLatest(record->id);
        queueArrival(record);
        return;
    }
    // Every other change applies after the messages that came before it.
    flushArrivals();
    if (type == u"updateFile") {
        applyUploadProgress(TdJson::obj(u, "file"_L1));
    } else if (type == u"updateMessageContent") {
        const auto id = TdJson::integer(u, "message_id"_L1);
        const auto content = TdJson::obj(u, "new_content"_L1);
        // Runs on its own, as it waits for TDLib. The session number passed along makes it drop
        // its answer if the window is stopped or restarted by then.
        if (thisChat && id && content)
            detachTask(refreshFromContent(m_session, *id, *content));
    } else if (type == u"updateMessageReplyMarkup") {
        const auto id = TdJson::integer(u, "message_id"_L1);
        if (thisChat && id)
            replaceReplyMarkup(*id, TdJson::obj(u, "reply_markup"_L1));
    } else if (type == u"updateDeleteMessages") {
        if (thisChat)
            remove(TdJson::int64Array(u, "message_ids"_L1).value_or(QList<qint64>()));
    } else if (type == u"veskChatHistoryCleared") {
        if (thisChat)
            clearHistory();
    } else if (type == u"updateMessageSendSucceeded" || type == u"updateMessageSendFailed") {
        const auto message = TdJson::obj(u, "message"_L1);
        // The chat may be named only inside the message, so either place is enough to accept the
        // update.
        if (!thisChat && !(message && sameId(*message, "chat_id"_L1, chatId())))
            return;
        if (message && message->value("scheduling_state"_L1).isObject()) {
            // A message that became scheduled leaves the transcript.
            const auto oldId = TdJson::integer(u, "old_message_id"_L1);
            if (oldId && byId(*oldId))
                remove({*oldId});
            return;
        }
        applySendResult(TdJson::integer(u, "old_message_id"_L1), message);
    } else if (type == u"updateMessageEdited") {
        const auto id = TdJson::integer(u, "message_id"_L1);
        if (!thisChat || !id)
            return;
        // The edit mark is the record's alone: its row signals it, and nothing of the list's
        // own state reads it.
        if (const ChatMessagePtr record = m_byId.value(*id))
            patch(record, [](ChatMessage &m) { m.isEdited = true; });
        // Only an update that carries the key touches the buttons; without it the record keeps
        // those it has.
        if (u.contains(u"reply_markup"_s))
            replaceReplyMarkup(*id, TdJson::obj(u, "reply_markup"_L1));
    } else if (type == u"updateMessageInteractionInfo") {
        const auto id = TdJson::integer(u, "message_id"_L1);
        if (!thisChat || !id)
            return;
        // Hidden messages keep what they had. The rows signal the change; nothing of the
        // list's own state reads it.
        if (const ChatMessagePtr record = m_rows.byId(*id)) {
            // A missing object is passed on as empty rather than skipped, so the parser also hears
            // that the info is gone.
            const auto info = TdJson::obj(u, "interaction_info"_L1);
            patch(record, [&](ChatMessage &m) { TDParse::applyInteractionInfo(m, info); });
        }
    }
}
