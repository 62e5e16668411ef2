#pragma once

#include "call_phase.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class MediaEngine;
class MediaEnginePlayer;

// Plays the incoming or outgoing ringtone for the call's phase, looping until stopped.
class CallRingtonePlayer : public QObject {
    Q_OBJECT
public:
    // engine: null for the platform's playback engine.
    explicit CallRingtonePlayer(std::shared_ptr<MediaEngine> engine = nullptr, QObject *parent = nullptr);
    ~CallRingtonePlayer() override;

    // Starts the phase's sound unless that phase is already the current one.
    void syncPhase(CallPhase::Value phase);
    void stop();

    std::optional<CallPhase::Value> currentPhase() const { return m_phase; }
    // The asset playing ("incoming" or "outgoing"), empty when silent.
    QString playing() const { return m_player ? m_asset : QString(); }
    // How many times a sound started from its beginning.
    int starts() const { return m_starts; }

    // The local copy of a sound asset that the engine plays; empty when it cannot be made.
    static QString assetFile(const QString &name);

private:
    void play(const QString &asset);
    void releasePlayer();
    void loopAtEnd();

    std::shared_ptr<MediaEngine> m_engine;
    std::unique_ptr<MediaEnginePlayer> m_player;
    std::optional<CallPhase::Value> m_phase;
    QString m_asset;
    int m_starts = 0;
    bool m_restarting = false;
};
