/*
 * A worker thread drains a deque that it shares with the queue object. post() adds under the mutex
 * and wakes the thread; closing lets it end once the deque is empty. The thread holds its own
 * reference to that state, so a detached one can go on after the object is gone.
 */
#include "call_media_queue.h"

#include <pthread.h>

CallMediaQueue::CallMediaQueue(std::string name, OnDestroy onDestroy)
    : m_state(std::make_shared<State>()),
      m_onDestroy(onDestroy),
      m_thread(&CallMediaQueue::run, m_state, std::move(name))
{}

CallMediaQueue::~CallMediaQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closing = true;
    }
    m_state->wake.notify_one();
    // A last release from inside one of the queue's own tasks detaches, since a thread cannot join
    // itself.
    if (m_onDestroy == OnDestroy::Detach || isCurrent())
        m_thread.detach();
    else
        m_thread.join();
}

void CallMediaQueue::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wake.notify_one();
}

void CallMediaQueue::run(std::shared_ptr<State> state, std::string name)
{
    // Thread names are at most 15 bytes; the tail of the queue's name says the most.
    const std::string shortName = name.size() > 15 ? name.substr(name.size() - 15) : name;
    pthread_setname_np(pthread_self(), shortName.c_str());
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->closing || !state->tasks.empty(); });
            if (state->tasks.empty())
                return;
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        task();
    }
}
