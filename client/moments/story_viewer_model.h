#pragma once

#include "tdlib/td_file_ref.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class TdClient;

// One loaded story.
struct StoryMedia {
    // The photo, or the video's thumbnail.
    std::optional<TdFileRef> image;
    QString caption;
    bool isVideo = false;
    std::optional<TdFileRef> video;
    int width = 0;
    int height = 0;

    // The media of a "story" object; throws FormatError when it is not one.
    static StoryMedia fromStory(const QJsonObject &story);
};

// The story viewer of one chat: its stories one at a time, each reported opened when it
// loads; the arrows, swipes and Escape move on or close. A video starts with a tap and loops;
// another tap pauses or resumes it. A story that fails to load shows its error and the
// viewer keeps moving.
class StoryViewerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList storyIds READ storyIdList WRITE setStoryIds NOTIFY inputsChanged)
    // The story to start at when it is among the ids; else the first.
    Q_PROPERTY(qint64 startStoryId MEMBER m_startStoryId NOTIFY inputsChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(int count READ count NOTIFY inputsChanged)
    // The chat's title once known, else the Moments text.
    Q_PROPERTY(QString title READ title NOTIFY senderChanged)
    Q_PROPERTY(qint64 photoFileId READ photoFileId NOTIFY senderChanged)
    Q_PROPERTY(QByteArray photoMiniThumbnail READ photoMiniThumbnail NOTIFY senderChanged)
    Q_PROPERTY(MediaState state READ state NOTIFY mediaChanged)
    Q_PROPERTY(qint64 imageFileId READ imageFileId NOTIFY mediaChanged)
    Q_PROPERTY(QByteArray imageMiniThumbnail READ imageMiniThumbnail NOTIFY mediaChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY mediaChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY mediaChanged)
    Q_PROPERTY(qint64 videoFileId READ videoFileId NOTIFY mediaChanged)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY mediaChanged)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY mediaChanged)
    // A player is wanted for the shown video (after a tap); QML makes it while this is true.
    Q_PROPERTY(bool videoActive READ videoActive NOTIFY videoChanged)
    // The fill of each segment: 1 before the current story, kCurrentFill on it, 0 after.
    Q_PROPERTY(QVariantList segmentFills READ segmentFills NOTIFY indexChanged)
    // The play badge shows: a video story without a playing player.
    Q_PROPERTY(bool showPlayBadge READ showPlayBadge NOTIFY videoChanged)

public:
    enum MediaState { Loading, Failed, Unsupported, Ready };
    Q_ENUM(MediaState)
    static constexpr std::chrono::milliseconds kLoadLimit{20000};
    // Points a second a drag must end with to move on.
    static constexpr double kSwipeVelocity = 150;
    // How much of the current story's segment is filled.
    static constexpr double kCurrentFill = 0.7;

    explicit StoryViewerModel(QObject *parent = nullptr);
    explicit StoryViewerModel(TdClient *client, QObject *parent = nullptr);

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QVariantList storyIdList() const;
    void setStoryIds(const QVariantList &ids);
    void setStoryIds(const QList<qint64> &ids);
    int index() const { return m_index; }
    int count() const { return int(m_storyIds.size()); }
    QString title() const { return m_title; }
    qint64 photoFileId() const { return m_photo ? m_photo->id : 0; }
    QByteArray photoMiniThumbnail() const { return m_photo && m_photo->miniThumb ? *m_photo->miniThumb : QByteArray(); }
    MediaState state() const;
    qint64 imageFileId() const { return m_media && m_media->image ? m_media->image->id : 0; }
    QByteArray imageMiniThumbnail() const;
    QString caption() const { return m_media ? m_media->caption : QString(); }
    bool isVideo() const { return m_media && m_media->isVideo; }
    qint64 videoFileId() const { return m_media && m_media->video ? m_media->video->id : 0; }
    int videoWidth() const { return m_media ? m_media->width : 0; }
    int videoHeight() const { return m_media ? m_media->height : 0; }
    bool videoActive() const { return m_videoActive; }
    bool showPlayBadge() const { return isVideo() && state() == Ready && !m_videoPlaying; }

    // Resolves the chat and loads the first story, once; without story ids, the chat's active
    // stories are asked for first.
    Q_INVOKABLE void start();
    Q_INVOKABLE void goNext();
    Q_INVOKABLE void goPrevious();
    // A key press: the left and right arrows move (true); any other key passes on.
    Q_INVOKABLE bool handleKey(int key);
    // A horizontal drag ended with this velocity, points a second (negative: leftwards).
    Q_INVOKABLE void swipeEnded(double velocity);
    // A tap on the media: starts the video, or pauses or resumes a started one.
    Q_INVOKABLE void tapMedia();
    // The player's state, from the view that holds it. A player that failed goes, leaving the
    // thumbnail and the play badge; the next tap tries again.
    Q_INVOKABLE void setPlayerState(bool ready, bool playing, bool failed = false);
    double segmentFill(int i) const;
    QVariantList segmentFills() const;

signals:
    void inputsChanged();
    void indexChanged();
    void senderChanged();
    void mediaChanged();
    void videoChanged();
    // The viewer closes: moved past either end.
    void closeRequested();
    // The started player pauses or resumes.
    void togglePlayRequested();

private:
    TdClient &client() const;
    QCoro::Task<> resolveSender();
    QCoro::Task<> loadActiveThenStart();
    void startAtChosenStory();
    void load(int position);
    QCoro::Task<> fetch(int position, qint64 storyId);
    void setVideo(bool active, bool ready, bool playing);

    TdClient *m_client = nullptr;
    qint64 m_chatId = 0;
    QList<qint64> m_storyIds;
    bool m_started = false;
    qint64 m_startStoryId = 0;
    int m_index = 0;
    QString m_title;
    std::optional<TdFileRef> m_photo;
    std::optional<StoryMedia> m_media;
    bool m_failed = false;
    // Counts loads, so that a late answer for a story left and come back to is dropped too.
    quint64 m_load = 0;
    bool m_videoActive = false;
    bool m_videoReady = false;
    bool m_videoPlaying = false;
};
