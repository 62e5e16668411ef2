#pragma once

#include "chat/media/video_session.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Where a video from a conversation plays and how it moves between presentations: the
// full-screen player, the floating window over the whole window, and the split pane. The
// floating window and the full-screen dialog live in one process-wide place that outlives
// the conversation screens: closing a chat keeps its floating video playing. Every
// presentation shows the session's one player, so a switch keeps the picture and position.
class ConversationVideoModes : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConversationVideo)
    QML_SINGLETON
    // The floating window that is up, and the full-screen dialog of a floating or split video.
    Q_PROPERTY(QQuickItem *floatingWindow READ floatingWindow NOTIFY presentationsChanged)
    Q_PROPERTY(QObject *dialog READ dialog NOTIFY presentationsChanged)
    // Set while a screen over the whole window (a call) is up: the floating window hides,
    // its video and place kept, and shows again once it is cleared.
    Q_PROPERTY(bool floatingCovered READ floatingCovered WRITE setFloatingCovered NOTIFY floatingCoveredChanged)

public:
    static ConversationVideoModes &shared();
    static ConversationVideoModes *create(QQmlEngine *, QJSEngine *);

    // A session for a video message ({fileId, thumbnailFileId, width, height}); null without
    // a video file.
    Q_INVOKABLE VideoSession *makeSession(qint64 chatId, qint64 messageId, const QVariantMap &video, bool muted);
    // A tap on a video: the split pane that is up takes it, else the floating window that is
    // up; else the caller opens the full-screen player. Answers the VideoPlayer::DisplayMode
    // it went to.
    Q_INVOKABLE int play(VideoSession *session);
    // The full-screen player's request for another mode; true when that player leaves.
    Q_INVOKABLE bool switchVideoMode(QQuickItem *context, VideoSession *session, int mode);
    // Opens the floating window for the session, or hands the window that is up this video.
    Q_INVOKABLE void showPictureInPicture(QQuickItem *context, VideoSession *session);
    // The floating window's request: it closes, and the video goes to the split pane or the
    // full-screen dialog.
    Q_INVOKABLE void switchFloatingMode(QQuickItem *context, int mode);
    // Removes the floating window; its session closes when it still shows the video the
    // window last fitted.
    Q_INVOKABLE void closeFloating();
    // The full-screen dialog of a session; offersModes: its player may go back to the split
    // pane or the floating window.
    Q_INVOKABLE void openFullscreen(QQuickItem *context, VideoSession *session, bool offersModes);
    // The dialog's request for another mode; true when the dialog closes.
    Q_INVOKABLE bool switchDialogMode(QQuickItem *context, VideoSession *session, int mode);
    // The dialog has closed: it goes.
    Q_INVOKABLE void dialogClosed(QObject *dialog);
    // The account's views go: its floating, split and full-screen videos end.
    Q_INVOKABLE void endAccount();

    QQuickItem *floatingWindow() const { return m_window; }
    QObject *dialog() const { return m_dialog; }
    bool floatingCovered() const { return m_floatingCovered; }
    void setFloatingCovered(bool covered);

signals:
    void presentationsChanged();
    void floatingCoveredChanged();

private:
    ConversationVideoModes() = default;
    QObject *createIn(QQuickItem *context, const QString &file, const QVariantMap &properties);

    QPointer<QQuickItem> m_window;
    QPointer<QObject> m_dialog;
    bool m_floatingCovered = false;
};
