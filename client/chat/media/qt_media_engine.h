#pragma once

#include "media_engine.h"

#include <QMediaPlayer>
#include <QTimer>
#include <coroutine>
#include <memory>

class QAudioOutput;

// Tells a waiting initialise that loading ended: loaded, an error, or released.
class MediaLoadSignal : public QObject {
    Q_OBJECT
signals:
    void ended();
};

// Waits for the next ended() of a load signal. The first emission disconnects at once and
// resumes on a later turn of the event loop, so several emissions before that turn resume
// the wait once (an awaiter on a queued connection would be called again after its
// coroutine had moved on).
struct LoadEnd {
    MediaLoadSignal *signal;
    QMetaObject::Connection connection = {};

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        connection = QObject::connect(
            signal, &MediaLoadSignal::ended, signal,
            [this, waiting] {
                QObject::disconnect(connection);
                QTimer::singleShot(0, signal, [waiting] { waiting.resume(); });
            },
            Qt::DirectConnection);
    }
    void await_resume() const noexcept {}
};

// Qt Multimedia's player for one local file, audio only.
class QtMediaEnginePlayer : public MediaEnginePlayer {
    Q_OBJECT
public:
    explicit QtMediaEnginePlayer(QString path);
    ~QtMediaEnginePlayer() override;

    QCoro::Task<> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    bool isPlaying() const override;
    qint64 positionMs() const override;
    qint64 durationMs() const override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seekTo(qint64 positionMs) override;
    void release() override;

private:
    QString m_path;
    // Shared with a waiting initialise, so that its wait ends even when the player goes.
    std::shared_ptr<MediaLoadSignal> m_loadSignal = std::make_shared<MediaLoadSignal>();
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    // Watches for the sound to start after play(): the engine reports positions only every
    // 100 ms, so the first one comes sooner from here.
    QTimer m_startWatch;
    int m_startWatchTicks = 0;
    bool m_initialized = false;
    bool m_atEnd = false;
    QString m_error;
};

class QtMediaEngine : public MediaEngine {
public:
    std::unique_ptr<MediaEnginePlayer> create(const QString &path) override;
};
