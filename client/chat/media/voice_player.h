#pragma once

#include "media_engine.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

// The playback model behind a play button of a voice note or a music file: fetches the
// TDLib file, plays it through the media engine and publishes playing, loading, position
// and duration. One a owner; players do not coordinate.
class VoicePlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The engine is playing the current file.
    Q_PROPERTY(bool playing READ isPlaying NOTIFY changed)
    // The current file's local path is being fetched.
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    // Playback position in milliseconds.
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY changed)
    // Length reported by the engine in milliseconds; 0 until it reports one.
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY changed)
    // The TDLib file being loaded, played or paused on; 0 for none.
    Q_PROPERTY(qint64 currentFileId READ currentFileIdOrZero NOTIFY changed)

public:
    // The local path of a TDLib file, downloading it if needed; nothing on failure.
    using PathSource = std::function<QCoro::Task<std::optional<QString>>(qint64 fileId)>;

    // Over the app's FileDownloads and Qt Multimedia.
    explicit VoicePlayer(QObject *parent = nullptr);
    VoicePlayer(PathSource paths, std::shared_ptr<MediaEngine> engine, QObject *parent = nullptr);
    ~VoicePlayer() override;

    bool isPlaying() const { return m_playing; }
    bool isLoading() const { return m_loading; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    std::optional<qint64> currentFileId() const { return m_fileId; }
    qint64 currentFileIdOrZero() const { return m_fileId.value_or(0); }
    std::optional<QString> currentPath() const { return m_path; }
    bool hasEnginePlayer() const { return m_engine != nullptr; }

    // Called with the file id when the current file plays to its end.
    std::function<void(qint64 fileId)> onFinished;

    // Plays or pauses the file; nothing for no file (id 0 or none).
    QCoro::Task<> toggleVoice(std::optional<qint64> fileId);
    QCoro::Task<> toggleAudio(std::optional<qint64> fileId) { return toggleVoice(fileId); }
    // Seeks to a fraction (clamped to 0..1) of the length; the fallback seconds stand in
    // while the engine has not reported one.
    QCoro::Task<> seekFraction(qint64 fallbackSeconds, double fraction);
    // Fetches and opens a file ahead, so that a later toggle of it starts without loading;
    // nothing (or the current file) drops what was prepared. Failures stay silent: the
    // toggle then loads the file as usual and reports them.
    QCoro::Task<> prepare(std::optional<qint64> fileId);
    std::optional<qint64> preparedFileId() const { return m_preparedId; }
    // The prepared file was started ahead of the current one's end, so that its sound follows
    // without the engine's start-up delay.
    bool isPreparedStarted() const { return m_preparedStarted; }
    // What the engine takes from play() to sound, as last measured; the prepared file starts
    // this long before the current one ends.
    qint64 startLeadMs() const { return m_startLeadMs; }
    // Stops and forgets the current file.
    QCoro::Task<> stop();
    // Releases the engine; every unfinished step ends without playing.
    Q_INVOKABLE void dispose();

    Q_INVOKABLE void toggle(qint64 fileId);
    Q_INVOKABLE void seek(qint64 fallbackSeconds, double fraction);
    Q_INVOKABLE void stopPlayback();

signals:
    void changed();

private:
    QCoro::Task<> startPlayback();
    // Plays the initialised engine of the current request and listens to it.
    QCoro::Task<> playEngine(QPointer<MediaEnginePlayer> engine);
    // Takes the prepared engine when it holds the file and is open; null otherwise.
    std::unique_ptr<MediaEnginePlayer> takePrepared(qint64 fileId);
    void dropPrepared();
    // Starts the prepared engine when the current one is about to end, or times that start.
    void scheduleHandover();
    void startPreparedAhead();
    // Puts an engine started ahead back to its start, paused (the current one paused or moved).
    void rewindPrepared();
    void stopEngine();
    void detachListener();
    void onEngineChanged(MediaEnginePlayer *player);

    PathSource m_paths;
    std::shared_ptr<MediaEngine> m_engineFactory;
    bool m_playing = false;
    bool m_loading = false;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    std::optional<qint64> m_fileId;
    std::optional<QString> m_path;
    std::unique_ptr<MediaEnginePlayer> m_engine;
    QMetaObject::Connection m_listener;
    bool m_disposed = false;
    // Counts requests, so that a fetch or start that was overtaken gives way.
    quint64 m_request = 0;
    // The file opened ahead of its toggle, its path and engine (none while fetching or
    // after a failure), and a count of preparations so that an overtaken one gives way.
    std::optional<qint64> m_preparedId;
    std::optional<QString> m_preparedPath;
    std::unique_ptr<MediaEnginePlayer> m_prepared;
    quint64 m_prepareRequest = 0;
    bool m_preparedStarted = false;
    // A start ahead found the heard track far from its end: this one waits for the end.
    bool m_aheadWithheld = false;
    QTimer m_handoverTimer;
    qint64 m_startLeadMs = 200;
    // Times the prepared engine's start, from play() to its position moving.
    QMetaObject::Connection m_startListener;
};
