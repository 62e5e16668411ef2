#include "fake_clock.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds delay)
{
    const std::shared_ptr<State> state = m_state;
    ++state->sleeping;
    // A short real pause lets other threads' answers arrive between polls.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(1));
    co_await timer;
    state->now += delay.count();
    --state->sleeping;
}
