#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

// The platform's playback engine, for one local file: initialise, read, play, pause,
// seek, release. changed() is its change listener.
class MediaEnginePlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Throws when the file cannot be played.
    virtual QCoro::Task<> initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isPlaying() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> seekTo(qint64 positionMs) = 0;
    // Frees the engine's resources; nothing works afterwards.
    virtual void release() = 0;

signals:
    void changed();
};

// Makes an engine player for a local file.
class MediaEngine {
public:
    virtual ~MediaEngine() = default;
    virtual std::unique_ptr<MediaEnginePlayer> create(const QString &path) = 0;
};
