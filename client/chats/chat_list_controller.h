#pragma once

#include <QObject>
#include <QQmlEngine>
#include <algorithm>

// Commands from the shell to the chat list screen. Each kind of request is a counter that
// only grows; the screen performs every counter that grew since it last looked, once.
class ChatListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Scroll requests posted.
    Q_PROPERTY(int scrollRequests READ scrollRequests NOTIFY changed)
    // Target of the last scroll request: the first unread chat, else the top.
    Q_PROPERTY(bool scrollToFirstUnread READ scrollToFirstUnread NOTIFY changed)
    // Mark-all-read requests posted.
    Q_PROPERTY(int markAllReadRequests READ markAllReadRequests NOTIFY changed)
    // Open-search requests posted.
    Q_PROPERTY(int openSearchRequests READ openSearchRequests NOTIFY changed)
    // Move-selection requests posted.
    Q_PROPERTY(int navigateRequests READ navigateRequests NOTIFY changed)
    // Row delta of the last move-selection request.
    Q_PROPERTY(int navigateDelta READ navigateDelta NOTIFY changed)
    // Open-the-selected-chat requests posted.
    Q_PROPERTY(int activateRequests READ activateRequests NOTIFY changed)
public:
    explicit ChatListController(QObject *parent = nullptr);

    int scrollRequests() const { return m_scrollRequests; }
    bool scrollToFirstUnread() const { return m_scrollToFirstUnread; }
    int markAllReadRequests() const { return m_markAllReadRequests; }
    int openSearchRequests() const { return m_openSearchRequests; }
    int navigateRequests() const { return m_navigateRequests; }
    int navigateDelta() const { return m_navigateDelta; }
    int activateRequests() const { return m_activateRequests; }
    // Mark-all-read requests some list has carried out: a list made later (another layout)
    // performs only those past it, so chats that turned unread since are not marked read.
    int markAllReadPerformed() const { return m_markAllReadPerformed; }
    void noteMarkAllReadPerformed(int requests) { m_markAllReadPerformed = std::max(m_markAllReadPerformed, requests); }

    Q_INVOKABLE void toggleFirstUnreadOrTop(bool toFirstUnread);
    Q_INVOKABLE void markAllRead();
    Q_INVOKABLE void openSearch();
    // A delta of 0 posts nothing.
    Q_INVOKABLE void navigateRelative(int delta);
    Q_INVOKABLE void activateSelection();

signals:
    void changed();

private:
    int m_scrollRequests = 0;
    bool m_scrollToFirstUnread = false;
    int m_markAllReadRequests = 0;
    int m_markAllReadPerformed = 0;
    int m_openSearchRequests = 0;
    int m_navigateRequests = 0;
    int m_navigateDelta = 0;
    int m_activateRequests = 0;
};
