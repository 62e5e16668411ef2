/*
 * Stands in for a real video backend by keeping playback state in plain fields and writing
 * requests as text into a log. The engine gives its players one shared log, so requests to several
 * players land in a single list in call order. Duration, failing schemes and the hanging flag
 * reach a player only at creation, so a test sets them before create() runs. Afterwards the test
 * reaches the newest player through a guarded pointer and drives it directly.
 */
#pragma once

#include "chat/media/video_engine.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>
#include <stdexcept>

// A video engine player driven by the test: it records what it is asked, opens at once
// (unless its source fails or hangs) and moves only when told.
class FakeVideoPlayer : public VideoEnginePlayer {
public:
    FakeVideoPlayer(QUrl source, std::shared_ptr<QStringList> log, bool fails, bool hangs)
        : source(std::move(source)),
          m_log(std::move(log)),
          m_fails(fails),
          m_hangs(hangs)
    {}

    QCoro::Task<> initialize() override
    {
        // Tested first in the loop, so that m_released is not read through a player destroyed
        // while the coroutine was suspended.
        QPointer<FakeVideoPlayer> self(this);
        if (m_hangs) {
            // Until released.
            while (self && !m_released)
                co_await qCoro(this, &VideoEnginePlayer::changed);
            // Even a released player ends in an exception, so initialized stays false and no
            // "ready" is logged.
            throw std::runtime_error("released while opening");
        }
        if (m_fails)
            throw std::runtime_error("not a video");
        initialized = true;
        *m_log << "ready " + source.toString();
    }
    bool isInitialized() const override { return initialized; }
    bool isPlaying() const override { return playing; }
    qint64 positionMs() const override { return position; }
    qint64 durationMs() const override { return duration; }
    qint64 bufferedEndMs() const override { return bufferedEnd; }
    QSize frameSize() const override { return frame; }
    void setLooping(bool looping) override { *m_log << QStringLiteral("loop %1").arg(looping); }
    void setSpeed(double speed) override
    {
        this->speed = speed;
        *m_log << QStringLiteral("speed %1").arg(speed);
    }
    void setVolume(double volume) override { this->volume = volume; }
    void seekTo(qint64 ms) override
    {
        *m_log << QStringLiteral("seek %1").arg(ms);
        position = ms;
        emit changed();
    }
    void play() override
    {
        *m_log << "play";
        playing = true;
        emit changed();
    }
    void pause() override
    {
        *m_log << "pause";
        playing = false;
        emit changed();
    }
    void setVideoSink(QObject *) override {}
    void release() override
    {
        // Set before changed(), because that signal wakes a hanging initialize(), which then reads
        // the flag.
        m_released = true;
        *m_log << "release";
        emit changed();
    }

    // Plays the part of playback progress: nothing is logged, and both fields are set before the
    // one signal.
    void move(qint64 ms, bool stillPlaying)
    {
        position = ms;
        playing = stillPlaying;
        emit changed();
    }

    QUrl source;
    bool initialized = false;
    bool playing = false;
    qint64 position = 0;
    qint64 duration = 60000;
    qint64 bufferedEnd = 0;
    QSize frame{640, 360};
    double speed = 1;
    double volume = 1;

private:
    std::shared_ptr<QStringList> m_log;
    bool m_fails;
    bool m_hangs;
    bool m_released = false;
};

class FakeVideoEngine : public VideoEngine {
public:
    std::unique_ptr<VideoEnginePlayer> create(const QUrl &source) override
    {
        // Only the scheme is logged, which keeps temporary paths out of the expected texts.
        log << "create " + (source.isLocalFile() ? QStringLiteral("file") : source.scheme());
        auto player = std::make_unique<FakeVideoPlayer>(source, sharedLog, failing.contains(source.scheme()), hanging);
        player->duration = duration;
        // Taken before ownership passes to the caller; it turns null once that player is
        // destroyed.
        last = player.get();
        return player;
    }
    std::shared_ptr<QStringList> sharedLog = std::make_shared<QStringList>();
    // Bound to the list above, so it must be declared after sharedLog.
    QStringList &log = *sharedLog;
    // Schemes ("file", "http") whose players fail to open.
    QSet<QString> failing;
    bool hanging = false;
    qint64 duration = 60000;
    QPointer<FakeVideoPlayer> last;
};
