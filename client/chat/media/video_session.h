#pragma once

#include "video_player.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

// One video message shown in a player, whatever the presentation: full screen, the floating
// window or the split pane. It owns the one player of that video, so that moving between
// presentations keeps the picture, the position and the download. Whoever shows or holds a
// session retains it; the last release ends it (and its player) once the event loop turns,
// so that a hand-over that releases before it retains keeps the player.
class VideoSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made from a video message")
    Q_PROPERTY(qint64 chatId READ chatId CONSTANT)
    Q_PROPERTY(qint64 messageId READ messageId CONSTANT)
    // The video file; it names the video.
    Q_PROPERTY(qint64 fileId READ fileId CONSTANT)
    // The still image, 0 for none.
    Q_PROPERTY(qint64 thumbnailFileId READ thumbnailFileId CONSTANT)
    // The picture's size in pixels, 0 when unknown.
    Q_PROPERTY(int mediaWidth READ mediaWidth CONSTANT)
    Q_PROPERTY(int mediaHeight READ mediaHeight CONSTANT)
    // Width over height; 16:9 when a side is missing.
    Q_PROPERTY(double aspectRatio READ aspectRatio CONSTANT)
    Q_PROPERTY(bool startMuted READ startMuted CONSTANT)
    // The player, once a screen asked for it.
    Q_PROPERTY(VideoPlayer *player READ player NOTIFY playerChanged)

public:
    struct Record {
        qint64 chatId = 0;
        qint64 messageId = 0;
        qint64 fileId = 0;
        qint64 thumbnailFileId = 0;
        int width = 0;
        int height = 0;
        bool startMuted = false;
    };
    // Makes a player for a session, in the QML engine of the context; the player is the
    // session's child and is not started.
    using PlayerFactory = std::function<VideoPlayer *(VideoSession &session, QObject *context)>;

    // A session nobody holds yet: it ends when the event loop turns unless retained.
    static VideoSession *make(const Record &record);
    static double aspectRatioOf(int width, int height);
    // Tests put their engine here; nullptr restores the platform's.
    static void setPlayerFactory(PlayerFactory factory);

    void retain();
    void release();
    int holders() const { return m_holders; }

    // The one player of the session, made and started on the first call with the client of
    // the context's engine.
    VideoPlayer *playerFor(QObject *context);

    qint64 chatId() const { return m_record.chatId; }
    qint64 messageId() const { return m_record.messageId; }
    qint64 fileId() const { return m_record.fileId; }
    qint64 thumbnailFileId() const { return m_record.thumbnailFileId; }
    int mediaWidth() const { return m_record.width; }
    int mediaHeight() const { return m_record.height; }
    double aspectRatio() const { return aspectRatioOf(m_record.width, m_record.height); }
    bool startMuted() const { return m_record.startMuted; }
    VideoPlayer *player() const { return m_player; }
    const Record &record() const { return m_record; }

signals:
    void playerChanged();

private:
    explicit VideoSession(const Record &record);
    void endUnlessHeld();

    Record m_record;
    int m_holders = 0;
    bool m_endQueued = false;
    VideoPlayer *m_player = nullptr;
};

// A screen's hold on a session: it retains the session while it lives and shows the
// session's player (attached with its frame sink). Without a session it makes one from its
// own inputs, for owners that give a message's files only.
class VideoSessionLease : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The session shown; the lease's own when none is given.
    Q_PROPERTY(VideoSession *session READ session WRITE setSession NOTIFY sessionChanged)
    // The screen and its frame sink.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY sessionChanged)
    Q_PROPERTY(QObject *sink READ sink WRITE setSink NOTIFY sessionChanged)
    // Inputs of the own session.
    Q_PROPERTY(qint64 fileId MEMBER m_fileId)
    Q_PROPERTY(qint64 thumbnailFileId MEMBER m_thumbnailFileId)
    Q_PROPERTY(int mediaWidth MEMBER m_mediaWidth)
    Q_PROPERTY(int mediaHeight MEMBER m_mediaHeight)
    Q_PROPERTY(qint64 chatId MEMBER m_chatId)
    Q_PROPERTY(qint64 messageId MEMBER m_messageId)
    Q_PROPERTY(bool startMuted MEMBER m_startMuted)
    // The player shown; null before completion and without a session.
    Q_PROPERTY(VideoPlayer *player READ player NOTIFY playerChanged)

public:
    explicit VideoSessionLease(QObject *parent = nullptr);
    ~VideoSessionLease() override;

    VideoSession *session() const { return m_session; }
    void setSession(VideoSession *session);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    QObject *sink() const { return m_sink; }
    void setSink(QObject *sink);
    VideoPlayer *player() const { return m_player; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void sessionChanged();
    void playerChanged();

private:
    void hold(VideoSession *session);
    void show();
    void hide();

    QPointer<VideoSession> m_session;
    QPointer<VideoSession> m_ownSession;
    bool m_given = false;
    bool m_complete = false;
    QPointer<QQuickItem> m_view;
    QPointer<QObject> m_sink;
    QPointer<VideoPlayer> m_player;
    qint64 m_fileId = 0;
    qint64 m_thumbnailFileId = 0;
    int m_mediaWidth = 0;
    int m_mediaHeight = 0;
    qint64 m_chatId = 0;
    qint64 m_messageId = 0;
    bool m_startMuted = false;
};

// A process-wide slot of at most one session: the split pane's or the floating window's.
// Assigning always notifies, also the same session again.
class VideoSessionSlot : public QObject {
    Q_OBJECT
    Q_PROPERTY(VideoSession *session READ session WRITE setSession NOTIFY changed)
public:
    using QObject::QObject;
    ~VideoSessionSlot() override;

    VideoSession *session() const { return m_session; }
    void setSession(VideoSession *session);
    // Clears the session; nothing when there is none.
    Q_INVOKABLE void close();
    // Clears the session only while it shows this video file.
    Q_INVOKABLE void closeIfShowing(qint64 fileId);
    // Escape while the slot's video is up: its player keeps its position for the next
    // opening, as its own close does, and the session is cleared; false when there is none.
    Q_INVOKABLE bool closeKeepingPosition();

signals:
    void changed();

private:
    QPointer<VideoSession> m_session;
};

// The split pane's session.
class VideoSplitController : public VideoSessionSlot {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static VideoSplitController &instance();
    static VideoSplitController *create(QQmlEngine *, QJSEngine *);

private:
    // QML gets the one instance through create().
    VideoSplitController() = default;
};

// The in-window floating window's session.
class VideoPiPController : public VideoSessionSlot {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static VideoPiPController &instance();
    static VideoPiPController *create(QQmlEngine *, QJSEngine *);

private:
    VideoPiPController() = default;
};
