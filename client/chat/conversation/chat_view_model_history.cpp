// The window of history: fetching, jumps, merging and removal.
#include "chat_request.h"
#include "chat_texts.h"
#include "chat_view_model.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QLoggingCategory>
#include <algorithm>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcConversation)

namespace {
constexpr int kLatestPage = 40;
constexpr int kOlderPage = 30;
constexpr int kFewVisible = 12;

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
} // namespace

QCoro::Task<bool> ChatViewModel::fetchHistory(qint64 fromMessageId, int limit, bool isOlder, bool onlyLocal,
                                              bool restorePosition)
{
    QPointer<ChatViewModel> self(this);
    const quint64 session = m_session;
    const quint64 generation = m_windowGeneration;
    const std::optional<qint64> firstVisible = m_rows.count() ? std::optional(m_rows.at(0)->id) : std::nullopt;
    const std::optional<qint64> firstLoaded = m_all.isEmpty() ? std::nullopt : std::optional(m_all.first()->id);
    const QJsonObject ask1 = QJsonObject{{u"@type"_s, u"getChatHistory"_s},
                                         {u"chat_id"_s, m_setup.chatId},
                                         {u"from_message_id"_s, fromMessageId},
                                         {u"offset"_s, 0},
                                         {u"limit"_s, limit},
                                         {u"only_local"_s, onlyLocal}};
    const ChatAnswer answer = co_await askChat(m_client, ask1, kRequestLimit);
    if (!self || !serving(session))
        co_return false;
    if (generation != m_windowGeneration) {
        qCDebug(lcConversation) << u"dropped a history page of an earlier window"_s;
        co_return false;
    }
    if (!answer) {
        if (ChatTexts::isRestrictionError(answer.error)) {
            setTosRestricted();
            notify();
        }
        co_return false;
    }
    const QList<ChatMessagePtr> parsed = parseMessages(*answer.value);
    const QList<ChatMessagePtr> kept = withoutRestrictedNotices(parsed);
    if (!parsed.isEmpty() && kept.isEmpty()) {
        notify();
        co_return false;
    }
    // A page that brings nothing new (the message it was asked from, or a repeat) is empty.
    const bool addsAny
        = std::any_of(kept.cbegin(), kept.cend(), [this](const ChatMessagePtr &m) { return !m_byId.contains(m->id); });
    if (!addsAny && (isOlder || fromMessageId != 0)) {
        merge(kept);
        m_hasMoreOlder = false;
        notify();
        co_return false;
    }
    if (kept.isEmpty()) {
        if (isOlder || fromMessageId != 0) {
            m_hasMoreOlder = false;
            notify();
        }
        co_return false;
    }
    // A full newest page that does not reach the window would leave a gap below it: it
    // starts the window afresh.
    if (fromMessageId == 0 && !m_detachedFromLatest && !m_all.isEmpty() && kept.size() >= limit) {
        const qint64 oldest = std::min_element(kept.cbegin(), kept.cend(), lessById)->get()->id;
        if (oldest > m_all.last()->id) {
            clearWindow();
            m_hasMoreOlder = true;
        }
    }
    merge(kept);
    if (isOlder && restorePosition && firstVisible && firstLoaded && !m_all.isEmpty()
        && m_all.first()->id != *firstLoaded) {
        m_restoreTopId = *firstVisible;
    }
    resolveAll(kept);
    co_return true;
}

QCoro::Task<bool> ChatViewModel::loadAroundMessage(qint64 messageId, bool onlyLocal, bool scrollToTarget)
{
    QPointer<ChatViewModel> self(this);
    const quint64 session = m_session;
    const quint64 claim = ++m_windowClaim;
    QList<ChatMessagePtr> collected;
    const QJsonObject req1
        = QJsonObject{{u"@type"_s, u"getMessage"_s}, {u"chat_id"_s, m_setup.chatId}, {u"message_id"_s, messageId}};
    const ChatAnswer target = co_await askChat(m_client, req1, kRequestLimit);
    if (!self || !serving(session))
        co_return false;
    if (!target) {
        if (ChatTexts::isRestrictionError(target.error)) {
            setTosRestricted();
            notify();
            co_return false;
        }
    } else if (ChatMessagePtr record = TDParse::message(*target.value)) {
        collected.append(record);
    }
    const QJsonObject ask2 = QJsonObject{{u"@type"_s, u"getChatHistory"_s},
                                         {u"chat_id"_s, m_setup.chatId},
                                         {u"from_message_id"_s, messageId},
                                         {u"offset"_s, -30},
                                         {u"limit"_s, 80},
                                         {u"only_local"_s, onlyLocal}};
    const ChatAnswer around = co_await askChat(m_client, ask2, kRequestLimit);
    if (!self || !serving(session))
        co_return false;
    if (!around) {
        if (ChatTexts::isRestrictionError(around.error)) {
            setTosRestricted();
            notify();
        }
    } else {
        collected.append(parseMessages(*around.value));
    }
    if (claim != m_windowClaim) {
        // A later jump or return to the latest placed its own window.
        qCDebug(lcConversation) << u"dropped the window around"_s << messageId;
        co_return false;
    }
    const QList<ChatMessagePtr> kept = withoutRestrictedNotices(collected);
    if (kept.isEmpty()) {
        if (m_tosRestricted)
            notify();
        co_return false;
    }
    // A window that reaches the chat's newest message is the latest window, not one apart
    // from it: reading it to its end marks the chat read.
    qint64 newest = 0;
    for (const ChatMessagePtr &m : kept)
        newest = std::max(newest, m->id);
    clearWindow();
    m_hasMoreOlder = true;
    m_detachedFromLatest = m_latestKnownId == 0 || newest < m_latestKnownId;
    if (scrollToTarget)
        m_pendingScrollToId = messageId;
    merge(kept);
    resolveAll(kept);
    co_return m_rows.rowOf(messageId) >= 0;
}

QCoro::Task<bool> ChatViewModel::loadLatestHistory()
{
    QPointer<ChatViewModel> self(this);
    ++m_windowClaim;
    m_detachedFromLatest = false;
    m_pendingScrollToId.reset();
    clearWindow();
    m_hasMoreOlder = true;
    const bool loaded = co_await fetchHistory(0, kLatestPage, false, false, false);
    if (!self)
        co_return false;
    if (!loaded) {
        // The window stays empty; show it so.
        if (std::exchange(m_rowsStale, false)) {
            m_rows.setMessages({});
            notify();
        }
        co_return false;
    }
    if (m_rows.count() < kFewVisible && !m_all.isEmpty())
        co_await fetchHistory(m_all.first()->id, kLatestPage, false, false, false);
    co_return true;
}

QCoro::Task<bool> ChatViewModel::loadInitialHistory(quint64 session)
{
    QPointer<ChatViewModel> self(this);
    if (!m_setup.openAtLatest && m_lastReadInboxId > 0) {
        const qint64 lastRead = m_lastReadInboxId;
        if (co_await loadAroundMessage(lastRead, true, false)) {
            if (self && serving(session))
                detachTask(loadAroundMessage(lastRead, false, false));
            co_return true;
        }
        if (!self || !serving(session))
            co_return false;
        if (co_await loadAroundMessage(lastRead, false, false))
            co_return true;
        if (!self || !serving(session))
            co_return false;
    }
    const bool hadMessages = !m_all.isEmpty();
    bool fill = true;
    if (!m_isSecretChat && co_await fetchHistory(0, kLatestPage, false, true, false)) {
        if (!self || !serving(session))
            co_return false;
        detachTask(fetchHistory(0, kLatestPage, false, false, false));
    } else {
        if (!self || !serving(session))
            co_return false;
        if (hadMessages || !m_all.isEmpty()) {
            detachTask(fetchHistory(0, kLatestPage, false, false, false));
            fill = false;
        } else {
            co_await fetchHistory(0, kLatestPage);
            if (!self || !serving(session))
                co_return false;
        }
    }
    if (fill && !m_all.isEmpty() && m_rows.count() < kFewVisible)
        detachTask(fetchHistory(m_all.first()->id, kLatestPage, false, false, false));
    co_return true;
}

QCoro::Task<bool> ChatViewModel::loadOlderPage(bool onlyLocal)
{
    if (!canLoadOlder())
        co_return false;
    QPointer<ChatViewModel> self(this);
    m_isLoadingOlder = true;
    notify();
    const bool loaded = co_await fetchHistory(m_all.first()->id, kOlderPage, true, onlyLocal, !onlyLocal);
    if (!self)
        co_return false;
    m_isLoadingOlder = false;
    notify();
    co_return loaded;
}

QCoro::Task<bool> ChatViewModel::loadOlder() { return loadOlderPage(false); }
QCoro::Task<bool> ChatViewModel::loadOlderLocal() { return loadOlderPage(true); }

void ChatViewModel::requestOlder() { detachTask(loadOlder()); }
void ChatViewModel::jumpToMessage(qint64 messageId) { detachTask(loadAroundMessage(messageId)); }
void ChatViewModel::returnToLatest() { detachTask(loadLatestHistory()); }

qint64 ChatViewModel::consumePendingScrollToId()
{
    return std::exchange(m_pendingScrollToId, std::nullopt).value_or(0);
}
qint64 ChatViewModel::consumeRestoreTop() { return std::exchange(m_restoreTopId, std::nullopt).value_or(0); }

void ChatViewModel::clearWindow()
{
    // The rows follow at the next merge, as one set of row changes.
    m_all.clear();
    m_byId.clear();
    m_hiddenIds.clear();
    m_rowsStale = true;
    ++m_windowGeneration;
}

void ChatViewModel::merge(QList<ChatMessagePtr> messages)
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
        if (!m->isSending)
            m->uploadProgress.reset();
        m_byId.insert(m->id, m);
    }
    // Into the ordered window: at either end when the batch lies beyond it, else merged.
    if (m_all.isEmpty() || batch.first()->id > m_all.last()->id) {
        m_all.append(batch);
    } else if (batch.last()->id < m_all.first()->id) {
        m_all = batch + m_all;
    } else {
        QList<ChatMessagePtr> merged;
        merged.reserve(m_all.size() + batch.size());
        qsizetype i = 0;
        qsizetype j = 0;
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
    syncActiveReplyKeyboard();
    if (std::exchange(m_rowsStale, false)) {
        // The window was dropped since the rows were shown: show the new one whole.
        applyKeywordFilter();
        return;
    }
    refilter(batch);
    markBlockedMessagesReadThroughVisibleBoundary();
    notify();
}

void ChatViewModel::syncActiveReplyKeyboard()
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

void ChatViewModel::patch(const ChatMessagePtr &message, const std::function<void(ChatMessage &)> &change)
{
    m_rows.patch(message, change);
}

void ChatViewModel::removeMessages(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    const QSet<qint64> gone(ids.cbegin(), ids.cend());
    if (std::any_of(gone.cbegin(), gone.cend(), [this](qint64 id) { return m_byId.contains(id); })) {
        m_all.removeIf([&](const ChatMessagePtr &m) { return gone.contains(m->id); });
        for (qint64 id : gone) {
            m_byId.remove(id);
            m_hiddenIds.remove(id);
            m_rows.remove(id);
        }
    }
    for (qint64 id : gone)
        m_blockedReadMarkedIds.remove(id);
    const qsizetype pinnedBefore = m_pinnedMessages.size();
    m_pinnedMessages.removeIf([&](const ChatMessagePtr &m) { return gone.contains(m->id); });
    if (m_pinnedMessages.size() != pinnedBefore) {
        if (m_pinnedMessages.isEmpty()) {
            m_pinnedIndex = 0;
            m_pinnedMessage = nullptr;
            m_pinnedDismissed = false;
        } else {
            m_pinnedIndex = std::clamp(m_pinnedIndex, 0, int(m_pinnedMessages.size()) - 1);
            m_pinnedMessage = m_pinnedMessages.at(m_pinnedIndex);
        }
    }
    if (m_draft->replyTarget() && gone.contains(m_draft->replyTargetId()))
        m_draft->setReply(nullptr);
    if (m_draft->editTarget() && gone.contains(m_draft->editTargetId()))
        m_draft->setEdit(nullptr);
    syncActiveReplyKeyboard();
    notify();
}

void ChatViewModel::replaceMessage(qint64 messageId, const ChatMessagePtr &fresh)
{
    const ChatMessagePtr old = m_byId.value(messageId);
    if (!old) {
        merge({fresh});
        return;
    }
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
    const auto it = std::lower_bound(m_all.begin(), m_all.end(), fresh, lessById);
    if (it != m_all.end() && (*it)->id == messageId)
        *it = fresh;
    m_byId.insert(messageId, fresh);
    refilter({fresh});
    markBlockedMessagesReadThroughVisibleBoundary();
    notify();
}

void ChatViewModel::replaceText(qint64 messageId, const QJsonObject &content)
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
    refilter({record});
    markBlockedMessagesReadThroughVisibleBoundary();
    notify();
}

void ChatViewModel::replaceReplyMarkup(qint64 messageId, const std::optional<QJsonObject> &markup)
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
    syncActiveReplyKeyboard();
    notify();
}

QCoro::Task<> ChatViewModel::refreshMessageFromContent(quint64 session, qint64 messageId, QJsonObject content)
{
    QPointer<ChatViewModel> self(this);
    const QJsonObject req2
        = QJsonObject{{u"@type"_s, u"getMessage"_s}, {u"chat_id"_s, m_setup.chatId}, {u"message_id"_s, messageId}};
    const ChatAnswer fresh = co_await askChat(m_client, req2, kRequestLimit);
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
        patch(record, [&](ChatMessage &m) {
            m.checklist = TDParse::checklistAttachment(content);
            m.text = TDParse::messageText(content);
            m.contentType = u"messageChecklist"_s;
        });
        notify();
        co_return;
    }
    replaceText(messageId, content);
}

void ChatViewModel::applySendResult(std::optional<qint64> oldId, const std::optional<QJsonObject> &message)
{
    const ChatMessagePtr fresh = message ? TDParse::message(*message) : nullptr;
    if (!fresh)
        return;
    if (oldId && *oldId != fresh->id) {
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
    resolveRepliesIfNeeded({fresh});
}

void ChatViewModel::handleUploadProgress(const std::optional<QJsonObject> &file)
{
    if (!file)
        return;
    const qint64 id = TdJson::integer(*file, "id"_L1).value_or(0);
    if (id <= 0)
        return;
    const QJsonObject remote = TdJson::obj(*file, "remote"_L1).value_or(QJsonObject());
    const bool uploading = TdJson::boolean(remote, "is_uploading_active"_L1).value_or(false);
    const qint64 uploaded = TdJson::integer(remote, "uploaded_size"_L1).value_or(0);
    const qint64 total
        = TdJson::integer(*file, "expected_size"_L1).value_or(TdJson::integer(*file, "size"_L1).value_or(0));
    std::optional<double> progress;
    if (uploading && total > 0)
        progress = std::clamp(double(uploaded) / double(total), 0.0, 1.0);
    bool changed = false;
    for (const ChatMessagePtr &m : std::as_const(m_all)) {
        if (!m->isSending)
            continue;
        const bool matches = (m->video && m->video->id == id) || (m->image && m->image->id == id)
            || (m->image && m->image->thumbnail && m->image->thumbnail->id == id)
            || (m->document && m->document->file && m->document->file->id == id)
            || (m->music && m->music->file && m->music->file->id == id)
            || (m->voice && m->voice->file && m->voice->file->id == id);
        if (!matches || m->uploadProgress == progress)
            continue;
        patch(m, [&](ChatMessage &r) { r.uploadProgress = progress; });
        changed = true;
    }
    if (changed)
        notify();
}
