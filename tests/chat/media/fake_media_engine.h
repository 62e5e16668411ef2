/*
 * Makes players that produce no sound and writes what is done to them, in order, to one list
 * shared by the engine and its players. The gate, duration and failure set for a path are read
 * when create() runs, so they must be in place by then. Callers own the players, and the engine
 * keeps only weak pointers to them.
 */
#pragma once

#include "chat/media/media_engine.h"
#include "support/test_gate.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>
#include <stdexcept>

// An engine player driven by the test: it records what it is asked, initialises at once
// (or when its gate opens) and moves only when told.
class FakeEnginePlayer : public MediaEnginePlayer {
public:
    FakeEnginePlayer(QString path, std::shared_ptr<QStringList> log, Gate *initGate, bool fails)
        : m_path(std::move(path)),
          m_logKeeper(std::move(log)),
          m_log(*m_logKeeper),
          m_initGate(initGate),
          m_fails(fails)
    {}
    ~FakeEnginePlayer() override { m_log << "destroyed " + m_path; }

    QCoro::Task<> initialize() override
    {
        QPointer<FakeEnginePlayer> self(this);
        if (m_initGate)
            co_await m_initGate->wait();
        // The player may be deleted while the gate is closed; nothing of it may be touched then. A
        // failing player throws only after the gate, so a test can time the failure.
        if (!self)
            co_return;
        if (m_fails)
            throw std::runtime_error("not audio");
        initialized = true;
        m_log << "ready " + m_path;
    }
    bool isInitialized() const override { return initialized; }
    bool isPlaying() const override { return playing; }
    qint64 positionMs() const override { return position; }
    qint64 durationMs() const override { return duration; }
    QCoro::Task<> play() override
    {
        m_log << "play " + m_path;
        playing = true;
        emit changed();
        co_return;
    }
    QCoro::Task<> pause() override
    {
        m_log << "pause " + m_path;
        playing = false;
        emit changed();
        co_return;
    }
    // Sets the position without emitting changed(), unlike play, pause and move.
    QCoro::Task<> seekTo(qint64 ms) override
    {
        m_log << QStringLiteral("seek %1").arg(ms);
        position = ms;
        co_return;
    }
    void release() override { m_log << "release " + m_path; }

    // Acts as playback itself would, so nothing is logged.
    void move(qint64 ms, bool stillPlaying)
    {
        position = ms;
        playing = stillPlaying;
        emit changed();
    }

    bool initialized = false;
    bool playing = false;
    qint64 position = 0;
    qint64 duration = 30000;

private:
    QString m_path;
    // Shared: a player deleted later may outlive the engine that made it.
    std::shared_ptr<QStringList> m_logKeeper;
    // Bound to the list m_logKeeper holds, so it must stay declared after it.
    QStringList &m_log;
    Gate *m_initGate;
    bool m_fails;
};

class FakeEngine : public MediaEngine {
public:
    std::unique_ptr<MediaEnginePlayer> create(const QString &path) override
    {
        log << "create " + path;
        // A path without settings gets a null gate, which means no waiting, and a length of 30000
        // ms.
        auto player
            = std::make_unique<FakeEnginePlayer>(path, sharedLog, initGates.value(path), failing.contains(path));
        player->duration = durations.value(path, 30000);
        last = player.get();
        made << last;
        return player;
    }
    // The newest player that is playing; a player opened ahead is newer than the one heard.
    FakeEnginePlayer *playingPlayer() const
    {
        // Goes from newest to oldest; entries of deleted players have turned null and are skipped.
        for (qsizetype i = made.size() - 1; i >= 0; --i) {
            if (made.at(i) && made.at(i)->playing)
                return made.at(i);
        }
        return nullptr;
    }
    std::shared_ptr<QStringList> sharedLog = std::make_shared<QStringList>();
    // A shorthand for the shared list, which has to be declared first.
    QStringList &log = *sharedLog;
    QHash<QString, Gate *> initGates;
    QHash<QString, qint64> durations;
    QSet<QString> failing;
    QPointer<FakeEnginePlayer> last;
    QList<QPointer<FakeEnginePlayer>> made;
};
