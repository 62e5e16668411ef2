#pragma once

#include "tdlib/td_file_progress.h"
#include "video_engine.h"
#include "video_stream_server.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

class FileDownloads;
class Preferences;
class TdClient;

// The video of one message, played from its complete local file or, while TDLib downloads
// it, through a loopback stream server. Remembers where the user stopped a long video, and
// offers speed, volume, mute and the controls' visibility; closing releases the download
// only when this player started it.
class VideoPlayer : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // The message's video file and its still image (0 for none), set before completion.
    Q_PROPERTY(qint64 fileId READ fileId WRITE setFileId NOTIFY inputsChanged)
    Q_PROPERTY(qint64 thumbnailFileId READ thumbnailFileId WRITE setThumbnailFileId NOTIFY inputsChanged)
    // The image's size in pixels (0 when unknown): the display aspect.
    Q_PROPERTY(int mediaWidth READ mediaWidth WRITE setMediaWidth NOTIFY inputsChanged)
    Q_PROPERTY(int mediaHeight READ mediaHeight WRITE setMediaHeight NOTIFY inputsChanged)
    // The message, for its resume position.
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY inputsChanged)
    Q_PROPERTY(qint64 messageId READ messageId WRITE setMessageId NOTIFY inputsChanged)
    // Starts at volume 0.
    Q_PROPERTY(bool startMuted READ startMuted WRITE setStartMuted NOTIFY inputsChanged)
    // Where frames go (a VideoOutput's videoSink).
    Q_PROPERTY(QObject *videoSink READ videoSink WRITE setVideoSink NOTIFY inputsChanged)
    // The screen item whose window shows the player's toasts.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY inputsChanged)
    // QML: loading starts on completion; false for a stand-in that never plays.
    Q_PROPERTY(bool autoStart MEMBER m_autoStart NOTIFY inputsChanged)
    // Starts over at the end instead of stopping; read when loading starts.
    Q_PROPERTY(bool looping MEMBER m_looping NOTIFY inputsChanged)

    // The engine player is initialised and playing or paused.
    Q_PROPERTY(bool ready READ isReady NOTIFY stateChanged)
    // Loading failed: the loading view shows the failure.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY stateChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY timelineChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY stateChanged)
    // 0..1 of the video that can be played without waiting.
    Q_PROPERTY(double loadedFraction READ loadedFraction NOTIFY timelineChanged)
    Q_PROPERTY(double speed READ speed NOTIFY stateChanged)
    Q_PROPERTY(double volume READ volume NOTIFY stateChanged)
    // Volume 0.01 or less.
    Q_PROPERTY(bool muted READ isMuted NOTIFY stateChanged)
    // The decoded frame's size; empty before the first frame.
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY stateChanged)
    // Width over height of the picture: the image's, else the frame's; 16:9 before either.
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY stateChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY timelineChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY stateChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY stateChanged)
    // The two lines of technical information (size and speed; download and rate).
    Q_PROPERTY(QString technicalLine READ technicalLine NOTIFY stateChanged)
    Q_PROPERTY(QString downloadLine READ downloadLine NOTIFY stateChanged)
    // The download completed.
    Q_PROPERTY(bool downloaded READ isDownloaded NOTIFY stateChanged)
    // Playing from the local file rather than the stream.
    Q_PROPERTY(bool playingLocalFile READ isPlayingLocalFile NOTIFY stateChanged)

public:
    // The modes an owner shows a player in.
    enum DisplayMode { Fullscreen, PictureInPicture, Split };
    Q_ENUM(DisplayMode)

    static constexpr qint64 kSeekStepMs = 10000;
    // A seek in a stream lands on a key frame at most this far before the asked place.
    static constexpr qint64 kKeyFrameSnapMs = 2000;
    static constexpr double kVolumeStep = 0.1;

    struct Services {
        TdClient *client = nullptr;
        FileDownloads *downloads = nullptr;
        std::shared_ptr<VideoEngine> engine;
        std::shared_ptr<Preferences> prefs;
    };
    struct Limits {
        std::chrono::milliseconds engineInit{45000};
        std::chrono::milliseconds hideControls{5000};
        std::chrono::milliseconds request{10000};
    };

    // Made by QML: the engine's client, the app's downloads, engine and preferences.
    explicit VideoPlayer(QObject *parent = nullptr);
    VideoPlayer(Services services, QObject *parent = nullptr);
    ~VideoPlayer() override;

    void setLimits(const Limits &limits) { m_limits = limits; }
    // Starts loading once (QML: on completion).
    void start();

    // The resume rules: where a video of this duration with this stored position starts.
    static qint64 resumePositionFor(qint64 durationMs, std::optional<qint64> storedMs);
    // Whether a position is kept for the next opening.
    static bool keepsPosition(qint64 positionMs, qint64 durationMs);
    static QString resumeKey(qint64 chatId, qint64 messageId);
    // Where a seek in a stream lands, given the key frames' times (ascending): on the key
    // frame at or before the target, the one the decoder has to start from, so that the
    // first picture there waits for no more bytes than that frame. The target itself at
    // either end, when no key frame lies within kKeyFrameSnapMs before it, or when the key
    // frame would not move a forward seek forward.
    static qint64 keyFrameSeekTarget(const QList<qint64> &keyFramesMs, qint64 targetMs, qint64 currentMs,
                                     qint64 durationMs);

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seekBy(qint64 deltaMs);
    Q_INVOKABLE void seekTo(qint64 positionMs);
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void nudgeVolume(double delta);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleControls();
    Q_INVOKABLE void revealControls();
    // Keeps the controls shown a while longer.
    Q_INVOKABLE void scheduleHide();
    // Keeps the controls shown (a menu or a drag is open).
    Q_INVOKABLE void holdControls();
    // Stores the position and asks the owner to close the player.
    Q_INVOKABLE void close();
    // The status button: a toast of the download state.
    Q_INVOKABLE void downloadedNotice();
    // Stores the position now; the owner asks before it rebuilds the player in another mode.
    Q_INVOKABLE void storePosition();
    // The screens that show this player, the last one on top: frames go to the top one's
    // sink, toasts to its window, and only it answers the player's requests. A screen that
    // goes hands the player back to the one below it.
    Q_INVOKABLE void attachView(QQuickItem *view, QObject *sink);
    Q_INVOKABLE void detachView(QQuickItem *view);
    // The key table of the screen; true when the key was handled. canSwitchToFullscreen: the
    // owner offers modes and the player is not full screen.
    Q_INVOKABLE bool handleKey(int key, bool autoRepeat, bool canSwitchToFullscreen);
    // A double tap: without modes it plays or pauses, else it asks for the floating player
    // from full screen and for full screen from elsewhere.
    Q_INVOKABLE void doubleTap(bool hasModeChange, int displayMode);

    qint64 fileId() const { return m_fileId; }
    void setFileId(qint64 id);
    qint64 thumbnailFileId() const { return m_thumbnailFileId; }
    void setThumbnailFileId(qint64 id);
    int mediaWidth() const { return m_mediaWidth; }
    void setMediaWidth(int width);
    int mediaHeight() const { return m_mediaHeight; }
    void setMediaHeight(int height);
    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 id);
    qint64 messageId() const { return m_messageId; }
    void setMessageId(qint64 id);
    bool startMuted() const { return m_startMuted; }
    void setStartMuted(bool muted);
    QObject *videoSink() const { return m_sink; }
    void setVideoSink(QObject *sink);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // The screen's choices: compact chrome for a presentation ("fullscreen", "embedded",
    // "pictureInPicture") in a window of this size, and the floating bar's controls.
    Q_INVOKABLE bool usesCompactChrome(const QString &presentation, double width, double height) const;
    Q_INVOKABLE QStringList compactBarItems(double width, bool pictureInPicture, bool hasModeChange) const;

    bool isReady() const { return m_player != nullptr; }
    bool loadFailed() const { return m_loadFailed; }
    bool controlsVisible() const { return m_controlsVisible; }
    bool isPlaying() const;
    qint64 positionMs() const;
    qint64 durationMs() const;
    double loadedFraction() const;
    double speed() const { return m_speed; }
    double volume() const { return m_volume; }
    bool isMuted() const { return m_volume <= 0.01; }
    QSize frameSize() const;
    double aspectRatio() const;
    QString positionText() const;
    QString durationText() const;
    QString speedText() const;
    QString technicalLine() const;
    QString downloadLine() const;
    bool isDownloaded() const { return m_progress && m_progress->isDownloadingCompleted; }
    bool isPlayingLocalFile() const { return m_playingLocalFile; }
    // What is being played: the local path or the stream URL; empty while loading.
    QString source() const { return m_source; }
    double downloadRate() const { return m_downloadRate; }
    VideoStreamServer *streamServer() const { return m_server; }
    // The key frames' times of a stream once its index has been read; nothing before, for a
    // local file, or when every frame is a key frame.
    const std::optional<QList<qint64>> &keyFrames() const { return m_keyFrames; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void inputsChanged();
    void stateChanged();
    // The position and what follows it; apart so that a position report re-evaluates only those.
    void timelineChanged();
    // The owner removes the player.
    void closeRequested();
    // The owner shows the video in another mode (a DisplayMode).
    void modeChangeRequested(int mode);
    // A toast of the string table's key.
    void toast(const QString &key);
    // Loading ended: ready or failed.
    void loadEnded();

private:
    struct LocalFile;
    QCoro::Task<> load();
    QCoro::Task<std::optional<QString>> completedLocalPath();
    QCoro::Task<bool> initializeController(std::unique_ptr<VideoEnginePlayer> player);
    QCoro::Task<> loadKeyFrames();
    QCoro::Task<> hideLater(int generation);
    void onTick();
    void notifyState();
    void onProgress(const TdFileProgress &progress);
    void storePositionIfNeeded();
    void failLoading(const QString &toastKey);
    void showToast(const QString &key);
    void setControlsVisible(bool visible);
    void releaseDownload();
    void showTopView();

    Services m_services;
    Limits m_limits;
    qint64 m_fileId = 0;
    qint64 m_thumbnailFileId = 0;
    int m_mediaWidth = 0;
    int m_mediaHeight = 0;
    qint64 m_chatId = 0;
    qint64 m_messageId = 0;
    bool m_startMuted = false;
    bool m_autoStart = true;
    bool m_looping = false;
    QPointer<QObject> m_sink;
    QPointer<QQuickItem> m_view;

    bool m_started = false;
    std::unique_ptr<VideoEnginePlayer> m_player;
    // A player still initialising; released when this goes, so that its wait ends.
    QPointer<VideoEnginePlayer> m_pendingPlayer;
    QPointer<VideoStreamServer> m_server;
    // The stream's key frames, once its index has been read; seeks land on them.
    std::optional<QList<qint64>> m_keyFrames;
    QObject *m_progressSubscription = nullptr;
    std::optional<TdFileProgress> m_progress;
    bool m_loadFailed = false;
    bool m_controlsVisible = true;
    int m_hideGeneration = 0;
    double m_speed = 1.0;
    double m_volume = 1.0;
    QString m_source;
    bool m_playingLocalFile = false;
    qint64 m_lastDownloadedBytes = 0;
    std::optional<qint64> m_lastProgressAtMs;
    double m_downloadRate = 0;
    qint64 m_lastStoredPositionMs = 0;
    // What the engine reported last, beside the position.
    struct EngineState {
        bool playing = false;
        qint64 durationMs = 0;
        QSize frameSize;
        bool operator==(const EngineState &) const = default;
    };
    EngineState m_engineState;
    // This player holds a claim on the file's download (see releaseDownload).
    bool m_claimedDownload = false;
    int m_claimClientId = 0;
    struct Shown {
        QPointer<QQuickItem> view;
        QPointer<QObject> sink;
    };
    QList<Shown> m_shown;
};
