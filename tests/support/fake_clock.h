#pragma once

#include "platform/clock.h"

// A clock whose delays pass almost at once while its time moves on by the delay.
class FakeClock : public Clock {
public:
    FakeClock() { Clock::setShared(this); }
    ~FakeClock() override { Clock::setShared(nullptr); }

    qint64 nowMs() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
    void advance(std::chrono::milliseconds by) { m_now += by.count(); }
    // Sleeps begun and not yet over.
    int sleeping() const { return m_sleeping; }

private:
    qint64 m_now = 1'000'000;
    int m_sleeping = 0;
};
