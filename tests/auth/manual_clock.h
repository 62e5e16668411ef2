#pragma once

#include "platform/clock.h"

#include <QCoro/QCoroSignal>
#include <QObject>

// A clock that moves only when the test advances it; a sleep ends once the time passed
// its end. Keep it alive longer than anything that sleeps on it.
class ManualClock : public QObject, public Clock {
    Q_OBJECT
public:
    qint64 nowMs() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override
    {
        const qint64 end = m_now + delay.count();
        while (m_now < end)
            co_await qCoro(this, &ManualClock::advanced);
    }
    // Moves the time on in steps of at most a second, so that each sleeper sees each step.
    void advance(std::chrono::milliseconds by)
    {
        qint64 left = by.count();
        while (left > 0) {
            const qint64 step = qMin<qint64>(left, 1000);
            m_now += step;
            left -= step;
            emit advanced();
        }
    }

signals:
    void advanced();

private:
    qint64 m_now = 5'000'000;
};
