#pragma once

#include "media_engine.h"

#include <QMediaPlayer>
#include <memory>

class QAudioOutput;

// Tells a waiting initialise that loading ended: loaded, an error, or released.
class MediaLoadSignal : public QObject {
    Q_OBJECT
signals:
    void ended();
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
    bool m_initialized = false;
    bool m_atEnd = false;
    QString m_error;
};

class QtMediaEngine : public MediaEngine {
public:
    std::unique_ptr<MediaEnginePlayer> create(const QString &path) override;
};
