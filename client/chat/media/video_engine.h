#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSize>
#include <QUrl>
#include <memory>

// The platform's playback engine for one video, from a local file or a network URL:
// initialise, read, play, pause, seek, speed, volume, release. changed() is its change
// listener (position, state, buffering).
class VideoEnginePlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes when the media is open and its duration is known; throws otherwise, also
    // when the player is released while it waits.
    virtual QCoro::Task<> initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isPlaying() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
    // The furthest end of the buffered ranges; 0 when none is known.
    virtual qint64 bufferedEndMs() const = 0;
    // The decoded frame size; empty before the first frame.
    virtual QSize frameSize() const = 0;
    virtual void setLooping(bool looping) = 0;
    virtual void setSpeed(double speed) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void seekTo(qint64 positionMs) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Where frames go: a QVideoSink (a VideoOutput's videoSink), or nullptr.
    virtual void setVideoSink(QObject *sink) = 0;
    // Frees the engine's resources; nothing works afterwards.
    virtual void release() = 0;

signals:
    void changed();
};

class VideoEngine {
public:
    virtual ~VideoEngine() = default;
    // A player for a local file path (without a scheme) or a URL.
    virtual std::unique_ptr<VideoEnginePlayer> create(const QUrl &source) = 0;
};

// Qt Multimedia's engine in the media plugin, loaded with the first player; without the
// plugin every player fails to initialise with a clear error.
class PlatformVideoEngine : public VideoEngine {
public:
    std::unique_ptr<VideoEnginePlayer> create(const QUrl &source) override;
};
