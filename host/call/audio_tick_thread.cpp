/*
 * Runs a callback on its own thread against a schedule of 10 ms steps, so the callback's running
 * time does not add up as drift. stop() sets a flag under the mutex, wakes the sleeping thread and
 * joins it; start() ends an earlier run first.
 */
#include "audio_duplex_backend.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class ThreadAudioTick final : public AudioTick {
public:
    ~ThreadAudioTick() override { stop(); }

    void start(std::function<void()> tick) override
    {
        stop();
        m_stopping = false;
        m_thread = std::thread([this, tick = std::move(tick)] { run(tick); });
    }

    void stop() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // A tick may call stop() itself: joining its own thread would fail, so the loop just ends
        // once that tick returns.
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

private:
    void run(const std::function<void()> &tick)
    {
        using namespace std::chrono;
        auto next = steady_clock::now();
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            // Unlocked during the callback, so stop() can set the flag without waiting for the
            // tick.
            lock.unlock();
            tick();
            lock.lock();
            next += milliseconds(10);
            // After a long stall the tick goes on from now instead of running late ticks back to back.
            const auto now = steady_clock::now();
            // With a tick due at 100 ms, waking at 150 ms keeps the schedule and catches up; at
            // 250 ms the schedule restarts from 250.
            if (now - next > milliseconds(100))
                next = now;
            m_wake.wait_until(lock, next, [this] { return m_stopping; });
        }
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

} // namespace

std::unique_ptr<AudioTick> makeThreadAudioTick() { return std::make_unique<ThreadAudioTick>(); }
