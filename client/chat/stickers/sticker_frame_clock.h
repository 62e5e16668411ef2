#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>

// A player the frame clock drives.
class StickerFrameClient {
public:
    virtual ~StickerFrameClient() = default;
    // A frame of the player is due.
    virtual void frameDue() = 0;
};

// The one clock of every sticker and custom emoji player that plays now: it wakes when the
// earliest frame is due and drives every player due then. Frames of players at the same rate
// fall on the same ticks (each rate on its own grid of the clock's time), so that they share
// the window's redraws. It does not run while no player plays. Times come from the app's Clock.
class StickerFrameClock {
public:
    static StickerFrameClock &shared();

    // The client plays with a frame every interval (ms) from now on; again to change it.
    void add(StickerFrameClient *client, double intervalMs);
    void remove(StickerFrameClient *client);

    bool contains(StickerFrameClient *client) const { return m_clients.contains(client); }
    qsizetype playing() const { return m_clients.size(); }
    // Wakes so far (for tests: one wake can drive many players).
    int wakes() const { return m_wakes; }

private:
    struct Entry {
        double intervalMs = 0;
        double dueMs = 0;
    };
    void reschedule();
    QCoro::Task<> run(int generation, qint64 wakeAtMs);
    void wake();

    QHash<StickerFrameClient *, Entry> m_clients;
    int m_generation = 0;
    bool m_running = false;
    qint64 m_wakeAtMs = 0;
    int m_wakes = 0;
};
