#pragma once

#include <QCoro/QCoroTask>
#include <chrono>

// Time as the app's polling loops and time limits see it. Tests replace it with a clock
// whose delays pass at once.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic milliseconds.
    virtual qint64 nowMs() const = 0;
    // Completes after the delay, on the calling thread's event loop.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds delay) = 0;

    static Clock &shared();
    // Replaces the process clock; nullptr restores the system clock. Not owned.
    static void setShared(Clock *clock);
};

class SystemClock : public Clock {
public:
    qint64 nowMs() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
};
