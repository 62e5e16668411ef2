#include "sticker_frame_clock.h"

#include "platform/clock.h"

#include <QList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The next point of the rate's grid after the time.
double nextOnGrid(double nowMs, double intervalMs) { return (std::floor(nowMs / intervalMs) + 1) * intervalMs; }
// Frames due within this much of a wake are drawn by it.
constexpr double kSlackMs = 2;
} // namespace

StickerFrameClock &StickerFrameClock::shared()
{
    static StickerFrameClock clock;
    return clock;
}

void StickerFrameClock::add(StickerFrameClient *client, double intervalMs)
{
    intervalMs = std::max(1.0, intervalMs);
    auto it = m_clients.find(client);
    if (it != m_clients.end() && it->intervalMs == intervalMs)
        return;
    // From idle a wake planned before (with another clock, say) is not waited for.
    if (m_clients.isEmpty())
        m_running = false;
    const double now = double(Clock::shared().nowMs());
    m_clients.insert(client, Entry{intervalMs, nextOnGrid(now, intervalMs)});
    reschedule();
}

void StickerFrameClock::remove(StickerFrameClient *client)
{
    // The wake already planned finds nothing due, or the next one, and stops there.
    m_clients.remove(client);
}

void StickerFrameClock::reschedule()
{
    if (m_clients.isEmpty())
        return;
    double earliest = std::numeric_limits<double>::max();
    for (const Entry &e : std::as_const(m_clients))
        earliest = std::min(earliest, e.dueMs);
    const qint64 wakeAt = qint64(std::ceil(earliest - kSlackMs));
    if (m_running && m_wakeAtMs <= wakeAt)
        return;
    m_running = true;
    m_wakeAtMs = wakeAt;
    run(++m_generation, wakeAt);
}

QCoro::Task<> StickerFrameClock::run(int generation, qint64 wakeAtMs)
{
    const qint64 delay = std::max<qint64>(0, wakeAtMs - Clock::shared().nowMs());
    co_await Clock::shared().sleep(std::chrono::milliseconds(delay));
    // A later plan replaced this wake.
    if (generation != m_generation)
        co_return;
    m_running = false;
    wake();
}

void StickerFrameClock::wake()
{
    ++m_wakes;
    const double now = double(Clock::shared().nowMs());
    QList<StickerFrameClient *> due;
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->dueMs - kSlackMs > now)
            continue;
        due.append(it.key());
        // A late wake skips the frames it missed rather than drawing them in a burst.
        it->dueMs = nextOnGrid(now + kSlackMs, it->intervalMs);
    }
    // A player may leave (or others join) while it is driven.
    for (StickerFrameClient *client : std::as_const(due)) {
        if (m_clients.contains(client))
            client->frameDue();
    }
    reschedule();
}
