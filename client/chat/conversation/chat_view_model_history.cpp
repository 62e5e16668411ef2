// The chat's side of its history window: paging for QML, and what the chat does when the
// window changes.
#include "chat_request.h"
#include "chat_view_model.h"
#include "read_marker.h"
#include "tdlib/td_client.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

// Ties the chat to its history window. The window asks the chat, through two filters, which
// messages are restriction notices and which are blocked, and its signals then drive name
// resolving, read marking, cleanup after removals and the restriction. Paging runs the other way:
// the task methods forward to the window, and the void ones detach those same tasks for callers
// that cannot await.
void ChatViewModel::connectWindow()
{
    m_window->setNoticeFilter([this](const ChatMessage &m) { return isRestrictionNoticeMessage(m); });
    // Both filters hold a bare this, so the window must not call them once the chat is gone.
    m_window->setHiddenFilter([this](const ChatMessage &m) { return isBlockedMessage(m); });
    connect(m_window, &HistoryWindow::changed, this, &ChatViewModel::notify);
    connect(m_window, &HistoryWindow::pageLoaded, m_names, &MessageNames::resolve);
    connect(m_window, &HistoryWindow::messagesArrived, this, &ChatViewModel::viewArrived);
    connect(m_window, &HistoryWindow::sendSettled, this,
            [this](const ChatMessagePtr &m) { m_names->resolveReplies({m}); });
    connect(m_window, &HistoryWindow::messagesRemoved, this, &ChatViewModel::forgetRemoved);
    connect(m_window, &HistoryWindow::filterApplied, m_reader, &ReadMarker::markHiddenRead);
    connect(m_window, &HistoryWindow::restrictionFound, this, &ChatViewModel::applyRestriction);
}

void ChatViewModel::viewArrived(const QList<ChatMessagePtr> &records)
{
    // After disposal, arriving messages must not be marked read any more.
    if (m_disposed)
        return;
    m_names->resolve(records);
    m_reader->markArrived(records);
}

void ChatViewModel::forgetRemoved(const QSet<qint64> &gone)
{
    m_reader->forget(gone);
    m_pinned.forget(gone);
    // A draft must not keep answering or editing a message that is gone. The target is tested
    // first because the id only means something while one is set.
    if (m_draft->replyTarget() && gone.contains(m_draft->replyTargetId()))
        m_draft->setReply(nullptr);
    if (m_draft->editTarget() && gone.contains(m_draft->editTargetId()))
        m_draft->setEdit(nullptr);
}

QCoro::Task<bool> ChatViewModel::loadAroundMessage(qint64 messageId, bool onlyLocal, bool scrollToTarget)
{
    return m_window->loadAround(messageId, onlyLocal, scrollToTarget);
}

QCoro::Task<bool> ChatViewModel::loadLatestHistory() { return m_window->loadLatest(); }
QCoro::Task<bool> ChatViewModel::loadOlder() { return m_window->loadOlder(false); }
// Differs from loadOlder only in the flag, which keeps the page to local history.
QCoro::Task<bool> ChatViewModel::loadOlderLocal() { return m_window->loadOlder(true); }

void ChatViewModel::requestOlder() { detachTask(loadOlder()); }
void ChatViewModel::jumpToMessage(qint64 messageId) { detachTask(loadAroundMessage(messageId)); }
void ChatViewModel::returnToLatest() { detachTask(loadLatestHistory()); }

qint64 ChatViewModel::consumePendingScrollToId() { return m_window->consumePendingScrollToId(); }
qint64 ChatViewModel::consumeRestoreTop() { return m_window->consumeRestoreTop(); }
