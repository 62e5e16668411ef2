#pragma once

#include "qt_media_engine.h"
#include "video_engine.h"

#include <QPointer>

class QAudioOutput;
class QVideoSink;

// Qt Multimedia's player for one video, from a local file or a URL.
class QtVideoEnginePlayer : public VideoEnginePlayer {
    Q_OBJECT
public:
    explicit QtVideoEnginePlayer(QUrl source);
    ~QtVideoEnginePlayer() override;

    QCoro::Task<> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    bool isPlaying() const override;
    qint64 positionMs() const override;
    qint64 durationMs() const override;
    qint64 bufferedEndMs() const override;
    QSize frameSize() const override { return m_frameSize; }
    void setLooping(bool looping) override;
    void setSpeed(double speed) override;
    void setVolume(double volume) override;
    void seekTo(qint64 positionMs) override;
    void play() override;
    void pause() override;
    void setVideoSink(QObject *sink) override;
    void release() override;

private:
    struct FrameSizeWatch;

    QUrl m_source;
    std::shared_ptr<MediaLoadSignal> m_loadSignal = std::make_shared<MediaLoadSignal>();
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    QPointer<QVideoSink> m_sink;
    // Frames reach the sink on the engine's thread; the player hears only of a new size.
    std::shared_ptr<FrameSizeWatch> m_frameWatch;
    QMetaObject::Connection m_frameConnection;
    QSize m_frameSize;
    // The engine's last position report; reading the engine itself asks its pipeline.
    qint64 m_positionMs = 0;
    bool m_initialized = false;
    bool m_atEnd = false;
    QString m_error;
};

class QtVideoEngine : public VideoEngine {
public:
    std::unique_ptr<VideoEnginePlayer> create(const QUrl &source) override;
};
