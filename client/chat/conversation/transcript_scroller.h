#pragma once

#include "chat_view_model.h"
#include "transcript_model.h"
#include "transcript_positioning.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

class QPropertyAnimation;

// Positions one conversation's transcript list, a bottom-to-top ListView over a
// TranscriptModel (row 0, the newest entry, at the bottom). Older pages are added at the
// far end of that list, so the entries on screen keep their place without compensation.
// It opens the list where TranscriptPositioning says, follows arrivals, loads older pages,
// keeps the offset of this run, and runs the key scrolls. The view forwards its scroll and
// size changes to viewMoved(). The jump button, the new-messages count and marking read at
// the bottom are the ConversationNavigator's, which follows this scroller.
class TranscriptScroller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The ListView.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewSet)
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    Q_PROPERTY(TranscriptModel *transcript READ transcript WRITE setTranscript NOTIFY transcriptChanged)
    // The message the screen opens at; 0 when none.
    Q_PROPERTY(qint64 focusMessageId READ focusMessageId WRITE setFocusMessageId NOTIFY focusMessageIdChanged)
    // Open at the latest message rather than at the first unread one.
    Q_PROPERTY(bool openAtLatest READ openAtLatest WRITE setOpenAtLatest NOTIFY openAtLatestChanged)
    // At the loaded bottom of an attached window.
    Q_PROPERTY(bool atBottom READ atBottom NOTIFY stateChanged)
    // The initial position has been taken.
    Q_PROPERTY(bool positioned READ positioned NOTIFY stateChanged)
    // The oldest and the newest message on screen; 0 when none.
    Q_PROPERTY(qint64 firstVisibleMessageId READ firstVisibleMessageId NOTIFY visibleChanged)
    Q_PROPERTY(qint64 lastVisibleMessageId READ lastVisibleMessageId NOTIFY visibleChanged)
public:
    explicit TranscriptScroller(QObject *parent = nullptr);
    ~TranscriptScroller() override;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    TranscriptModel *transcript() const { return m_transcript; }
    void setTranscript(TranscriptModel *transcript);
    qint64 focusMessageId() const { return m_focusMessageId; }
    void setFocusMessageId(qint64 id);
    bool openAtLatest() const { return m_openAtLatest; }
    void setOpenAtLatest(bool on);

    bool atBottom() const { return m_atBottom; }
    bool positioned() const { return m_positioned; }
    qint64 firstVisibleMessageId() const { return m_firstVisible; }
    qint64 lastVisibleMessageId() const { return m_lastVisible; }

    // The list's scroll state in transcript terms (offset 0 = oldest loaded message).
    TranscriptPositioning::Geometry geometry() const;
    // Moves the list to an offset at once.
    void jumpTo(double offset);

    // The view's offset, size or movement changed.
    Q_INVOKABLE void viewMoved();
    Q_INVOKABLE void scrollToBottom();
    // Brings the message into view at 30 %, loading the window around it when needed.
    Q_INVOKABLE void jumpToMessage(qint64 messageId);
    // The same; a message that is gone opens at the nearest loaded one, with a notice.
    Q_INVOKABLE void jumpToNearest(qint64 messageId);
    // 0 page up, 1 page down, 2 home, 3 end.
    Q_INVOKABLE void scrollPage(int kind);
    // A row the view took from its pool for another entry: the items inside it that lay out
    // once a frame (columns, rows) do so now, so that the list places it at its real height.
    Q_INVOKABLE void settleRow(QQuickItem *row) const;
    // The saved offsets of this run (distance from the bottom), by chat.
    static std::optional<double> sessionSnapshot(qint64 chatId);
    static void clearSessionSnapshots();

private slots:
    // The view's height or content height changed: back to the end when pinned there, else
    // the rows on screen stay where they were.
    void keepPlace();

signals:
    void viewSet();
    void chatChanged();
    void transcriptChanged();
    void focusMessageIdChanged();
    void openAtLatestChanged();
    void stateChanged();
    void visibleChanged();
    // A key scroll finished.
    void pageScrollFinished();
    // A notice for the user, as a string key.
    void notice(const QString &key);

private:
    void modelChanged();
    void rowsChanged();
    QCoro::Task<> completeInitialPosition();
    QCoro::Task<> loadOlderKeepingPlace();
    void loadOlderAtTheTop();
    QCoro::Task<> fillShortTranscript();
    QCoro::Task<> restoreSnapshot(double distance);
    QCoro::Task<> bringIntoView(qint64 messageId, double alignment, bool nearestFallback = false);
    // Places the entry's top (or its unread divider's) at the alignment; false when the row
    // cannot be built.
    bool placeRow(int row, double alignment, bool atDivider);
    void layout();
    void rememberAnchor();
    void keepAnchor();
    void restoreAnchor();
    QQuickItem *rowItemOf(qint64 messageId) const;
    // To the end of the loaded window, whether or not it is the latest.
    void scrollToEnd();
    void saveSnapshot();
    void updateVisible();
    bool userMoving() const;
    double viewDouble(const char *name) const;
    double maxExtentOffset() const;
    // False when the view has not moved since the last call.
    bool updatePin();
    // contentY of offset 0, the top of the loaded rows (with the list's top margin).
    double topContentY() const;
    std::optional<qint64> firstUnreadId() const;
    bool boundaryLoaded() const;

    QPointer<QQuickItem> m_view;
    QPointer<ChatViewModel> m_chat;
    QPointer<TranscriptModel> m_transcript;
    QPointer<QPropertyAnimation> m_animation;
    qint64 m_focusMessageId = 0;
    bool m_openAtLatest = false;
    std::optional<double> m_snapshot;
    bool m_initialLoadSeen = false;
    bool m_positioned = false;
    bool m_atBottom = true;
    // The list was put at the end (or scrolled there) and follows it.
    bool m_pinnedToEnd = false;
    double m_lastContentY = 0;
    int m_seenCount = 0;
    std::optional<qint64> m_lastNewestId;
    qint64 m_scrollTargetId = 0;
    bool m_loadingOlder = false;
    bool m_fillRunning = false;
    bool m_returning = false;
    bool m_keyScrolling = false;
    // The reader (or a jump they asked for) moved the list since it opened: the opening's
    // own placement of the unread divider no longer applies.
    bool m_readerMoved = false;
    double m_lastOffset = 0;
    qint64 m_firstVisible = 0;
    qint64 m_lastVisible = 0;
    QList<QMetaObject::Connection> m_connections;
    struct Anchor {
        qint64 messageId = 0;
        double viewportY = 0; // of the row's bottom edge
    };
    std::optional<Anchor> m_anchor;
    // The first unread message whose divider the opening placed: it stays at its place while
    // the rows around it take their real heights, until the reader moves the list.
    qint64 m_dividerHeld = 0;
    bool holdDivider();
};
