#pragma once

#include "platform/notify_diff.h"
#include "transcript_scroller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>

class ChatViewModel;

// Bottom and unread navigation of an open chat: when the jump-to-bottom button and the
// new-messages banner show, what the banner counts, and where their taps lead. The screen
// reports its scroll state (setScroll) and carries out the scrolls this asks for
// (scrollToBottomRequested, scrollToMessageRequested).
class ConversationNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The open chat.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    // The screen's scroller; its moves are reported as setScroll.
    Q_PROPERTY(TranscriptScroller *scroller READ scroller WRITE setScroller NOTIFY chatChanged)
    // The screen opened at the newest message rather than at the first unread one.
    Q_PROPERTY(bool openAtLatest READ openAtLatest WRITE setOpenAtLatest NOTIFY changed)
    // The first positioning after the initial load is done; new messages count from then.
    Q_PROPERTY(bool positioned READ positioned WRITE setPositioned NOTIFY changed)
    // Pixels from the current offset to the bottom; negative while there is no scroll position.
    Q_PROPERTY(qreal distanceToBottom READ distanceToBottom NOTIFY changed)
    // The jump-to-bottom button shows (unless the banner holds its corner).
    Q_PROPERTY(bool showJumpToBottom READ showJumpToBottom NOTIFY changed)
    Q_PROPERTY(bool jumpButtonVisible READ jumpButtonVisible NOTIFY changed)
    // The new-messages banner shows; it points down (return to the newest) unless the
    // screen opened at the newest message (then it points up to the first unread).
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY changed)
    Q_PROPERTY(bool bannerPointsDown READ bannerPointsDown NOTIFY changed)
    Q_PROPERTY(int bannerCount READ bannerCount NOTIFY changed)
    // New incoming messages that arrived while the user was away from the bottom.
    Q_PROPERTY(int newMessagesBelowCount READ newMessagesBelowCount NOTIFY changed)
    // A reload of the newest messages is running.
    Q_PROPERTY(bool returningToLatest READ returningToLatest NOTIFY changed)

public:
    // Distances from the bottom, in pixels.
    static constexpr qreal kAtBottom = 24;
    static constexpr qreal kLeaveDetached = 36;
    static constexpr qreal kFollow = 72;
    static constexpr qreal kBanner = 80;
    static constexpr qreal kJumpButton = 120;

    explicit ConversationNavigator(QObject *parent = nullptr);

    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    TranscriptScroller *scroller() const { return m_scroller; }
    void setScroller(TranscriptScroller *scroller);
    bool openAtLatest() const { return m_openAtLatest; }
    void setOpenAtLatest(bool openAtLatest);
    bool positioned() const { return m_positioned; }
    void setPositioned(bool positioned);
    qreal distanceToBottom() const { return m_distance; }

    bool showJumpToBottom() const { return m_showJumpToBottom; }
    bool jumpButtonVisible() const;
    bool bannerVisible() const;
    bool bannerPointsDown() const { return !m_openAtLatest; }
    int bannerCount() const;
    int newMessagesBelowCount() const { return m_newBelow; }
    bool returningToLatest() const { return m_returning; }

    bool isNearBottom(qreal pixels) const { return m_distance < 0 || m_distance <= pixels; }
    bool isAtLoadedBottom() const;

    // The scroll listener: after every scroll, with the distance to the bottom (negative
    // without a scroll position) and whether the user is moving towards the bottom.
    Q_INVOKABLE void setScroll(qreal distanceToBottom, bool towardsBottom = false, bool dragging = false);
    // The jump button and the down banner.
    Q_INVOKABLE void returnToLatest();
    // The up banner.
    Q_INVOKABLE void jumpToFirstUnread();
    // The first unread incoming message of the window; 0 when there is none.
    qint64 firstUnreadMessageId() const;

signals:
    void chatChanged();
    void changed();
    void scrollToBottomRequested(bool animated);
    void scrollToMessageRequested(qint64 messageId);

private:
    void onRowsInserted(int first, int last);
    void markReadAtBottom();
    void updateJumpButton();
    void acknowledge(bool dismissed);

    void followScroller();

    QPointer<ChatViewModel> m_chat;
    QPointer<TranscriptScroller> m_scroller;
    quint64 m_generation = 0;
    bool m_openAtLatest = true;
    bool m_positioned = false;
    qreal m_distance = -1;
    bool m_dragging = false;
    bool m_showJumpToBottom = false;
    int m_newBelow = 0;
    bool m_bannerDismissed = false;
    bool m_returning = false;
    qint64 m_newestId = 0;
    // Own messages still being sent that the screen went down for: the sent message that
    // takes one's place is not a new one.
    QSet<qint64> m_followedSending;
    // What the properties read when the chat's changes were last passed on.
    NotifyDiff m_diff{staticMetaObject, QMetaMethod::fromSignal(&ConversationNavigator::changed)};
};
