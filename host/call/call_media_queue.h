#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A serial queue on a thread of its own: tasks run one at a time, in the order posted.
// Destruction lets the tasks already posted run; a joining queue waits for them, a detached
// one does not (its thread ends after the last of them).
class CallMediaQueue {
public:
    enum class OnDestroy { Join, Detach };

    explicit CallMediaQueue(std::string name, OnDestroy onDestroy = OnDestroy::Join);
    ~CallMediaQueue();
    CallMediaQueue(const CallMediaQueue &) = delete;
    CallMediaQueue &operator=(const CallMediaQueue &) = delete;

    void post(std::function<void()> task);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool closing = false;
    };
    static void run(std::shared_ptr<State> state, std::string name);

    std::shared_ptr<State> m_state;
    OnDestroy m_onDestroy;
    std::thread m_thread;
};
