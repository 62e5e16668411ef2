#pragma once

#include "platform/clock.h"

#include <memory>

// A clock whose delays pass almost at once while its time moves on by the delay.
class FakeClock : public Clock {
public:
    FakeClock() { Clock::setShared(this); }
    ~FakeClock() override { Clock::setShared(nullptr); }

    qint64 nowMs() const override { return m_state->now; }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
    void advance(std::chrono::milliseconds by) { m_state->now += by.count(); }
    // Sleeps begun and not yet over.
    int sleeping() const { return m_state->sleeping; }

private:
    // Shared with the sleeps: one that ends after the clock is gone touches no freed memory.
    struct State {
        qint64 now = 1'000'000;
        int sleeping = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
