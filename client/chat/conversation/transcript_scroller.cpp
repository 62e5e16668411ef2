#include "transcript_scroller.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "transcript_model.h"

#include <QCoroTimer>
#include <QEasingCurve>
#include <QHash>
#include <QPropertyAnimation>
#include <QTimer>
#include <cstdlib>

using namespace TranscriptPositioning;

namespace {

// Offsets of this run, as the distance from the bottom, by chat; kept until the app quits.
QHash<qint64, double> &snapshots()
{
    static QHash<qint64, double> map;
    return map;
}

// ListView.PositionMode
constexpr int kPositionCenter = 1;

// Resumes on the next turn of the event loop, after the view has taken pending changes.
QCoro::Task<> nextTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

} // namespace

TranscriptScroller::TranscriptScroller(QObject *parent) : QObject(parent) {}

TranscriptScroller::~TranscriptScroller() { saveSnapshot(); }

void TranscriptScroller::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (m_view) {
        // Rows that take their real height, or a composer that grows, leave the end in place.
        connect(m_view, &QQuickItem::heightChanged, this, &TranscriptScroller::keepPlace);
        const int slot = metaObject()->indexOfSlot("keepPlace()");
        for (const char *name : {"contentHeightChanged()", "originYChanged()"}) {
            const int index = m_view->metaObject()->indexOfSignal(name);
            if (index >= 0 && slot >= 0)
                QMetaObject::connect(m_view, index, this, slot);
        }
    }
    emit viewSet();
    modelChanged();
}

void TranscriptScroller::setChat(ChatViewModel *chat)
{
    if (m_chat == chat)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_chat = chat;
    if (chat) {
        m_connections << connect(chat, &ChatViewModel::changed, this, &TranscriptScroller::modelChanged)
                      << connect(chat->messages(), &MessageListModel::countChanged, this,
                                 &TranscriptScroller::modelChanged);
        m_snapshot = m_focusMessageId ? std::nullopt : sessionSnapshot(chat->chatId());
    }
    emit chatChanged();
    modelChanged();
}

void TranscriptScroller::setTranscript(TranscriptModel *transcript)
{
    if (m_transcript == transcript)
        return;
    m_transcript = transcript;
    if (transcript) {
        // Rows added while the reader is away from the bottom leave the rows on screen where they were.
        connect(transcript, &QAbstractItemModel::rowsAboutToBeInserted, this, &TranscriptScroller::rememberAnchor);
        connect(transcript, &QAbstractItemModel::rowsInserted, this, &TranscriptScroller::keepAnchor);
    }
    emit transcriptChanged();
}

void TranscriptScroller::rememberAnchor()
{
    m_anchor.reset();
    if (!m_view || !m_positioned || m_lastVisible == 0 || geometry().nearBottom(kFollowArrivals))
        return;
    // The bottom edge of the lowest row on screen: rows below it that are added or take
    // their real height would move it, rows above it grow away from it.
    if (QQuickItem *item = rowItemOf(m_lastVisible))
        m_anchor = Anchor{m_lastVisible, item->y() + item->height() - viewDouble("contentY")};
}

QQuickItem *TranscriptScroller::rowItemOf(qint64 messageId) const
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                              Q_ARG(int, m_transcript->rowOfMessage(messageId)));
    return item;
}

void TranscriptScroller::keepAnchor()
{
    if (!m_anchor || !m_view)
        return;
    layout();
    restoreAnchor();
}

void TranscriptScroller::restoreAnchor()
{
    QQuickItem *item = m_anchor ? rowItemOf(m_anchor->messageId) : nullptr;
    if (!item)
        return;
    const double shift = (item->y() + item->height() - viewDouble("contentY")) - m_anchor->viewportY;
    if (std::abs(shift) < 0.5)
        return;
    const double y = viewDouble("contentY") + shift;
    m_lastContentY = y;
    m_view->setProperty("contentY", y);
    m_lastContentY = viewDouble("contentY");
}

void TranscriptScroller::setFocusMessageId(qint64 id)
{
    if (m_focusMessageId == id)
        return;
    m_focusMessageId = id;
    m_scrollTargetId = id;
    if (id)
        m_snapshot.reset();
    emit focusMessageIdChanged();
}

void TranscriptScroller::setOpenAtLatest(bool on)
{
    if (m_openAtLatest == on)
        return;
    m_openAtLatest = on;
    emit openAtLatestChanged();
}

std::optional<double> TranscriptScroller::sessionSnapshot(qint64 chatId)
{
    const auto it = snapshots().constFind(chatId);
    return it == snapshots().cend() ? std::nullopt : std::optional<double>(*it);
}

void TranscriptScroller::clearSessionSnapshots() { snapshots().clear(); }

double TranscriptScroller::viewDouble(const char *name) const { return m_view ? m_view->property(name).toDouble() : 0; }

double TranscriptScroller::maxExtentOffset() const
{
    // The end is where the newest row ends when it is built: the list's extent above it is an
    // estimate from the rows it built so far, and may be off by rows of another height.
    double end = viewDouble("originY") + viewDouble("contentHeight");
    QQuickItem *newest = nullptr;
    if (m_transcript && m_transcript->rowCount() > 0)
        QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, 0));
    if (newest)
        end = newest->y() + newest->height();
    return std::max(0.0, end + viewDouble("bottomMargin") - m_view->height() - topContentY());
}

double TranscriptScroller::topContentY() const { return viewDouble("originY") - viewDouble("topMargin"); }

Geometry TranscriptScroller::geometry() const
{
    if (!m_view)
        return {};
    Geometry g;
    g.viewport = m_view->height();
    g.maxOffset = maxExtentOffset();
    g.offset = std::clamp(viewDouble("contentY") - topContentY(), 0.0, g.maxOffset);
    return g;
}

void TranscriptScroller::jumpTo(double offset)
{
    if (!m_view)
        return;
    const Geometry g = geometry();
    const double target = std::clamp(offset, 0.0, g.maxOffset);
    // At the end, the list stays there while rows settle and the viewport changes.
    m_pinnedToEnd = target >= g.maxOffset - 0.5;
    m_view->setProperty("contentY", topContentY() + target);
    m_lastContentY = viewDouble("contentY");
}

bool TranscriptScroller::updatePin()
{
    // A move that is not ours (the user's, a key scroll, a program's) decides the pin anew;
    // a change of the rows or the viewport alone keeps it.
    const double y = viewDouble("contentY");
    if (std::abs(y - m_lastContentY) < 0.5)
        return false;
    m_lastContentY = y;
    m_pinnedToEnd = !m_chat->detachedFromLatest() && geometry().nearBottom(kAtBottom);
    return true;
}

void TranscriptScroller::keepPlace()
{
    if (!m_view || !m_chat || !m_transcript)
        return;
    // The view may build rows for a move before it reports the move itself.
    if (updatePin()) {
        updateVisible();
        rememberAnchor();
    }
    if (userMoving())
        return;
    if (holdDivider())
        return;
    if (!m_pinnedToEnd || m_chat->detachedFromLatest()) {
        // Away from the end, what is on screen stays while rows below it settle.
        restoreAnchor();
        return;
    }
    const Geometry g = geometry();
    if (std::abs(g.maxOffset - g.offset) >= 0.5)
        jumpTo(g.maxOffset);
}

bool TranscriptScroller::holdDivider()
{
    if (!m_dividerHeld || m_readerMoved || m_openAtLatest) {
        m_dividerHeld = 0;
        return false;
    }
    const int row = m_transcript->rowOfMessage(m_dividerHeld);
    QQuickItem *item = row < 0 ? nullptr : rowItemOf(m_dividerHeld);
    if (!item)
        return false;
    const Geometry g = geometry();
    const double target = alignedOffset(item->y() - topContentY(), kUnreadAlignment, g);
    if (std::abs(target - g.offset) >= 0.5)
        jumpTo(target);
    return true;
}

void TranscriptScroller::layout()
{
    if (m_view)
        QMetaObject::invokeMethod(m_view, "forceLayout");
}

bool TranscriptScroller::userMoving() const
{
    return m_keyScrolling || (m_view && m_view->property("moving").toBool());
}

std::optional<qint64> TranscriptScroller::firstUnreadId() const
{
    if (!m_chat)
        return std::nullopt;
    for (const ChatMessagePtr &m : m_chat->visibleMessages()) {
        if (!m->isOutgoing && !m->isService && m->id > m_chat->lastReadInboxId())
            return m->id;
    }
    return std::nullopt;
}

bool TranscriptScroller::boundaryLoaded() const
{
    const QList<ChatMessagePtr> &list = m_chat->visibleMessages();
    if (list.isEmpty())
        return false;
    return m_chat->lastReadInboxId() < 1 || m_chat->lastReadInboxId() >= list.first()->id;
}

void TranscriptScroller::modelChanged()
{
    if (!m_view || !m_chat || !m_transcript)
        return;
    const QList<ChatMessagePtr> &list = m_chat->visibleMessages();
    if (list.size() != m_seenCount) {
        const Geometry before = geometry();
        const ChatMessagePtr newest = list.isEmpty() ? nullptr : list.last();
        const bool arrived = newest && (!m_lastNewestId || *m_lastNewestId < newest->id);
        const bool restoring = m_chat->consumeRestoreTop() != 0;
        m_seenCount = int(list.size());
        if (newest)
            m_lastNewestId = newest->id;
        Arrival a;
        a.initialLoadSeen = m_initialLoadSeen && m_positioned;
        // A return to the latest replaces the window: nothing arrived.
        a.restoringTop = restoring || m_returning;
        a.hasScrollTarget = m_scrollTargetId != 0;
        a.newestArrived = arrived;
        a.newestOutgoing = newest && newest->isOutgoing;
        a.newestService = newest && newest->isService;
        a.detached = m_chat->detachedFromLatest();
        a.userScrolling = userMoving();
        a.geometry = before;
        switch (onArrival(a)) {
        case ArrivalAction::ScrollToBottom:
            QTimer::singleShot(0, this, &TranscriptScroller::scrollToBottom);
            break;
        case ArrivalAction::ReturnToLatest:
            scrollToBottom();
            break;
        case ArrivalAction::CountBelow: // the navigator counts it
        case ArrivalAction::None:
            break;
        }
        emit stateChanged();
    }
    if (const qint64 pending = m_chat->consumePendingScrollToId()) {
        m_scrollTargetId = pending;
        if (m_positioned)
            detachTask(bringIntoView(pending, kFocusAlignment));
    }
    if (!m_initialLoadSeen && m_chat->initialLoadDone()) {
        m_initialLoadSeen = true;
        detachTask(completeInitialPosition());
        return;
    }
    if (m_positioned && m_chat->initialLoadDone() && !list.isEmpty()) {
        detachTask(fillShortTranscript());
        loadOlderAtTheTop();
    }
}

QCoro::Task<> TranscriptScroller::completeInitialPosition()
{
    QPointer<TranscriptScroller> self(this);
    co_await nextTurn();
    if (!self || !m_view || !m_chat || !m_transcript)
        co_return;
    layout();
    OpenState s;
    if (m_focusMessageId)
        s.focusMessageId = m_focusMessageId;
    s.hasSnapshot = m_snapshot.has_value();
    s.openAtLatest = m_openAtLatest;
    s.detached = m_chat->detachedFromLatest();
    s.unreadCount = m_chat->unreadCount();
    s.firstUnreadId = firstUnreadId();
    s.boundaryLoaded = boundaryLoaded();
    s.lastReadInboxId = m_chat->lastReadInboxId();
    const OpenTarget target = openTarget(s);
    switch (target.kind) {
    case OpenTarget::Snapshot:
        co_await restoreSnapshot(*m_snapshot);
        break;
    case OpenTarget::Latest:
        co_await m_chat->loadLatestHistory();
        if (!self || !m_view || !m_chat)
            co_return;
        scrollToEnd();
        break;
    case OpenTarget::Bottom:
        scrollToEnd();
        break;
    case OpenTarget::Stay:
        jumpTo(0);
        break;
    case OpenTarget::Message:
    case OpenTarget::UnreadDivider: {
        const bool divider = target.kind == OpenTarget::UnreadDivider;
        // Land at once from the estimate, then correct against the built entries.
        const EstimateContext context{m_view->width(), m_chat->isGroupOrChannel()};
        if (const auto estimate = estimateMessageOffset(m_transcript->entries(), target.messageId, target.alignment,
                                                        divider, geometry(), context))
            jumpTo(*estimate);
        bool placed = false;
        for (int attempt = 0; attempt < kCorrections && !placed; ++attempt) {
            layout();
            const int row = m_transcript->rowOfMessage(target.messageId);
            if (row < 0)
                break;
            placed = placeRow(row, target.alignment, divider);
        }
        if (!placed && m_focusMessageId && target.messageId == m_focusMessageId) {
            // The message is gone: the latest messages instead.
            emit notice(QStringLiteral("chatMessageUnavailable"));
            m_scrollTargetId = 0;
            co_await m_chat->loadLatestHistory();
            if (!self || !m_view)
                co_return;
            scrollToEnd();
        } else if (!placed) {
            scrollToEnd();
        }
        if (placed)
            m_scrollTargetId = 0;
        if (placed && divider)
            m_dividerHeld = target.messageId;
        break;
    }
    }
    if (!self)
        co_return;
    m_positioned = true;
    m_lastOffset = geometry().offset;
    viewMoved();
    emit stateChanged();
    detachTask(fillShortTranscript());
    loadOlderAtTheTop();
}

void TranscriptScroller::loadOlderAtTheTop()
{
    // A view left near the top (a reopening short of its place, a window replaced under it)
    // takes the older messages as a user scrolling up there does: a wheel at the very top
    // moves nothing and so asks for nothing.
    if (m_positioned && m_view && m_chat && !userMoving() && geometry().offset < kLoadOlder
        && geometry().maxOffset > kAtBottom && m_chat->canLoadOlder())
        detachTask(loadOlderKeepingPlace());
}

bool TranscriptScroller::placeRow(int row, double alignment, bool atDivider)
{
    Q_UNUSED(atDivider)
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
    if (!item) {
        QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, kPositionCenter));
        layout();
        QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        if (!item)
            return false;
    }
    jumpTo(alignedOffset(item->y() - topContentY(), alignment, geometry()));
    return true;
}

QCoro::Task<> TranscriptScroller::restoreSnapshot(double distance)
{
    QPointer<TranscriptScroller> self(this);
    layout();
    jumpTo(geometry().maxOffset - distance);
    for (int page = 0; page < kRestorePages; ++page) {
        const Geometry g = geometry();
        if (distance <= g.maxOffset + kAtBottom || !m_chat->canLoadOlder())
            break;
        const bool loaded = co_await m_chat->loadOlderLocal();
        if (!self || !m_view || !loaded)
            break;
        layout();
    }
    if (!self || !m_view)
        co_return;
    layout();
    jumpTo(geometry().maxOffset - distance);
}

QCoro::Task<> TranscriptScroller::bringIntoView(qint64 messageId, double alignment, bool nearestFallback)
{
    QPointer<TranscriptScroller> self(this);
    m_readerMoved = true;
    m_scrollTargetId = messageId;
    layout();
    int row = m_transcript->rowOfMessage(messageId);
    if (row < 0) {
        const bool loaded = co_await m_chat->loadAroundMessage(messageId, false, false);
        if (!self || !m_view || !m_chat)
            co_return;
        if (!loaded && !nearestFallback)
            co_return;
        if (!loaded) {
            // Gone meanwhile: the loaded message closest to it stands in.
            emit notice(QStringLiteral("chatMessageUnavailable"));
            qint64 nearest = 0;
            for (const ChatMessagePtr &m : m_chat->visibleMessages()) {
                if (!nearest || std::abs(m->id - messageId) < std::abs(nearest - messageId))
                    nearest = m->id;
            }
            if (m_scrollTargetId == messageId)
                m_scrollTargetId = nearest;
            messageId = nearest;
            if (!nearest)
                co_return;
        }
        layout();
        row = m_transcript->rowOfMessage(messageId);
    }
    for (int attempt = 0; attempt < 6 && row >= 0; ++attempt) {
        if (placeRow(row, alignment, false))
            break;
        co_await nextTurn();
        if (!self || !m_view)
            co_return;
        layout();
        row = m_transcript->rowOfMessage(messageId);
    }
    if (m_scrollTargetId == messageId)
        m_scrollTargetId = 0;
    viewMoved();
}

void TranscriptScroller::jumpToMessage(qint64 messageId)
{
    if (m_view && m_chat && m_transcript && messageId)
        detachTask(bringIntoView(messageId, kFocusAlignment));
}

void TranscriptScroller::jumpToNearest(qint64 messageId)
{
    if (m_view && m_chat && m_transcript && messageId)
        detachTask(bringIntoView(messageId, kFocusAlignment, true));
}

void TranscriptScroller::scrollToBottom()
{
    if (!m_view || !m_chat)
        return;
    if (m_positioned)
        m_readerMoved = true;
    if (m_chat->detachedFromLatest()) {
        if (m_returning)
            return;
        m_returning = true;
        m_scrollTargetId = 0;
        detachTask([](QPointer<TranscriptScroller> self) -> QCoro::Task<> {
            const bool loaded = co_await self->m_chat->loadLatestHistory();
            if (!self || !self->m_chat)
                co_return;
            self->m_returning = false;
            if (loaded && self->m_view && !self->m_chat->detachedFromLatest())
                self->scrollToBottom();
        }(this));
        return;
    }
    scrollToEnd();
}

void TranscriptScroller::scrollToEnd()
{
    layout();
    jumpTo(geometry().maxOffset);
    // Rows built at the bottom may differ from their estimate: once more.
    layout();
    jumpTo(geometry().maxOffset);
    viewMoved();
    emit stateChanged();
}

QCoro::Task<> TranscriptScroller::loadOlderKeepingPlace()
{
    if (m_loadingOlder || m_fillRunning || !m_chat || !m_chat->canLoadOlder())
        co_return;
    QPointer<TranscriptScroller> self(this);
    m_loadingOlder = true;
    // The older rows go to the far end of the bottom-to-top list: nothing on screen moves.
    co_await m_chat->loadOlder();
    if (!self)
        co_return;
    m_loadingOlder = false;
    layout();
}

QCoro::Task<> TranscriptScroller::fillShortTranscript()
{
    if (m_fillRunning || m_loadingOlder || !m_view || !m_chat || !m_chat->initialLoadDone()
        || m_chat->detachedFromLatest() || m_focusMessageId || !m_chat->canLoadOlder())
        co_return;
    auto boundaryMissing
        = [this] { return !m_readerMoved && !m_openAtLatest && m_chat->unreadCount() > 0 && !boundaryLoaded(); };
    if (geometry().maxOffset > kAtBottom && !boundaryMissing())
        co_return;
    QPointer<TranscriptScroller> self(this);
    m_fillRunning = true;
    for (int page = 0; page < kFillPages; ++page) {
        if (!m_chat->canLoadOlder() || (geometry().maxOffset > kAtBottom && !boundaryMissing()))
            break;
        const bool loaded = co_await m_chat->loadOlder();
        if (!self || !m_view || !m_chat)
            co_return;
        if (!loaded)
            break;
        layout();
    }
    m_fillRunning = false;
    // With the boundary now loaded, the divider goes where the opening would have put it.
    if (!m_readerMoved && !m_openAtLatest && m_chat->unreadCount() > 0 && boundaryLoaded()) {
        if (const auto id = firstUnreadId()) {
            const int row = m_transcript->rowOfMessage(*id);
            if (row >= 0 && geometry().maxOffset > kAtBottom && placeRow(row, kUnreadAlignment, true))
                m_dividerHeld = *id;
        }
    }
    viewMoved();
}

void TranscriptScroller::saveSnapshot()
{
    if (!m_chat || !m_view || !m_positioned || m_focusMessageId)
        return;
    snapshots().insert(m_chat->chatId(), geometry().toBottom());
}

void TranscriptScroller::viewMoved()
{
    if (!m_view || !m_chat)
        return;
    const Geometry g = geometry();
    const bool movedUp = m_lastOffset > g.offset;
    m_lastOffset = g.offset;
    if (m_positioned)
        saveSnapshot();
    const bool moved = updatePin();
    if (moved && m_positioned && userMoving())
        m_readerMoved = true;
    Scroll s;
    s.geometry = g;
    s.userScrollingUp = userMoving() && movedUp;
    if (m_positioned && onScroll(s).loadOlder)
        detachTask(loadOlderKeepingPlace());
    const bool atBottom = !m_chat->detachedFromLatest() && g.nearBottom(kAtBottom);
    if (atBottom != m_atBottom) {
        m_atBottom = atBottom;
        emit stateChanged();
    }
    updateVisible();
    if (moved)
        rememberAnchor();
}

void TranscriptScroller::updateVisible()
{
    if (!m_view || !m_transcript)
        return;
    auto rowAt = [this](double y) {
        int row = -1;
        QMetaObject::invokeMethod(m_view, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, m_view->width() / 2),
                                  Q_ARG(qreal, y));
        return row;
    };
    const double contentY = viewDouble("contentY");
    int top = -1;
    int bottom = -1;
    // A short transcript starts below the viewport's top.
    const double firstY = std::max(contentY, viewDouble("originY"));
    for (double inset = 1; inset < 40 && top < 0; inset += 8)
        top = rowAt(firstY + inset);
    for (double inset = 1; inset < 40 && bottom < 0; inset += 8)
        bottom = rowAt(contentY + m_view->height() - inset);
    if (bottom < 0 && top >= 0)
        bottom = 0;
    const qint64 first = m_transcript->firstMessageIdAt(top);
    const qint64 last = m_transcript->lastMessageIdAt(bottom);
    if (first != m_firstVisible || last != m_lastVisible) {
        m_firstVisible = first;
        m_lastVisible = last;
        emit visibleChanged();
    }
}

void TranscriptScroller::settleRow(QQuickItem *row) const
{
    if (!row)
        return;
    // Innermost first: a column's height follows the heights of what it holds.
    const QList<QQuickItem *> children = row->childItems();
    for (QQuickItem *child : children)
        settleRow(child);
    row->ensurePolished();
}

void TranscriptScroller::scrollPage(int kind)
{
    if (!m_view || kind < 0 || kind > 3)
        return;
    m_readerMoved = true;
    const PageKind page = PageKind(kind);
    const Geometry g = geometry();
    const double top = topContentY();
    if (m_animation)
        m_animation->stop();
    auto *animation = new QPropertyAnimation(m_view, "contentY", this);
    m_animation = animation;
    animation->setDuration(pageDurationMs(page));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(top + pageTarget(page, g));
    m_keyScrolling = true;
    connect(animation, &QPropertyAnimation::finished, this, [this] {
        m_keyScrolling = false;
        viewMoved();
        emit pageScrollFinished();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
