#pragma once

#include "platform/clock.h"

#include <chrono>
#include <coroutine>
#include <memory>
#include <vector>

// The tests' clock, the app's shared one while it lives (unless made with Shared::No).
// Fast: delays pass almost at once while its time moves on by the delay. Manual: the time
// moves only when the test advances it, and advance() wakes the sleepers whose end it
// passes in the order of their ends, each at its own time, so a loop sleeping again within
// the move ticks once per period. Manual sleepers still waiting when the clock goes are
// never resumed.
class FakeClock : public Clock {
public:
    enum class Mode { Fast, Manual };
    enum class Shared { Yes, No };

    explicit FakeClock(Mode mode = Mode::Fast, Shared shared = Shared::Yes);
    ~FakeClock() override;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    qint64 nowMs() const override { return m_state->now; }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
    void advance(std::chrono::milliseconds by);
    // Sleeps begun and not yet over.
    int sleeping() const { return m_state->sleeping; }
    // The delay of the latest sleep begun.
    std::chrono::milliseconds lastSleep() const { return m_state->lastSleep; }

private:
    struct Sleeper {
        qint64 end;
        std::coroutine_handle<> handle;
    };
    // Shared with the sleeps: one that ends after the clock is gone touches no freed memory.
    struct State {
        qint64 now = 1'000'000;
        int sleeping = 0;
        std::chrono::milliseconds lastSleep{0};
        std::vector<Sleeper> sleepers;
    };
    struct Wait {
        State *state;
        qint64 end;
        bool await_ready() const { return state->now >= end; }
        void await_suspend(std::coroutine_handle<> h) { state->sleepers.push_back({end, h}); }
        void await_resume() const {}
    };

    Mode m_mode;
    bool m_shared;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
