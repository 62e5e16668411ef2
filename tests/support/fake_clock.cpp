/*
 * Ends each sleep after about a real millisecond or parks its coroutine until advance() moves the
 * time to its end, with time and counters in one shared state block.
 */
#include "fake_clock.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <algorithm>

FakeClock::FakeClock(Mode mode, Shared shared) : m_mode(mode), m_shared(shared == Shared::Yes)
{
    if (m_shared)
        Clock::setShared(this);
}

FakeClock::~FakeClock()
{
    if (m_shared)
        Clock::setShared(nullptr);
}

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds delay)
{
    // This reference keeps the state alive while suspended; members must not be read after
    // resuming, as the clock may be gone.
    const std::shared_ptr<State> state = m_state;
    ++state->sleeping;
    state->lastSleep = delay;
    if (m_mode == Mode::Manual) {
        co_await Wait{state.get(), state->now + delay.count()};
        --state->sleeping;
        co_return;
    }
    // A short real pause lets other threads' answers arrive between polls.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(1));
    co_await timer;
    state->now += delay.count();
    --state->sleeping;
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    const std::shared_ptr<State> state = m_state;
    const qint64 end = state->now + by.count();
    // From 0, advance(250) wakes a 100 ms loop at 100 and 200 and leaves its 300 waiting.
    while (true) {
        std::vector<Sleeper> &sleepers = state->sleepers;
        const auto next = std::min_element(sleepers.begin(), sleepers.end(),
                                           [](const Sleeper &a, const Sleeper &b) { return a.end < b.end; });
        if (next == sleepers.end() || next->end > end)
            break;
        state->now = std::max(state->now, next->end);
        const std::coroutine_handle<> handle = next->handle;
        // Erased before resuming, since the coroutine may sleep again and invalidate the iterator.
        sleepers.erase(next);
        handle.resume();
    }
    state->now = std::max(state->now, end);
}
