#pragma once

#include "platform/clock.h"

#include <QList>
#include <coroutine>

// A clock that moves only when the test advances it; a sleep ends, within advance(), once
// the time has passed its end. Sleeps still waiting when it goes are never resumed.
class ManualClock : public Clock {
public:
    qint64 nowMs() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override { co_await Wait{this, m_now + delay.count()}; }

    // Moves the time on in steps of at most a second, so that each sleeper sees each step.
    void advance(std::chrono::milliseconds by)
    {
        for (qint64 left = by.count(); left > 0;) {
            const qint64 step = qMin<qint64>(left, 1000);
            m_now += step;
            left -= step;
            resumeDue();
        }
    }

private:
    struct Sleeper {
        qint64 end;
        std::coroutine_handle<> handle;
    };
    struct Wait {
        ManualClock *clock;
        qint64 end;
        bool await_ready() const { return clock->m_now >= end; }
        void await_suspend(std::coroutine_handle<> h) { clock->m_sleepers.append({end, h}); }
        void await_resume() const {}
    };

    void resumeDue()
    {
        for (bool again = true; again;) {
            again = false;
            for (qsizetype i = 0; i < m_sleepers.size(); ++i) {
                if (m_sleepers[i].end <= m_now) {
                    const std::coroutine_handle<> h = m_sleepers.takeAt(i).handle;
                    h.resume();
                    again = true;
                    break;
                }
            }
        }
    }

    qint64 m_now = 5'000'000;
    QList<Sleeper> m_sleepers;
};

// Makes a clock the app's shared one for the scope's life.
class SharedClockScope {
public:
    explicit SharedClockScope(Clock &clock) { Clock::setShared(&clock); }
    ~SharedClockScope() { Clock::setShared(nullptr); }
    SharedClockScope(const SharedClockScope &) = delete;
    SharedClockScope &operator=(const SharedClockScope &) = delete;
};
