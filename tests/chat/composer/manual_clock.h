/*
 * Lets tests run sleeping coroutines on simulated time. sleep() parks the caller in a list with
 * its deadline, and advance() resumes those that fall due on the calling thread. An instance
 * installs itself as the shared clock and clears that on destruction, so it must outlive the code
 * that sleeps on it.
 */
#pragma once

#include "platform/clock.h"

#include <QCoro/QCoroTask>
#include <algorithm>
#include <coroutine>
#include <vector>

// A clock whose time moves only when the test advances it; sleepers wake in order of their
// deadlines, each at its own time, so periodic loops tick once per period.
class ManualClock : public Clock {
public:
    ManualClock() { Clock::setShared(this); }
    ~ManualClock() override { Clock::setShared(nullptr); }

    qint64 nowMs() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override { co_await Wait{this, m_now + delay.count()}; }

    void advance(std::chrono::milliseconds by)
    {
        const qint64 end = m_now + by.count();
        while (true) {
            const auto next = std::min_element(m_waiters.begin(), m_waiters.end(),
                                               [](const Waiter &a, const Waiter &b) { return a.due < b.due; });
            if (next == m_waiters.end() || next->due > end)
                break;
            // Time stops at each deadline, so a 100 ms loop resumed here sleeps until the next 100
            // and runs three times in advance(300).
            m_now = next->due;
            const std::coroutine_handle<> handle = next->handle;
            // Erased before resuming, since the coroutine may sleep again and grow the vector,
            // which would invalidate the iterator.
            m_waiters.erase(next);
            handle.resume();
        }
        m_now = end;
    }
    int sleepers() const { return int(m_waiters.size()); }

private:
    struct Waiter {
        qint64 due;
        std::coroutine_handle<> handle;
    };
    struct Wait {
        ManualClock *clock;
        qint64 due;
        // A zero or negative delay continues at once without being listed.
        bool await_ready() const { return clock->m_now >= due; }
        void await_suspend(std::coroutine_handle<> handle) { clock->m_waiters.push_back({due, handle}); }
        void await_resume() const {}
    };

    qint64 m_now = 1'000'000;
    std::vector<Waiter> m_waiters;
};
