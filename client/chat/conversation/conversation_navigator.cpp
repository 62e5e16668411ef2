#include "conversation_navigator.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "transcript_scroller.h"

#include <QQuickItem>
#include <algorithm>

#include <QCoro/QCoroTask>

ConversationNavigator::ConversationNavigator(QObject *parent) : QObject(parent) {}

void ConversationNavigator::setChat(ChatViewModel *chat)
{
    if (chat == m_chat)
        return;
    if (m_chat) {
        disconnect(m_chat, nullptr, this, nullptr);
        disconnect(m_chat->messages(), nullptr, this, nullptr);
    }
    m_chat = chat;
    ++m_generation;
    m_positioned = m_returning = m_bannerDismissed = m_showJumpToBottom = false;
    m_newBelow = 0;
    m_distance = -1;
    m_newestId = 0;
    m_followedSending.clear();
    if (m_chat) {
        const auto &rows = m_chat->visibleMessages();
        m_newestId = rows.isEmpty() ? 0 : rows.last()->id;
        connect(m_chat, &ChatViewModel::changed, this, [this] {
            updateJumpButton();
            if (m_diff.moved(*this))
                emit changed();
        });
        connect(m_chat->messages(), &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { onRowsInserted(first, last); });
    }
    emit chatChanged();
    emit changed();
    // What was just told is what the next change is measured against.
    m_diff.moved(*this);
}

void ConversationNavigator::setScroller(TranscriptScroller *scroller)
{
    if (scroller == m_scroller)
        return;
    if (m_scroller)
        disconnect(m_scroller, nullptr, this, nullptr);
    m_scroller = scroller;
    if (m_scroller) {
        // After the scroller's own pass, so that nothing here runs inside its layout.
        connect(m_scroller, &TranscriptScroller::stateChanged, this, &ConversationNavigator::followScroller,
                Qt::QueuedConnection);
        connect(m_scroller, &TranscriptScroller::visibleChanged, this, &ConversationNavigator::followScroller,
                Qt::QueuedConnection);
    }
    emit chatChanged();
}

void ConversationNavigator::followScroller()
{
    if (!m_scroller)
        return;
    setPositioned(m_scroller->positioned());
    // The opening's own jumps are not the reader's: they neither read nor dismiss anything.
    if (!m_positioned)
        return;
    const qreal distance = std::max(0.0, m_scroller->geometry().toBottom());
    const bool towards = m_distance >= 0 && distance < m_distance;
    const bool dragging = m_scroller->view() && m_scroller->view()->property("dragging").toBool();
    if (distance != m_distance || dragging != m_dragging)
        setScroll(distance, towards, dragging);
}

void ConversationNavigator::setOpenAtLatest(bool openAtLatest)
{
    if (openAtLatest == m_openAtLatest)
        return;
    m_openAtLatest = openAtLatest;
    emit changed();
}

void ConversationNavigator::setPositioned(bool positioned)
{
    if (positioned == m_positioned)
        return;
    m_positioned = positioned;
    if (m_chat && !m_chat->visibleMessages().isEmpty())
        m_newestId = std::max(m_newestId, m_chat->visibleMessages().last()->id);
    emit changed();
}

bool ConversationNavigator::isAtLoadedBottom() const
{
    return m_chat && !m_chat->detachedFromLatest() && isNearBottom(kAtBottom);
}

bool ConversationNavigator::jumpButtonVisible() const
{
    return m_showJumpToBottom && !(bannerPointsDown() && bannerVisible());
}

int ConversationNavigator::bannerCount() const { return (m_chat ? m_chat->unreadCount() : 0) + m_newBelow; }

bool ConversationNavigator::bannerVisible() const
{
    if (!m_chat || bannerCount() <= 0 || m_bannerDismissed || isAtLoadedBottom())
        return false;
    return m_openAtLatest || !isNearBottom(kBanner);
}

void ConversationNavigator::updateJumpButton()
{
    if (isAtLoadedBottom())
        m_showJumpToBottom = false;
    else if (m_chat && m_chat->detachedFromLatest())
        m_showJumpToBottom = true;
    else
        m_showJumpToBottom = !isNearBottom(kJumpButton);
}

void ConversationNavigator::acknowledge(bool dismissed)
{
    m_newBelow = 0;
    m_bannerDismissed = dismissed;
}

void ConversationNavigator::setScroll(qreal distanceToBottom, bool towardsBottom, bool dragging)
{
    m_distance = distanceToBottom;
    m_dragging = dragging;
    if (m_chat && m_distance >= 0) {
        if (isNearBottom(kBanner)) {
            if (m_newBelow > 0 || (!m_openAtLatest && !m_bannerDismissed && m_chat->unreadCount() > 0))
                acknowledge(true);
            markReadAtBottom();
        }
        if (m_chat->detachedFromLatest() && towardsBottom && isNearBottom(kLeaveDetached))
            returnToLatest();
    }
    updateJumpButton();
    emit changed();
}

void ConversationNavigator::markReadAtBottom()
{
    if (m_chat && m_chat->initialLoadDone() && !m_chat->visibleMessages().isEmpty() && !m_chat->detachedFromLatest())
        m_chat->markRead();
}

void ConversationNavigator::onRowsInserted(int first, int last)
{
    if (!m_chat)
        return;
    const auto &rows = m_chat->visibleMessages();
    if (rows.isEmpty())
        return;
    const ChatMessagePtr newest = rows.last();
    const bool grew = newest->id > m_newestId;
    m_newestId = std::max(m_newestId, newest->id);
    // Only a message arriving at the bottom counts, not a page or a window being placed.
    if (!m_positioned || m_returning || !grew || first != last || last != rows.size() - 1)
        return;
    if (newest->isOutgoing) {
        m_newBelow = 0;
        if (newest->isSending) {
            m_followedSending.insert(newest->id);
        } else if (!m_followedSending.isEmpty()) {
            // The sent message took the place of the one being sent, which was followed.
            const qsizetype before = m_followedSending.size();
            m_followedSending.removeIf([&](qint64 id) {
                return std::none_of(rows.cbegin(), rows.cend(), [id](const ChatMessagePtr &m) { return m->id == id; });
            });
            if (m_followedSending.size() < before) {
                updateJumpButton();
                emit changed();
                return;
            }
        }
        if (m_chat->detachedFromLatest())
            returnToLatest();
        else
            emit scrollToBottomRequested(true);
    } else if (!m_chat->detachedFromLatest() && isNearBottom(kFollow) && !m_dragging) {
        // The screen's own positioning follows it to the bottom.
        m_newBelow = 0;
    } else if (!newest->isService) {
        ++m_newBelow;
        m_bannerDismissed = false;
    }
    updateJumpButton();
    emit changed();
}

void ConversationNavigator::returnToLatest()
{
    if (!m_chat || m_returning)
        return;
    if (!m_chat->detachedFromLatest()) {
        if (m_newBelow > 0)
            acknowledge(m_chat->unreadCount() < 1);
        emit scrollToBottomRequested(true);
        m_chat->markRead();
        emit changed();
        return;
    }
    m_returning = true;
    emit changed();
    QPointer<ConversationNavigator> self(this);
    detachTask(
        [](QPointer<ConversationNavigator> self, QPointer<ChatViewModel> chat, quint64 generation) -> QCoro::Task<> {
            const bool loaded = co_await chat->loadLatestHistory();
            if (!self || self->m_generation != generation || !chat)
                co_return;
            self->m_returning = false;
            if (loaded) {
                self->acknowledge(chat->unreadCount() < 1);
                if (!chat->visibleMessages().isEmpty())
                    self->m_newestId = std::max(self->m_newestId, chat->visibleMessages().last()->id);
                emit self->scrollToBottomRequested(false);
                chat->markRead();
            }
            self->updateJumpButton();
            emit self->changed();
        }(self, m_chat, m_generation));
}

void ConversationNavigator::jumpToFirstUnread()
{
    if (!m_chat)
        return;
    acknowledge(true);
    if (const qint64 id = firstUnreadMessageId())
        emit scrollToMessageRequested(id);
    else
        emit scrollToBottomRequested(true);
    emit changed();
}

qint64 ConversationNavigator::firstUnreadMessageId() const
{
    if (!m_chat)
        return 0;
    for (const ChatMessagePtr &m : m_chat->visibleMessages()) {
        if (!m->isOutgoing && !m->isService && m->id > m_chat->lastReadInboxId())
            return m->id;
    }
    return 0;
}
