/*
 * Turns focus, window activity and input into two flags: whether the cursor is drawn and whether
 * it blinks. Both setters end in restart(), which takes a new generation number, sets the flags
 * and starts the blink() coroutine when the cursor is live. The loop then toggles the drawn flag
 * until its time is up or the number has moved on.
 */
#include "cursor_blink.h"

#include "platform/clock.h"

#include <QPointer>

CursorBlink::CursorBlink(QObject *parent) : QObject(parent) {}

void CursorBlink::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    emit focusedChanged();
    restart();
}

void CursorBlink::setWindowActive(bool active)
{
    if (active == m_windowActive)
        return;
    m_windowActive = active;
    emit windowActiveChanged();
    restart();
}

void CursorBlink::restart()
{
    // A running loop ends at its next wake.
    const int generation = ++m_generation;
    const bool live = m_focused && m_windowActive;
    setOn(live);
    setBlinking(live);
    if (live)
        blink(generation);
}

QCoro::Task<> CursorBlink::blink(int generation)
{
    // The object can be destroyed during the sleep, so the guard is tested before any member is
    // read.
    QPointer<CursorBlink> self(this);
    Clock &clock = Clock::shared();
    // With exact sleeps the wakes at 500 to 9500 ms toggle, and the one at 10000 ms leaves the
    // cursor solid.
    const qint64 until = clock.nowMs() + kBlinkForMs;
    while (true) {
        co_await clock.sleep(std::chrono::milliseconds(kHalfPeriodMs));
        if (!self || m_generation != generation)
            co_return;
        if (clock.nowMs() >= until) {
            // Solid from now on, until the next input.
            setOn(true);
            setBlinking(false);
            co_return;
        }
        setOn(!m_on);
    }
}

void CursorBlink::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    emit onChanged();
}

void CursorBlink::setBlinking(bool blinking)
{
    if (blinking == m_blinking)
        return;
    m_blinking = blinking;
    emit blinkingChanged();
}
