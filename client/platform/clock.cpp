/*
 * Supplies monotonic time and event-loop delays through a replaceable process clock.
 */
#include "clock.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

namespace {
Clock *g_override = nullptr;
}

Clock &Clock::shared()
{
    static SystemClock system;
    return g_override ? *g_override : system;
}

void Clock::setShared(Clock *clock) { g_override = clock; }

qint64 SystemClock::nowMs() const
{
    // Starts on the first call, so values count from then and only differences between them mean
    // anything.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}
