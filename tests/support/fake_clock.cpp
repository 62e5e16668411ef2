#include "fake_clock.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds delay)
{
    // A short real pause lets other threads' answers arrive between polls.
    ++m_sleeping;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(1));
    co_await timer;
    m_now += delay.count();
    --m_sleeping;
}
